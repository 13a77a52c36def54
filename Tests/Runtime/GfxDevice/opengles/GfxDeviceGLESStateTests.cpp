// The ES 1.1 device's GL calls, recorded on a driver that answers them itself.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Runtime/GfxDevice/opengles/GLESTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
using GLESStateTest = GLESRecordingFixture;

// Factors for ordinary transparency, the same for colour and alpha: a source alpha of 0.25 gives
// 0.25 of the source plus 0.75 of what is there. The alpha test and write mask keep their
// defaults, which the state-change test relies on when it expects a full colour mask and the alpha
// test turned off.
GfxBlendState AlphaBlend()
{
    GfxBlendState blend;
    blend.srcBlend = blend.srcBlendAlpha = kBlendSrcAlpha;
    blend.dstBlend = blend.dstBlendAlpha = kBlendOneMinusSrcAlpha;
    return blend;
}

// What ResetClientArrays issues on a driver with vertex array objects and
// two texture units.
Calls ClientArraysReset()
{
    // The texture coordinate array is switched per client unit, so each unit is selected before
    // its disable and unit 0 is selected again at the end. The lists are compared call by call, so
    // both order and count matter; a device made with another number of units would need a
    // different list.
    return {Call("glBindVertexArrayOES", 0), Call("glDisableClientState", GL_VERTEX_ARRAY),
            Call("glDisableClientState", GL_COLOR_ARRAY), Call("glDisableClientState", GL_NORMAL_ARRAY),
            Call("glClientActiveTexture", GL_TEXTURE0), Call("glDisableClientState", GL_TEXTURE_COORD_ARRAY),
            Call("glClientActiveTexture", GL_TEXTURE1), Call("glDisableClientState", GL_TEXTURE_COORD_ARRAY),
            Call("glClientActiveTexture", GL_TEXTURE0)};
}

Calls Joined(std::initializer_list<Calls> parts)
{
    // Keeps the order of the parts, because the result is compared with a recorded sequence.
    Calls all;
    for (const Calls& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A braced list has no type of its own, so this turns it into the vector that Call is given for
// array arguments. Values such as 0.5 are exact in both float and double; 0.1f is not, and has to
// be widened from float before it is put in.
std::vector<double> Values(std::initializer_list<double> values)
{
    return std::vector<double>(values);
}
} // namespace

// Runs the probe against a recorder with nothing faked, so the strings are missing and the integer
// queries leave their output untouched. What is checked is therefore the probe's own fallbacks:
// the three replacement names, one texture unit and a size of 1024. The recorder is local, so the
// fixture's TearDown finds its own device and recorder null, which it accepts.
TEST_F(GLESStateTest, ProbeReplacesMissingStringsAndPrintsThem)
{
    GLCallRecorder recorder(GLCallRecorder::kStandalone);
    LogCapture log;
    ProbeGLESCapabilities();
    EXPECT_EQ(log.ConsoleText(), "Renderer: OpenGLES\nVendor:   POWERVR\nVersion:  MBXlite\n"
                                 "glGetString(GL_EXTENSIONS) - failure\n");
    const GraphicsCaps& caps = gGraphicsCaps;
    EXPECT_EQ(caps.rendererString, "OpenGLES");
    EXPECT_EQ(caps.driverVersionString, "MBXlite");
    EXPECT_EQ(caps.maxLights, 8);
    EXPECT_EQ(caps.maxTextureUnits, 1);
    EXPECT_EQ(caps.maxTextureSize, 1024) << "a query that leaves the value alone";
    EXPECT_EQ(caps.maxRenderTextureSize, 1024);
    EXPECT_EQ(caps.npotSupport, 0);
    EXPECT_FALSE(caps.hasSeparateAlphaBlend);
    EXPECT_TRUE(caps.hasBlendColorFactors);
    EXPECT_FALSE(caps.hasCubeTextures);
    EXPECT_FALSE(caps.hasRenderTextureMipmaps);
    // Without the framebuffer-object extension there are no render textures
    // and no live format test.
    EXPECT_FALSE(caps.hasRenderToTexture);
    EXPECT_EQ(recorder.Count("glGenFramebuffersOES"), 0u);
    // ARGB32 stays marked as supported even though hasRenderToTexture is false, so a format flag
    // alone does not say that render textures can be used.
    EXPECT_TRUE(caps.supportsRenderTextureFormat[kRTFormatARGB32]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[kRTFormatRGB565]);
    EXPECT_FALSE(IsGLExtensionSupported("GL_OES_framebuffer_object"));
}

// Probes three times for each extension: with none, with a longer name that begins with it, and
// with the exact name. The capabilities are global and carry over from one case to the next, so
// the first probe also shows that old results are reset: after the
// GL_APPLE_texture_2D_limited_npot case has set npotSupport to 1, the next case must start from a
// value that is not 1.
TEST_F(GLESStateTest, ProbeReadsEachExtension)
{
    struct Case
    {
        const char* extension;
        std::function<bool()> cap;
    };
    // A reference to the global, so each lambda reads what the latest probe wrote and not a copy
    // taken before it.
    const GraphicsCaps& caps = gGraphicsCaps;
    // Several names lead to the same capability, and some differ in degree: the limited forms give
    // npotSupport 1, the full ones 2. The dxt1 case also requires format 11 to stay off, because
    // that extension covers less than the s3tc one, which turns on both 10 and 12.
    const Case cases[] = {
        {"GL_EXT_texture_filter_anisotropic", [&] { return caps.hasAnisoFilter && caps.maxAnisoLevel == 4; }},
        {"GL_EXT_texture_lod_bias", [&] { return caps.hasMipLevelBias; }},
        {"GL_APPLE_texture_max_level", [&] { return caps.hasMipMaxLevel; }},
        {"GL_APPLE_texture_2D_limited_npot", [&] { return caps.npotSupport == 1; }},
        {"GL_IMG_texture_npot", [&] { return caps.npotSupport == 1; }},
        {"GL_OES_texture_npot", [&] { return caps.npotSupport == 2; }},
        {"GL_ARB_texture_non_power_of_two", [&] { return caps.npotSupport == 2; }},
        {"GL_EXT_texture_compression_s3tc", [&] { return caps.supportsTextureFormat[10] && caps.supportsTextureFormat[12]; }},
        {"GL_EXT_texture_compression_dxt1", [&] { return caps.supportsTextureFormat[10] && !caps.supportsTextureFormat[11]; }},
        {"GL_IMG_texture_compression_pvrtc", [&] { return caps.supportsTextureFormat[30] && caps.supportsTextureFormat[33]; }},
        {"GL_OES_compressed_ETC1_RGB8_texture", [&] { return caps.supportsTextureFormat[34]; }},
        {"GL_AMD_compressed_ATC_texture", [&] { return caps.supportsTextureFormat[35] && caps.supportsTextureFormat[36]; }},
        {"GL_ATI_texture_compression_atitc", [&] { return caps.supportsTextureFormat[36]; }},
        {"GL_OES_framebuffer_object", [&] { return caps.hasRenderToTexture && caps.supportsRenderTextureFormat[kRTFormatARGB4444]; }},
        {"GL_OES_depth24", [&] { return caps.gles.hasDepth24; }},
        {"GL_OES_vertex_array_object", [&] { return caps.gles.hasVertexArrayObject; }},
        {"GL_OES_element_index_uint", [&] { return gGLESCaps.hasElementIndexUint; }},
    };
    for (const Case& c : cases)
    {
        GLCallRecorder recorder(GLCallRecorder::kStandalone);
        // The limit is faked for all cases, but just the anisotropy case looks at it, asking for
        // both the flag and the value 4.
        recorder.FakeFloat(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, {4.0f});
        LogCapture quiet;
        recorder.FakeString(GL_EXTENSIONS, "");
        ProbeGLESCapabilities();
        EXPECT_FALSE(c.cap()) << "without " << c.extension;
        // A name matches only as a whole word.
        recorder.FakeString(GL_EXTENSIONS, (std::string(c.extension) + "_more GL_X_other").c_str());
        ProbeGLESCapabilities();
        EXPECT_FALSE(c.cap()) << "a longer name than " << c.extension;
        // The name now stands last with no space after it, so the end of the string has to count
        // as the end of a word.
        recorder.FakeString(GL_EXTENSIONS, (std::string("GL_X_other ") + c.extension).c_str());
        ProbeGLESCapabilities();
        EXPECT_TRUE(c.cap()) << c.extension;
        // These four do not depend on the extension under test: formats 5, 8 and 9 stay refused in
        // all cases, and format 4 stays accepted.
        EXPECT_FALSE(caps.supportsTextureFormat[5]);
        EXPECT_FALSE(caps.supportsTextureFormat[8]);
        EXPECT_FALSE(caps.supportsTextureFormat[9]);
        EXPECT_TRUE(caps.supportsTextureFormat[4]);
    }
    // Neither an empty string nor two names joined by a space is the name of one extension, so
    // both must come back as not found.
    EXPECT_FALSE(IsGLExtensionSupported(""));
    EXPECT_FALSE(IsGLExtensionSupported("GL_X_other GL_ATI_texture_compression_atitc"));

    GLCallRecorder recorder(GLCallRecorder::kStandalone);
    recorder.FakeString(GL_RENDERER, "PowerVR MBX");
    // The unit count is held between 1 and 8: a driver answer of 0 becomes 1, 3 stays 3 and 16
    // becomes 8. The renderer string stays the same through the loop and is what sets isPowerVR,
    // the flag behind the alpha test exception checked further down.
    for (int units : {0, 3, 16})
    {
        recorder.FakeInteger(GL_MAX_TEXTURE_UNITS, {units});
        LogCapture quiet;
        ProbeGLESCapabilities();
        EXPECT_EQ(caps.maxTextureUnits, units < 1 ? 1 : (units > 8 ? 8 : units));
        EXPECT_TRUE(caps.gles.isPowerVR);
    }
}

// With the framebuffer extension present, the probe tries formats on the driver itself. Three
// images and three completeness checks go through a single framebuffer, renderbuffer and texture,
// and the delete counts show that nothing made for the test is left behind.
TEST_F(GLESStateTest, RenderTextureFormatTestAsksTheDriverAndCleansUp)
{
    GLCallRecorder recorder(GLCallRecorder::kStandalone);
    recorder.FakeString(GL_EXTENSIONS, "GL_OES_framebuffer_object");
    // Bindings 7 and 9 are neither zero nor equal, so a probe that merely unbound its objects, or
    // mixed up the two targets, would fail the checks on the last bind calls.
    recorder.FakeInteger(GL_FRAMEBUFFER_BINDING_OES, {7});
    recorder.FakeInteger(GL_RENDERBUFFER_BINDING_OES, {9});
    LogCapture quiet;
    ProbeGLESCapabilities();
    EXPECT_EQ(recorder.Count("glTexImage2D"), 3u);
    EXPECT_EQ(recorder.Count("glCheckFramebufferStatusOES"), 3u);
    EXPECT_EQ(recorder.Count("glGenFramebuffersOES"), 1u);
    EXPECT_EQ(recorder.Count("glDeleteFramebuffersOES"), 1u);
    EXPECT_EQ(recorder.Count("glDeleteRenderbuffersOES"), 1u);
    EXPECT_EQ(recorder.Count("glDeleteTextures"), 1u);
    // The bindings found at the start are given back.
    const std::vector<GLCall> framebuffers = recorder.CallsNamed("glBindFramebufferOES");
    // Stops the test here if nothing was bound, since back() on an empty vector is undefined.
    ASSERT_FALSE(framebuffers.empty());
    EXPECT_EQ(framebuffers.back().Text(), Call("glBindFramebufferOES", GL_FRAMEBUFFER_OES, 7));
    EXPECT_EQ(recorder.CallsNamed("glBindRenderbufferOES").back().Text(), Call("glBindRenderbufferOES", GL_RENDERBUFFER_OES, 9));
    EXPECT_TRUE(gGraphicsCaps.supportsRenderTextureFormat[kRTFormatRGB565]);
    EXPECT_TRUE(gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGB1555]);
}

