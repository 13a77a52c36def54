// Scripts' GUI texts and textures, fonts, the camera's GUI layer and text
// meshes through the real engine objects on the script host: what scripts
// set is what the components hold, and the other way round.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/GUI/GUIElement.h"
#include "Runtime/GUI/GUIText.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Filters/Misc/FontTestSupport.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Drives the managed class GUIElementProbe and compares the numbers it returns with the state of
// the native components. The fixture builds two fonts, a material and a camera before each test,
// and small static functions, registered as internal calls, hand their wrappers to the script.
// Those functions have no access to the fixture, so the objects travel through the globals here,
// which must be set before a probe asks for them. Answers come back as a flat list of doubles;
// instance IDs among them lead to the native objects, so both sides of the binding are checked.
const bool gEnvironment = AddMonoTestEnvironment();

// These four pointers are set again in each SetUp and the objects destroyed in TearDown, so they
// hold good only while a test runs.
Font* gPixelFont = nullptr;
Font* gDynamicFont = nullptr;
Zorva::Material* gMaterial = nullptr;
Camera* gCamera = nullptr;

MonoObject* PixelFont()
{
    return ObjectToScriptingWrapper(gPixelFont);
}

MonoObject* DynamicFont()
{
    return ObjectToScriptingWrapper(gDynamicFont);
}

MonoObject* PlainMaterial()
{
    return ObjectToScriptingWrapper(gMaterial);
}

MonoObject* QuarterCamera()
{
    return ObjectToScriptingWrapper(gCamera);
}

// The returned elements are dropped: the call is made for its side effect, the layer taking the
// registrations and removals still pending. Scripts can call it as well, which stands in for a
// render.
void ApplyPendingElements()
{
    gCamera->QueryComponent<GUILayer>()->GetElementsToDraw();
}

// A wrapper without a native object gives -1, which cannot be mistaken for a mesh that was rebuilt
// zero times.
int RebuildCount(MonoObject* textMesh)
{
    TextMesh* native = ScriptingWrapperTo<TextMesh>(textMesh);
    return native != nullptr ? native->GetRebuildCount() : -1;
}

void RegisterProbes()
{
    // SetUp runs before each test, but the internal calls stay registered for the whole process,
    // so only the first call adds them. Each string must match the class and method name the
    // script declares.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddInternalCall("GUIElementProbe::PixelFont", reinterpret_cast<const void*>(&PixelFont));
    AddInternalCall("GUIElementProbe::DynamicFont", reinterpret_cast<const void*>(&DynamicFont));
    AddInternalCall("GUIElementProbe::PlainMaterial", reinterpret_cast<const void*>(&PlainMaterial));
    AddInternalCall("GUIElementProbe::QuarterCamera", reinterpret_cast<const void*>(&QuarterCamera));
    AddInternalCall("GUIElementProbe::ApplyPendingElements", reinterpret_cast<const void*>(&ApplyPendingElements));
    AddInternalCall("GUIElementProbe::RebuildCount", reinterpret_cast<const void*>(&RebuildCount));
}

// Instance IDs travel through the probe as doubles. A double holds every 32-bit integer exactly,
// so the cast back loses nothing. Callers must check the result for null.
template<class T> T* Native(double instanceID)
{
    return PPtr<T>::FromInstanceID(int(instanceID)).Dereference();
}

class GUIElementScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterProbes();
        m_Manager = Object::Produce<RenderManager>();
        SetManagerInContext(ManagerContext::kRenderManager, m_Manager);
        // The hand-worked rectangles start from this size: the camera's half-by-half viewport
        // below becomes 240 x 160.
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        m_Scope.reset(new ScopedGfxDevice(m_Device));
        gPixelFont = NewPixelFont();
        gDynamicFont = NewPixelFont();
        // Built like the pixel font and then switched to the dynamic kind, so the two fonts differ
        // in what scripts may do with them, such as setting names.
        gDynamicFont->SetConvertCase(Font::kDynamicFont);
        gMaterial = Object::Produce<Zorva::Material>();
        // The lower-left quarter of the window, with a GUI layer.
        m_CameraObject = NewActiveGameObject("Camera");
        gCamera = Object::Produce<Camera>();
        // Reset comes first, so that the quarter viewport set after it is what stays.
        gCamera->Reset();
        gCamera->SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 0.5f));
        m_CameraObject->AddComponentInternal(gCamera);
        GUILayer* layer = Object::Produce<GUILayer>();
        layer->Reset();
        m_CameraObject->AddComponentInternal(layer);
        // Whatever earlier tests left pending.
        layer->GetElementsToDraw();
    }
    void TearDown() override
    {
        // The script cleans up while the camera and its layer still exist, and the layer then
        // takes the resulting changes. The objects go next, and the device scope last, so that
        // they are destroyed with the recording device still in place.
        Ask("Cleanup");
        ApplyPendingElements();
        DestroyTestGameObject(m_CameraObject);
        DestroySingleObject(gMaterial);
        DestroyTestFont(gDynamicFont);
        DestroyTestFont(gPixelFont);
        // Taken out of the context before it is destroyed, so that no lookup finds a dead manager.
        SetManagerInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(m_Manager);
        m_Scope.reset();
    }
    std::vector<double> Ask(const char* method, const std::vector<double>& arguments = {})
    {
        return CallProbe("GUIElementProbe", method, arguments);
    }

    RenderManager* m_Manager = nullptr;
    RecordingGfxDevice m_Device;
    // Declared after m_Device, from which it is made. Members are destroyed in reverse order, so
    // the scope would end before the device even without the reset in TearDown.
    std::unique_ptr<ScopedGfxDevice> m_Scope;
    GameObject* m_CameraObject = nullptr;
};
} // namespace

TEST_F(GUIElementScriptTest, EveryGUITextMemberRoundTripsThroughTheComponentWithAlignmentAndAnchorCutTo16Bits)
{
    // 65538 keeps its low 16 bits (2); 0x18000 is -32768 as a signed 16-bit value.
    const std::vector<double> o = Ask("TextRoundTrip", { 65538, 0x18000, 1.5, 2, 12, 1, 3.5, -2 });
    ASSERT_EQ(11u, o.size());
    // The eight numbers sent come back in order between two flags, each 1 on success. The eleventh
    // value is the component's instance ID, differs from run to run and is left out of the
    // comparison.
    EXPECT_EQ((std::vector<double>{ 1, 2, -32768, 1.5, 2, 12, 1, 3.5, -2, 1 }), std::vector<double>(o.begin(), o.end() - 1));
    GUIText* text = Native<GUIText>(o[10]);
    ASSERT_NE(nullptr, text);
    // The native text is UTF-8: U+00E9 takes two bytes and U+263A three, so a conversion that
    // handled only ASCII would fail here.
    EXPECT_EQ("Score \xc3\xa9\xe2\x98\xba 42", text->GetText());
    EXPECT_EQ(2, text->GetAlignment());
    EXPECT_EQ(-32768, text->GetAnchor());
    EXPECT_EQ(1.5f, text->GetLineSpacing());
    EXPECT_EQ(2.0f, text->GetTabSize());
    EXPECT_EQ(12, text->GetFontSize());
    EXPECT_EQ(1, text->GetFontStyle());
    EXPECT_EQ(3.5f, text->GetPixelOffset().x);
    EXPECT_EQ(-2.0f, text->GetPixelOffset().y);
    EXPECT_EQ(gPixelFont->GetInstanceID(), text->GetFontReference().GetInstanceID());
}

TEST_F(GUIElementScriptTest, ANullTextIsEmptyAndWithoutAFontTheDefaultFontIsGiven)
{
    // This host has no built-in font: the default is none.
    EXPECT_EQ((std::vector<double>{ 1, 1, 1 }), Ask("TextNullsAndDefaultFont"));
}

