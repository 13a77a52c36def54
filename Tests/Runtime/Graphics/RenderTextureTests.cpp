// Render textures: their stored form and load fix-ups, the setters frozen
// while created, what creation and activation ask of a device (a recording
// device), and on the ES 2.0 device over Mesa: creation and each refusal,
// the halving to a device limit, drawing into a texture and sampling it,
// depth textures, grabs and the process-wide switch; on both devices, the
// surfaces each refuses.
#include "Runtime/Graphics/RenderTexture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/properties.h"
#include "External/vorlex/Library/texenv.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Tests/Runtime/Graphics/MesaDeviceTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Holds an object made by Object::Produce and hands it back through DestroySingleObject. The
// deleter is a plain function pointer, so it must be passed each time one of these is constructed.
typedef std::unique_ptr<RenderTexture, void (*)(Object*)> RenderTexturePtr;

// Produces a texture in the order a load would take: Reset, then the fields, then PostLoad. It
// makes no device surfaces; those wait for Create, SetActive or GrabScreenRect.
RenderTexturePtr MakeRenderTexture(int width, int height, int format = kRTFormatARGB32,
                                   int depthFormat = kDepthFormat24)
{
    RenderTexture* texture = Object::Produce<RenderTexture>();
    texture->Reset();
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(format);
    texture->SetDepthFormat(depthFormat);
    // PostLoad comes after the setters so that its fix-ups see the final fields. It raises a size
    // below 1 to 1, so a test that needs a bad size has to set it on the returned texture, after
    // this call.
    texture->PostLoad(4);
    return RenderTexturePtr(texture, &DestroySingleObject);
}

// The capability record as a test left it is put back afterwards.
class CapsGuard
{
public:
    // Copies the whole capability record. A fixture declares its guard ahead of its device, so the
    // copy is taken before the device is built and is put back after the device has gone.
    CapsGuard() : m_Saved(gGraphicsCaps) {}
    ~CapsGuard() { gGraphicsCaps = m_Saved; }

private:
    GraphicsCapabilities m_Saved;
};

bool StartsWith(const std::string& text, const std::string& prefix)
{
    // compare clips the count to the text's length, so a text shorter than the prefix compares
    // unequal and does not throw.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The recorded calls that start with the prefix.
std::vector<std::string> CallsStartingWith(const RecordingGfxDevice& device, const std::string& prefix)
{
    // Keeps the order in which the device recorded the calls. Matching is by prefix alone, so
    // "SetRenderTargets" also finds "SetRenderTargetsWithFlags(...)".
    std::vector<std::string> calls;
    for (const std::string& call : device.Calls())
        if (StartsWith(call, prefix))
            calls.push_back(call);
    return calls;
}

// A recording device that can render into textures of the usual formats.
class RenderTextureRecording : public ::testing::Test
{
protected:
    // Runs after the members are constructed, so these values win over whatever the recording
    // device's installation left in the record. Native depth textures and mip maps start switched
    // off, and the tests that need them turn them on.
    void SetUp() override
    {
        gGraphicsCaps.hasRenderToTexture = true;
        gGraphicsCaps.maxRenderTextureSize = 2048;
        gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGB32] = true;
        gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth] = true;
        gGraphicsCaps.hasNativeDepthTexture = false;
        gGraphicsCaps.hasRenderTextureMipmaps = false;
    }
    // The hooks are process-wide, so those found when the fixture was constructed go back even
    // when a test installed its own.
    void TearDown() override { SetRenderTextureHooks(m_PreviousHooks); }

    CapsGuard m_Caps;
    RecordingGfxDevice m_Device;
    ScopedGfxDevice m_Scope{ m_Device };
    RenderTextureHooks m_PreviousHooks = GetRenderTextureHooks();
};
} // namespace

// ---------------------------------------------------------------- stored form and set-up

TEST(RenderTextureClass, ConstructionDefaultsAndTheStoredFieldsInOrder)
{
    RecordingGfxDevice device;
    ScopedGfxDevice scope(device);
    // Declared after the device and its scope, so it is destroyed first, while the device is still
    // installed.
    RenderTexturePtr texture(Object::Produce<RenderTexture>(), &DestroySingleObject);
    EXPECT_EQ(84, texture->GetClassID());
    EXPECT_EQ(256, texture->GetWidth());
    EXPECT_EQ(256, texture->GetHeight());
    EXPECT_EQ(kRTFormatARGB32, texture->GetColorFormat());
    EXPECT_EQ(kDepthFormat24, texture->GetDepthFormat());
    EXPECT_FALSE(texture->IsCubemap());
    EXPECT_FALSE(texture->GetMipMap());
    EXPECT_EQ(kTexWrapClamp, texture->GetWrapMode());
    // The second texture name exists from construction, before any surface does. Create uses it
    // for the depth surface on devices with native depth textures.
    EXPECT_NE(0u, texture->GetSecondaryTextureID());
    EXPECT_NE(texture->GetTextureID(), texture->GetSecondaryTextureID());
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(kTexDim2D, texture->GetDimension());
    EXPECT_FALSE(texture->ExtractImage(nullptr, 0));

    TypeTree tree;
    GenerateTypeTree(*texture, tree);
    EXPECT_EQ("RenderTexture", tree.m_Type);
    EXPECT_EQ("Base", tree.m_Name);
    const char* const names[] = { "m_Name", "m_Width", "m_Height", "m_DepthFormat", "m_ColorFormat",
                                  "m_IsCubemap", "m_MipMap", "m_TextureSettings" };
    const char* const types[] = { "string", "int", "int", "int", "int", "bool", "bool", "GLTextureSettings" };
    // This must be an ASSERT: the loop indexes two arrays of eight entries by child, and a ninth
    // child would read past their ends.
    ASSERT_EQ(8u, tree.m_Children.size());
    size_t i = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        EXPECT_EQ(names[i], child.m_Name);
        EXPECT_EQ(types[i], child.m_Type);
        // The second bool is aligned after.
        EXPECT_EQ(i == 6, (child.m_MetaFlag & 0x4000) != 0) << names[i];
        ++i;
    }
}

