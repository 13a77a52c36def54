// Render surfaces of the ES 1.1 device: what can be made and what it takes,
// the target switch and its calls, grabs and reading back, on the recording
// driver and on Mesa.
#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/RenderTextureGLES.h"
#include "Runtime/Graphics/Image.h"
#include "Tests/Runtime/GfxDevice/opengles/GLESTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// These tests check the device through the GL calls it issues. Take() hands over the calls
// gathered so far and starts afresh, so a test calls it just before the step it measures; Named()
// looks at the gathered calls without removing them.
class GLESRenderSurfaceTest : public GLESRecordingFixture
{
protected:
    // The answer 3 is what the device must remember as the screen: tests that leave a render
    // target expect a final glBindFramebufferOES with 3.
    void SetUp() override
    {
        MakeDevice();
        // The test driver's screen framebuffer.
        m_Recorder->FakeInteger(GL_FRAMEBUFFER_BINDING_OES, {3});
    }

    // Turns the recorded calls of one name into text, in the order they were issued, so they
    // compare directly with what Call() builds. Reading does not drain the recorder, so several
    // names can be checked after one step.
    Calls Named(const char* name) const
    {
        Calls calls;
        for (const GLCall& call : m_Recorder->CallsNamed(name))
            calls.push_back(call.Text());
        return calls;
    }

    // The byte counts travel with the handles because DestroyRenderSurface takes them back to
    // lower frameStats.renderTextureBytes.
    struct Target
    {
        RenderSurfaceHandle color = nullptr;
        RenderSurfaceHandle depth = nullptr;
        int colorBytes = 0;
        int depthBytes = 0;
    };
    // Makes a 16 x 16 pair. The colour goes into the given texture; the depth gets texture 0,
    // which means a renderbuffer of its own.
    Target MakeTarget(TextureID texture, int format = kRTFormatARGB32, int depthFormat = kDepthFormat16, bool mipMaps = false)
    {
        Target target;
        target.color = Device().CreateRenderColorSurface(texture, 16, 16, format, true, false, mipMaps, target.colorBytes);
        target.depth = Device().CreateRenderDepthSurface(0, 16, 16, depthFormat, true, false, target.depthBytes);
        return target;
    }
    // The handles are passed by reference and come back null, so the target must not be used for
    // rendering afterwards.
    void Destroy(Target& target)
    {
        Device().DestroyRenderSurface(target.color, target.colorBytes);
        Device().DestroyRenderSurface(target.depth, target.depthBytes);
    }
};
} // namespace