// Checks that constructing a device issues the same calls as InvalidateState. A new device knows
// nothing of the context's state, so it has to put the context into a known one, and the second
// half shows that a later InvalidateState repeats the full list even though nothing has changed in
// between.
TEST_F(GLESStateTest, ConstructorPrintsTheBannerAndInvalidatesEveryState)
{
    GLCallRecorder recorder(GLCallRecorder::kStandalone);
    recorder.FakeString(GL_EXTENSIONS, kRecordedExtensions);
    recorder.FakeInteger(GL_MAX_TEXTURE_UNITS, {2});
    LogCapture log;
    // The constructor prints its own line and no probe banner, so the capabilities have to be read
    // beforehand. They shape the list below: two texture units, and a vertex array object to
    // unbind. Clearing the recorder and the log afterwards leaves just the constructor's output.
    ProbeGLESCapabilities();
    recorder.Clear();
    log.Clear();
    std::unique_ptr<GfxDeviceGLES> device(new GfxDeviceGLES());
    EXPECT_EQ(log.ConsoleText(), "Creating OpenGLES1.x graphics device\n");
    EXPECT_EQ(device->renderer, kGfxRendererOpenGLES);
    EXPECT_TRUE(device->usesOpenGLConventions);
    EXPECT_FALSE(device->usesHalfTexelOffset);
    EXPECT_FALSE(device->IsProgrammableDevice());
    EXPECT_FALSE(device->ReadbackNeedsVerticalFlip());

    // Parts in the order the device issues them: texturing off on both units, ending on unit 0;
    // the eight lights and lighting; fog hint, one-sided lighting and clockwise front faces; the
    // client arrays; and fog off. Leaving unit 0 active matters, because later tests expect a bind
    // on unit 0 without a glActiveTexture before it.
    const Calls invalidate = Joined({
        {Call("glActiveTexture", GL_TEXTURE0), Call("glDisable", GL_TEXTURE_2D), Call("glActiveTexture", GL_TEXTURE1),
         Call("glDisable", GL_TEXTURE_2D), Call("glActiveTexture", GL_TEXTURE0)},
        {Call("glDisable", GL_LIGHT0), Call("glDisable", GL_LIGHT1), Call("glDisable", GL_LIGHT2), Call("glDisable", GL_LIGHT3),
         Call("glDisable", GL_LIGHT4), Call("glDisable", GL_LIGHT5), Call("glDisable", GL_LIGHT6), Call("glDisable", GL_LIGHT7),
         Call("glDisable", GL_LIGHTING)},
        {Call("glHint", GL_FOG_HINT, GL_NICEST), Call("glLightModelf", GL_LIGHT_MODEL_TWO_SIDE, 0.0), Call("glFrontFace", GL_CW)},
        ClientArraysReset(),
        {Call("glFogf", GL_FOG_DENSITY, 0.0), Call("glDisable", GL_FOG)},
    });
    EXPECT_EQ(recorder.CallTexts(), invalidate);
    recorder.Clear();
    device->InvalidateState();
    EXPECT_EQ(recorder.CallTexts(), invalidate);
}