TEST(RenderTextureClass, PostLoadFixesSizesWrapAndMipMapsAsATable)
{
    RecordingGfxDevice device;
    ScopedGfxDevice scope(device);
    // One row gives the fields as stored, then the values expected after PostLoad.
    struct Case
    {
        int width, height, format;
        bool cube, mipMap;
        int wrap;
        int wantWidth, wantHeight;
        bool wantMipMap;
        int wantWrap;
    };
    // Traced by row: 100x100 loses repeat for clamp; 0 by -5 becomes 1x1, which is a power of two
    // and keeps repeat; a 64x32 cube takes its width as its height; a depth format loses both its
    // mip maps and repeat, even at 64x64.
    const Case cases[] = {
        // A size that is not a power of two cannot repeat.
        { 100, 100, kRTFormatARGB32, false, false, kTexWrapRepeat, 100, 100, false, kTexWrapClamp },
        { 128, 64, kRTFormatARGB32, false, false, kTexWrapRepeat, 128, 64, false, kTexWrapRepeat },
        { 0, -5, kRTFormatARGB32, false, false, kTexWrapRepeat, 1, 1, false, kTexWrapRepeat },
        { 64, 32, kRTFormatARGB32, true, false, kTexWrapRepeat, 64, 64, false, kTexWrapRepeat },
        { 64, 64, kRTFormatDepth, false, true, kTexWrapRepeat, 64, 64, false, kTexWrapClamp },
        { 64, 64, kRTFormatARGB32, false, true, kTexWrapRepeat, 64, 64, true, kTexWrapRepeat },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << c.format);
        // Fields as a reader would leave them, so the setters' rules do not apply.
        RenderTexturePtr texture(Object::Produce<RenderTexture>(), &DestroySingleObject);
        // The case is written out from one object and read into another, so the fields reach
        // PostLoad exactly as stored data would bring them.
        std::vector<uint8_t> bytes;
        texture->SetName("Loaded");
        texture->SetWidth(c.width);
        texture->SetHeight(c.height);
        texture->SetColorFormat(c.format);
        texture->SetCubemap(c.cube);
        texture->GetSettings().m_WrapMode = c.wrap;
        WriteObjectToVector(*texture, bytes);
        // The mip flag is stored as read, whatever the device allows.
        bytes[bytes.size() - 4 * 4 - 4 + 1] = c.mipMap ? 1 : 0;
        RenderTexturePtr loaded(Object::Produce<RenderTexture>(), &DestroySingleObject);
        ReadObjectFromVector(*loaded, bytes);
        // Reading alone changes nothing: a depth texture still has its mip flag here and loses it
        // only in PostLoad.
        EXPECT_EQ(c.mipMap, loaded->GetMipMap());
        loaded->PostLoad(3);
        EXPECT_EQ(c.wantWidth, loaded->GetWidth());
        EXPECT_EQ(c.wantHeight, loaded->GetHeight());
        EXPECT_EQ(c.wantMipMap, loaded->GetMipMap());
        EXPECT_EQ(c.wantWrap, loaded->GetWrapMode());
        // The texel size comes from the corrected size, not the stored one: the 0 by -5 row gives
        // (1, 1), and the 64x32 cube gives 1/64 both ways.
        EXPECT_EQ(Vector2f(1.0f / c.wantWidth, 1.0f / c.wantHeight), loaded->GetTexelSize());
        EXPECT_EQ(Vector2f(1.0f, 1.0f), loaded->GetUVScale());
    }
}

