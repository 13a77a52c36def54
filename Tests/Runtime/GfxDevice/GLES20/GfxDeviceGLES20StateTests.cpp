// The ES 2.0 device through the recording GL shim: which GL calls each state
// change issues, that redundant state issues none, and the probe and the
// vendor-specific paths with faked driver strings.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GLES20/GpuProgramsGLES20.h"
#include "Runtime/GfxDevice/GLES20/ShaderGeneratorGLES20.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/GLES20/GLES20TestSupport.h"
#include "Tests/Support/GLCallRecorder.h"
#include "Tests/Support/LogCapture.h"

namespace
{
using GLES20StateTest = GLES20RecordingFixture;

// Colour and alpha use the same factors. The write mask and the alpha test keep their defaults, so
// a test that changes one of them differs from this state in that one thing.
GfxBlendState AlphaBlend()
{
    GfxBlendState blend;
    blend.srcBlend = blend.srcBlendAlpha = kBlendSrcAlpha;
    blend.dstBlend = blend.dstBlendAlpha = kBlendOneMinusSrcAlpha;
    return blend;
}
} // namespace

// Calls the probe directly on a recorder with no faked strings, so the fallback texts are what
// gets printed and stored. MakeDevice() is not used, because its recorder fakes the strings.
TEST_F(GLES20StateTest, ProbeReplacesMissingStringsAndPrintsThem)
{
    GLCallRecorder recorder(GLCallRecorder::kStandalone);
    LogCapture log;
    ProbeGLES20Capabilities();
    EXPECT_EQ(log.ConsoleText(), "Renderer: OpenGLES2.0\nVendor:   POWERVR\nVersion:  OpenGL ES 2.0\n"
                                 "glGetString(GL_EXTENSIONS) - failure\n");
    EXPECT_EQ(gGraphicsCaps.rendererString, "OpenGLES2.0");
    EXPECT_EQ(gGraphicsCaps.driverVersionString, "OpenGL ES 2.0");
    EXPECT_EQ(gGraphicsCaps.gles20.maxVertexAttributes, 16);
    EXPECT_EQ(gGraphicsCaps.npotSupport, 1);
    // The fallback vendor text reads POWERVR, yet it must not switch on the PowerVR paths.
    EXPECT_FALSE(gGraphicsCaps.gles20.isPowerVR);
    // What scripts read of the device: its memory, its programs and the
    // rendering paths that shadows need.
    EXPECT_EQ(gGraphicsCaps.videoMemoryMB, 24.0f);
    EXPECT_TRUE(gGraphicsCaps.hasVertexPrograms);
    EXPECT_TRUE(gGraphicsCaps.hasAdvancedRenderingPaths);
    // The render-texture format test leaves nothing behind.
    EXPECT_EQ(recorder.Count("glGenFramebuffers"), 1u);
    EXPECT_EQ(recorder.Count("glDeleteFramebuffers"), 1u);
    EXPECT_EQ(recorder.Count("glDeleteRenderbuffers"), 1u);
    EXPECT_EQ(recorder.Count("glDeleteTextures"), 1u);
    EXPECT_EQ(recorder.Count("glTexImage2D"), 3u);
}

// Probes twice per extension, without it and with it, and looks at the capability it should turn
// on. The capabilities are global and outlive a probe, so the first pass also proves that a probe
// clears what an earlier one set: the ATI case reads format 35, which the AMD case before it has
// just switched on.
TEST_F(GLES20StateTest, ProbeReadsEachExtension)
{
    struct Case
    {
        const char* extension;
        std::function<bool()> cap;
    };
    // A reference to the global, so the lambdas below see the values of the latest probe.
    const GraphicsCaps& caps = gGraphicsCaps;
    const Case cases[] = {
        {"GL_EXT_texture_filter_anisotropic", [&] { return caps.hasAnisoFilter && caps.maxAnisoLevel == 4; }},
        {"GL_EXT_texture_lod_bias", [&] { return caps.hasMipLevelBias; }},
        {"GL_APPLE_texture_max_level", [&] { return caps.hasMipMaxLevel; }},
        {"GL_APPLE_framebuffer_multisample", [&] { return caps.hasMultiSample; }},
        {"GL_OES_texture_npot", [&] { return caps.npotSupport == 2; }},
        {"GL_ARB_texture_non_power_of_two", [&] { return caps.npotSupport == 2; }},
        {"GL_OES_packed_depth_stencil", [&] { return caps.hasStencilInDepthTexture && gGLES20Caps.hasTwoSidedStencil; }},
        {"GL_EXT_texture_compression_s3tc", [&] { return caps.supportsTextureFormat[10] && caps.supportsTextureFormat[12]; }},
        {"GL_EXT_texture_compression_dxt1", [&] { return caps.supportsTextureFormat[10] && !caps.supportsTextureFormat[11]; }},
        {"GL_IMG_texture_compression_pvrtc", [&] { return caps.supportsTextureFormat[30] && caps.supportsTextureFormat[33]; }},
        {"GL_OES_compressed_ETC1_RGB8_texture", [&] { return caps.supportsTextureFormat[34]; }},
        {"GL_AMD_compressed_ATC_texture", [&] { return caps.supportsTextureFormat[35] && caps.supportsTextureFormat[36]; }},
        {"GL_ATI_texture_compression_atitc", [&] { return caps.supportsTextureFormat[35]; }},
        {"GL_OES_depth_texture", [&] { return caps.supportsRenderTextureFormat[kRTFormatDepth]; }},
        {"GL_GOOGLE_depth_texture", [&] { return caps.supportsRenderTextureFormat[kRTFormatDepth]; }},
        {"GL_OES_depth24", [&] { return caps.gles20.hasDepth24; }},
        {"GL_OES_vertex_array_object", [&] { return caps.gles20.hasVertexArrayObject; }},
        {"GL_OES_mapbuffer", [&] { return caps.gles20.hasMapbuffer; }},
        {"GL_OES_element_index_uint", [&] { return gGLES20Caps.hasElementIndexUint; }},
    };
    for (const Case& c : cases)
    {
        GLCallRecorder recorder(GLCallRecorder::kStandalone);
        // Gives the anisotropy case its level of 4; the limit alone, without the extension, must
        // not turn the capability on.
        recorder.FakeFloat(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, {4.0f});
        LogCapture quiet;
        recorder.FakeString(GL_EXTENSIONS, "");
        ProbeGLES20Capabilities();
        EXPECT_FALSE(c.cap()) << "without " << c.extension;
        // The name stands second in the list, so a match on the first entry alone would not be
        // enough.
        recorder.FakeString(GL_EXTENSIONS, (std::string("GL_X_other ") + c.extension).c_str());
        ProbeGLES20Capabilities();
        EXPECT_TRUE(c.cap()) << c.extension;
        EXPECT_FALSE(caps.supportsTextureFormat[5]);
        EXPECT_TRUE(caps.supportsRenderTextureFormat[kRTFormatRGB565]);  // every framebuffer is complete here
    }

    GLCallRecorder recorder(GLCallRecorder::kStandalone);
    recorder.FakeString(GL_RENDERER, "PowerVR SGX 535");
    // The unit count is held between 1 and 8: a driver answer of 0 becomes 1, 3 stays 3, and 16
    // becomes 8.
    for (int units : {0, 3, 16})
    {
        recorder.FakeInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, {units});
        LogCapture quiet;
        ProbeGLES20Capabilities();
        EXPECT_EQ(caps.maxTextureUnits, units < 1 ? 1 : (units > 8 ? 8 : units));
        EXPECT_TRUE(caps.gles20.isPowerVR);
    }
}