// Each case breaks one condition and keeps the others good, so a refusal can be put down to that
// condition.
TEST_F(GLESRenderSurfaceTest, SurfacesThatCannotBeRenderedIntoAreNotMade)
{
    GraphicsCaps& caps = gGraphicsCaps;
    struct Case
    {
        const char* name;
        int format;
        bool isPowerOfTwo;
        bool isCube;
        int npotSupport;
        bool renderToTexture;
    };
    const Case cases[] = {
        {"no render to texture", kRTFormatARGB32, true, false, 2, false},
        {"not a power of two without any support", kRTFormatARGB32, false, false, 0, true},
        {"a cube", kRTFormatARGB32, true, true, 2, true},
        {"depth format", kRTFormatDepth, true, false, 2, true},
        {"shadow map format", kRTFormatShadowMap, true, false, 2, true},
        {"out of range", 12, true, false, 2, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        caps.npotSupport = c.npotSupport;
        caps.hasRenderToTexture = c.renderToTexture;
        // Starting from -1 shows that a refused call writes 0 itself and does not leave the
        // caller's value standing.
        int bytes = -1;
        EXPECT_EQ(Device().CreateRenderColorSurface(5, 16, 12, c.format, c.isPowerOfTwo, c.isCube, false, bytes), nullptr);
        EXPECT_EQ(bytes, 0);
    }
    // Depth surfaces depend on the same capability as colour ones, even with an ordinary 16-bit
    // format.
    caps.hasRenderToTexture = false;
    int bytes = -1;
    EXPECT_EQ(Device().CreateRenderDepthSurface(0, 16, 16, kDepthFormat16, true, false, bytes), nullptr);
    caps.hasRenderToTexture = true;
    // The same 16 x 12 size was refused above with support 0, so 1 is the lowest level that lets
    // it through.
    caps.npotSupport = 1;
    // Restricted support is enough for a surface that is not a power of two.
    RenderSurfaceHandle surface = Device().CreateRenderColorSurface(5, 16, 12, kRTFormatARGB32, false, false, false, bytes);
    EXPECT_NE(surface, nullptr);
    Device().DestroyRenderSurface(surface, bytes);
}

// Each surface is made and destroyed on its own, so storage calls, returned byte count and the
// device's running total can be compared for one format at a time.
TEST_F(GLESRenderSurfaceTest, SurfacesTakeStorageOfTheirFormatAndCountTheirBytes)
{
    struct Case
    {
        int format;
        GLenum glFormat;
        GLenum type;
        int bytes;
    };
    // Bytes are width times height times pixel size: 16 * 8 * 4 = 512 for ARGB32 and 16 * 8 * 2 =
    // 256 for the three 16-bit formats.
    const Case cases[] = {
        {kRTFormatARGB32, GL_RGBA, GL_UNSIGNED_BYTE, 16 * 8 * 4},
        {kRTFormatRGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16 * 8 * 2},
        {kRTFormatARGB4444, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16 * 8 * 2},
        {kRTFormatARGB1555, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16 * 8 * 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        // With the running total at zero, the surface's own bytes must be the whole total after
        // creation, and zero must return after destruction.
        Device().frameStats.renderTextureBytes = 0;
        Take();
        int bytes = 0;
        RenderSurfaceHandle surface = Device().CreateRenderColorSurface(5, 16, 8, c.format, true, false, true, bytes);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(bytes, c.bytes) << "mipmaps are dropped: the device cannot render them";
        EXPECT_EQ(Device().frameStats.renderTextureBytes, c.bytes);
        // The one upload is level 0 with a null pointer, which reserves storage without filling
        // it. ES 1.1 wants the internal format equal to the pixel format, hence the same value
        // twice.
        EXPECT_EQ(Named("glTexImage2D"), Calls{Call("glTexImage2D", GL_TEXTURE_2D, 0, c.glFormat, 16, 8, 0, c.glFormat, c.type, nullptr)});
        EXPECT_EQ(Named("glTexParameteri").size(), 4u) << "nearest, clamped";
        Device().DestroyRenderSurface(surface, bytes);
        EXPECT_EQ(surface, nullptr);
        EXPECT_EQ(Device().frameStats.renderTextureBytes, 0);
    }

    // Depth: a renderbuffer of 16 bits, or 24 where the driver has them and
    // more than 16 are asked for; no storage for none.
    struct DepthCase
    {
        int format;
        bool hasDepth24;
        GLenum internal;
        int bytes;
    };
    // A 24-bit buffer is counted at four bytes a pixel, 16 * 8 * 4 = 512. Where the driver lacks
    // it, the request falls back to 16 bits and 256 bytes instead of failing.
    const DepthCase depths[] = {
        {kDepthFormat16, true, GL_DEPTH_COMPONENT16_OES, 16 * 8 * 2},
        {kDepthFormat24, true, GL_DEPTH_COMPONENT24_OES, 16 * 8 * 4},
        {kDepthFormat24, false, GL_DEPTH_COMPONENT16_OES, 16 * 8 * 2},
        {kDepthFormatNone, true, 0, 0},
    };
    for (const DepthCase& c : depths)
    {
        SCOPED_TRACE(c.format);
        gGraphicsCaps.gles.hasDepth24 = c.hasDepth24;
        Take();
        int bytes = -1;
        RenderSurfaceHandle surface = Device().CreateRenderDepthSurface(0, 16, 8, c.format, true, false, bytes);
        // Even kDepthFormatNone gives a real handle, so a null handle still means failure; that
        // surface just has no storage and counts 0 bytes.
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(bytes, c.bytes);
        const Calls storage = Named("glRenderbufferStorageOES");
        if (c.internal == 0)
            EXPECT_EQ(storage, Calls{});
        else
            EXPECT_EQ(storage, Calls{Call("glRenderbufferStorageOES", GL_RENDERBUFFER_OES, c.internal, 16, 8)});
        Device().DestroyRenderSurface(surface, bytes);
    }
    // With a texture the depth goes into it, 16 bits.
    int bytes = 0;
    // hasDepth24 is still true from the last case, yet the count is 256 bytes: the texture path
    // does not follow the 24-bit request.
    RenderSurfaceHandle texture = Device().CreateRenderDepthSurface(9, 16, 8, kDepthFormat24, true, true, bytes);
    EXPECT_EQ(bytes, 16 * 8 * 2);
    Device().DestroyRenderSurface(texture, bytes);
}

// Goes from the screen to a target, to the same target again, and back to the screen, comparing
// the GL calls and the change counter along the way.
TEST_F(GLESRenderSurfaceTest, SwitchingTargetsAttachesDetachesAndCountsOnlyRealChanges)
{
    Target target = MakeTarget(5);
    const unsigned int framebuffer = GetRenderTargetFramebufferGLES();
    ASSERT_NE(framebuffer, 0u);
    // The handle is opaque to callers; the cast is needed to learn which renderbuffer name the
    // attach call should carry.
    const RenderSurfaceGLES* depth = static_cast<const RenderSurfaceGLES*>(target.depth);
    ResetFrameStats(Device().frameStats);
    Take();
    EXPECT_TRUE(Device().SetRenderTargets(target.color, target.depth, 0));
    // The screen's framebuffer is asked for once, then the device's is bound
    // and filled.
    const Calls to = Take();
    EXPECT_EQ(std::count(to.begin(), to.end(), Call("glGetError")), 2);
    ASSERT_GE(to.size(), 3u);
    // Order matters: the attach calls act on whichever framebuffer is bound, so the bind has to
    // come before them.
    EXPECT_EQ(Calls(to.end() - 3, to.end()),
              (Calls{Call("glBindFramebufferOES", GL_FRAMEBUFFER_OES, framebuffer),
                     Call("glFramebufferTexture2DOES", GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 5, 0),
                     Call("glFramebufferRenderbufferOES", GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                          depth->renderbuffer)}));
    EXPECT_EQ(Device().GetActiveColorSurface(), target.color);
    EXPECT_EQ(Device().frameStats.stateChanges[kGfxStatRenderTargetChanges], 1);

    // Asking for the targets already set returns false, issues no GL call and leaves the counter
    // at 1.
    EXPECT_FALSE(Device().SetRenderTargets(target.color, target.depth, 0));
    EXPECT_EQ(Take(), Calls{});
    EXPECT_EQ(Device().frameStats.stateChanges[kGfxStatRenderTargetChanges], 1);

    // After a change the next blend state is applied in full.
    const DeviceBlendState* blend = Device().CreateBlendState(GfxBlendState());
    // This also leaves the cache holding the blend state, which the last check of this test relies
    // on.
    Device().SetBlendState(blend, 0.0f);

    // Back to the screen: the bound framebuffer (here the device's) is
    // emptied first.
    m_Recorder->FakeInteger(GL_FRAMEBUFFER_BINDING_OES, {static_cast<GLint>(framebuffer)});
    // Answering that a texture is attached makes the framebuffer look occupied, so there is
    // something to detach on the way out.
    m_Recorder->FakeInteger(GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_OES, {GL_TEXTURE});
    Take();
    EXPECT_TRUE(Device().SetRenderTargets(nullptr, nullptr, 0));
    const Calls back = Take();
    ASSERT_GE(back.size(), 4u);
    // The detach calls come while the device's framebuffer is still bound; after the bind they
    // would hit the screen's. The binding query now answers the device's framebuffer, yet 3 is
    // bound, so the screen's name was kept from the first switch.
    EXPECT_EQ(Calls(back.end() - 3, back.end()),
              (Calls{Call("glFramebufferTexture2DOES", GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0),
                     Call("glFramebufferRenderbufferOES", GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, 0),
                     Call("glBindFramebufferOES", GL_FRAMEBUFFER_OES, 3)}));
    EXPECT_EQ(Device().GetActiveColorSurface(), nullptr);
    Device().SetBlendState(blend, 0.0f);
    EXPECT_EQ(Take(), Calls{}) << "nothing differs from the cache";
    Destroy(target);
}

// Drawing into a texture changes its base level, so the smaller levels are regenerated when the
// target is left, not while it is in use.
TEST_F(GLESRenderSurfaceTest, LeavingATargetWithMipmapsBringsItsChainUpToDate)
{
    gGraphicsCaps.hasRenderTextureMipmaps = true;
    Target target = MakeTarget(5, kRTFormatARGB32, kDepthFormat16, true);
    // The chain is counted as a third more than the base level in integer arithmetic: 16 * 16 * 4
    // = 1024, times 4 is 4096, divided by 3 is 1365. Adding up the levels exactly would give 1364.
    EXPECT_EQ(target.colorBytes, 16 * 16 * 4 * 4 / 3);
    Device().SetRenderTargets(target.color, target.depth, 0);
    // With another texture set on unit 0, the switch has to bind texture 5 itself:
    // glGenerateMipmapOES works on the bound texture.
    Device().SetTexture(0, 8, kTexDim2D);
    Take();
    Device().SetRenderTargets(nullptr, nullptr, 0);
    const Calls calls = Take();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(Calls(calls.end() - 3, calls.end()),
              (Calls{Call("glEnable", GL_TEXTURE_2D), Call("glBindTexture", GL_TEXTURE_2D, 5),
                     Call("glGenerateMipmapOES", GL_TEXTURE_2D)}));
    // The capability record is global, so the flag is put back before the test ends.
    gGraphicsCaps.hasRenderTextureMipmaps = false;
    Destroy(target);
}

// Destroying one half of the active pair must drop both halves, or the device would keep a surface
// that no longer exists.
TEST_F(GLESRenderSurfaceTest, DestroyingTheActiveTargetGivesTheScreenBack)
{
    Target target = MakeTarget(5);
    Device().SetRenderTargets(target.color, target.depth, 0);
    // Capture starts after the switch, so the single entry counted below comes from the
    // destruction.
    LogCapture log;
    Device().DestroyRenderSurface(target.color, target.colorBytes);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "RenderTexture warning: Destroying active render texture. Switching to main context.");
    EXPECT_EQ(log.Entries()[0].file, "Runtime/GfxDevice/opengles/RenderTextureGLES");
    EXPECT_EQ(Device().GetActiveColorSurface(), nullptr);
    // The latest framebuffer bind must be the screen's, and the texture is deleted once.
    EXPECT_EQ(m_Recorder->CallsNamed("glBindFramebufferOES").back().Text(), Call("glBindFramebufferOES", GL_FRAMEBUFFER_OES, 3));
    EXPECT_EQ(m_Recorder->Count("glDeleteTextures"), 1u);
    // The first destruction already switched to the screen, so this one logs nothing further and
    // just deletes its renderbuffer.
    Device().DestroyRenderSurface(target.depth, target.depthBytes);
    EXPECT_EQ(log.Count(), 1u) << "the depth surface is no longer active";
    EXPECT_EQ(m_Recorder->Count("glDeleteRenderbuffersOES"), 1u);
    // A null handle is accepted and does nothing that the test has to undo. It needs a variable
    // because the handle is passed by reference.
    RenderSurfaceHandle none = nullptr;
    Device().DestroyRenderSurface(none, 0);
}

// The render-target state outlives no device: the framebuffer object goes
// with the device's context and the active surfaces are forgotten.
TEST_F(GLESRenderSurfaceTest, ADestroyedDeviceDeletesItsFramebufferAndForgetsItsTargets)
{
    Target target = MakeTarget(5);
    ASSERT_TRUE(Device().SetRenderTargets(target.color, target.depth, 0));
    const unsigned int framebuffer = GetRenderTargetFramebufferGLES();
    ASSERT_NE(framebuffer, 0u);
    // Drops the calls of creation and switching, so the deletion counted below belongs to the
    // teardown.
    Take();
    // The global device is cleared before the object is destroyed, so it does not point at a
    // device that is gone.
    SetGfxDevice(nullptr);
    m_Device.reset();
    EXPECT_EQ(Named("glDeleteFramebuffersOES").size(), 1u);
    // These are free functions over state kept outside the device object, so they can be asked
    // with no device alive and must answer zero or null.
    EXPECT_EQ(GetRenderTargetFramebufferGLES(), 0u);
    EXPECT_EQ(GetActiveColorSurfaceGLES(), nullptr);
    EXPECT_EQ(GetActiveDepthSurfaceGLES(), nullptr);
    // The surfaces' own objects are the caller's to free, device or not.
    MakeDevice();
    // The surfaces are freed through a device that did not make them, with the handles and byte
    // counts kept from the first one.
    Destroy(target);
}

// With the screen active the answer follows the renderbuffer's internal format; with a render
// target active it is that target's own format.
TEST_F(GLESRenderSurfaceTest, DefaultFormatIsTheTargetsOrTheScreenRenderbuffers)
{
    struct Case
    {
        GLint internalFormat;
        int unsupported;  // a format the test turns off, or -1
        int format;
    };
    // The fourth case shows the fallback: the screen is 565, but with that format unsupported the
    // answer becomes ARGB32.
    const Case cases[] = {
        {GL_RGBA4_OES, -1, kRTFormatARGB4444},
        {GL_RGB5_A1_OES, -1, kRTFormatARGB1555},
        {GL_RGB565_OES, -1, kRTFormatRGB565},
        {GL_RGB565_OES, kRTFormatRGB565, kRTFormatARGB32},
        {GL_RGBA8_OES, -1, kRTFormatARGB32},
    };
    // The recording driver answers renderbuffer queries with nothing: this
    // one answers the internal format.
    static GLint gInternalFormat = 0;
    // A function pointer takes only a lambda without captures, so the answer is passed through a
    // static variable. Other queries leave the caller's value untouched.
    gGL.glGetRenderbufferParameterivOES = [](GLenum, GLenum pname, GLint* params) {
        if (pname == GL_RENDERBUFFER_INTERNAL_FORMAT_OES)
            *params = gInternalFormat;
    };
    for (const Case& c : cases)
    {
        gInternalFormat = c.internalFormat;
        // The flag is cleared for this case alone and set again below, so later cases see the
        // format as supported.
        if (c.unsupported >= 0)
            gGraphicsCaps.supportsRenderTextureFormat[c.unsupported] = false;
        EXPECT_EQ(Device().GetDefaultRenderTextureFormat(), c.format) << c.internalFormat;
        if (c.unsupported >= 0)
            gGraphicsCaps.supportsRenderTextureFormat[c.unsupported] = true;
    }
    // The fake screen still answers GL_RGBA8_OES from the last case, which would give ARGB32, so
    // getting RGB565 shows that the target decides.
    Target target = MakeTarget(5, kRTFormatRGB565);
    Device().SetRenderTargets(target.color, target.depth, 0);
    EXPECT_EQ(Device().GetDefaultRenderTextureFormat(), kRTFormatRGB565);
    // Leaving the target first avoids destroying an active surface, which would log a warning.
    Device().SetRenderTargets(nullptr, nullptr, 0);
    Destroy(target);
}

// The platform hook gets the first chance to fill the texture; the device copies from the screen
// when the hook answers false.
TEST_F(GLESRenderSurfaceTest, GrabsResolveTheMultisampledScreenOrCopyIt)
{
    Target target = MakeTarget(5);
    // Statics again, because the hook is a plain function pointer and its lambda cannot capture
    // locals.
    static int gResolves = 0;
    static bool gAnswer = false;
    static unsigned int gColorTexture = 0;
    GfxPlatformHooks hooks = {};
    hooks.resolveScreenInto = [](unsigned int, unsigned int colorTexture, unsigned int, unsigned int, unsigned int) {
        ++gResolves;
        gColorTexture = colorTexture;
        return gAnswer;
    };
    // The hooks are shared by the whole process, so the previous set is kept and put back at the
    // end.
    const GfxPlatformHooks previous = SetGfxPlatformHooks(hooks);
    Take();
    Device().GrabIntoRenderTexture(target.color, target.depth, 1, 2, 8, 4);
    EXPECT_EQ(gResolves, 1);
    EXPECT_EQ(gColorTexture, 5u);
    // The hook answered false, so the 8 x 4 screen rectangle at (1, 2) is copied to the texture's
    // origin, (0, 0) of level 0.
    EXPECT_EQ(Named("glCopyTexSubImage2D"), Calls{Call("glCopyTexSubImage2D", GL_TEXTURE_2D, 0, 0, 0, 1, 2, 8, 4)});
    EXPECT_EQ(Named("glPixelStorei"), Calls{Call("glPixelStorei", GL_UNPACK_ALIGNMENT, 1)});
    // From here the hook reports that it did the work, so a copy on top would be redundant and
    // none is expected.
    gAnswer = true;
    Take();
    Device().GrabIntoRenderTexture(target.color, target.depth, 1, 2, 8, 4);
    EXPECT_EQ(gResolves, 2);
    EXPECT_EQ(Named("glCopyTexSubImage2D"), Calls{});
    // Without a colour surface there is nothing to grab into: the call returns before asking the
    // hook, so the count stays at 2.
    Device().GrabIntoRenderTexture(nullptr, target.depth, 1, 2, 8, 4);
    EXPECT_EQ(gResolves, 2);
    SetGfxPlatformHooks(previous);
    Destroy(target);
}

// On Mesa: a render texture drawn into, then sampled; the screen read back
// into images of every format.
class GLESRenderSurfaceMesa : public GLESDeviceFixture
{
protected:
    // Clears colour and depth of whichever target is active, so the same helper serves the render
    // texture and the screen.
    void ClearTo(float r, float g, float b, float a)
    {
        const float color[4] = {r, g, b, a};
        Device().Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    }
};

// Nothing is set by hand here: the capabilities are read as the fixture left them after making the
// device on Mesa.
TEST_F(GLESRenderSurfaceMesa, ProbeFindsTheFormatsMesaRendersInto)
{
    EXPECT_TRUE(gGraphicsCaps.hasRenderToTexture);
    EXPECT_TRUE(gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGB32]);
    EXPECT_TRUE(gGraphicsCaps.supportsRenderTextureFormat[kRTFormatRGB565]);
    EXPECT_TRUE(gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGB4444]);
    EXPECT_TRUE(gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGB1555]);
}