TEST_F(GUIElementScriptTest, AGUITextsMaterialIsItsOwnInstanceMadeOnceAndStored)
{
    const std::vector<double> o = Ask("TextMaterial");
    ASSERT_EQ(8u, o.size());
    EXPECT_EQ(1.0, o[0]);
    EXPECT_EQ(1.0, o[1]) << "a second read gives the same material";
    EXPECT_EQ(0.0, o[2]) << "not the shared material";
    EXPECT_EQ(double(gMaterial->GetInstanceID()), o[4]);
    GUIText* text = Native<GUIText>(o[6]);
    ASSERT_NE(nullptr, text);
    // Reading the material replaced the stored reference with the new instance, which is why the
    // second read finds the same one.
    EXPECT_EQ(int(o[3]), text->GetMaterialReference().GetInstanceID());
    Zorva::Material* instance = Native<Zorva::Material>(o[3]);
    ASSERT_NE(nullptr, instance);
    EXPECT_EQ(text->GetInstanceID(), instance->GetOwner());
    // Without a material and without the default font's: none, nothing stored.
    EXPECT_EQ(1.0, o[5]);
    GUIText* bare = Native<GUIText>(o[7]);
    ASSERT_NE(nullptr, bare);
    // Instance ID 0 is the null reference: the read must not leave a material behind.
    EXPECT_EQ(0, bare->GetMaterialReference().GetInstanceID());
}

TEST_F(GUIElementScriptTest, GUITextureColourInsetAndTextureRoundTrip)
{
    const std::vector<double> o = Ask("TextureRoundTrip", { 0.25, 0.5, 0.75, 1, 10, 20, 30, 40 });
    ASSERT_EQ(11u, o.size());
    // Eight numbers and the texture flag. The colour parts are binary fractions, so they pass
    // through float unchanged and can be compared exactly.
    EXPECT_EQ((std::vector<double>{ 0.25, 0.5, 0.75, 1, 10, 20, 30, 40, 1 }), std::vector<double>(o.begin(), o.begin() + 9));
    EXPECT_EQ(1.0, o[10]) << "a null texture reads back as none";
    GUITexture* box = Native<GUITexture>(o[9]);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(0.75f, box->GetColor().b);
    EXPECT_EQ(40.0f, box->GetPixelInset().height);
    EXPECT_EQ(0, box->GetTextureReference().GetInstanceID());
}

TEST_F(GUIElementScriptTest, ScreenRectanglesAndHitTestsTakeTheCameraRectangleOrTheWholeWindow)
{
    // Inset (-20, -10, 40, 20) about the centre: (220, 150, 40, 20) of the
    // 480 x 320 window, (100, 70, 40, 20) of the 240 x 160 quarter camera.
    struct Point
    {
        float x, y;
        double window, quarter;
    };
    // The near edges belong to the element and the far ones do not: in the window x runs from 220
    // up to but not including 260, and y from 150 to 170. So 259.9 hits while 260 misses, and
    // 219.9 lies just outside.
    const Point points[] = {
        { 220, 150, 1, 0 },     { 259.9f, 169.9f, 1, 0 }, { 260, 150, 0, 0 },   { 220, 170, 0, 0 },
        { 219.9f, 160, 0, 0 },  { 100, 70, 0, 1 },        { 139.9f, 89.9f, 0, 1 }, { 140, 80, 0, 0 },
    };
    std::vector<double> arguments = { -20, -10, 40, 20 };
    for (const Point& p : points)
    {
        arguments.push_back(p.x);
        arguments.push_back(p.y);
    }
    const std::vector<double> o = Ask("ElementRectsAndHits", arguments);
    // Three rectangles of four numbers, then three hit answers for each of the eight points: 36
    // values.
    ASSERT_EQ(12u + 3u * (sizeof points / sizeof points[0]), o.size());
    EXPECT_EQ((std::vector<double>{ 220, 150, 40, 20, 220, 150, 40, 20, 100, 70, 40, 20 }),
              std::vector<double>(o.begin(), o.begin() + 12));
    for (size_t i = 0; i < sizeof points / sizeof points[0]; ++i)
    {
        const Point& p = points[i];
        // Point i has its answers from index 12 + 3 * i, so point 1 uses 15, 16 and 17: the
        // window, no camera, the quarter camera.
        EXPECT_EQ(p.window, o[12 + 3 * i]) << p.x << ", " << p.y;
        EXPECT_EQ(p.window, o[12 + 3 * i + 1]) << "no camera is the same call: " << p.x << ", " << p.y;
        EXPECT_EQ(p.quarter, o[12 + 3 * i + 2]) << p.x << ", " << p.y;
    }
}