// Runs the same setters three times: on a fresh device, again with nothing changed, and after
// InvalidateState. The second run must be silent and the third must match the first, so a setter
// whose cached value survived the invalidation would show up as a missing call.
TEST_F(GLESStateTest, InvalidateStateMakesEverySetterIssueItsCallsAgain)
{
    MakeDevice();
    GfxDeviceGLES& device = Device();
    const DeviceBlendState* blend = device.CreateBlendState(AlphaBlend());
    const DeviceDepthState* depth = device.CreateDepthState(GfxDepthState());
    GfxStencilState stencilDesc;
    stencilDesc.stencilEnable = true;
    const DeviceStencilState* stencil = device.CreateStencilState(stencilDesc);
    GfxRasterState rasterDesc;
    rasterDesc.cullMode = kCullBack;
    const DeviceRasterState* raster = device.CreateRasterState(rasterDesc);
    const float color[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    // The state objects are made once outside the lambda, so each run passes the same pointers and
    // the cache sees a true repeat.
    auto setAll = [&] {
        device.SetBlendState(blend, 0.0f);
        device.SetDepthState(depth);
        device.SetStencilState(stencil, 1);
        device.SetRasterState(raster);
        device.SetColor(color);
        device.SetAmbient(color);
        device.SetNormalizationAndFrontFace(kNormalizationFull, false);
        device.SetFixedFunctionLighting(true, false, kColorMatAmbientAndDiffuse);
        device.SetTexture(0, 5, kTexDim2D);
    };
    setAll();
    const Calls first = Take();
    setAll();
    // Only what is issued whatever the cache says: the stencil state is the
    // same object with the same reference, so nothing at all.
    EXPECT_EQ(Take(), Calls{});
    device.InvalidateState();
    // Discards the calls InvalidateState makes itself, leaving the setters' calls for the
    // comparison.
    Take();
    setAll();
    // The two lists can be equal because the first run also started from an invalidated cache: the
    // constructor does the same invalidation.
    EXPECT_EQ(Take(), first);
}

// Applies a chain of state changes to one device and checks the exact calls of each, then applies
// each again. The expected lists depend on what the cases before left behind, so their order is
// part of the test: "raster back to none" issues its disables just because the case before it
// turned culling and the offset on.
TEST_F(GLESStateTest, EachStateChangeIssuesExactlyItsCallsAndARepeatIssuesNone)
{
    MakeDevice();
    GfxDeviceGLES& device = Device();
    struct Case
    {
        const char* name;
        std::function<void()> apply;
        Calls calls;
        // Issued again when repeated: matrices and the scissor rectangle
        // are set whenever they are given.
        Calls repeated = {};
    };
    GfxDepthState lessWrite;
    GfxDepthState offNoWrite;
    offNoWrite.depthFunc = kFuncDisabled;
    offNoWrite.depthWrite = false;
    GfxDepthState never;
    never.depthFunc = kFuncNever;
    GfxStencilState stencil;
    // Where the fields end up: the read mask 0x0F goes into glStencilFunc with the reference 3,
    // the write mask 0xF0 into glStencilMask. glStencilOp takes fail, depth fail and pass in that
    // order, so the list reads KEEP, DECR, INCR. The wrapping operations turn into the plain ones,
    // which stop at the ends of the range instead of wrapping.
    stencil.stencilEnable = true;
    stencil.readMask = 0x0F;
    stencil.writeMask = 0xF0;
    stencil.stencilFuncFront = kFuncEqual;
    stencil.stencilPassOpFront = kStencilOpIncrWrap;
    stencil.depthFailOpFront = kStencilOpDecrWrap;
    stencil.stencilFuncBack = kFuncNever;  // ignored
    GfxRasterState cullFront;
    cullFront.cullMode = kCullFront;
    // glPolygonOffset takes the slope factor first and the constant units second, so these two
    // appear as 1.5, 2.0 in the call.
    cullFront.depthBias = 2;
    cullFront.slopeScaledDepthBias = 1.5f;
    GfxBlendState mask;
    // Red and alpha alone give glColorMask(1, 0, 0, 1). The alpha blending case that follows has a
    // full mask and no alpha test, so it must undo both.
    mask.renderTargetWriteMask = kColorWriteR | kColorWriteA;
    mask.alphaTest = kFuncGreater;
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // Start, end and density are all sent whatever the mode, although GL's EXP2 fog uses the
    // density alone.
    const GfxFogParams fog = {kFogExp2, {1, 0, 0, 1}, 2.0f, 20.0f, 0.25f};
    Matrix4x4f projection;
    projection.SetScale(Vector3f(2, 2, 2));
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1, 2, 3));
    Matrix4x4f world;
    world.SetTranslate(Vector3f(0, 0, -5));
    Matrix4x4f viewWorld;
    // View times world: the translations (1, 2, 3) and (0, 0, -5) combine to (1, 2, -2), which is
    // what the modelview matrix must hold once the world matrix is set on top of the view.
    MultiplyMatrices4x4(&view, &world, &viewWorld);
    // Widens the 16 floats to double, the form in which the expected array arguments are given.
    auto matrixValues = [](const Matrix4x4f& m) { return std::vector<double>(m.GetPtr(), m.GetPtr() + 16); };

    // Some lists follow from state carried over. Front faces start clockwise; a flipped object
    // makes them counter-clockwise, and the user flip on top of that cancels it, back to GL_CW.
    // The mipmap bias needs no glActiveTexture because the case before left unit 1 active. On a
    // repeated scissor the rectangle is sent again but the enable is not. The projection case
    // returns to GL_MODELVIEW, which lets the view and world cases load their matrices without
    // choosing a mode.
    const Case cases[] = {
        {"depth less with writes", [&] { device.SetDepthState(device.CreateDepthState(lessWrite)); },
         {Call("glDepthFunc", GL_LESS), Call("glEnable", GL_DEPTH_TEST), Call("glDepthMask", 1)}},
        {"depth off without writes", [&] { device.SetDepthState(device.CreateDepthState(offNoWrite)); },
         {Call("glDisable", GL_DEPTH_TEST), Call("glDepthMask", 0)}},
        {"depth never is a test that never passes",
         [&] { device.SetDepthState(device.CreateDepthState(never)); },
         {Call("glDepthFunc", GL_NEVER), Call("glEnable", GL_DEPTH_TEST), Call("glDepthMask", 1)}},
        {"stencil: front values, no wrapping operations",
         [&] { device.SetStencilState(device.CreateStencilState(stencil), 3); },
         {Call("glEnable", GL_STENCIL_TEST), Call("glStencilFunc", GL_EQUAL, 3, 0x0F),
          Call("glStencilOp", GL_KEEP, GL_DECR, GL_INCR), Call("glStencilMask", 0xF0)}},
        {"raster: front culling and an offset", [&] { device.SetRasterState(device.CreateRasterState(cullFront)); },
         {Call("glCullFace", GL_FRONT), Call("glEnable", GL_CULL_FACE), Call("glPolygonOffset", 1.5, 2.0),
          Call("glEnable", GL_POLYGON_OFFSET_FILL)}},
        {"raster back to none", [&] { device.SetRasterState(device.CreateRasterState(GfxRasterState())); },
         {Call("glDisable", GL_CULL_FACE), Call("glPolygonOffset", 0.0, 0.0), Call("glDisable", GL_POLYGON_OFFSET_FILL)}},
        {"write mask and alpha test", [&] { device.SetBlendState(device.CreateBlendState(mask), 0.5f); },
         {Call("glColorMask", 1, 0, 0, 1), Call("glDisable", GL_BLEND), Call("glAlphaFunc", GL_GREATER, 0.5),
          Call("glEnable", GL_ALPHA_TEST)}},
        {"alpha blending, alpha test off", [&] { device.SetBlendState(device.CreateBlendState(AlphaBlend()), 0.5f); },
         {Call("glColorMask", 1, 1, 1, 1), Call("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA),
          Call("glEnable", GL_BLEND), Call("glDisable", GL_ALPHA_TEST)}},
        {"normalize", [&] { device.SetNormalizationAndFrontFace(kNormalizationFull, false); },
         {Call("glEnable", GL_NORMALIZE), Call("glDisable", GL_RESCALE_NORMAL)}},
        {"rescale and a flipped object", [&] { device.SetNormalizationAndFrontFace(kNormalizationScale, true); },
         {Call("glDisable", GL_NORMALIZE), Call("glEnable", GL_RESCALE_NORMAL), Call("glFrontFace", GL_CCW)}},
        {"the user flip too: clockwise again", [&] { device.SetUserFrontFaceFlip(true); }, {Call("glFrontFace", GL_CW)}},
        {"constant colour", [&] { device.SetColor(color); }, {Call("glColor4f", 0.25, 0.5, 0.75, 1.0)}},
        {"global ambient", [&] { device.SetAmbient(color); },
         {Call("glLightModelfv", GL_LIGHT_MODEL_AMBIENT, Values({0.25, 0.5, 0.75, 1.0}))}},
        {"lighting with colour material", [&] { device.SetFixedFunctionLighting(true, true, kColorMatAmbientAndDiffuse); },
         {Call("glEnable", GL_LIGHTING), Call("glEnable", GL_COLOR_MATERIAL)}},
        {"lighting off, colour material off", [&] { device.SetFixedFunctionLighting(false, false, kColorMatDisabled); },
         {Call("glDisable", GL_LIGHTING), Call("glDisable", GL_COLOR_MATERIAL)}},
        {"fog", [&] { device.EnableFog(fog); },
         {Call("glFogx", GL_FOG_MODE, GL_EXP2), Call("glEnable", GL_FOG), Call("glFogf", GL_FOG_START, 2.0),
          Call("glFogf", GL_FOG_END, 20.0), Call("glFogf", GL_FOG_DENSITY, 0.25),
          Call("glFogfv", GL_FOG_COLOR, Values({1, 0, 0, 1}))}},
        {"fog off", [&] { device.DisableFog(); }, {Call("glFogf", GL_FOG_DENSITY, 0.0), Call("glDisable", GL_FOG)}},
        {"scissor", [&] { device.SetScissorRect(1, 2, 3, 4); },
         {Call("glEnable", GL_SCISSOR_TEST), Call("glScissor", 1, 2, 3, 4)}, {Call("glScissor", 1, 2, 3, 4)}},
        {"scissor off", [&] { device.DisableScissor(); }, {Call("glDisable", GL_SCISSOR_TEST)}},
        {"texture on unit 1", [&] { device.SetTexture(1, 9, kTexDim2D); },
         {Call("glActiveTexture", GL_TEXTURE1), Call("glEnable", GL_TEXTURE_2D), Call("glBindTexture", GL_TEXTURE_2D, 9)}},
        {"mipmap bias", [&] { device.SetTextureBias(1, 0.5f); },
         {Call("glTexEnvf", GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, 0.5)}},
        {"projection", [&] { device.SetProjectionMatrix(projection.GetPtr()); },
         {Call("glMatrixMode", GL_PROJECTION), Call("glLoadMatrixf", matrixValues(projection)),
          Call("glMatrixMode", GL_MODELVIEW)},
         {Call("glMatrixMode", GL_PROJECTION), Call("glLoadMatrixf", matrixValues(projection)),
          Call("glMatrixMode", GL_MODELVIEW)}},
        {"view", [&] { device.SetViewMatrix(view.GetPtr()); }, {Call("glLoadMatrixf", matrixValues(view))},
         {Call("glLoadMatrixf", matrixValues(view))}},
        {"world: view x world", [&] { device.SetWorldMatrix(world.GetPtr()); },
         {Call("glLoadMatrixf", matrixValues(viewWorld))}, {Call("glLoadMatrixf", matrixValues(viewWorld))}},
    };
    // The second apply builds its state object from the same description again, so an equal
    // description must be as silent as the same pointer. Where a case gives no repeated list, it
    // is empty and the repeat must issue nothing.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.apply();
        EXPECT_EQ(Take(), c.calls);
        c.apply();
        EXPECT_EQ(Take(), c.repeated);
    }
}