// Follows one device through a chain of blend states. Each expected list depends on the state set
// before it, so reordering the steps changes the calls that are due.
TEST_F(GLES20StateTest, BlendStateIssuesOnlyWhatChanged)
{
    MakeDevice();
    DeviceBlendState* opaque = Device().CreateBlendState(GfxBlendState());
    // Equal descriptions share one state object, which lets the device recognise a repeated state
    // by its pointer.
    EXPECT_EQ(Device().CreateBlendState(GfxBlendState()), opaque);

    Device().SetBlendState(opaque, 0.0f);
    // Nothing is known of GL's state right after creation, so even the default mask and the
    // disabled blending are sent.
    EXPECT_EQ(Take(), (Calls{Call("glColorMask", 1, 1, 1, 1), Call("glDisable", GL_BLEND)}));
    Device().SetBlendState(opaque, 0.0f);
    EXPECT_EQ(Take(), Calls{});
    Device().SetBlendState(opaque, 0.5f);
    EXPECT_EQ(Take(), Calls{}) << "the alpha test is kept as data";
    EXPECT_EQ(Device().GetState().alphaValue, 0.5f);

    DeviceBlendState* alpha = Device().CreateBlendState(AlphaBlend());
    Device().SetBlendState(alpha, 0.5f);
    // No glColorMask appears, because both states write all four channels.
    EXPECT_EQ(Take(), (Calls{Call("glBlendFuncSeparate", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA),
                             Call("glEnable", GL_BLEND)}));
    GfxBlendState masked = AlphaBlend();
    masked.renderTargetWriteMask = kColorWriteR | kColorWriteG | kColorWriteB;
    masked.alphaTest = kFuncGreater;
    // The blend factors match the state already set, so the mask is the one difference: red, green
    // and blue on, alpha off.
    Device().SetBlendState(Device().CreateBlendState(masked), 0.5f);
    EXPECT_EQ(Take(), (Calls{Call("glColorMask", 1, 1, 1, 0)}));
    EXPECT_EQ(Device().GetState().alphaFunc, kFuncGreater);
    Device().SetBlendState(opaque, 0.5f);
    // Going back to opaque restores the full mask and turns blending off; the factors are not
    // sent, as they have no effect while blending is off.
    EXPECT_EQ(Take(), (Calls{Call("glColorMask", 1, 1, 1, 1), Call("glDisable", GL_BLEND)}));
    // A null state is accepted and issues nothing.
    Device().SetBlendState(nullptr, 0.5f);
    EXPECT_EQ(Take(), Calls{});
}

// On a PowerVR renderer a greater-than test against 0.01 is stored as disabled, while 0.02 keeps
// the test. The same 0.01 on another renderer is kept too, so both the renderer string and the
// reference decide.
TEST_F(GLES20StateTest, PowerVRTurnsAnAlmostZeroGreaterTestOff)
{
    struct Case
    {
        const char* renderer;
        float reference;
        int stored;
    };
    const Case cases[] = {
        {"PowerVR SGX 535", 0.01f, kFuncDisabled},
        {"PowerVR SGX 535", 0.02f, kFuncGreater},
        {"Software Rasterizer", 0.01f, kFuncGreater},
    };
    for (const Case& c : cases)
    {
        MakeDevice(c.renderer);
        GfxBlendState blend;
        blend.alphaTest = kFuncGreater;
        Device().SetBlendState(Device().CreateBlendState(blend), c.reference);
        EXPECT_EQ(Device().GetState().alphaFunc, c.stored) << c.renderer << " " << c.reference;
        // Drops the device before its recorder, ahead of the next MakeDevice(). The test framework
        // calls it once more at the end, when both pointers are already empty, so it has to bear
        // being run twice.
        TearDown();
    }
}

namespace
{
// The hook is the address of a free function and can't capture anything, so the test passes its
// answer through this variable.
bool gMultisampledOffscreen = false;
bool IsMultisampledOffscreen(unsigned int)
{
    return gMultisampledOffscreen;
}
} // namespace