TEST_F(GUIElementScriptTest, TheLayerAnswersTheNearestElementOnlyAfterARenderTookTheChanges)
{
    // (20, 20) of the quarter camera is (40, 40) of the element rectangles.
    // Not yet registered; the near one; outside the viewport; the near one
    // disabled but still registered; then the far one.
    EXPECT_EQ((std::vector<double>{ 0, 1, 0, 1, 2 }), Ask("LayerHits"));
}

TEST_F(GUIElementScriptTest, FontMaterialNamesAndCharacters)
{
    // Must exist before the probe runs, to catch the message logged inside it.
    LogCapture log;
    const std::vector<double> o = Ask("FontMembers");
    const double names = double(gPixelFont->GetFontNames().size());
    // Material set and cleared; the names of a baked font stay; a dynamic
    // font takes names and a null array as none; 'a' and U+263A are in the
    // pixel font, 'z' is not; a dynamic font has no characters.
    EXPECT_EQ((std::vector<double>{ 1, 1, names, names, 1, 0, 1, 0, 1, 0, 0, 0 }), o);
    // Exactly one message: the baked font refuses the names, and the dynamic font takes them
    // without complaint.
    EXPECT_EQ(1u, log.CountContaining("Font.names can only be set for dynamic fonts."));
}

TEST_F(GUIElementScriptTest, TextMeshSettersRebuildOncePerChangeAndNeverForAnEqualValue)
{
    const std::vector<double> o = Ask("TextMeshRebuilds");
    // Ten properties with three rebuild counts each fill 0 to 29, eleven values read back fill 30
    // to 40, and 41 is the instance ID.
    ASSERT_EQ(42u, o.size());
    // Per property: a new value, the same value again, another value.
    for (int property = 0; property < 10; ++property)
        EXPECT_EQ((std::vector<double>{ 1, 0, 1 }), std::vector<double>(o.begin() + 3 * property, o.begin() + 3 * property + 3))
            << "property " << property;
    // Read back (no default font in this host).
    EXPECT_EQ((std::vector<double>{ 1, 1, 14, 2, -1, 3, 2, 2, 1, 4, 1 }), std::vector<double>(o.begin() + 30, o.begin() + 41));
    TextMesh* mesh = Native<TextMesh>(o[41]);
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ("a\xc3\xa9", mesh->GetText());
    EXPECT_EQ(1, mesh->GetAlignment());
    EXPECT_EQ(4, mesh->GetAnchor());
    EXPECT_EQ(gPixelFont->GetInstanceID(), mesh->GetFontReference().GetInstanceID());
}

TEST_F(GUIElementScriptTest, DestroyedAndNullReceiversRaiseNullReference)
{
    const std::vector<double> o = Ask("DeadReceivers");
    // The size is checked first, since a probe that stopped early would otherwise pass with fewer
    // calls. The loop goes on after a failure, so that each call that did not raise is named by
    // its index.
    ASSERT_EQ(54u, o.size());
    for (size_t i = 0; i < o.size(); ++i)
        EXPECT_EQ(1.0, o[i]) << "call " << i;
}