// Looks inside the state objects instead of at the calls: the translation to GL values is done
// when the object is created, so setting one later has nothing to convert. A disabled alpha
// function is stored as 0, which is not a GL comparison value and so can mark the test as off.
TEST_F(GLESStateTest, StateObjectsCarryTheirGLValues)
{
    MakeDevice();
    GfxDeviceGLES& device = Device();
    GfxBlendState blend;
    blend.alphaTest = kFuncLEqual;
    EXPECT_EQ(static_cast<const DeviceBlendStateGLES*>(device.CreateBlendState(blend))->alphaFunc, unsigned(GL_LEQUAL));
    blend.alphaTest = kFuncDisabled;
    EXPECT_EQ(static_cast<const DeviceBlendStateGLES*>(device.CreateBlendState(blend))->alphaFunc, 0u);
    // Equal descriptions give back the same object, which lets callers and the cache compare
    // states by pointer.
    EXPECT_EQ(device.CreateBlendState(blend), device.CreateBlendState(blend));
    // The description now differs from the default in passFlag alone, so that flag has to be part
    // of what tells two blend states apart.
    blend.passFlag = true;
    EXPECT_NE(device.CreateBlendState(blend), device.CreateBlendState(GfxBlendState()));
    GfxDepthState depth;
    depth.depthFunc = kFuncGEqual;
    EXPECT_EQ(static_cast<const DeviceDepthStateGLES*>(device.CreateDepthState(depth))->depthFunc, unsigned(GL_GEQUAL));
    GfxStencilState stencil;
    // A disabled comparison is stored as GL_ALWAYS, a test that never rejects. The back values are
    // translated and kept too, although SetStencilState sends the front ones.
    stencil.stencilFuncBack = kFuncDisabled;
    stencil.stencilFailOpBack = kStencilOpInvert;
    const DeviceStencilStateGLES* s = static_cast<const DeviceStencilStateGLES*>(device.CreateStencilState(stencil));
    EXPECT_EQ(s->stencilFuncBack, unsigned(GL_ALWAYS));
    EXPECT_EQ(s->stencilFailOpBack, unsigned(GL_INVERT));
}

// ES 1.1 does not take the source colour as a source factor, nor the destination colour or
// saturated alpha as a destination factor. Such a state can still be created and set: the device
// logs which factor is at fault and draws without blending. In the last case both factors are bad,
// yet a single message, the one for the destination, is expected.
TEST_F(GLESStateTest, UnsupportedBlendFactorsAreNamedAndBlendingIsOff)
{
    MakeDevice();
    struct Case
    {
        int src, dst;
        const char* message;
    };
    const Case cases[] = {
        {kBlendSrcColor, kBlendOne, "Blend mode not supported by OpenGLES! Check source factor"},
        {kBlendOneMinusSrcColor, kBlendOne, "Blend mode not supported by OpenGLES! Check source factor"},
        {kBlendOne, kBlendDstColor, "Blend mode not supported by OpenGLES! Check destination factor"},
        {kBlendOne, kBlendOneMinusDstColor, "Blend mode not supported by OpenGLES! Check destination factor"},
        {kBlendSrcColor, kBlendSrcAlphaSaturate, "Blend mode not supported by OpenGLES! Check destination factor"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Turns blending on first. Otherwise it would already be off from the case before and the
        // glDisable expected below would not be issued.
        Device().SetBlendState(Device().CreateBlendState(AlphaBlend()), 0.0f);
        Take();
        GfxBlendState blend;
        blend.srcBlend = blend.srcBlendAlpha = c.src;
        blend.dstBlend = blend.dstBlendAlpha = c.dst;
        LogCapture log;
        Device().SetBlendState(Device().CreateBlendState(blend), 0.0f);
        EXPECT_EQ(Take(), Calls{Call("glDisable", GL_BLEND)});
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.message);
        EXPECT_EQ(log.Entries()[0].file, "Runtime/GfxDevice/opengles/GfxDeviceGLES");
    }
    // Colour factors alone decide the call: ES 1.1 has no separate alpha.
    GfxBlendState separate;
    separate.srcBlend = kBlendDstColor;
    separate.dstBlend = kBlendZero;
    Device().SetBlendState(Device().CreateBlendState(separate), 0.0f);
    // The enable is expected as well because the last failing case left blending off.
    EXPECT_EQ(Take(), (Calls{Call("glBlendFunc", GL_DST_COLOR, GL_ZERO), Call("glEnable", GL_BLEND)}));
}

// Checks the alpha test calls for several functions and references on two renderers. On PowerVR a
// Greater test against 0.005 is turned off altogether, while 0.5 is kept, and so is GEqual at
// 0.005; the other renderer keeps Greater at 0.005 too. The exception therefore needs all three:
// the renderer, the function and a tiny reference.
TEST_F(GLESStateTest, AlphaTestFollowsItsReferenceAndPowerVRDropsAnAlmostZeroGreater)
{
    struct Case
    {
        const char* renderer;
        int function;
        float reference;
        Calls calls;
    };
    const Case cases[] = {
        {"PowerVR MBX", kFuncGreater, 0.005f, {Call("glDisable", GL_ALPHA_TEST)}},
        {"PowerVR MBX", kFuncGreater, 0.5f, {Call("glAlphaFunc", GL_GREATER, 0.5), Call("glEnable", GL_ALPHA_TEST)}},
        {"PowerVR MBX", kFuncGEqual, 0.005f, {Call("glAlphaFunc", GL_GEQUAL, 0.005), Call("glEnable", GL_ALPHA_TEST)}},
        {"Software Rasterizer", kFuncGreater, 0.005f, {Call("glAlphaFunc", GL_GREATER, 0.005), Call("glEnable", GL_ALPHA_TEST)}},
        {"Software Rasterizer", kFuncNever, 0.5f, {Call("glAlphaFunc", GL_NEVER, 0.5), Call("glEnable", GL_ALPHA_TEST)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.renderer) + " " + std::to_string(c.function));
        // A new device per case starts with an unknown cache, so the disable in the first case is
        // really issued, and the renderer string is read afresh.
        MakeDevice(c.renderer);
        GfxBlendState blend;
        blend.alphaTest = c.function;
        const DeviceBlendState* state = Device().CreateBlendState(blend);
        Device().SetBlendState(state, c.reference);
        Calls calls = Take();
        // Guards the erase below, which would run past the end of a shorter list.
        ASSERT_GE(calls.size(), 2u);
        calls.erase(calls.begin(), calls.begin() + 2);  // the write mask and blending off
        EXPECT_EQ(calls, c.calls);
        // Only a new reference re-applies the test.
        Device().SetBlendState(state, c.reference);
        EXPECT_EQ(Take(), Calls{});
        if (c.function != kFuncGreater || std::string(c.renderer) != "PowerVR MBX")
        {
            Device().SetBlendState(state, 0.75f);
            // Works because GL numbers its comparison functions in a row from GL_NEVER and the
            // kFunc values follow the same order. For kFuncGEqual, six after kFuncNever, the sum
            // is GL_NEVER + 6, which is GL_GEQUAL.
            EXPECT_EQ(Take(), (Calls{Call("glAlphaFunc", GL_NEVER + c.function - kFuncNever, 0.75),
                                     Call("glEnable", GL_ALPHA_TEST)}));
        }
    }
}

// glClear obeys the colour and depth write masks, so a clear made under a restrictive state has to
// open them first. That leaves GL different from the state objects last set, and the device must
// forget those objects; otherwise setting the same pointers again would be skipped and the masks
// would stay open.
TEST_F(GLESStateTest, ClearForcesWhatItClearsAndForgetsTheStateObjects)
{
    MakeDevice();
    GfxDeviceGLES& device = Device();
    GfxBlendState mask;
    mask.renderTargetWriteMask = kColorWriteR;
    const DeviceBlendState* blend = device.CreateBlendState(mask);
    GfxDepthState noWrite;
    noWrite.depthWrite = false;
    const DeviceDepthState* depth = device.CreateDepthState(noWrite);
    device.SetBlendState(blend, 0.0f);
    device.SetDepthState(depth);
    Take();
    const float color[4] = {0.5f, 0, 0, 1};
    device.Clear(kGfxClearAll, color, 1.0f, 3);
    EXPECT_EQ(Take(), (Calls{Call("glColorMask", 1, 1, 1, 1), Call("glClearColor", 0.5, 0.0, 0.0, 1.0),
                             Call("glDepthMask", 1), Call("glClearDepthf", 1.0), Call("glClearStencil", 3),
                             Call("glClear", GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)}));
    device.SetBlendState(blend, 0.0f);
    device.SetDepthState(depth);
    // Just the two masks come back. Blending and the depth test were not touched by the clear, so
    // their cached values still hold and are not sent again.
    EXPECT_EQ(Take(), (Calls{Call("glColorMask", 1, 0, 0, 0), Call("glDepthMask", 0)}));
    // With no flags, no mask is opened and no clear value is sent, but glClear itself is still
    // called with 0.
    device.Clear(0, color, 1.0f, 0);
    EXPECT_EQ(Take(), Calls{Call("glClear", 0)});
}