// The mask is widened when three things meet: the driver flag, a multisampled offscreen target and
// a state that blends. The first case has all three and gets the full mask; each of the others
// lacks one and keeps red alone.
TEST_F(GLES20StateTest, PartialWriteMaskBecomesFullWhereTheDriverNeedsIt)
{
    MakeDevice();
    GfxPlatformHooks hooks = {};
    hooks.isMultisampledOffscreenTarget = &IsMultisampledOffscreen;
    const GfxPlatformHooks previous = SetGfxPlatformHooks(hooks);
    GfxBlendState masked = AlphaBlend();
    masked.renderTargetWriteMask = kColorWriteR;
    GfxBlendState maskedOpaque;
    maskedOpaque.renderTargetWriteMask = kColorWriteR;
    struct Case
    {
        bool needsFullMask;
        bool offscreen;
        const GfxBlendState* state;
        int mask;
    };
    const Case cases[] = {
        {true, true, &masked, kColorWriteAll},
        {true, false, &masked, kColorWriteR},
        {false, true, &masked, kColorWriteR},
        {true, true, &maskedOpaque, kColorWriteR},
    };
    for (const Case& c : cases)
    {
        gGLES20Caps.needsFullColorMask = c.needsFullMask;
        gMultisampledOffscreen = c.offscreen;
        // The first three cases describe the same blend state and so get the same object. Without
        // this the device would skip the second and third as already set, and the changed flags
        // would never be looked at.
        Device().InvalidateState();
        Device().SetBlendState(Device().CreateBlendState(*c.state), 0.0f);
        // Reads the mask from the device's cache, not from the recorded calls.
        EXPECT_EQ(Device().GetState().colorWriteMask, c.mask) << c.needsFullMask << c.offscreen;
    }
    // The hooks are process-wide and TearDown() does not restore them; the driver flag it does
    // reset.
    SetGfxPlatformHooks(previous);
}

// A depth function of never would reject every fragment in GL. The device treats it like a
// disabled one and switches the depth test off, so fragments pass.
TEST_F(GLES20StateTest, DepthStateTreatsNeverAsOff)
{
    MakeDevice();
    GfxDepthState less;
    DeviceDepthState* lessState = Device().CreateDepthState(less);
    Device().SetDepthState(lessState);
    // The default description compares with less and writes depth.
    EXPECT_EQ(Take(), (Calls{Call("glDepthFunc", GL_LESS), Call("glEnable", GL_DEPTH_TEST), Call("glDepthMask", 1)}));
    Device().SetDepthState(lessState);
    EXPECT_EQ(Take(), Calls{});

    for (int function : {kFuncDisabled, kFuncNever})
    {
        // Puts the test and the depth writes back on before each round, so that both have to be
        // turned off again. Otherwise the second function would find them off already and its
        // expected calls would not appear.
        Device().SetDepthState(lessState);
        Take();
        GfxDepthState off;
        off.depthFunc = function;
        off.depthWrite = false;
        Device().SetDepthState(Device().CreateDepthState(off));
        // No glDepthFunc is due, since the function has no meaning while the test is off.
        EXPECT_EQ(Take(), (Calls{Call("glDisable", GL_DEPTH_TEST), Call("glDepthMask", 0)})) << function;
    }

    // Foreign GL use may have changed anything: the same state applies again.
    Device().InvalidateState();
    // Invalidating issues calls of its own, which are dropped here to leave those of
    // SetDepthState() alone.
    Take();
    Device().SetDepthState(lessState);
    EXPECT_EQ(Take(), (Calls{Call("glDepthFunc", GL_LESS), Call("glEnable", GL_DEPTH_TEST), Call("glDepthMask", 1)}));
}

// Records the calls of a fresh device as the reference, shows that repeating them issues nothing,
// then expects exactly the same list after InvalidateState(). A state object that the invalidation
// failed to forget would leave its calls out of the second list.
TEST_F(GLES20StateTest, InvalidateStateReappliesEveryStateObject)
{
    MakeDevice();
    DeviceBlendState* blend = Device().CreateBlendState(AlphaBlend());
    GfxStencilState stencilDesc;
    stencilDesc.stencilEnable = true;
    DeviceStencilState* stencil = Device().CreateStencilState(stencilDesc);
    GfxRasterState rasterDesc;
    rasterDesc.cullMode = kCullBack;
    DeviceRasterState* raster = Device().CreateRasterState(rasterDesc);
    auto setAll = [&] {
        Device().SetBlendState(blend, 0.0f);
        Device().SetStencilState(stencil, 1);
        Device().SetRasterState(raster);
    };
    setAll();
    const Calls first = Take();
    setAll();
    EXPECT_EQ(Take(), Calls{}) << "the same pointers and references are skipped";
    // The reference value is part of the comparison. Going to 2 and back leaves the cache at the
    // object and the value that setAll() uses, so the calls expected at the end can only come from
    // the invalidation.
    Device().SetStencilState(stencil, 2);
    Device().SetStencilState(stencil, 1);
    Take();
    Device().InvalidateState();
    Take();
    setAll();
    EXPECT_EQ(Take(), first);
}

