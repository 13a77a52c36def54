/*
 * Pins down the capability record as it stands before a device fills it in, and the matching of
 * whole words in an extension list. The defaults are low limits with nearly all features off, so a
 * change to one of them shows up here.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
TEST(GraphicsCapsTests, DefaultsBeforeAnyDeviceFillsTheRecord)
{
    // A local record, so a device that has filled the global one in this process can't affect the
    // result.
    const GraphicsCapabilities caps;

    EXPECT_EQ("", caps.rendererString);
    EXPECT_EQ("", caps.vendorString);
    EXPECT_EQ("", caps.driverVersionString);
    EXPECT_EQ("", caps.fixedVersionString);
    EXPECT_EQ("", caps.driverLibraryString);
    EXPECT_EQ(0, caps.vendorID);
    EXPECT_EQ(0, caps.rendererID);
    EXPECT_EQ(5, caps.shaderCaps);
    EXPECT_EQ(16.0f, caps.videoMemoryMB);
    EXPECT_EQ(8, caps.maxLights);
    EXPECT_EQ(1, caps.maxAnisoLevel);
    EXPECT_EQ(1, caps.maxTexImageUnits);
    EXPECT_EQ(1, caps.maxTexCoords);
    EXPECT_EQ(1, caps.maxTextureUnits);
    EXPECT_EQ(256, caps.maxTextureSize);
    EXPECT_EQ(64, caps.maxCubeMapSize);
    EXPECT_EQ(128, caps.maxRenderTextureSize);
    EXPECT_EQ(0, caps.npotSupport);

    // The only capabilities on before a device probes: fixed-function passes
    // and the forward multi-texture path.
    EXPECT_TRUE(caps.hasFixedFunction);
    EXPECT_TRUE(caps.forwardMultiTexture);
    // Gathered into an array so that one loop can check them; a failure gives the position,
    // counted from 0, so "flag 9" is compressTexturesOnLoad. A new flag has to be added here by
    // hand.
    const bool offFlags[] = {
        caps.hasAnisoFilter, caps.hasMipLevelBias, caps.hasMipMaxLevel, caps.hasVertexPrograms,
        caps.hasAdvancedRenderingPaths, caps.hasMultiSample, caps.hasBlendColorFactors, caps.hasSeparateAlphaBlend,
        caps.unreadFlag0, caps.compressTexturesOnLoad, caps.unreadFlag1, caps.unreadFlag2,
        caps.hasRenderTextureMipmaps, caps.unreadFlag3, caps.hasCubeTextures, caps.has3DTextures,
        caps.hasRenderToTexture, caps.hasRenderToCubemap, caps.hasStencilInDepthTexture, caps.hasNativeDepthTexture,
        caps.hasNativeDepthStencilTexture, caps.hasShadowMapDepthTexture, caps.hasStencil, caps.needsVertexColorSwap,
        caps.forbidsFullScreen, caps.gles.hasVertexArrayObject, caps.gles.isPowerVR, caps.gles20.hasDepth24,
    };
    for (size_t i = 0; i < sizeof(offFlags) / sizeof(offFlags[0]); ++i)
        EXPECT_FALSE(offFlags[i]) << "flag " << i;
    for (bool flag : caps.trailingFlags)
        EXPECT_FALSE(flag);
    EXPECT_EQ(0, caps.gles20.maxVertexAttributes);

    // Compares both ways: formats 0 to 12 must be on and the rest off.
    for (int format = 0; format < kTextureFormatCount; ++format)
        EXPECT_EQ(format <= 12, caps.supportsTextureFormat[format]) << "texture format " << format;
    for (int format = 0; format < kRenderTextureFormatCount; ++format)
        EXPECT_EQ(format == 7, caps.supportsRenderTextureFormat[format]) << "render-texture format " << format;
}

TEST(GraphicsCapsTests, GlobalRecordHoldsTheDefaultsAtStartUp)
{
    // Holds only if nothing earlier in the process has changed shaderCaps.
    EXPECT_EQ(5, GetGraphicsCaps().shaderCaps);
    EXPECT_EQ(&gGraphicsCaps, &GetGraphicsCaps());
}

struct WordCase
{
    const char* list;
    const char* name;
    bool expected;
};

// A match counts only as a whole word, since one extension name can be a prefix of another.
TEST(GraphicsCapsTests, IsWordInList)
{
    const char* const extensions = "GL_OES_depth24 GL_OES_depth_texture";
    // In "XGL_A GL_A" the match at offset 1 fails because an X comes before it, so the search must
    // go on to the one at offset 6. In "GL_AGL_A" the copy at 0 runs into a G, and the one at 4 is
    // accepted although no space precedes it.
    const WordCase cases[] = {
        {extensions, "GL_OES_depth24", true},
        {extensions, "GL_OES_depth_texture", true},
        {extensions, "GL_OES_depth", false},              // a prefix of both words
        {extensions, "depth24", false},                   // a suffix glued to a word
        {extensions, "GL_OES_depth24 GL_OES", false},     // names holding a space
        {extensions, "", false},
        {extensions, nullptr, false},
        {nullptr, "GL_OES_depth24", false},
        {"", "GL_OES_depth24", false},
        {"GL_AGL_A", "GL_A", true},                       // second copy starts where the first ended
        {"XGL_A GL_A", "GL_A", true},                     // glued first, separate later
        {"XGL_A GL_AB", "GL_A", false},
        {"GL_A", "GL_A", true},
    };
    for (const WordCase& c : cases)
        EXPECT_EQ(c.expected, IsWordInList(c.list, c.name))
            << "list \"" << (c.list ? c.list : "(null)") << "\" name \"" << (c.name ? c.name : "(null)") << "\"";
}
} // namespace