// Follows the material cache through plain use and through colour material. Ambient, specular and
// emission are sent with an alpha of 1 whatever was given; diffuse keeps its own 0.5. A shininess
// of 2.0 is sent as 128, the largest value ES 1.1 accepts, and 1.0 must come to 128 as well, since
// the second call with 1.0 sends nothing.
TEST_F(GLESStateTest, MaterialColoursAreSentWhenTheyChangeWithTheirAlphaRules)
{
    MakeDevice();
    GfxDeviceGLES& device = Device();
    const float ambient[4] = {0.1f, 0.2f, 0.3f, 0.5f};
    const float diffuse[4] = {0.4f, 0.5f, 0.6f, 0.5f};
    const float specular[4] = {0.7f, 0.8f, 0.9f, 0.5f};
    const float emission[4] = {0.0f, 0.1f, 0.0f, 0.5f};
    device.SetMaterialColors(ambient, diffuse, specular, emission, 2.0f);
    // Widens from float so that the expected number is what the device really passes: 0.1f as a
    // double is slightly more than 0.1.
    auto f = [](float v) { return static_cast<double>(v); };
    EXPECT_EQ(Take(), (Calls{Call("glMaterialfv", GL_FRONT_AND_BACK, GL_AMBIENT, Values({f(0.1f), f(0.2f), f(0.3f), 1.0})),
                             Call("glMaterialfv", GL_FRONT_AND_BACK, GL_DIFFUSE, Values({f(0.4f), f(0.5f), f(0.6f), 0.5})),
                             Call("glMaterialfv", GL_FRONT_AND_BACK, GL_SPECULAR, Values({f(0.7f), f(0.8f), f(0.9f), 1.0})),
                             Call("glMaterialfv", GL_FRONT_AND_BACK, GL_EMISSION, Values({0.0, f(0.1f), 0.0, 1.0})),
                             Call("glMaterialf", GL_FRONT_AND_BACK, GL_SHININESS, 128.0)}));
    device.SetMaterialColors(ambient, diffuse, specular, emission, 1.0f);
    EXPECT_EQ(Take(), Calls{});

    // Colour material takes ambient and diffuse from the vertices: after a
    // call in that mode both are sent again with every call.
    device.SetFixedFunctionLighting(true, false, kColorMatAmbientAndDiffuse);
    Take();
    const Calls ambientAndDiffuse = {
        Call("glMaterialfv", GL_FRONT_AND_BACK, GL_AMBIENT, Values({f(0.1f), f(0.2f), f(0.3f), 1.0})),
        Call("glMaterialfv", GL_FRONT_AND_BACK, GL_DIFFUSE, Values({f(0.4f), f(0.5f), f(0.6f), 0.5}))};
    // The first call after the switch still finds matching cached values and stays silent, but it
    // marks ambient and diffuse as unknown. From the second call on both are sent each time, while
    // specular, emission and shininess remain cached.
    device.SetMaterialColors(ambient, diffuse, specular, emission, 1.0f);
    EXPECT_EQ(Take(), Calls{});
    device.SetMaterialColors(ambient, diffuse, specular, emission, 1.0f);
    EXPECT_EQ(Take(), ambientAndDiffuse);
    device.SetMaterialColors(ambient, diffuse, specular, emission, 1.0f);
    EXPECT_EQ(Take(), ambientAndDiffuse);
    // Turned off, colour material leaves them as the vertices made them.
    device.SetFixedFunctionLighting(true, false, kColorMatDisabled);
    Take();
    device.SetMaterialColors(ambient, diffuse, specular, emission, 1.0f);
    EXPECT_EQ(Take(), ambientAndDiffuse);

    // Emission from the vertices is not supported: said, and colour material
    // still on.
    LogCapture log;
    // Lighting is already on and colour material was turned off above, so enabling colour material
    // is the one call left to make.
    device.SetFixedFunctionLighting(true, false, kColorMatEmission);
    EXPECT_TRUE(log.Contains("Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!"));
    EXPECT_EQ(Take(), Calls{Call("glEnable", GL_COLOR_MATERIAL)});
}

// Covers a directional light, a spot light, the matrix in force while positions are sent, and
// turning lights off. Position and colours are sent with each SetLight, whereas the enable, the
// attenuation and the spot cutoff are cached per light and left out when they have not changed.
TEST_F(GLESStateTest, LightsSendTheirParametersAndAreDisabledOnlyWhenOn)
{
    MakeDevice();
    GfxDeviceGLES& device = Device();
    GfxVertexLight directional = {};
    // The device is given the direction the light travels, with w = 0, while GL wants the vector
    // towards the light. So (0, 0, 1) is sent negated as (0, 0, -1), and the two zeros become
    // -0.0, which the expected values spell out because the sign can show when calls are compared.
    directional.position[2] = 1.0f;  // pointing along +z
    directional.color[0] = directional.color[3] = 1.0f;
    directional.quadraticAttenuation = 0.0f;
    // A negative angle means no cone and becomes a cutoff of 180, GL's value for light in all
    // directions. No spot direction is sent for this light.
    directional.spotAngle = -1.0f;
    directional.type = kLightDirectional;
    device.SetLight(0, directional);
    EXPECT_EQ(Take(), (Calls{Call("glEnable", GL_LIGHT0), Call("glLightfv", GL_LIGHT0, GL_POSITION, Values({-0.0, -0.0, -1, 0})),
                             Call("glLightfv", GL_LIGHT0, GL_DIFFUSE, Values({1, 0, 0, 1})),
                             Call("glLightfv", GL_LIGHT0, GL_SPECULAR, Values({1, 0, 0, 1})),
                             Call("glLightfv", GL_LIGHT0, GL_AMBIENT, Values({0, 0, 0, 1})),
                             Call("glLightf", GL_LIGHT0, GL_CONSTANT_ATTENUATION, 1.0),
                             Call("glLightf", GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0.0),
                             Call("glLightf", GL_LIGHT0, GL_SPOT_CUTOFF, 180.0)}));
    device.SetLight(0, directional);
    EXPECT_EQ(Take(), (Calls{Call("glLightfv", GL_LIGHT0, GL_POSITION, Values({-0.0, -0.0, -1, 0})),
                             Call("glLightfv", GL_LIGHT0, GL_DIFFUSE, Values({1, 0, 0, 1})),
                             Call("glLightfv", GL_LIGHT0, GL_SPECULAR, Values({1, 0, 0, 1})),
                             Call("glLightfv", GL_LIGHT0, GL_AMBIENT, Values({0, 0, 0, 1}))}));

    // Starts as a copy of the directional light, so z = 1 and the colour carry over. With w = 1
    // the position is a point and is sent as it is, (1, 0, 1, 1), not negated. The spot angle is
    // the full cone and GL takes half of it, so 60 becomes a cutoff of 30.
    GfxVertexLight spot = directional;
    spot.position[0] = 1.0f;
    spot.position[3] = 1.0f;
    spot.spotDirection[1] = -1.0f;
    spot.quadraticAttenuation = 0.25f;
    spot.spotAngle = 60.0f;
    spot.type = kLightSpot;
    device.SetLight(2, spot);
    EXPECT_EQ(Take(), (Calls{Call("glEnable", GL_LIGHT2), Call("glLightfv", GL_LIGHT2, GL_POSITION, Values({1, 0, 1, 1})),
                             Call("glLightfv", GL_LIGHT2, GL_SPOT_DIRECTION, Values({0, -1, 0})),
                             Call("glLightfv", GL_LIGHT2, GL_DIFFUSE, Values({1, 0, 0, 1})),
                             Call("glLightfv", GL_LIGHT2, GL_SPECULAR, Values({1, 0, 0, 1})),
                             Call("glLightfv", GL_LIGHT2, GL_AMBIENT, Values({0, 0, 0, 1})),
                             Call("glLightf", GL_LIGHT2, GL_CONSTANT_ATTENUATION, 1.0),
                             Call("glLightf", GL_LIGHT2, GL_QUADRATIC_ATTENUATION, 0.25),
                             Call("glLightf", GL_LIGHT2, GL_SPOT_CUTOFF, 30.0),
                             Call("glLightf", GL_LIGHT2, GL_SPOT_EXPONENT, 12.0)}));

    // Positions are in world space: with an object's world matrix current,
    // the view alone is loaded around them.
    Matrix4x4f world;
    world.SetTranslate(Vector3f(5, 0, 0));
    device.SetWorldMatrix(world.GetPtr());
    Take();
    device.SetLight(2, spot);
    // GL transforms a light position by the modelview matrix current at the time of the call. The
    // list is therefore view, position, spot direction, then the object's matrix again, at indexes
    // 0 to 3. The view was never set and is the identity, so the restored product equals the world
    // matrix. Light 2 is already on, so no enable comes first.
    const Calls calls = Take();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], Call("glLoadMatrixf", std::vector<double>(IdentityMatrix4x4.GetPtr(), IdentityMatrix4x4.GetPtr() + 16)));
    EXPECT_EQ(calls[3], Call("glLoadMatrixf", std::vector<double>(world.GetPtr(), world.GetPtr() + 16)));

    // The argument is the first light to turn off: 1 reaches light 2 but leaves light 0 on, and 0
    // then turns that off as well. Lights that were never on, such as light 1, cause no calls. The
    // diffuse colour is set to zero before each disable.
    device.DisableLights(1);
    EXPECT_EQ(Take(), (Calls{Call("glLightfv", GL_LIGHT2, GL_DIFFUSE, Values({0, 0, 0, 0})), Call("glDisable", GL_LIGHT2)}));
    device.DisableLights(0);
    EXPECT_EQ(Take(), (Calls{Call("glLightfv", GL_LIGHT0, GL_DIFFUSE, Values({0, 0, 0, 0})), Call("glDisable", GL_LIGHT0)}));
    device.DisableLights(0);
    EXPECT_EQ(Take(), Calls{});
}