// The two faces differ in function and operations, so a mix-up between them shows in the calls.
// Read and write masks and the reference are shared by both faces.
TEST_F(GLES20StateTest, StencilStateUsesSeparateFacesWhereTheDriverHasThem)
{
    GfxStencilState desc;
    desc.stencilEnable = true;
    desc.readMask = 0x0F;
    desc.writeMask = 0xF0;
    desc.stencilFuncFront = kFuncEqual;
    desc.stencilPassOpFront = kStencilOpReplace;
    desc.stencilFuncBack = kFuncNotEqual;
    desc.stencilFailOpBack = kStencilOpIncrWrap;
    desc.depthFailOpBack = kStencilOpDecrSat;

    MakeDevice("Software Rasterizer", "GL_OES_packed_depth_stencil");
    DeviceStencilState* state = Device().CreateStencilState(desc);
    Device().SetStencilState(state, 3);
    // The operations are given in GL's order: stencil fail, depth fail, pass. The back face sets
    // the first two, giving GL_INCR_WRAP, GL_DECR, GL_KEEP; the front face sets the last one,
    // giving GL_KEEP, GL_KEEP, GL_REPLACE.
    EXPECT_EQ(Take(), (Calls{Call("glEnable", GL_STENCIL_TEST), Call("glStencilFuncSeparate", GL_FRONT, GL_EQUAL, 3, 0x0F),
                             Call("glStencilOpSeparate", GL_FRONT, GL_KEEP, GL_KEEP, GL_REPLACE),
                             Call("glStencilFuncSeparate", GL_BACK, GL_NOTEQUAL, 3, 0x0F),
                             Call("glStencilOpSeparate", GL_BACK, GL_INCR_WRAP, GL_DECR, GL_KEEP), Call("glStencilMask", 0xF0)}));
    Device().SetStencilState(state, 3);
    EXPECT_EQ(Take(), Calls{});
    Device().SetStencilState(state, 4);
    // A new reference on the same object is not redundant: the function call carries the
    // reference, so it is sent again for the front and for the back.
    EXPECT_EQ(m_Recorder->Count("glStencilFuncSeparate"), 2u);
    // The extension is read when the device is made, so the second half needs a new device and
    // recorder.
    TearDown();

    MakeDevice("Software Rasterizer", "");
    Device().SetStencilState(Device().CreateStencilState(desc), 3);
    // Without the extension the front face's settings serve both faces, and the back face's are
    // not sent.
    EXPECT_EQ(Take(), (Calls{Call("glEnable", GL_STENCIL_TEST), Call("glStencilFunc", GL_EQUAL, 3, 0x0F),
                             Call("glStencilOp", GL_KEEP, GL_KEEP, GL_REPLACE), Call("glStencilMask", 0xF0)}));
}

// Goes from a biased state that culls back faces, to an unbiased one that culls front faces, to
// the default, and checks the calls of each change.
TEST_F(GLES20StateTest, RasterStateCullsAndOffsets)
{
    MakeDevice();
    GfxRasterState desc;
    desc.cullMode = kCullBack;
    desc.depthBias = -2;
    desc.slopeScaledDepthBias = -1.5f;
    DeviceRasterState* biased = Device().CreateRasterState(desc);
    Device().SetRasterState(biased);
    // GL takes the slope factor first and the constant units second, the reverse of how the
    // description lists them: -1.5 comes from the slope bias and -2 from the depth bias.
    EXPECT_EQ(Take(), (Calls{Call("glCullFace", GL_BACK), Call("glEnable", GL_CULL_FACE), Call("glPolygonOffset", -1.5f, -2.0f),
                             Call("glEnable", GL_POLYGON_OFFSET_FILL)}));
    Device().SetRasterState(biased);
    EXPECT_EQ(Take(), Calls{});
    desc.cullMode = kCullFront;
    desc.depthBias = 0;
    desc.slopeScaledDepthBias = 0;
    Device().SetRasterState(Device().CreateRasterState(desc));
    // Changing the culled face sends glEnable again although culling was already on. A bias of
    // zero in both parts is still sent, then the offset is switched off.
    EXPECT_EQ(Take(), (Calls{Call("glCullFace", GL_FRONT), Call("glEnable", GL_CULL_FACE), Call("glPolygonOffset", 0.0f, 0.0f),
                             Call("glDisable", GL_POLYGON_OFFSET_FILL)}));
    Device().SetRasterState(Device().CreateRasterState(GfxRasterState()));
    // The default state has the same zero bias as the one before, so just the culling changes.
    EXPECT_EQ(Take(), (Calls{Call("glDisable", GL_CULL_FACE)}));
}

// GL applies the colour and depth write masks to glClear, so a clear under a partial mask would
// leave channels untouched. The device opens the masks that the requested buffers need before it
// clears.
TEST_F(GLES20StateTest, ClearForcesTheWriteMasksItNeeds)
{
    MakeDevice();
    const float color[4] = {0.25f, 0.5f, 1.0f, 0.0f};
    Device().Clear(0, color, 1.0f, 0);
    // With no buffers asked for, no mask or clear value is sent, but glClear itself still is.
    EXPECT_EQ(Take(), (Calls{Call("glClear", 0)}));

    GfxBlendState masked;
    masked.renderTargetWriteMask = kColorWriteR;
    DeviceBlendState* maskedState = Device().CreateBlendState(masked);
    // Leaves GL writing red alone, so the next clear has a mask to open.
    Device().SetBlendState(maskedState, 0.0f);
    Take();
    Device().Clear(kGfxClearAll, color, 0.5f, 7);
    // The masks have to come before glClear to count. The depth and stencil values, 0.5 and 7, are
    // sent because those buffers are cleared too.
    EXPECT_EQ(Take(), (Calls{Call("glColorMask", 1, 1, 1, 1), Call("glClearColor", 0.25f, 0.5f, 1.0f, 0.0f), Call("glDepthMask", 1),
                             Call("glClearDepthf", 0.5f), Call("glClearStencil", 7),
                             Call("glClear", GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)}));
    Device().Clear(kGfxClearColor, color, 1.0f, 0);
    // The mask is already full from the clear before, so it is not sent again, and the depth and
    // stencil values are left out.
    EXPECT_EQ(Take(), (Calls{Call("glClearColor", 0.25f, 0.5f, 1.0f, 0.0f), Call("glClear", GL_COLOR_BUFFER_BIT)}));
    // The blend state was forgotten, so its mask goes back on.
    Device().SetBlendState(maskedState, 0.0f);
    EXPECT_EQ(Take(), (Calls{Call("glColorMask", 1, 0, 0, 0)}));
}