// A refusal by GL itself must end like any other refusal: null handle, 0 bytes, an unchanged total
// and no pending error.
TEST_F(GLESRenderSurfaceMesa, StorageGLRefusesMakesNoSurfaceAndLeavesNoError)
{
    // The capability record claims more than GL takes.
    const int probedLimit = gGraphicsCaps.maxRenderTextureSize;
    // Raised so that 32768 is below the recorded limit and the request gets as far as GL, which
    // then refuses it.
    gGraphicsCaps.maxRenderTextureSize = 65536;
    struct Case
    {
        const char* what;
        bool color;
        TextureID texture;
        int size;
        int format;
    };
    const TextureID texture = Device().AllocateTextureID() + 1000;
    const Case cases[] = {
        {"a depth texture: this API has none", false, texture, 16, kDepthFormat16},
        {"a colour texture past GL's size", true, texture, 32768, kRTFormatARGB32},
        {"a depth renderbuffer past GL's size", false, 0, 32768, kDepthFormat24},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Device().frameStats.renderTextureBytes = 0;
        int bytes = -1;
        RenderSurfaceHandle surface =
            c.color ? Device().CreateRenderColorSurface(c.texture, c.size, c.size, c.format, true, false, false, bytes)
                    : Device().CreateRenderDepthSurface(c.texture, c.size, c.size, c.format, true, false, bytes);
        EXPECT_EQ(surface, nullptr);
        EXPECT_EQ(bytes, 0);
        EXPECT_EQ(Device().frameStats.renderTextureBytes, 0);
        // GL holds an error until someone asks for it, so one left here would be blamed on a
        // later, unrelated call.
        EXPECT_EQ(gGL.glGetError(), unsigned(GL_NO_ERROR));
    }
    // The record is global. The loop uses EXPECT and not ASSERT, so a failing case still gets to
    // this line.
    gGraphicsCaps.maxRenderTextureSize = probedLimit;
}