TEST_F(RenderTextureRecording, SettersAreRefusedWhileCreatedAndKeepTheirValues)
{
    // With the capability on, the created state is what refuses SetMipMap(true) below. With it
    // off, the setter would leave the flag false in any case.
    gGraphicsCaps.hasRenderTextureMipmaps = true;
    RenderTexturePtr texture = MakeRenderTexture(64, 64);
    ASSERT_TRUE(texture->Create());
    // Pairs a message with the setter call that must cause it. The lambdas capture nothing, so
    // they convert to plain function pointers.
    struct Case
    {
        const char* message;
        void (*change)(RenderTexture&);
    };
    const Case cases[] = {
        { "Resizing of render texture that is loaded not supported!", [](RenderTexture& t) { t.SetWidth(32); } },
        { "Resizing of render texture that is loaded not supported!", [](RenderTexture& t) { t.SetHeight(32); } },
        { "Changing format of render texture that is loaded not supported!",
          [](RenderTexture& t) { t.SetColorFormat(kRTFormatDepth); } },
        { "Setting depth of render texture that is loaded not supported!",
          [](RenderTexture& t) { t.SetDepthFormat(kDepthFormatNone); } },
        { "Setting mipmap mode of render texture that is loaded not supported!",
          [](RenderTexture& t) { t.SetMipMap(true); } },
        { "Setting cubemap mode of render texture that is loaded not supported!",
          [](RenderTexture& t) { t.SetCubemap(true); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // A fresh capture for each row, so the count of one belongs to this setter alone.
        LogCapture log;
        c.change(*texture);
        ASSERT_EQ(1u, log.Count());
        const CapturedLogEntry entry = log.Entries()[0];
        EXPECT_EQ(c.message, entry.message);
        EXPECT_EQ(kLogModeError, entry.mode);
        EXPECT_EQ("Runtime/Graphics/RenderTexture", entry.file);
        EXPECT_EQ(texture->GetInstanceID(), entry.instanceID);
    }
    // Each row asked for a value other than the current one, so these checks would catch a setter
    // that logs its error and still stores the value.
    EXPECT_EQ(64, texture->GetWidth());
    EXPECT_EQ(64, texture->GetHeight());
    EXPECT_EQ(kRTFormatARGB32, texture->GetColorFormat());
    EXPECT_EQ(kDepthFormat24, texture->GetDepthFormat());
    EXPECT_FALSE(texture->GetMipMap());
    EXPECT_FALSE(texture->IsCubemap());

    // Asking for the mip mode it has already says nothing; released, the
    // setters work again.
    {
        LogCapture log;
        texture->SetMipMap(false);
        EXPECT_EQ(0u, log.Count());
    }
    texture->Release();
    texture->SetWidth(32);
    texture->SetMipMap(true);
    EXPECT_EQ(32, texture->GetWidth());
    EXPECT_TRUE(texture->GetMipMap());
    // SetWidth recomputes the texel size itself, with no PostLoad or Create in between.
    EXPECT_EQ(Vector2f(1.0f / 32, 1.0f / 64), texture->GetTexelSize());
}

TEST_F(RenderTextureRecording, SetterRulesOfFormatsAndMipMaps)
{
    RenderTexturePtr texture = MakeRenderTexture(64, 64);
    // The device's default replaces format 7; a depth format turns anisotropy off.
    texture->SetAnisoLevel(3);
    texture->SetColorFormat(kRTFormatDefault);
    EXPECT_EQ(m_Device.GetDefaultRenderTextureFormat(), texture->GetColorFormat());
    // Replacing the default format must leave anisotropy alone, so that the drop to 0 below is the
    // work of the depth format.
    EXPECT_EQ(3, texture->GetAnisoLevel());
    texture->SetColorFormat(kRTFormatDepth);
    EXPECT_EQ(0, texture->GetAnisoLevel());
    // Neither GL ES device makes mip-mapped render textures.
    texture->SetMipMap(true);
    EXPECT_FALSE(texture->GetMipMap());
    EXPECT_FALSE(texture->HasMipMap());
}

TEST_F(RenderTextureRecording, CreateAsksTheDeviceForBothSurfacesAndMarksPooledOnes)
{
    RenderTexturePtr texture = MakeRenderTexture(64, 32);
    // Drops the calls made while the texture was being set up, so the lists below hold only what
    // Create asks for.
    m_Device.ClearCalls();
    ASSERT_TRUE(texture->Create());
    const TextureID id = texture->GetTextureID();
    // The first argument is the texture name the surface renders into. The fourth follows the
    // colour format: 0 for ARGB32 here, 1 for the depth texture at the end of this test.
    EXPECT_EQ(
        (std::vector<std::string>{ FormatString("CreateRenderColorSurface(%u,64,32,0,1,0,0)", id) }),
        CallsStartingWith(m_Device, "CreateRenderColorSurface"));
    // A first argument of 0 means the depth surface gets no texture name, because native depth
    // textures are off. The fourth follows the depth format: 2 for kDepthFormat24, 1 for
    // kDepthFormat16.
    EXPECT_EQ((std::vector<std::string>{ "CreateRenderDepthSurface(0,64,32,2,1,0)" }),
              CallsStartingWith(m_Device, "CreateRenderDepthSurface"));
    EXPECT_TRUE(CallsStartingWith(m_Device, "SetRenderSurfaceFlags").empty());
    EXPECT_FALSE(texture->HasDepthTexture());

    // A device whose depth textures can back a colour target renders the
    // depth into the second texture name; a pooled texture marks its surfaces.
    gGraphicsCaps.hasNativeDepthTexture = true;
    texture->SetTemporary(true);
    m_Device.ClearCalls();
    // Create on a texture that is already made starts afresh: it destroys the old colour and depth
    // surfaces, hence the two destroy calls, and then makes new ones under the current
    // capabilities.
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(2u, CallsStartingWith(m_Device, "DestroyRenderSurface").size());
    EXPECT_EQ((std::vector<std::string>{ FormatString("CreateRenderDepthSurface(%u,64,32,2,1,0)",
                                                      texture->GetSecondaryTextureID()) }),
              CallsStartingWith(m_Device, "CreateRenderDepthSurface"));
    EXPECT_TRUE(texture->HasDepthTexture());
    // Both surfaces get the flag value 2, colour first. Before SetTemporary(true) the same Create
    // sent no SetRenderSurfaceFlags call at all.
    EXPECT_EQ((std::vector<std::string>{ "SetRenderSurfaceFlags(color64x32,2)", "SetRenderSurfaceFlags(depth64x32,2)" }),
              CallsStartingWith(m_Device, "SetRenderSurfaceFlags"));

    // A depth texture samples its depth surface: the colour surface gets no
    // texture name.
    RenderTexturePtr depth = MakeRenderTexture(32, 32, kRTFormatDepth, kDepthFormat16);
    m_Device.ClearCalls();
    ASSERT_TRUE(depth->Create());
    EXPECT_EQ((std::vector<std::string>{ "CreateRenderColorSurface(0,32,32,1,1,0,0)" }),
              CallsStartingWith(m_Device, "CreateRenderColorSurface"));
    // Depth is this texture's main content, so the depth surface takes the primary texture name
    // and not the secondary one.
    EXPECT_EQ((std::vector<std::string>{ FormatString("CreateRenderDepthSurface(%u,32,32,1,1,0)", depth->GetTextureID()) }),
              CallsStartingWith(m_Device, "CreateRenderDepthSurface"));
    // HasDepthTexture speaks of a second texture beside the colour. It stays false here although
    // native depth textures are on, because the depth is in the main texture.
    EXPECT_FALSE(depth->HasDepthTexture());
}

TEST_F(RenderTextureRecording, SetActiveSetsTheViewportTargetAndProjectionByItsRules)
{
    RenderTextureHooks hooks = {};
    // Stands in for the window. Its four odd values cannot be mistaken for a texture's viewport,
    // which starts at 0,0 and has the texture's size.
    hooks.getScreenViewport = [](int out[4]) {
        out[0] = 5;
        out[1] = 6;
        out[2] = 470;
        out[3] = 310;
    };
    SetRenderTextureHooks(hooks);
    RenderTexturePtr texture = MakeRenderTexture(64, 32);

    // Made on demand, then its own size as the viewport.
    m_Device.ClearCalls();
    // Returns true because the target changed. The second argument reaches the device unchanged,
    // as -1 here and 3 further down, while a flags value of 4 arrives there as 2.
    EXPECT_TRUE(RenderTexture::SetActive(texture.get(), -1, 4));
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_EQ(texture.get(), GetActiveRenderTexture());
    EXPECT_EQ((std::vector<std::string>{ "SetRenderTargetsWithFlags(color64x32,depth64x32,-1,2)" }),
              CallsStartingWith(m_Device, "SetRenderTargetsWithFlags"));
    EXPECT_EQ((std::vector<std::string>{ "SetViewport(0,0,64,32)" }), CallsStartingWith(m_Device, "SetViewport"));
    EXPECT_EQ((std::vector<std::string>{ "SetInvertProjectionMatrix(0)" }),
              CallsStartingWith(m_Device, "SetInvertProjectionMatrix"));

    // The same target again changes nothing else.
    m_Device.ClearCalls();
    // False means that no switch took place. The viewport and the projection are set only on a
    // switch, so a viewport a caller has changed survives activating the same texture again.
    EXPECT_FALSE(RenderTexture::SetActive(texture.get()));
    EXPECT_TRUE(CallsStartingWith(m_Device, "SetViewport").empty());
    EXPECT_TRUE(CallsStartingWith(m_Device, "SetInvertProjectionMatrix").empty());

    // The screen takes the window's viewport.
    m_Device.ClearCalls();
    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
    EXPECT_EQ(nullptr, GetActiveRenderTexture());
    EXPECT_EQ((std::vector<std::string>{ "SetViewport(5,6,470,310)" }), CallsStartingWith(m_Device, "SetViewport"));
    EXPECT_EQ((std::vector<std::string>{ "SetInvertProjectionMatrix(0)" }),
              CallsStartingWith(m_Device, "SetInvertProjectionMatrix"));

    // Flag bit 0 keeps the viewport; a device without GL conventions inverts
    // the projection for textures only.
    m_Device.usesOpenGLConventions = false;
    m_Device.ClearCalls();
    // Flag 1 is dealt with inside SetActive and is not passed on, so the device records flags of
    // 0.
    EXPECT_TRUE(RenderTexture::SetActive(texture.get(), 3, 1));
    EXPECT_TRUE(CallsStartingWith(m_Device, "SetViewport").empty());
    EXPECT_EQ((std::vector<std::string>{ "SetRenderTargetsWithFlags(color64x32,depth64x32,3,0)" }),
              CallsStartingWith(m_Device, "SetRenderTargetsWithFlags"));
    EXPECT_EQ((std::vector<std::string>{ "SetInvertProjectionMatrix(1)" }),
              CallsStartingWith(m_Device, "SetInvertProjectionMatrix"));

    // Releasing the active texture says so and leaves the screen as the
    // active render texture without switching the device's target.
    LogCapture log;
    m_Device.ClearCalls();
    texture->Release();
    EXPECT_TRUE(log.Contains("Releasing render texture that is set to be RenderTexture.active!"));
    EXPECT_EQ(nullptr, GetActiveRenderTexture());
    // The prefix covers the plain call and the one with flags, so neither may have been sent.
    EXPECT_TRUE(CallsStartingWith(m_Device, "SetRenderTargets").empty());
    EXPECT_FALSE(texture->IsCreated());

    // A texture that cannot be made leaves the screen as the target.
    RenderTexturePtr broken = MakeRenderTexture(64, 64);
    // Set after MakeRenderTexture has run PostLoad, which would have turned the 0 into 1 and let
    // the creation succeed.
    broken->SetWidth(0);
    // Drops the message about releasing the active texture, so that the check below reads only
    // what the failed creation logs.
    log.Clear();
    EXPECT_FALSE(RenderTexture::SetActive(broken.get()));
    EXPECT_EQ(nullptr, GetActiveRenderTexture());
    EXPECT_TRUE(log.Contains("RenderTexture.Create failed: width & height must be larger than 0"));
}

TEST_F(RenderTextureRecording, GrabScreenRectClipsTheRectangleToTheScreenAndTheTexture)
{
    RenderTexturePtr texture = MakeRenderTexture(64, 32);
    struct Case
    {
        int x, y, w, h;
        const char* grab;  // null: nothing is copied
    };
    // In the third row x runs from -10 to 30 and y from -4 to 26, so clipping at 0 leaves 30 by
    // 26. The fourth is cut to the texture's 64 by 32. The last ends at x = -50, left of the
    // screen, so nothing remains to copy.
    const Case cases[] = {
        { 0, 0, 64, 32, "GrabIntoRenderTexture(color64x32,depth64x32,0,0,64,32)" },
        { 10, 20, 30, 5, "GrabIntoRenderTexture(color64x32,depth64x32,10,20,30,5)" },
        { -10, -4, 40, 30, "GrabIntoRenderTexture(color64x32,depth64x32,0,0,30,26)" },
        { 5, 5, 200, 100, "GrabIntoRenderTexture(color64x32,depth64x32,5,5,64,32)" },
        { -100, 0, 50, 10, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        m_Device.ClearCalls();
        texture->GrabScreenRect(c.x, c.y, c.w, c.h);
        const std::vector<std::string> grabs = CallsStartingWith(m_Device, "GrabIntoRenderTexture");
        if (c.grab == nullptr)
            EXPECT_TRUE(grabs.empty());
        else
            EXPECT_EQ(std::vector<std::string>{ c.grab }, grabs);
    }
    // No row called Create: the grab makes the surfaces on demand, as SetActive does.
    EXPECT_TRUE(texture->IsCreated());

    // A depth-only texture has no colour to grab into.
    RenderTexturePtr depth = MakeRenderTexture(32, 32, kRTFormatDepth);
    gGraphicsCaps.hasNativeDepthTexture = true;
    ASSERT_TRUE(depth->Create());
    m_Device.ClearCalls();
    depth->GrabScreenRect(0, 0, 32, 32);
    EXPECT_EQ(1u, CallsStartingWith(m_Device, "GrabIntoRenderTexture").size());
}

TEST_F(RenderTextureRecording, SwitchingRenderTexturesOffReleasesThemAndRefusesNewOnes)
{
    RenderTexturePtr a = MakeRenderTexture(64, 64);
    RenderTexturePtr b = MakeRenderTexture(32, 32);
    // One texture is active and the other merely created, so both ways of being released are
    // covered.
    ASSERT_TRUE(RenderTexture::SetActive(a.get()));
    ASSERT_TRUE(b->Create());
    EXPECT_TRUE(AreRenderTexturesAvailable());

    LogCapture log;
    SetRenderTexturesEnabled(false);
    EXPECT_FALSE(GetRenderTexturesEnabled());
    EXPECT_FALSE(AreRenderTexturesAvailable());
    EXPECT_EQ(nullptr, GetActiveRenderTexture());
    // Unlike Release on the active texture, the switch also moves the device's own target to the
    // screen, so no freed surface stays bound.
    EXPECT_EQ(nullptr, m_Device.GetActiveColorSurface());
    EXPECT_FALSE(a->IsCreated());
    EXPECT_FALSE(b->IsCreated());
    // The switch leaves the active texture before releasing it, so the error Release logs for an
    // active texture does not appear.
    EXPECT_EQ(0u, log.Count());
    EXPECT_FALSE(b->Create());
    // With the switch off the texture cannot be made, and the screen is the target already, so
    // nothing changes and the result is false.
    EXPECT_FALSE(RenderTexture::SetActive(a.get()));
    EXPECT_FALSE(a->IsCreated());

    // The switch is shared by the whole process. Left off, it would make each later test that
    // creates a render texture fail.
    SetRenderTexturesEnabled(true);
    EXPECT_TRUE(AreRenderTexturesAvailable());
    // The release freed only the surfaces. The object kept its size and formats, so activation can
    // make it again.
    EXPECT_TRUE(RenderTexture::SetActive(a.get()));
    EXPECT_TRUE(a->IsCreated());

    // A device that cannot render into textures makes none, switched on or not.
    RenderTexture::SetActive(nullptr);
    // Availability needs both the switch and this capability. The switch is on at this point, so
    // the refusal comes from the device's side.
    gGraphicsCaps.hasRenderToTexture = false;
    EXPECT_FALSE(AreRenderTexturesAvailable());
    EXPECT_FALSE(b->Create());
}

TEST_F(RenderTextureRecording, AResourceReloadReleasesEveryRenderTextureThroughItsHook)
{
    GfxResourceReloadHooks hooks = {};
    // The other hooks stay null, so a reload reaches only the render textures, by way of
    // ReleaseAll.
    hooks.releaseRenderTextures = &RenderTexture::ReleaseAll;
    const GfxResourceReloadHooks previous = SetGfxResourceReloadHooks(hooks);
    RenderTexturePtr a = MakeRenderTexture(64, 64);
    RenderTexturePtr b = MakeRenderTexture(16, 16);
    ASSERT_TRUE(RenderTexture::SetActive(a.get()));
    ASSERT_TRUE(b->Create());
    // A reload of ordinary textures must leave render textures alone; only their own kind calls
    // the hook.
    ReloadResourcesOfKinds(kGfxReloadTextures);
    EXPECT_TRUE(a->IsCreated());
    ReloadResourcesOfKinds(kGfxReloadRenderTextures);
    EXPECT_FALSE(a->IsCreated());
    EXPECT_FALSE(b->IsCreated());
    EXPECT_EQ(nullptr, GetActiveRenderTexture());
    // The next activation makes it again.
    EXPECT_TRUE(RenderTexture::SetActive(b.get()));
    EXPECT_TRUE(b->IsCreated());
    // Leaves the screen active before b is destroyed at the end of the test, so b is not released
    // while it is the active texture.
    RenderTexture::SetActive(nullptr);
    SetGfxResourceReloadHooks(previous);
}

TEST_F(RenderTextureRecording, SetGlobalShaderPropertyBindsTheTextureWithAnIdentityPlacement)
{
    InitializeShaderLibrary();
    RenderTexturePtr texture = MakeRenderTexture(64, 32);
    const int id = GetShaderPropertyID("_GrabTexture");
    Vorlex::PropertySheet& global = *GetGlobalProperties();
    // Starts the property with a scale and an offset that are not identity, so the checks below
    // show that binding the render texture resets them.
    global.SetTextureScale(id, 3.0f, 2.0f);
    global.SetTextureOffset(id, 0.5f, 0.25f);
    texture->SetGlobalShaderProperty("_GrabTexture");
    const Vorlex::TexEnv* env = global.GetTexEnv(id);
    ASSERT_NE(nullptr, env);
    EXPECT_EQ(texture->GetTextureID(), env->assignedTextureID);
    EXPECT_TRUE(env->identityMatrix);
    EXPECT_EQ(1.0f, env->GetPlacement(Vorlex::TexEnv::kPlacementScaleX));
    EXPECT_EQ(0.0f, env->GetPlacement(Vorlex::TexEnv::kPlacementOffsetX));
    // Entries 0, 5, 10 and 15 are the diagonal of the 4x4 matrix, so this expects the identity.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i % 5 == 0 ? 1.0f : 0.0f, env->matrix[i]) << i;
    // The texel-size companion follows the render texture.
    const Vector4f* texelSize = global.GetTexEnvEntry(id)->texelSizeVector;
    // The vector holds 1/width, 1/height, width and height, in that order.
    EXPECT_EQ(Vector4f(1.0f / 64, 1.0f / 32, 64, 32), *texelSize);
    // The global sheet outlives this test, so the texture is unbound before it is destroyed.
    global.SetTexture(id, nullptr);
}

// ---------------------------------------------------------------- on Mesa

namespace
{
// Runs on a real ES 2.0 context with a 32x32 screen. Textures made through Make live until
// TearDown, so a test can keep plain references to them.
class RenderTextureMesa : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The device is built here and not as a plain member, so that a derived fixture can set
        // the renderbuffer limit first. A limit of 0 is the default for the ordinary fixture.
        m_Mesa.reset(new MesaGLES20Device(32, 32, m_FakeMaxRenderbufferSize));
        if (!m_Mesa->Available())
            GTEST_SKIP() << "the system offers no OpenGL ES 2.0 context";
        ResetToPlainState(Device(), 32, 32);
    }
    void TearDown() override
    {
        // TearDown also runs after a skip in SetUp, when there is no usable context, so the target
        // is switched only where the device is available.
        if (m_Mesa && m_Mesa->Available())
            RenderTexture::SetActive(nullptr);
        // The textures go before the device, because destroying them frees surfaces that belong to
        // it.
        m_Textures.clear();
        m_Mesa.reset();
    }

    GfxDeviceGLES20& Device() { return m_Mesa->Device(); }

    RenderTexture& Make(int width, int height, int format = kRTFormatARGB32, int depthFormat = kDepthFormat24)
    {
        m_Textures.push_back(MakeRenderTexture(width, height, format, depthFormat));
        // The vector holds pointers, so this reference stays valid when a later Make grows the
        // vector.
        return *m_Textures.back();
    }

    void ClearTo(float r, float g, float b, float a)
    {
        const float color[4] = { r, g, b, a };
        Device().Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    }

    // Covers the rectangle of clip space with a quad of the colour, drawn
    // by the device from vertex colours, sampling no texture (making a
    // surface binds its texture on unit 0).
    void DrawQuad(float x0, float y0, float x1, float y1, const float color[4])
    {
        TextureCombiners noStages = { 0, nullptr };
        Device().SetTextureCombiners(&noStages, nullptr);
        DrawDynamicQuads(Device(), Quad(x0, y0, x1, y1, 0.0f, color), kChannelMaskVertex | kChannelMaskColor,
                         DirectChannels(kChannelMaskColor));
    }

    int m_FakeMaxRenderbufferSize = 0;
    // Declared before m_Mesa, so the saved record is the one from before this device filled in its
    // own capabilities.
    CapsGuard m_Caps;
    std::unique_ptr<MesaGLES20Device> m_Mesa;
    std::vector<RenderTexturePtr> m_Textures;
};

class RenderTextureMesaLimit : public RenderTextureMesa
{
protected:
    // The limit must be set before the base SetUp, which passes it to the device it constructs.
    void SetUp() override
    {
        m_FakeMaxRenderbufferSize = 1024;
        RenderTextureMesa::SetUp();
    }
};
} // namespace

TEST_F(RenderTextureMesa, ATextureDrawnIntoIsSampledByASecondDraw)
{
    RenderTexture& texture = Make(16, 16);
    ASSERT_TRUE(RenderTexture::SetActive(&texture));
    int viewport[4];
    Device().GetViewport(viewport);
    EXPECT_EQ((std::vector<int>{ 0, 0, 16, 16 }), std::vector<int>(viewport, viewport + 4));
    ClearTo(0.0f, 0.0f, 1.0f, 1.0f);
    // The left half red, the right half stays blue.
    const float red[4] = { 1, 0, 0, 1 };
    DrawQuad(-1.0f, -1.0f, 0.0f, 1.0f, red);
    // The screen meanwhile holds something else.
    ASSERT_TRUE(RenderTexture::SetActive(nullptr));
    // Green appears nowhere in the texture, so a draw that sampled the screen by mistake would
    // show up in the pixels below.
    ClearTo(0.0f, 1.0f, 0.0f, 1.0f);

    const std::vector<uint8_t> pixels = m_Mesa->DrawTexture(texture.GetTextureID(), 16, 16);
    // The border between the halves lies at column 8. Columns 2 and 13 are well clear of it, and
    // rows 0, 5, 10 and 15 span the full height.
    for (int y = 0; y < 16; y += 5)
    {
        EXPECT_TRUE(PixelNear(PixelAt(pixels, 16, 2, y), { 255, 0, 0, 255 })) << y;
        EXPECT_TRUE(PixelNear(PixelAt(pixels, 16, 13, y), { 0, 0, 255, 255 })) << y;
    }
    // Drawing into it again after the screen keeps what it had elsewhere.
    ResetToPlainState(Device(), 32, 32);
    ASSERT_TRUE(RenderTexture::SetActive(&texture));
    const float white[4] = { 1, 1, 1, 1 };
    // Covers the upper right quarter, texels 8 to 15 both ways. No clear precedes it, so the other
    // three quarters must still hold the first pass.
    DrawQuad(0.0f, 0.0f, 1.0f, 1.0f, white);
    RenderTexture::SetActive(nullptr);
    const std::vector<uint8_t> again = m_Mesa->DrawTexture(texture.GetTextureID(), 16, 16);
    EXPECT_TRUE(PixelNear(PixelAt(again, 16, 13, 13), { 255, 255, 255, 255 }));
    EXPECT_TRUE(PixelNear(PixelAt(again, 16, 13, 2), { 0, 0, 255, 255 }));
    EXPECT_TRUE(PixelNear(PixelAt(again, 16, 2, 13), { 255, 0, 0, 255 }));
}

TEST_F(RenderTextureMesa, ADepthTextureHoldsTheDepthThatWasRendered)
{
    if (!gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth])
        GTEST_SKIP() << "the driver has no depth textures";
    EXPECT_TRUE(gGraphicsCaps.hasNativeDepthTexture);
    RenderTexture& texture = Make(16, 16, kRTFormatDepth, kDepthFormat16);
    ASSERT_TRUE(RenderTexture::SetActive(&texture));
    EXPECT_FALSE(texture.HasDepthTexture());
    const float none[4] = { 0, 0, 0, 0 };
    // Depth 0.25 is 63.75 on a scale of 255, hence the 64 expected below, with a tolerance of 3
    // for rounding. The colour is cleared to 0, so it cannot pass for the depth.
    Device().Clear(kGfxClearColor | kGfxClearDepth, none, 0.25f, 0);
    RenderTexture::SetActive(nullptr);
    // kSampleRed shows the red channel as grey, so the stored depth can be compared as an ordinary
    // pixel.
    const std::vector<uint8_t> pixels = m_Mesa->DrawTexture(texture.GetTextureID(), 16, 16, MesaGLES20Device::kSampleRed);
    EXPECT_TRUE(PixelNear(PixelAt(pixels, 16, 8, 8), { 64, 64, 64, 255 }, 3));
    EXPECT_TRUE(PixelNear(PixelAt(pixels, 16, 0, 15), { 64, 64, 64, 255 }, 3));
}