// The winding depends on whether the user flip and the flip of the transform differ. One flip
// gives GL_CCW; both together cancel out and give GL_CW.
TEST_F(GLES20StateTest, FrontFaceFollowsBothFlips)
{
    MakeDevice();
    Device().SetUserFrontFaceFlip(true);
    EXPECT_EQ(Take(), (Calls{Call("glFrontFace", GL_CCW)}));
    // Setting the same flip again issues nothing, so the single call below belongs to the second
    // flip.
    Device().SetUserFrontFaceFlip(true);
    Device().SetNormalizationAndFrontFace(kNormalizationScale, true);
    EXPECT_EQ(Take(), (Calls{Call("glFrontFace", GL_CW)}));
    // The normalization mode changes here but the flip does not, and the mode alone needs no GL
    // call.
    Device().SetNormalizationAndFrontFace(kNormalizationFull, true);
    EXPECT_EQ(Take(), Calls{});
    Device().InvalidateState();
    // InvalidateState() sends the winding itself, as its first call, instead of waiting for the
    // next change. It sends GL_CW, so the flips survive the invalidation.
    EXPECT_EQ(Take()[0], Call("glFrontFace", GL_CW));
}

// Scissor enabling is cached, while viewports are passed on every time.
TEST_F(GLES20StateTest, ScissorAndViewport)
{
    MakeDevice();
    Device().SetScissorRect(1, 2, 3, 4);
    Device().SetScissorRect(5, 6, 7, 8);
    // The test is enabled once, for the first rectangle; the second sends just its numbers.
    EXPECT_EQ(Take(), (Calls{Call("glEnable", GL_SCISSOR_TEST), Call("glScissor", 1, 2, 3, 4), Call("glScissor", 5, 6, 7, 8)}));
    EXPECT_TRUE(Device().IsScissorEnabled());
    int rect[4];
    Device().GetScissorRect(rect);
    EXPECT_EQ(std::vector<int>(rect, rect + 4), (std::vector<int>{5, 6, 7, 8}));
    Device().DisableScissor();
    Device().DisableScissor();
    // Two disables give one call, the second finding the scissor already off.
    EXPECT_EQ(Take(), (Calls{Call("glDisable", GL_SCISSOR_TEST)}));
    Device().SetViewport(0, 0, 32, 16);
    Device().SetViewport(0, 0, 32, 16);
    // Even an identical viewport reaches GL again.
    EXPECT_EQ(Take(), (Calls{Call("glViewport", 0, 0, 32, 16), Call("glViewport", 0, 0, 32, 16)}));
}

// The device remembers the texture of each unit. The test covers a first bind, a repeated one, a
// second unit, and the rule that deleting a texture also clears it from that memory.
TEST_F(GLES20StateTest, TextureBindsAreSkippedWhileTheUnitHoldsTheTexture)
{
    MakeDevice();
    Device().SetTexture(0, 5, kTexDim2D);
    EXPECT_EQ(Take(), (Calls{Call("glActiveTexture", GL_TEXTURE0), Call("glBindTexture", GL_TEXTURE_2D, 5)}));
    Device().SetTexture(0, 5, kTexDim2D);
    EXPECT_EQ(Take(), Calls{});
    // The skipped bind is counted apart from the real one, so the statistics show both.
    EXPECT_EQ(Device().frameStats.stateChanges[kGfxStatTextureBinds], 1);
    EXPECT_EQ(Device().frameStats.redundantStateChanges[kGfxStatTextureBinds], 1);
    Device().SetTexture(1, 6, kTexDimCUBE);
    EXPECT_EQ(Take(), (Calls{Call("glActiveTexture", GL_TEXTURE1), Call("glBindTexture", GL_TEXTURE_CUBE_MAP, 6)}));
    // The count spans the units in use: with units 0 and 1 set it is 2.
    EXPECT_EQ(Device().GetState().textureCount, 2);

    Device().DeleteTexture(5);
    EXPECT_EQ(Take(), (Calls{Call("glDeleteTextures", 1, std::vector<unsigned>{5})}));
    // GL may give a deleted texture's name to a new one. If the device still believed that unit 0
    // held 5, it would skip this bind and draw with nothing bound. Unit 1 was active last, so the
    // unit is switched as well.
    Device().SetTexture(0, 5, kTexDim2D);
    EXPECT_EQ(Take(), (Calls{Call("glActiveTexture", GL_TEXTURE0), Call("glBindTexture", GL_TEXTURE_2D, 5)}));
}

// Maps filter, wrap and mipmap settings to the GL parameters. Trilinear filtering without mipmaps
// ends up as plain GL_LINEAR, the same as bilinear, because GL's mipmap filters need a mipmap
// chain.
TEST_F(GLES20StateTest, SamplerStateByFilterWrapAndMipmaps)
{
    MakeDevice("Software Rasterizer", "GL_EXT_texture_filter_anisotropic");
    struct Case
    {
        TextureFilterMode filter;
        TextureWrapMode wrap;
        bool mipmaps;
        GLint wrapMode, mag, min;
    };
    const Case cases[] = {
        {kTexFilterNearest, kTexWrapRepeat, false, GL_REPEAT, GL_NEAREST, GL_NEAREST},
        {kTexFilterBilinear, kTexWrapClamp, false, GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR},
        {kTexFilterTrilinear, kTexWrapClamp, false, GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR},
        {kTexFilterNearest, kTexWrapRepeat, true, GL_REPEAT, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST},
        {kTexFilterBilinear, kTexWrapRepeat, true, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST},
        {kTexFilterTrilinear, kTexWrapRepeat, true, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
    };
    for (const Case& c : cases)
    {
        // An anisotropy of 16 is asked for, but the recorder's driver allows 4, so 4 is what has
        // to be sent.
        Device().SetTextureParams(9, kTexDim2D, c.filter, c.wrap, 16, c.mipmaps);
        Calls calls = Take();
        // Keeps the last five calls, the sampler parameters, and drops whatever was needed before
        // them to bind the texture.
        calls.erase(calls.begin(), calls.end() - 5);
        EXPECT_EQ(calls, (Calls{Call("glTexParameterf", GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 4.0f),
                                Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, c.wrapMode),
                                Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, c.wrapMode),
                                Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, c.mag),
                                Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, c.min)}))
            << c.filter << " " << c.mipmaps;
    }
}