// Applies one-stage combiners whose packed words describe texture environment setups, and compares
// the exact glTexEnv calls. Colour and alpha are cached as separate words per unit, so each case
// sends just the part that differs from the case before, and the cases have to stay in this order.
TEST_F(GLESStateTest, CombinerWordsBecomeTexEnvCombineSetups)
{
    MakeDevice();
    TestStageHooks hooks;
    GfxDeviceGLES& device = Device();
    // Modes, sources and operands go through glTexEnvi and the scales through glTexEnvf, so the
    // two helpers are not interchangeable when calls are compared.
    auto texEnv = [](GLenum name, GLenum value) { return Call("glTexEnvi", GL_TEXTURE_ENV, name, value); };
    auto scale = [](GLenum name, double value) { return Call("glTexEnvf", GL_TEXTURE_ENV, name, value); };
    const Calls envColor = {Call("glTexEnvfv", GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, Values({0.25, 0.5, 0.75, 1}))};

    struct Case
    {
        const char* name;
        uint32_t color;
        uint32_t alpha;
        Calls calls;
    };
    // Modulate texture by primary, doubled; alpha: texture alpha alone.
    const uint32_t modulate2 = CombinerWord(kCombinerModulate, 1, 0, 3, 0, 2);
    // After the operation come two pairs and a scale. In each pair the first number is the source
    // (0 previous, 1 texture, 2 constant, 3 primary colour) and the second is 0 for its colour or
    // 1 for its alpha. Here 1, 1 means the texture's alpha; the second pair is left out and turns
    // up in the calls as the previous stage, with a scale of 1.
    const uint32_t replaceAlpha = CombinerWord(kCombinerReplace, 1, 1);
    // Interpolate previous and constant by the texture's alpha, scale 4.
    const uint32_t lerp = CombinerWord(0x80 | (1 << 2) | 1, 0, 0, 2, 0, 4);
    // Interpolate by the constant's alpha: operation byte 0x86.
    const uint32_t lerpConstant = CombinerWord(0x86, 1, 0, 0, 0, 1);
    const uint32_t modulateAlpha = CombinerWord(kCombinerModulate, 1, 1, 0, 1);
    const uint32_t dot3 = CombinerWord(kCombinerDot3, 1, 0, 3, 0, 4);
    const uint32_t dot3Alpha = CombinerWord(kCombinerDot3RGBA, 1, 0, 3, 0, 1);
    // For an interpolation the low two bits of the operation name the third source: 0x85 ends in
    // 1, the texture, and 0x86 ends in 2, the constant. The second case sends no alpha calls
    // because the first already set the same alpha word. After dot3 the unknown alpha word counts
    // as applied, and dot3 with alpha again sends none; the last case brings a new word and sends
    // all of its alpha part.
    const Case cases[] = {
        {"modulate, doubled", modulate2, replaceAlpha,
         {texEnv(GL_TEXTURE_ENV_MODE, GL_COMBINE), texEnv(GL_COMBINE_RGB, GL_MODULATE), texEnv(GL_SRC0_RGB, GL_TEXTURE),
          texEnv(GL_OPERAND0_RGB, GL_SRC_COLOR), texEnv(GL_SRC1_RGB, GL_PRIMARY_COLOR), texEnv(GL_OPERAND1_RGB, GL_SRC_COLOR),
          scale(GL_RGB_SCALE, 2), texEnv(GL_TEXTURE_ENV_MODE, GL_COMBINE), texEnv(GL_COMBINE_ALPHA, GL_REPLACE),
          texEnv(GL_SRC0_ALPHA, GL_TEXTURE), texEnv(GL_OPERAND0_ALPHA, GL_SRC_ALPHA), texEnv(GL_SRC1_ALPHA, GL_PREVIOUS),
          texEnv(GL_OPERAND1_ALPHA, GL_SRC_ALPHA), scale(GL_ALPHA_SCALE, 1)}},
        {"lerp by the texture's alpha, alpha unchanged", lerp, replaceAlpha,
         {texEnv(GL_TEXTURE_ENV_MODE, GL_COMBINE), texEnv(GL_COMBINE_RGB, GL_INTERPOLATE), texEnv(GL_SRC0_RGB, GL_PREVIOUS),
          texEnv(GL_OPERAND0_RGB, GL_SRC_COLOR), texEnv(GL_SRC1_RGB, GL_CONSTANT), texEnv(GL_OPERAND1_RGB, GL_SRC_COLOR),
          texEnv(GL_SRC2_RGB, GL_TEXTURE), texEnv(GL_OPERAND2_RGB, GL_SRC_ALPHA), scale(GL_RGB_SCALE, 4)}},
        // Dot3 fills alpha too: the alpha word is taken as applied.
        {"dot3", dot3, CombinerWord(kCombinerAdd, 0, 0, 1, 0),
         {texEnv(GL_TEXTURE_ENV_MODE, GL_COMBINE), texEnv(GL_COMBINE_RGB, GL_DOT3_RGB), texEnv(GL_SRC0_RGB, GL_TEXTURE),
          texEnv(GL_OPERAND0_RGB, GL_SRC_COLOR), texEnv(GL_SRC1_RGB, GL_PRIMARY_COLOR), texEnv(GL_OPERAND1_RGB, GL_SRC_COLOR),
          scale(GL_RGB_SCALE, 4)}},
        {"dot3 with alpha", dot3Alpha, replaceAlpha,
         {texEnv(GL_TEXTURE_ENV_MODE, GL_COMBINE), texEnv(GL_COMBINE_RGB, GL_DOT3_RGBA), texEnv(GL_SRC0_RGB, GL_TEXTURE),
          texEnv(GL_OPERAND0_RGB, GL_SRC_COLOR), texEnv(GL_SRC1_RGB, GL_PRIMARY_COLOR), texEnv(GL_OPERAND1_RGB, GL_SRC_COLOR),
          scale(GL_RGB_SCALE, 1)}},
        // Interpolating by an alpha has bit 7 set: its alpha part is set up
        // at once, not left to a later call.
        {"lerp by the constant's alpha", lerpConstant, modulateAlpha,
         {texEnv(GL_TEXTURE_ENV_MODE, GL_COMBINE), texEnv(GL_COMBINE_RGB, GL_INTERPOLATE), texEnv(GL_SRC0_RGB, GL_TEXTURE),
          texEnv(GL_OPERAND0_RGB, GL_SRC_COLOR), texEnv(GL_SRC1_RGB, GL_PREVIOUS), texEnv(GL_OPERAND1_RGB, GL_SRC_COLOR),
          texEnv(GL_SRC2_RGB, GL_CONSTANT), texEnv(GL_OPERAND2_RGB, GL_SRC_ALPHA), scale(GL_RGB_SCALE, 1),
          texEnv(GL_TEXTURE_ENV_MODE, GL_COMBINE), texEnv(GL_COMBINE_ALPHA, GL_MODULATE), texEnv(GL_SRC0_ALPHA, GL_TEXTURE),
          texEnv(GL_OPERAND0_ALPHA, GL_SRC_ALPHA), texEnv(GL_SRC1_ALPHA, GL_PREVIOUS), texEnv(GL_OPERAND1_ALPHA, GL_SRC_ALPHA),
          scale(GL_ALPHA_SCALE, 1)}},
    };
    // The alpha word of the first case is what the unit keeps throughout.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestTextureStage stage = {7, kTexDim2D, kTexGenNone, c.color, c.alpha, {0.25f, 0.5f, 0.75f, 1.0f}, nullptr};
        // One stage fits the two units of this device, so creation must succeed. The combiners are
        // made anew for each case, yet the unit's cached words outlive them, since the cache
        // belongs to the device.
        TextureCombiners* combiners = device.CreateTextureCombiners(1, AsTextureStages(&stage), nullptr, false, false);
        ASSERT_NE(combiners, nullptr);
        device.SetTextureCombiners(combiners, nullptr);
        Calls calls = Take();
        // The texture bound on unit 0 and the constant colour come first.
        const Calls head = {Call("glEnable", GL_TEXTURE_2D), Call("glBindTexture", GL_TEXTURE_2D, 7)};
        // Texture 7 is bound by the first case and stays bound, so these two calls appear just
        // once. They are removed when present, and the rest of the check can be the same for all
        // cases.
        if (calls.size() >= 2 && calls[0] == head[0])
            calls.erase(calls.begin(), calls.begin() + 2);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), envColor.front());
        calls.erase(calls.begin());
        EXPECT_EQ(calls, c.calls);
        device.DeleteTextureCombiners(combiners);
        // Deleting clears the caller's pointer too, so it cannot be used again by mistake.
        EXPECT_EQ(combiners, nullptr);
    }

    // Once set up, the same words issue nothing; a new alpha word issues
    // only the alpha part.
    TestTextureStage stage = {7, kTexDim2D, kTexGenNone, lerpConstant, modulateAlpha, {0.25f, 0.5f, 0.75f, 1.0f}, nullptr};
    // Same texture and same words as the last case of the loop, so the constant colour, which is
    // sent with each application, is all that remains.
    TextureCombiners* combiners = device.CreateTextureCombiners(1, AsTextureStages(&stage), nullptr, false, false);
    device.SetTextureCombiners(combiners, nullptr);
    EXPECT_EQ(Take(), envColor);
    // The stage is changed after the combiners were made from it, and the next application picks
    // the change up. The array is read when the combiners are applied, so it has to live as long
    // as they do.
    stage.alphaCombiner = CombinerWord(kCombinerAdd, 1, 1, 3, 1);
    device.SetTextureCombiners(combiners, nullptr);
    const Calls calls = Take();
    // One call for the constant colour and seven for the alpha part: mode, function, two sources
    // each with its operand, and the scale. That puts the function at index 2 and the second
    // source at index 5.
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[2], texEnv(GL_COMBINE_ALPHA, GL_ADD));
    EXPECT_EQ(calls[5], texEnv(GL_SRC1_ALPHA, GL_PRIMARY_COLOR));
    device.DeleteTextureCombiners(combiners);
}