TEST_F(RenderTextureMesa, CreationRefusesWithTheMessageOfEachReason)
{
    struct Case
    {
        const char* message;
        int width, height, format;
        bool cube;
        int maxSize;     // 0: the device's own
        int npotSupport; // -1: the device's own
    };
    // The two cube rows fail for different reasons: 64x32 is not square, and 48x48 is square but
    // not a power of two. 300x300 over a limit of 256 is refused, whereas the power-of-two sizes
    // in the limit test are halved. The last row passes the named checks and ends in the general
    // message.
    const Case cases[] = {
        { "RenderTexture.Create failed: width & height must be larger than 0", 0, 16, kRTFormatARGB32, false, 0, -1 },
        { "RenderTexture.Create failed: cube maps must be power of two and width must match height", 64, 32,
          kRTFormatARGB32, true, 0, -1 },
        { "RenderTexture.Create failed: cube maps must be power of two and width must match height", 48, 48,
          kRTFormatARGB32, true, 0, -1 },
        { "RenderTexture.Create failed: requested size is too large.", 300, 300, kRTFormatARGB32, false, 256, -1 },
        { "RenderTexture.Create failed: maxRenderTextureSize is too small", 16, 16, kRTFormatARGB32, false, 3, -1 },
        { "RenderTexture.Create failed: format unsupported.", 16, 16, kRTFormatShadowMap, false, 0, -1 },
        { "RenderTexture.Create failed", 100, 100, kRTFormatARGB32, false, 0, 0 },
    };
    // Taken after the device has filled in the record. It is put back before each row, so one
    // row's limit does not leak into the next.
    const GraphicsCapabilities saved = gGraphicsCaps;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        gGraphicsCaps = saved;
        if (c.maxSize != 0)
            gGraphicsCaps.maxRenderTextureSize = c.maxSize;
        if (c.npotSupport != -1)
            gGraphicsCaps.npotSupport = c.npotSupport;
        // Made at a valid 16x16 and changed afterwards. PostLoad inside Make would raise the 0 to
        // 1, and it can no longer square the 64x32 cube, whose flag is set later.
        RenderTexture& texture = Make(16, 16, c.format);
        texture.SetCubemap(c.cube);
        texture.SetWidth(c.width);
        texture.SetHeight(c.height);
        LogCapture log;
        EXPECT_FALSE(texture.Create());
        ASSERT_EQ(1u, log.Count());
        EXPECT_EQ(c.message, log.Entries()[0].message);
        EXPECT_EQ("Runtime/Graphics/RenderTexture", log.Entries()[0].file);
        EXPECT_FALSE(texture.IsCreated());
        EXPECT_EQ(0, Device().frameStats.renderTextureBytes) << "no surface left behind";
    }
}