// The driver's vertex attribute limit bounds the number of stages. With 8 attributes, 6 and 5
// stages are refused with null, and 4 are accepted.
TEST_F(GLES20StateTest, CombinersNeedAnAttributePerStage)
{
    MakeDevice("Software Rasterizer", "", 8);
    TestTextureStage stages[6] = {};
    EXPECT_EQ(Device().CreateTextureCombiners(6, AsTextureStages(stages), nullptr, false, false), nullptr);
    EXPECT_EQ(Device().CreateTextureCombiners(5, AsTextureStages(stages), nullptr, false, false), nullptr);
    TextureCombiners* combiners = Device().CreateTextureCombiners(4, AsTextureStages(stages), nullptr, false, false);
    ASSERT_NE(combiners, nullptr);
    EXPECT_EQ(combiners->count, 4);
    Device().DeleteTextureCombiners(combiners);
    // Deleting also sets the caller's own pointer to null, so it can't be used again by mistake.
    EXPECT_EQ(combiners, nullptr);
}

// Stage 0 generates its coordinates from the position and stage 1 from the normal, so the two
// masks can be told apart by unit. The test then looks at how a GLSL program and a shorter list of
// stages change the answers.
TEST_F(GLES20StateTest, TextureStagesSetUnitsAndTexGenMasks)
{
    MakeDevice();
    TestStageHooks hooks;
    TestTextureStage stages[2] = {
        {3, kTexDim2D, kTexGenEyeLinear, 0x11, 0x22, {0.1f, 0.2f, 0.3f, 0.4f}, nullptr},
        {4, kTexDimCUBE, kTexGenCubeReflect, 0x33, 0x44, {0, 0, 0, 1}, nullptr},
    };
    TextureCombiners* combiners = Device().CreateTextureCombiners(2, AsTextureStages(stages), nullptr, false, false);
    Device().SetTextureCombiners(combiners, nullptr);
    const GLES20StateCache& state = Device().GetState();
    EXPECT_EQ(state.textureCount, 2);
    // The combiner values differ in every stage and channel, so a value stored in the wrong place
    // would show.
    EXPECT_EQ(state.textures[0].colorCombiner, 0x11u);
    EXPECT_EQ(state.textures[1].alphaCombiner, 0x44u);
    EXPECT_EQ(state.textures[0].constantColor[2], 0.3f);
    // Setting two stages has to leave unit 0 active, not the last unit touched.
    EXPECT_EQ(state.activeTextureUnit, 0);
    EXPECT_TRUE(Device().IsTexGenFromPosition(0));
    EXPECT_FALSE(Device().IsTexGenFromPosition(1));
    EXPECT_TRUE(Device().IsTexGenFromNormal(1));
    EXPECT_TRUE(Device().AnyTexGenFromPosition());
    EXPECT_TRUE(Device().AnyTexGenFromNormal());

    // A GLSL program makes the device generate nothing, whatever the units hold.
    GlslGpuProgramGLES20 program("#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n"
                                 "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n");
    // One program object holds both the vertex and the fragment part, so it is passed twice.
    Device().SetGpuPrograms(&program, &program, nullptr);
    EXPECT_TRUE(Device().IsShaderActive());
    EXPECT_FALSE(Device().IsTexGenFromPosition(0));
    EXPECT_FALSE(Device().AnyTexGenFromNormal());
    EXPECT_FALSE(Device().AnyTexGenFromPosition());

    // One stage now: unit 1 no longer generates.
    TextureCombiners* one = Device().CreateTextureCombiners(1, AsTextureStages(stages), nullptr, false, false);
    // Setting combiners returns the device to fixed function, so the GLSL program is no longer
    // active. The generation bit of unit 1 must go as well, or the device would still ask for
    // normals that no stage uses.
    Device().SetTextureCombiners(one, nullptr);
    EXPECT_FALSE(Device().IsShaderActive());
    EXPECT_FALSE(Device().AnyTexGenFromNormal());
    EXPECT_TRUE(Device().AnyTexGenFromPosition());
    Device().DeleteTextureCombiners(one);
    Device().DeleteTextureCombiners(combiners);
}