// Clears a texture to green through the render target, clears the screen to blue, then draws the
// texture over the screen and looks for green.
TEST_F(GLESRenderSurfaceMesa, ARenderTextureHoldsWhatWasDrawnIntoIt)
{
    const TextureID texture = Device().AllocateTextureID() + 1000;
    int colorBytes = 0, depthBytes = 0;
    RenderSurfaceHandle color = Device().CreateRenderColorSurface(texture, 8, 8, kRTFormatARGB32, true, false, false, colorBytes);
    RenderSurfaceHandle depth = Device().CreateRenderDepthSurface(0, 8, 8, kDepthFormat24, true, false, depthBytes);
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    ASSERT_TRUE(Device().SetRenderTargets(color, depth, 0));
    EXPECT_EQ(gGL.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), unsigned(GL_FRAMEBUFFER_COMPLETE_OES));
    Device().SetViewport(0, 0, 8, 8);
    ClearTo(0, 1, 0, 1);
    uint8_t inside[4] = {};
    // Reading back while the render target is active reads from that target, not from the screen.
    ASSERT_TRUE(Device().ReadbackPixels(3, 3, 1, 1, inside));
    EXPECT_TRUE(PixelNear({inside[0], inside[1], inside[2], inside[3]}, {0, 255, 0, 255}));

    ASSERT_TRUE(Device().SetRenderTargets(nullptr, nullptr, 0));
    Device().SetViewport(0, 0, 32, 32);
    // Blue differs from the texture's green, so a green pixel later must come from sampling the
    // texture and not from a leftover on the screen.
    ClearTo(0, 0, 1, 1);
    EXPECT_TRUE(PixelNear(m_Surface->Pixel(3, 3), {0, 0, 255, 255})) << "the screen is the target again";

    // The texture shows the green it was cleared to.
    TestStageHooks hooks;
    TestTextureStage stage = {texture, kTexDim2D, kTexGenNone, CombinerWord(kCombinerReplace, 1, 0),
                              CombinerWord(kCombinerReplace, 1, 1), {0, 0, 0, 0}, nullptr};
    TextureCombiners* combiners = Device().CreateTextureCombiners(1, AsTextureStages(&stage), nullptr, false, false);
    Device().SetTextureCombiners(combiners, nullptr);
    // With identity matrices the quad from -1 to 1 fills the whole 32 x 32 viewport, so the middle
    // pixel (16, 16) is covered.
    Device().SetProjectionMatrix(IdentityMatrix4x4.GetPtr());
    Device().SetViewMatrix(IdentityMatrix4x4.GetPtr());
    const float white[4] = {1, 1, 1, 1};
    DrawDynamicQuads(Device(), Quad(-1, -1, 1, 1, 0, white), kChannelMaskVertex | kChannelMaskTexCoord0,
                     DirectChannels(kChannelMaskTexCoord0));
    EXPECT_TRUE(PixelNear(m_Surface->Pixel(16, 16), {0, 255, 0, 255}));
    Device().DeleteTextureCombiners(combiners);
    Device().DestroyRenderSurface(color, colorBytes);
    Device().DestroyRenderSurface(depth, depthBytes);
}