TEST_F(RenderTextureMesaLimit, ASizeAboveTheDeviceLimitIsHalvedUntilItFits)
{
    // Checks that the fixture's false limit reached the capability record; without it nothing
    // below would need halving.
    ASSERT_EQ(1024, gGraphicsCaps.maxRenderTextureSize);
    RenderTexture& texture = Make(2048, 2048);
    LogCapture log;
    ASSERT_TRUE(texture.Create());
    EXPECT_EQ(0u, log.Count());
    // The halved size is written back to the texture, so callers see the size they got and not the
    // one they asked for. No message is logged about it.
    EXPECT_EQ(1024, texture.GetWidth());
    EXPECT_EQ(1024, texture.GetHeight());
    EXPECT_EQ(Vector2f(1.0f / 1024, 1.0f / 1024), texture.GetTexelSize());
    // Both halve together and stop where the device accepts them.
    RenderTexture& wide = Make(4096, 256);
    ASSERT_TRUE(wide.Create());
    // 4096x256 goes to 2048x128 and then 1024x64. The height already fitted, but it is halved
    // along with the width to keep the proportions.
    EXPECT_EQ(1024, wide.GetWidth());
    EXPECT_EQ(64, wide.GetHeight());
    // The surface really is that size: a draw covers it.
    ASSERT_TRUE(RenderTexture::SetActive(&texture));
    ClearTo(1.0f, 0.0f, 1.0f, 1.0f);
    RGBA corner;
    std::vector<uint8_t> pixel(4);
    // (1023, 1023) is the last pixel of a 1024x1024 surface, so this reads its far corner.
    ASSERT_TRUE(Device().ReadbackPixels(1023, 1023, 1, 1, pixel.data()));
    corner = { pixel[0], pixel[1], pixel[2], pixel[3] };
    EXPECT_TRUE(PixelNear(corner, { 255, 0, 255, 255 }));
}