// The built-in vectors hold four lights in blocks: light i has its colour at i, its position at 4
// + i, its spot direction at 8 + i and its attenuation at 12 + i. Light 1 is therefore read at 1,
// 5, 9 and 13.
TEST_F(GLES20StateTest, LightsBecomeEyeSpaceVectors)
{
    MakeDevice();
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -10));
    // The view has to be set before the lights, as SetLight() transforms them to eye space as they
    // come in.
    Device().SetViewMatrix(view.GetPtr());
    const Vector4f* v = Device().builtinParamValues.vectors;

    GfxVertexLight spot = {};
    spot.position[0] = 1;
    spot.position[1] = 2;
    spot.position[2] = 3;
    spot.position[3] = 1;
    spot.spotDirection[2] = -1;
    spot.color[0] = 0.5f;
    spot.quadraticAttenuation = 0.25f;
    spot.spotAngle = 90;
    spot.type = kLightSpot;
    Device().SetLight(1, spot);
    EXPECT_EQ(v[5].x, 1);
    // The position's z of 3 is moved by the view's -10 to -7.
    EXPECT_EQ(v[5].z, -7);
    EXPECT_EQ(v[5].w, 1);
    EXPECT_EQ(v[9].z, 1);  // -(V * direction)
    EXPECT_EQ(v[1].x, 0.5f);
    // The first two values describe the cone. For 90 degrees, x is the cosine of half the angle,
    // cos 45 = 0.7071; y is one over the distance to the cosine of a quarter, 1 / (0.9239 -
    // 0.7071), about 4.61.
    EXPECT_NEAR(v[13].x, std::cos(M_PI / 4), 1e-6);
    EXPECT_NEAR(v[13].y, 1 / (std::cos(M_PI / 8) - std::cos(M_PI / 4)), 1e-4);
    EXPECT_EQ(v[13].z, 0.25f);

    GfxVertexLight directional = {};
    directional.position[1] = -1;
    directional.spotAngle = -1;
    directional.type = kLightDirectional;
    Device().SetLight(0, directional);
    // A directional light has no place, so its direction is stored negated, pointing towards the
    // light: y goes from -1 to 1. The w of 0 marks it, and the view's translation leaves it alone.
    EXPECT_EQ(v[4].y, 1);
    EXPECT_EQ(v[4].w, 0);
    EXPECT_EQ(v[8].z, 1);
    // An angle of -1 means no cone, which is stored as -1 and 1 in place of the two cosines.
    EXPECT_EQ(v[12].x, -1);
    EXPECT_EQ(v[12].y, 1);

    const Vector4f before = v[4];
    // Index 4 is past the last light and must be ignored. Its colour would land in v[4], the
    // position of light 0, and turn that y from 1 to 0.
    Device().SetLight(4, spot);
    EXPECT_EQ(v[4].y, before.y);

    // The argument is the number of lights kept: those from index 1 up are reset to a black colour
    // and a position of (0, 0, 1, 0), so a shader that still reads them adds no light.
    Device().DisableLights(1);
    EXPECT_EQ(Device().GetState().vertexLightCount, 1);
    EXPECT_EQ(v[4].y, 1) << "light 0 stays";
    for (int i = 1; i < 4; ++i)
    {
        EXPECT_EQ(v[i].x, 0);
        EXPECT_EQ(v[4 + i].z, 1);
        EXPECT_EQ(v[4 + i].w, 0);
    }
    EXPECT_TRUE(Take().empty()) << "lights are data";
}