// Checks both the byte order of each readable format and that nothing outside the requested
// rectangle is written.
TEST_F(GLESRenderSurfaceMesa, ImagesReadBackInTheirOwnFormatIntoTheirOwnRows)
{
    ClearTo(1.0f, 0.5f, 0.25f, 0.75f);
    // The clear colour in bytes: 0.5 * 255 = 127.5 gives 128, 0.25 gives 64 and 0.75 gives 191.
    // The comparisons allow a difference of 2 for rounding.
    const RGBA cleared = {255, 128, 64, 191};
    struct Case
    {
        TextureFormat format;
        bool answered;
        std::vector<int> expected;  // the bytes of one read pixel
    };
    // The 16-bit formats are not converted: the call answers false, and their pixel contents are
    // not examined.
    const Case cases[] = {
        {kTexFormatRGBA32, true, {cleared.r, cleared.g, cleared.b, cleared.a}},
        {kTexFormatARGB32, true, {cleared.a, cleared.r, cleared.g, cleared.b}},
        {kTexFormatRGB24, true, {cleared.r, cleared.g, cleared.b}},
        {kTexFormatAlpha8, true, {cleared.a}},
        {kTexFormatRGB565, false, {}},
        {kTexFormatARGB4444, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        // A 6 x 4 image, of which a 3 x 2 rectangle at (2, 1) is read: the
        // image is wider than the rectangle, so its rows are not back to back.
        const int bpp = GetBytesPerPixel(c.format);
        // One pixel more than the image needs, all filled with 0xEE, so bytes the readback leaves
        // alone can be recognised.
        std::vector<uint8_t> pixels(6 * 4 * bpp + bpp, 0xEE);
        ImageReference image(6, 4, 6 * bpp, c.format, pixels.data());
        // Reads 3 x 2 pixels from (5, 5) on the screen and stores them at (2, 1) in the image.
        EXPECT_EQ(Device().ReadbackImage(image, 5, 5, 3, 2, 2, 1), c.answered);
        if (!c.answered)
            continue;
        for (int y = 0; y < 4; ++y)
        {
            for (int x = 0; x < 6; ++x)
            {
                // Rows are six pixels long whatever the rectangle's width. At four bytes a pixel,
                // the first written pixel (2, 1) starts at byte (1 * 6 + 2) * 4 = 32.
                const uint8_t* p = pixels.data() + (y * 6 + x) * bpp;
                const bool inRect = x >= 2 && x < 5 && y >= 1 && y < 3;
                for (int i = 0; i < bpp; ++i)
                {
                    if (inRect)
                        EXPECT_NEAR(p[i], c.expected[i], 2) << x << "," << y;
                    else
                        EXPECT_EQ(p[i], 0xEE) << "outside the rectangle: " << x << "," << y;
                }
            }
        }
    }

    // A rectangle reaching past the image is cut at its edge.
    std::vector<uint8_t> small(2 * 2 * 4 + 4, 0xEE);
    ImageReference image(2, 2, 8, kTexFormatRGBA32, small.data());
    // Of the 4 x 4 rectangle placed at (1, 1), one pixel fits into the 2 x 2 image. It starts at
    // byte 1 * 8 + 1 * 4 = 12, and byte 16 is already past the end.
    EXPECT_TRUE(Device().ReadbackImage(image, 0, 0, 4, 4, 1, 1));
    EXPECT_EQ(small[0], 0xEE);
    EXPECT_NEAR(small[12], 255, 2);
    EXPECT_EQ(small[16], 0xEE) << "the spare pixel after the image";

    std::vector<uint8_t> rgba(32 * 32 * 4);
    // The raw readback has no image to describe rows: 32 * 32 * 4 = 4096 bytes take the full
    // screen as RGBA.
    ASSERT_TRUE(Device().ReadbackPixels(0, 0, 32, 32, rgba.data()));
    EXPECT_TRUE(PixelNear({rgba[0], rgba[1], rgba[2], rgba[3]}, cleared));
}