TEST_F(RenderTextureMesa, GrabScreenRectCopiesTheClippedScreenRectangle)
{
    // The screen: bottom-left quarter red, the rest green.
    ClearTo(0.0f, 1.0f, 0.0f, 1.0f);
    const float red[4] = { 1, 0, 0, 1 };
    // On the 32x32 screen this covers pixels 0 to 15 both ways.
    DrawQuad(-1.0f, -1.0f, 0.0f, 0.0f, red);
    RenderTexture& texture = Make(16, 16);
    // From (-8, -8): the first 8 columns and rows fall off the screen.
    texture.GrabScreenRect(-8, -8, 24, 24);
    ASSERT_TRUE(texture.IsCreated());
    const std::vector<uint8_t> pixels = m_Mesa->DrawTexture(texture.GetTextureID(), 16, 16);
    EXPECT_TRUE(PixelNear(PixelAt(pixels, 16, 0, 0), { 255, 0, 0, 255 }));
    EXPECT_TRUE(PixelNear(PixelAt(pixels, 16, 15, 15), { 255, 0, 0, 255 }));
    // A rectangle at (10, 12) shows the screen's colours from there.
    texture.GrabScreenRect(10, 12, 16, 16);
    const std::vector<uint8_t> shifted = m_Mesa->DrawTexture(texture.GetTextureID(), 16, 16);
    EXPECT_TRUE(PixelNear(PixelAt(shifted, 16, 0, 0), { 255, 0, 0, 255 }));
    // Texel (5, 3) comes from screen pixel (15, 15), the last red one. One step right, (16, 15),
    // or one up, (15, 16), is already green, so an error of a single pixel in either direction
    // fails here.
    EXPECT_TRUE(PixelNear(PixelAt(shifted, 16, 5, 3), { 255, 0, 0, 255 }));
    EXPECT_TRUE(PixelNear(PixelAt(shifted, 16, 6, 3), { 0, 255, 0, 255 }));
    EXPECT_TRUE(PixelNear(PixelAt(shifted, 16, 5, 4), { 0, 255, 0, 255 }));
}