// The device gathers material, fog, colour and alpha reference as plain data, and BeforeDrawCall()
// writes them into the vectors that the shaders read. Each group is therefore set first and
// checked after a draw is prepared.
TEST_F(GLES20StateTest, BeforeDrawCallFillsTheBuiltInValues)
{
    MakeDevice();
    const Vector4f* v = Device().builtinParamValues.vectors;
    const float diffuse[4] = {0.1f, 0.2f, 0.3f, 0.4f}, ambient[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    Device().SetMaterialColors(ambient, diffuse, ambient, ambient, 2.0f);
    Device().SetFixedFunctionLighting(false, false, kColorMatDisabled);
    Device().BeforeDrawCall(false);
    // Still the initial value of 1, although the material above asked for 0.1.
    EXPECT_EQ(v[kShaderVecFFMatDiffuse].x, 1) << "unlit draws leave the material";
    Device().SetFixedFunctionLighting(true, false, kColorMatDisabled);
    Device().BeforeDrawCall(false);
    // Turning lighting on is enough to bring the material in; the colours set earlier were kept.
    EXPECT_EQ(v[kShaderVecFFMatDiffuse].y, 0.2f);
    EXPECT_EQ(v[kShaderVecFFMatAmbient].w, 1) << "ambient alpha is 1";
    EXPECT_EQ(v[kShaderVecFFMatShininess].z, 128) << "shininess clamped to 1, times 128";

    struct Case
    {
        GfxFogParams fog;
        Vector4f params;
    };
    const Case cases[] = {
        {{kFogLinear, {0, 0, 1, 1}, 2, 6, 0.5f}, {0.5f * 1.2011224f, 0.5f * 1.442695f, -0.25f, 1.5f}},
        {{kFogLinear, {0, 0, 1, 1}, 3, 3, 0}, {0, 0, -0.0f, 0}},
        {{kFogExp2, {1, 0, 0, 1}, 0, 0, 2}, {2 * 1.2011224f, 2 * 1.442695f, 0, 0}},
    };
    // The first two parameters scale with the density. The last two are the linear ramp, -1 / (end
    // - start) and end / (end - start): a start of 2 and an end of 6 give -0.25 and 1.5. With
    // equal ends, 3 and 3, the division would be by zero, so both are expected as 0. The float
    // comparison takes -0 and 0 as equal.
    for (const Case& c : cases)
    {
        Device().EnableFog(c.fog);
        Device().BeforeDrawCall(false);
        EXPECT_FLOAT_EQ(v[kShaderVecFFFogParams].x, c.params.x);
        EXPECT_FLOAT_EQ(v[kShaderVecFFFogParams].y, c.params.y);
        EXPECT_FLOAT_EQ(v[kShaderVecFFFogParams].z, c.params.z);
        EXPECT_FLOAT_EQ(v[kShaderVecFFFogParams].w, c.params.w);
        EXPECT_EQ(v[kShaderVecFFFogColor].x, c.fog.color[0]);
    }
    Device().DisableFog();
    // Disabling resets the density along with the mode, so old fog can't tint later draws through
    // the parameters.
    EXPECT_EQ(Device().GetFogParams().fogMode, kFogDisabled);
    EXPECT_EQ(Device().GetFogParams().density, 0);

    const float color[4] = {0.25f, 0.5f, 0.75f, 1};
    Device().SetColor(color);
    GfxBlendState blend;
    blend.alphaTest = kFuncLess;
    Device().SetBlendState(Device().CreateBlendState(blend), 0.3f);
    Device().BeforeDrawCall(false);
    EXPECT_EQ(v[kShaderVecFFColor].y, 0.5f);
    // The alpha reference travels in w, and the blend state's 0.3 reaches it at the next draw.
    EXPECT_EQ(v[kShaderVecFFAlphaTestRef].w, 0.3f);
}

// The fixed-function state forms a key, and a program is generated the first time a key is drawn
// with. The test counts links, binds and cache entries over two keys, then empties the cache.
TEST_F(GLES20StateTest, GeneratedProgramsAreMadeOncePerKeyAndUsedWithoutRedundantCalls)
{
    MakeDevice();
    LogCapture log;
    Device().SetFixedFunctionLighting(false, false, kColorMatDisabled);
    // The caches are process-wide, so the test compares against this snapshot, taken before the
    // first draw.
    const FFProgramCacheSizes before = GetFFProgramCacheSizes();
    Device().BeforeDrawCall(false);
    EXPECT_EQ(m_Recorder->Count("glLinkProgram"), 1u);
    EXPECT_EQ(m_Recorder->Count("glUseProgram"), 1u);
    // Counts start from zero again here, so what follows is what the later draws add.
    Take();
    Device().BeforeDrawCall(false);
    EXPECT_EQ(m_Recorder->Count("glLinkProgram"), 0u);
    EXPECT_EQ(m_Recorder->Count("glUseProgram"), 0u);
    // The skipped bind is counted by the device, which shows that the second draw did ask for the
    // program.
    EXPECT_GE(Device().GetRedundantUseProgramCount(), 1);

    // Alpha test only: a new fragment shader and program, the same vertex shader.
    GfxBlendState blend;
    blend.alphaTest = kFuncGreater;
    Device().SetBlendState(Device().CreateBlendState(blend), 0.5f);
    Device().BeforeDrawCall(false);
    const FFProgramCacheSizes after = GetFFProgramCacheSizes();
    // Both draws lie between the snapshots: two programs and two fragment shaders, but one vertex
    // shader, as the alpha test does not change the vertex side.
    EXPECT_EQ(after.programs, before.programs + 2);
    EXPECT_EQ(after.vertexShaders, before.vertexShaders + 1);
    EXPECT_EQ(after.fragmentShaders, before.fragmentShaders + 2);
    EXPECT_EQ(m_Recorder->Count("glUseProgram"), 1u);

    ClearFFPrograms();
    EXPECT_EQ(GetFFProgramCacheSizes().programs, 0u);
    // Each cached program and shader is deleted exactly once, including the vertex shader that two
    // programs share.
    EXPECT_EQ(m_Recorder->Count("glDeleteProgram"), after.programs);
    EXPECT_EQ(m_Recorder->Count("glDeleteShader"), after.vertexShaders + after.fragmentShaders);
    EXPECT_EQ(log.Count(), 0u);
}

// The player destroys its device at exit with the context current: what the
// device made in it (the generated programs and their shaders, the
// render-texture framebuffer) is deleted then, and nothing stays cached.
TEST_F(GLES20StateTest, ADestroyedDeviceDeletesTheProgramsShadersAndFramebufferItMade)
{
    // Two draws that differ in the alpha test fill the cache with two programs, so there is
    // something to delete.
    MakeDevice();
    Device().SetFixedFunctionLighting(false, false, kColorMatDisabled);
    Device().BeforeDrawCall(false);
    GfxBlendState blend;
    blend.alphaTest = kFuncGreater;
    Device().SetBlendState(Device().CreateBlendState(blend), 0.5f);
    Device().BeforeDrawCall(false);
    // Makes sure there is a framebuffer at all, or the delete expected at the end would have no
    // cause.
    ASSERT_NE(0u, Device().GetDeviceFramebuffer());
    const FFProgramCacheSizes made = GetFFProgramCacheSizes();
    // An exact count works because the fixture's TearDown() empties the caches after every test.
    ASSERT_EQ(2u, made.programs);
    Take();

    // The global pointer goes first, so it never refers to a destroyed device. ClearFFPrograms()
    // is deliberately not called: the device's destruction has to do that work.
    SetGfxDevice(nullptr);
    m_Device.reset();
    const FFProgramCacheSizes left = GetFFProgramCacheSizes();
    EXPECT_EQ(0u, left.programs + left.vertexShaders + left.fragmentShaders);
    // The recorder outlives the device here, so the calls of its destruction can still be counted.
    EXPECT_EQ(m_Recorder->Count("glDeleteProgram"), made.programs);
    EXPECT_EQ(m_Recorder->Count("glDeleteShader"), made.vertexShaders + made.fragmentShaders);
    EXPECT_EQ(m_Recorder->Count("glDeleteFramebuffers"), 1u);
}

// Covers the three ways a program can vanish while the device still refers to it: a GLSL program
// object destroyed, a program name deleted, and the generated programs cleared. After each, the
// device must not rely on the old program.
TEST_F(GLES20StateTest, DeletedProgramsAreForgotten)
{
    MakeDevice();
    Device().SetFixedFunctionLighting(false, false, kColorMatDisabled);
    {
        // The inner scope destroys the program while the device is still alive and has it
        // selected.
        GlslGpuProgramGLES20 program("#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n"
                                     "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n");
        Device().SetGpuPrograms(&program, &program, nullptr);
        ASSERT_TRUE(Device().IsShaderActive());
    }
    EXPECT_FALSE(Device().IsShaderActive()) << "a deleted program stays selected no longer";
    // With the selection gone, this draw has to find a generated program instead of touching the
    // destroyed one.
    Device().BeforeDrawCall(false);

    // GL may hand a deleted program's name to the next one: binding that name
    // again must reach GL.
    Device().UseProgram(42);
    Device().UseProgram(42);
    // Deletes by name and must also clear the device's note of the bound program. Otherwise the
    // next UseProgram(42) would look redundant, like the second one above, and be skipped.
    DeleteGLES20Program(42);
    Take();
    Device().UseProgram(42);
    EXPECT_EQ(Take(), (Calls{Call("glUseProgram", 42)}));
    // The cache is empty now, so the draw has to build its program anew and bind it, which gives
    // one glUseProgram since the last Take().
    ClearFFPrograms();
    Device().BeforeDrawCall(false);
    EXPECT_EQ(m_Recorder->Count("glUseProgram"), 1u);
}