// First checks which stage lists are refused with a null result, each wrong in one way and put
// right before the next: more stages than units, an operation ES 1.1 cannot do, and cube or 3D
// textures. Then checks what happens when a shorter combiner follows a longer one, and how repeats
// are skipped inside the vertex-lit loop.
TEST_F(GLESStateTest, CombinersThatCannotRunAreRefusedAndUnusedUnitsTurnedOff)
{
    MakeDevice();
    TestStageHooks hooks;
    GfxDeviceGLES& device = Device();
    const uint32_t modulate = CombinerWord(kCombinerModulate, 1, 0, 0, 0);
    TestTextureStage stages[3] = {
        {7, kTexDim2D, kTexGenNone, modulate, modulate, {0, 0, 0, 0}, nullptr},
        {8, kTexDim2D, kTexGenNone, modulate, modulate, {0, 0, 0, 0}, nullptr},
        {9, kTexDim2D, kTexGenNone, modulate, modulate, {0, 0, 0, 0}, nullptr},
    };
    EXPECT_EQ(device.CreateTextureCombiners(3, AsTextureStages(stages), nullptr, false, false), nullptr) << "two units";
    stages[1].colorCombiner = CombinerWord(0x80 | (1 << 5), 1, 0, 0, 0);  // a multiply-add form
    EXPECT_EQ(device.CreateTextureCombiners(2, AsTextureStages(stages), nullptr, false, false), nullptr);
    stages[1].colorCombiner = modulate;
    stages[1].dimension = kTexDimCUBE;
    EXPECT_EQ(device.CreateTextureCombiners(2, AsTextureStages(stages), nullptr, false, false), nullptr);
    stages[1].dimension = kTexDim3D;
    EXPECT_EQ(device.CreateTextureCombiners(2, AsTextureStages(stages), nullptr, false, false), nullptr);
    stages[1].dimension = kTexDim2D;

    TextureCombiners* two = device.CreateTextureCombiners(2, AsTextureStages(stages), nullptr, false, false);
    TextureCombiners* one = device.CreateTextureCombiners(1, AsTextureStages(stages), nullptr, false, false);
    ASSERT_NE(two, nullptr);
    device.SetTextureCombiners(two, nullptr);
    Take();
    // Unit 0 keeps the same texture and words, so it gets its constant colour alone. Unit 1 was
    // used by the two-stage combiner and is turned off, or its texture would still be mixed in.
    // The device then goes back to unit 0, which the check of activeTextureUnit confirms from the
    // cached side.
    device.SetTextureCombiners(one, nullptr);
    EXPECT_EQ(Take(), (Calls{Call("glTexEnvfv", GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, Values({0, 0, 0, 0})),
                             Call("glActiveTexture", GL_TEXTURE1), Call("glDisable", GL_TEXTURE_2D),
                             Call("glActiveTexture", GL_TEXTURE0)}));
    EXPECT_EQ(device.GetState().activeTextureUnit, 0);

    // While the vertex-lit loop runs the same combiners are applied once.
    SetVertexLitLoopActive(true);
    // These combiners were the last ones applied, so inside the loop the whole application is
    // skipped, including the constant colour that is otherwise sent each time. ResetCombinerCache
    // ends that, and the next application issues calls again.
    device.SetTextureCombiners(one, nullptr);
    EXPECT_EQ(Take(), Calls{});
    device.ResetCombinerCache();
    device.SetTextureCombiners(one, nullptr);
    EXPECT_NE(Take(), Calls{});
    // The switch is not tied to this device, so it is turned off again before it can affect later
    // tests.
    SetVertexLitLoopActive(false);
    device.DeleteTextureCombiners(two);
    device.DeleteTextureCombiners(one);
}

// Follows the texture cache per unit through binding, repeating, deleting and setting parameters.
// Deleting has to drop the name from all units, because GL may hand the same name out again: a
// unit that still believed it had 5 bound would skip the bind for a new texture 5.
TEST_F(GLESStateTest, TexturesBindOnceAndDeletingOneForgetsItEverywhere)
{
    MakeDevice();
    GfxDeviceGLES& device = Device();
    device.SetTexture(0, 5, kTexDim2D);
    EXPECT_EQ(Take(), (Calls{Call("glEnable", GL_TEXTURE_2D), Call("glBindTexture", GL_TEXTURE_2D, 5)}));
    device.SetTexture(0, 5, kTexDim2D);
    EXPECT_EQ(Take(), Calls{});
    // The first SetTexture counts as a bind and the repeat as a redundant one, so skipped work
    // still shows in the statistics.
    EXPECT_EQ(device.frameStats.stateChanges[kGfxStatTextureBinds], 1);
    EXPECT_EQ(device.frameStats.redundantStateChanges[kGfxStatTextureBinds], 1);
    device.SetTexture(1, 5, kTexDim2D);
    Take();
    device.DeleteTexture(5);
    EXPECT_EQ(Take(), Calls{Call("glDeleteTextures", 1, std::vector<unsigned>{5})});
    // Unit 1 is still active from the earlier bind, so no unit switch is expected, but both the
    // enable and the bind are issued again.
    device.SetTexture(1, 5, kTexDim2D);
    EXPECT_EQ(Take(), (Calls{Call("glEnable", GL_TEXTURE_2D), Call("glBindTexture", GL_TEXTURE_2D, 5)}));

    // Parameters apply to the bound texture, so the device goes to unit 0 and binds texture 6
    // there before setting them. The anisotropy of 4 causes no call, because the recorded
    // extension list does not offer it.
    device.SetTextureParams(6, kTexDim2D, kTexFilterTrilinear, kTexWrapClamp, 4, true);
    EXPECT_EQ(Take(), (Calls{Call("glActiveTexture", GL_TEXTURE0), Call("glEnable", GL_TEXTURE_2D),
                             Call("glBindTexture", GL_TEXTURE_2D, 6),
                             Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE),
                             Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE),
                             Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR),
                             Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR)}));
    // Texture 6 is still bound, so the parameters come alone. Without mipmaps the minifying filter
    // is plain GL_NEAREST; a filter that reads mipmaps would leave such a texture incomplete.
    device.SetTextureParams(6, kTexDim2D, kTexFilterNearest, kTexWrapRepeat, 1, false);
    EXPECT_EQ(Take(), (Calls{Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT),
                             Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT),
                             Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST),
                             Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST)}));
}