TEST_F(RenderTextureMesa, SwitchedOffTheTargetIsTheScreenAndSurfacesAreFreed)
{
    RenderTexture& texture = Make(16, 16);
    ASSERT_TRUE(RenderTexture::SetActive(&texture));
    EXPECT_GT(Device().frameStats.renderTextureBytes, 0);
    SetRenderTexturesEnabled(false);
    EXPECT_EQ(nullptr, Device().GetActiveColorSurface());
    EXPECT_FALSE(texture.IsCreated());
    // The device's own count of bytes shows that the surfaces were really freed, not just
    // forgotten by the texture.
    EXPECT_EQ(0, Device().frameStats.renderTextureBytes);
    // Drawing now lands on the screen.
    EXPECT_FALSE(RenderTexture::SetActive(&texture));
    ClearTo(1.0f, 1.0f, 0.0f, 1.0f);
    // Reads the window surface itself, past the render texture code, to show that the clear landed
    // there.
    EXPECT_TRUE(PixelNear(m_Mesa->Surface().Pixel(16, 16), { 255, 255, 0, 255 }));
    // Switched on again for the tests that follow in the same process.
    SetRenderTexturesEnabled(true);
}

// ---------------------------------------------------------------- on either device over Mesa

namespace
{
// The device of the API (1: ES 1.1, 2: ES 2.0) on a small Mesa surface, as
// the global device.
class RenderTextureOnDevice : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        // The surface brings the GL context, so it has to exist before the device is created on
        // it.
        m_Surface.reset(new GLTestSurface(GetParam()));
        if (!m_Surface->Available())
            GTEST_SKIP() << "the system offers no context of API " << GetParam();
        LogCapture quiet;  // the probe's banner lines
        m_Device.reset(CreateGfxDeviceForAPI(GetParam()));
        ASSERT_NE(m_Device, nullptr);
        SetGfxDevice(m_Device.get());
    }
    // Takes things down in the reverse order of their need: textures while the device can still
    // free their surfaces, then the device while the context still exists, and the surface last.
    // After a skip m_Device is null and the middle part is passed over.
    void TearDown() override
    {
        m_Textures.clear();
        if (m_Device)
        {
            RenderTexture::SetActive(nullptr);
            SetGfxDevice(nullptr);
            m_Device.reset();
        }
        m_Surface.reset();
    }

    RenderTexture& Make(int width, int height, int format, int depthFormat, bool cube)
    {
        m_Textures.push_back(MakeRenderTexture(width, height, format, depthFormat));
        // Set after PostLoad, which therefore does not square a cube; the sizes used with this
        // fixture are square already.
        m_Textures.back()->SetCubemap(cube);
        return *m_Textures.back();
    }

    CapsGuard m_Caps;
    std::unique_ptr<GLTestSurface> m_Surface;
    std::unique_ptr<GfxDevice> m_Device;
    std::vector<RenderTexturePtr> m_Textures;
};
} // namespace

// A render texture is made only with every surface it needs: where a device
// refuses one (by its rules, or because GL refused its storage), neither is
// kept, one error says so, and drawing into it goes to the screen.
TEST_P(RenderTextureOnDevice, ASurfaceTheDeviceRefusesLeavesTheTextureUnmadeWithOneError)
{
    const int api = GetParam();
    struct Case
    {
        const char* what;
        int api;  // 0: both
        int size, format, depthFormat;
        bool cube;
        // The capability record's limit, raised past what GL takes; 0 keeps the device's.
        int claimedLimit;
        const char* message;
    };
    // The rows at 32768 claim a limit of 65536, so the texture's own size check lets them through
    // and the refusal has to come from the device or GL. They therefore end in the general
    // message, while the unsupported depth format on ES 1.1 is named.
    const Case cases[] = {
        { "a cube", 1, 64, kRTFormatARGB32, kDepthFormat24, true, 0, "RenderTexture.Create failed" },
        { "a depth texture", 1, 64, kRTFormatDepth, kDepthFormat16, false, 0, "RenderTexture.Create failed: format unsupported." },
        { "a size past GL's limit", 0, 32768, kRTFormatARGB32, kDepthFormat24, false, 65536, "RenderTexture.Create failed" },
        { "a size past GL's limit without depth", 0, 32768, kRTFormatRGB565, kDepthFormatNone, false, 65536,
          "RenderTexture.Create failed" },
        { "a cube past GL's limit", 2, 32768, kRTFormatARGB32, kDepthFormat16, true, 65536, "RenderTexture.Create failed" },
        { "a depth texture past GL's limit", 2, 32768, kRTFormatDepth, kDepthFormat16, false, 65536,
          "RenderTexture.Create failed" },
    };
    const GraphicsCapabilities probed = gGraphicsCaps;
    for (const Case& c : cases)
    {
        // Rows for one API are passed over on the other: ES 2.0 does make a 64x64 cube, as the end
        // of this test shows.
        if (c.api != 0 && c.api != api)
            continue;
        SCOPED_TRACE(c.what);
        gGraphicsCaps = probed;
        if (c.claimedLimit != 0)
            gGraphicsCaps.maxRenderTextureSize = c.claimedLimit;
        RenderTexture& texture = Make(c.size, c.size, c.format, c.depthFormat, c.cube);
        LogCapture log;
        EXPECT_FALSE(texture.Create());
        ASSERT_EQ(1u, log.Count());
        EXPECT_EQ(c.message, log.Entries()[0].message);
        EXPECT_FALSE(texture.IsCreated());
        EXPECT_EQ(0, m_Device->frameStats.renderTextureBytes) << "no surface left behind";
        // A refused allocation leaves an error in GL until someone reads it. It must have been
        // taken up during Create, or the next check would blame an unrelated call.
        EXPECT_EQ(unsigned(GL_NO_ERROR), gGL.glGetError()) << "no refusal left for a later error check";
        // Activating it tries again and draws into the screen.
        log.Clear();
        // A failed Create is not remembered. SetActive tries again, which gives the one new error
        // counted below, and the screen was the target already, so the result is false.
        EXPECT_FALSE(RenderTexture::SetActive(&texture));
        EXPECT_EQ(nullptr, GetActiveRenderTexture());
        EXPECT_EQ(nullptr, m_Device->GetActiveColorSurface());
        EXPECT_EQ(1u, log.Count());
    }

    // What each device takes is made, with its bytes.
    gGraphicsCaps = probed;
    // The last argument makes a cube on ES 2.0 and a plain texture on ES 1.1, which refuses cubes.
    RenderTexture& good = Make(64, 64, kRTFormatARGB32, kDepthFormat24, api == 2);
    EXPECT_TRUE(good.Create());
    EXPECT_TRUE(good.IsCreated());
    EXPECT_GT(m_Device->frameStats.renderTextureBytes, 0);
    good.Release();
    // Shows that the bytes counted for a made texture are all given back, so the zeros in the loop
    // above mean something.
    EXPECT_EQ(0, m_Device->frameStats.renderTextureBytes);
}

// Runs the test once for each API value. The generator names the runs ES11 and ES20 in place of
// bare indices; the names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(BothDevices, RenderTextureOnDevice, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? std::string("ES11") : std::string("ES20");
                         });