// SetTextureTransform just stores the mode and matrix; BeforeDrawCall loads them, since some modes
// depend on the view and world matrices current at the draw. Each load is framed by a switch to
// GL_TEXTURE and back to GL_MODELVIEW, the mode the other matrix setters count on.
TEST_F(GLESStateTest, TextureMatricesAreLoadedLazilyByTexGenMode)
{
    MakeDevice();
    GfxDeviceGLES& device = Device();
    Matrix4x4f view;
    view.SetScale(Vector3f(2, 2, 2));
    device.SetViewMatrix(view.GetPtr());
    device.SetTexture(0, 5, kTexDim2D);
    Take();
    auto matrix = [](const Matrix4x4f& m) { return Call("glLoadMatrixf", std::vector<double>(m.GetPtr(), m.GetPtr() + 16)); };

    // None: identity once, then nothing.
    device.SetTextureTransform(0, kTexDim2D, kTexGenNone, true, nullptr);
    device.BeforeDrawCall(false);
    EXPECT_EQ(Take(), (Calls{Call("glMatrixMode", GL_TEXTURE), Call("glLoadIdentity"), Call("glMatrixMode", GL_MODELVIEW)}));
    device.BeforeDrawCall(false);
    EXPECT_EQ(Take(), Calls{});
    EXPECT_FALSE(device.AnyTexGenFromPosition());

    // Object linear with a matrix: loaded on every draw, fed positions.
    Matrix4x4f offset;
    offset.SetTranslate(Vector3f(0.5f, 0, 0));
    // Generated coordinates come from feeding vertex positions in as texture coordinates and
    // letting the texture matrix do the rest, which is why the device reports unit 0 as taking its
    // coordinates from the position.
    device.SetTextureTransform(0, kTexDim2D, kTexGenObject, false, offset.GetPtr());
    EXPECT_TRUE(device.IsTexGenFromPosition(0));
    device.BeforeDrawCall(false);
    EXPECT_EQ(Take(), (Calls{Call("glMatrixMode", GL_TEXTURE), matrix(offset), Call("glMatrixMode", GL_MODELVIEW)}));

    // Eye linear: unit matrix x view x world, reloaded on every call.
    device.SetTextureTransform(0, kTexDim2D, kTexGenEyeLinear, true, nullptr);
    for (int i = 0; i < 2; ++i)
    {
        // Neither the unit matrix nor the world was set, so the product is the view itself, and it
        // is loaded again on the second pass although nothing changed.
        device.BeforeDrawCall(false);
        EXPECT_EQ(Take(), (Calls{Call("glMatrixMode", GL_TEXTURE), matrix(view), Call("glMatrixMode", GL_MODELVIEW)}));
    }

    // Sphere map: eye-space normals scaled into 0..1.
    device.SetTextureTransform(0, kTexDim2D, kTexGenSphereMap, true, nullptr);
    EXPECT_TRUE(device.IsTexGenFromNormal(0));
    EXPECT_FALSE(device.AnyTexGenFromPosition());
    Matrix4x4f sphere;
    sphere.SetScale(Vector3f(0.25f, 0.25f, 0));  // 0.5 / the view's scale
    sphere.SetPosition(Vector3f(0.5f, 0.5f, 0));
    Matrix4x4f expected;
    // The view scales by 2, so the sphere scale is 0.5 / 2 = 0.25, and together they come to 0.5
    // with an offset of 0.5. A normal component of -1 then maps to 0 and one of 1 maps to 1, the
    // full range of the texture. Without the division the view's scale would push coordinates
    // outside it.
    MultiplyMatrices4x4(&sphere, &view, &expected);
    device.BeforeDrawCall(false);
    EXPECT_EQ(Take(), (Calls{Call("glMatrixMode", GL_TEXTURE), matrix(expected), Call("glMatrixMode", GL_MODELVIEW)}));

    // Cube modes: identity and the message.
    device.SetTextureTransform(0, kTexDim2D, kTexGenCubeReflect, true, nullptr);
    LogCapture log;
    device.BeforeDrawCall(false);
    EXPECT_TRUE(log.Contains("TexGen cube modes are not supported by OpenGLES!"));
    EXPECT_EQ(Take(), (Calls{Call("glMatrixMode", GL_TEXTURE), Call("glLoadIdentity"), Call("glMatrixMode", GL_MODELVIEW)}));

    // A unit without a texture is left alone.
    device.SetTextureTransform(1, kTexDim2D, kTexGenEyeLinear, true, nullptr);
    // Unit 1 never had a texture set, so the mode given to it is not taken up.
    EXPECT_FALSE(device.IsTexGenFromPosition(1));
    device.SetTextureTransform(0, kTexDim2D, kTexGenNone, true, nullptr);
    // The cube mode has already left an identity matrix loaded, so going back to no generation
    // needs no call.
    device.BeforeDrawCall(false);
    EXPECT_EQ(Take(), Calls{});
}

// For features ES 1.1 lacks, and for a bad texture coordinate unit, checks that the device logs
// one message under its own file name and makes no GL call. Each case has its own log, so the
// count of 1 belongs to that call alone.
TEST_F(GLESStateTest, WhatTheDeviceCannotDoIsSaidInItsOwnFile)
{
    MakeDevice();
    GfxDeviceGLES& device = Device();
    struct Case
    {
        const char* message;
        std::function<void()> call;
    };
    // Any non-null pointer will do: the device has to refuse on the pointer alone, and this one
    // must never be read as a program.
    GpuProgram* program = reinterpret_cast<GpuProgram*>(&device);
    const uint8_t data[16] = {};
    const Case cases[] = {
        {"Shaders are not supported by OpenGLES!", [&] { device.SetGpuPrograms(program, nullptr, nullptr); }},
        {"Shaders are not supported by OpenGLES!", [&] { device.SetGpuPrograms(nullptr, program, nullptr); }},
        {"Cube textures are not supported by OpenGLES!", [&] { device.UploadTextureCube(1, data, 4, 1, 4, 1, 0); }},
        {"3D textures are not supported by OpenGLES!", [&] { device.UploadTexture3D(1, data, 1, 1, 1, 4, 1, 0); }},
        {"Invalid unit for texcoord", [&] { device.ImmediateTexCoord(8, 0, 0, 0); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        LogCapture log;
        c.call();
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.message);
        EXPECT_EQ(log.Entries()[0].file, "Runtime/GfxDevice/opengles/GfxDeviceGLES");
        EXPECT_EQ(Take(), Calls{});
    }
    LogCapture log;
    // Setting no programs at all is valid and must stay silent, so callers can clear programs
    // without checking for shader support.
    device.SetGpuPrograms(nullptr, nullptr, nullptr);
    EXPECT_EQ(log.Count(), 0u);
}

// Immediate mode collects vertices and draws them in ImmediateEnd. The test checks the buffer
// unbind and array setup before the draw, the array reset right after it, the frame statistics,
// and that the collected vertices are gone so the next batch starts empty.
TEST_F(GLESStateTest, ImmediateModeDrawsFromItsRecordsAndResetsTheArrays)
{
    MakeDevice();
    GfxDeviceGLES& device = Device();
    struct Case
    {
        ImmediateMode mode;
        int vertices;
        std::string draw;
        int triangles;
    };
    // Triangles as the statistics count them: a list of 6 vertices gives 6 / 3 = 2, a strip of 5
    // gives 5 - 2 = 3, and lines give none.
    const Case cases[] = {
        {kImmediateTriangles, 6, Call("glDrawArrays", GL_TRIANGLES, 0, 6), 2},
        {kImmediateTriangleStrip, 5, Call("glDrawArrays", GL_TRIANGLE_STRIP, 0, 5), 3},
        {kImmediateLines, 4, Call("glDrawArrays", GL_LINES, 0, 4), 0},
    };
    for (const Case& c : cases)
    {
        ResetFrameStats(device.frameStats);
        device.ImmediateBegin(c.mode);
        for (int i = 0; i < c.vertices; ++i)
            device.ImmediateVertex(static_cast<float>(i), 0, 0);
        // Drops whatever was issued while collecting, so the indexes below count from the first
        // call of ImmediateEnd.
        Take();
        device.ImmediateEnd();
        const Calls calls = Take();
        ASSERT_GE(calls.size(), 15u);
        // Buffer 0 has to be bound first: with another buffer bound, GL would take the client
        // memory pointers as offsets into it.
        EXPECT_EQ(calls[0], Call("glBindBuffer", GL_ARRAY_BUFFER, 0));
        EXPECT_EQ(calls[1], Call("glEnableClientState", GL_VERTEX_ARRAY));
        EXPECT_EQ(std::count(calls.begin(), calls.end(), Call("glEnableClientState", GL_TEXTURE_COORD_ARRAY)), 2);
        const auto draw = std::find(calls.begin(), calls.end(), c.draw);
        // Has to stop the case when the draw is not found, because draw + 1 below would step past
        // the end.
        ASSERT_NE(draw, calls.end()) << c.draw;
        EXPECT_EQ(Calls(draw + 1, calls.end()), ClientArraysReset());
        EXPECT_EQ(device.frameStats.draws.calls, 1);
        EXPECT_EQ(device.frameStats.draws.vertices, c.vertices);
        EXPECT_EQ(device.frameStats.draws.triangles, c.triangles);
        EXPECT_TRUE(device.GetImmediateData().vertices.empty());
    }
    // ES has no quad primitive, so quads are drawn as indexed triangles: 8 vertices make 2 quads,
    // and 2 x 6 gives the 12 indices expected in the call's second argument. The indices are 16
    // bits wide.
    device.ImmediateBegin(kImmediateQuads);
    for (int i = 0; i < 8; ++i)
        device.ImmediateVertex(0, 0, 0);
    device.ImmediateEnd();
    ASSERT_EQ(m_Recorder->Count("glDrawElements"), 1u);
    const GLCall quads = m_Recorder->CallsNamed("glDrawElements")[0];
    EXPECT_EQ(quads.args[1].integer, 12);
    EXPECT_EQ(quads.args[2].integer, GL_UNSIGNED_SHORT);
}
