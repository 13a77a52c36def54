// The forward loop on the recording device: which passes each light mode
// and lightmap state selects, which draws join a batch, the additive passes
// per pixel light, and the call stream of a mixed lit scene.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ObjectLightmaps.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"

namespace
{
typedef std::vector<std::string> Lines;

// One forward subshader: passes 0 always, 1 base, 2 additive, 3 vertex, 4 shadow caster.
const char kForwardShader[] =
    "Shader \"Tests/Forward\" { SubShader {"
    " Pass { Tags { \"LightMode\" = \"Always\" } SetTexture [_MainTex] { combine texture } }"
    " Pass { Tags { \"LightMode\" = \"ForwardBase\" } SetTexture [_MainTex] { combine texture } }"
    " Pass { Tags { \"LightMode\" = \"ForwardAdd\" } Blend One One SetTexture [_MainTex] { combine texture } }"
    " Pass { Tags { \"LightMode\" = \"Vertex\" } SetTexture [_MainTex] { combine texture } }"
    " Pass { Tags { \"LightMode\" = \"ShadowCaster\" } SetTexture [_MainTex] { combine texture } } } }";
// Only vertex-lit: passes 0 always, 1 vertex, 2 lightmapped, 3 RGBM lightmapped.
const char kVertexShader[] =
    "Shader \"Tests/Vertex\" { SubShader {"
    " Pass { Tags { \"LightMode\" = \"Always\" } SetTexture [_MainTex] { combine texture } }"
    " Pass { Tags { \"LightMode\" = \"Vertex\" } SetTexture [_MainTex] { combine texture } }"
    " Pass { Tags { \"LightMode\" = \"VertexLM\" } SetTexture [_MainTex] { combine texture } }"
    " Pass { Tags { \"LightMode\" = \"VertexLMRGBM\" } SetTexture [_MainTex] { combine texture } } } }";
// Lightmapped objects only.
const char kLightmappedOnlyShader[] =
    "Shader \"Tests/LightmappedOnly\" { SubShader {"
    " Pass { Tags { \"LightMode\" = \"VertexLM\" } SetTexture [_MainTex] { combine texture } } } }";
// A base pass and one that asks for soft vegetation.
const char kSoftShader[] =
    "Shader \"Tests/Soft\" { SubShader {"
    " Pass { Tags { \"LightMode\" = \"ForwardBase\" } SetTexture [_MainTex] { combine texture } }"
    " Pass { Tags { \"LightMode\" = \"ForwardBase\" \"RequireOptions\" = \"SoftVegetation\" } SetTexture [_MainTex] { combine texture } } } }";
// One base pass, no additive pass.
const char kBaseShader[] =
    "Shader \"Tests/Base\" { SubShader {"
    " Pass { Tags { \"LightMode\" = \"ForwardBase\" } SetTexture [_MainTex] { combine texture } } } }";

// Adds a view of the passes the forward loop picked, so tests can check the selection itself and
// not only the recorded draws.
class ForwardLoopTest : public RenderLoopTest
{
protected:
    // The pass indices the forward loop chose for its objects, in order.
    std::vector<int> ForwardPasses() const
    {
        // The list reflects the latest PerformRendering call. After a full Run that is the
        // transparent queue, so tests perform the opaque queue again before calling this.
        std::vector<int> passes;
        for (const ForwardPass& pass : m_Loop->m_ForwardLoop->GetPasses())
            passes.push_back(PassIndexOf(pass.data));
        return passes;
    }
};
} // namespace

TEST_F(ForwardLoopTest, PassesFollowLightModeLightmapsAndPixelLights)
{
    struct Case
    {
        const char* what;
        const char* shader;
        // -1 means no lightmap. 254 must select the same passes as -1, while 0 and 3 count as real
        // lightmaps.
        int lightmapIndex;
        bool rgbm;
        bool pointLight;
        // The limit on pixel lights. At 0 a light in range adds no additive pass.
        int pixelLights;
        std::vector<int> passes;
    };
    // In the forward shader one pixel light adds pass 2 to the always and base passes, while
    // vertex pass 3 and shadow caster pass 4 stay out. The vertex shader has no additive pass, so
    // the same light leaves it at passes 0 and 1. An empty list means that the object is not drawn
    // at all.
    const Case cases[] = {
        { "forward, unlit", kForwardShader, -1, false, false, 1, { 0, 1 } },
        { "forward, a pixel light", kForwardShader, -1, false, true, 1, { 0, 1, 2 } },
        { "forward, no pixel lights allowed", kForwardShader, -1, false, true, 0, { 0, 1 } },
        { "vertex fallback", kVertexShader, -1, false, true, 1, { 0, 1 } },
        { "vertex fallback, lightmapped", kVertexShader, 3, false, false, 1, { 0, 2 } },
        { "vertex fallback, RGBM lightmapped", kVertexShader, 3, true, false, 1, { 0, 3 } },
        { "vertex fallback, index 254", kVertexShader, 254, false, false, 1, { 0, 1 } },
        { "no subshader for the state", kLightmappedOnlyShader, -1, false, false, 1, {} },
        { "lightmapped only, lightmapped", kLightmappedOnlyShader, 0, false, false, 1, { 0 } },
    };
    gGraphicsCaps.maxTextureUnits = 4;
    for (const Case& c : cases)
    {
        // Leaves one object per case, so the pass list belongs to that object alone.
        m_Renderers.clear();
        LightWorld& world = *m_World;
        // The light sits one unit in front of the object at depth 5. It is created only for the
        // cases that ask for it.
        Light* light = c.pointLight ? world.NewLight(kLightPoint, Vector3f(0, 0, 4)) : nullptr;
        gGraphicsCaps.hasRGBMLightmaps = c.rgbm;
        TestPixelLightCount() = c.pixelLights;
        LoopRenderer& renderer = NewRenderer("object", Vector3f(0, 0, 5), NewMaterial(c.shader));
        renderer.SetLightmapIndex(c.lightmapIndex);
        Run(kRenderPathForward);
        // The transparent queue ran last and is empty; run the opaque one again.
        m_Loop->m_ForwardLoop->PerformRendering(m_Loop->m_Opaque, true, false);
        EXPECT_EQ(c.passes, ForwardPasses()) << c.what;
        // The world outlives the case, so a light left active would also light the objects of
        // later cases.
        if (light != nullptr)
            world.SetActive(*light, false);
    }
}

TEST_F(ForwardLoopTest, PassesAskingForSoftVegetationNeedTheQualityLevel)
{
    NewRenderer("object", Vector3f(0, 0, 5), NewMaterial(kSoftShader));
    Run(kRenderPathForward);
    // With the option still off, only the plain base pass may be chosen.
    m_Loop->m_ForwardLoop->PerformRendering(m_Loop->m_Opaque, true, false);
    EXPECT_EQ((std::vector<int>{ 0 }), ForwardPasses());
    TestSoftVegetation() = true;
    // The same queue is performed again without a new Run. The second pass appears because the
    // option is read while passes are chosen, not when the queue is filled.
    m_Loop->m_ForwardLoop->PerformRendering(m_Loop->m_Opaque, true, false);
    EXPECT_EQ((std::vector<int>{ 0, 1 }), ForwardPasses());
}

TEST_F(ForwardLoopTest, LightBlocksCompareByLightsSHAndFades)
{
    // The comparison gets only a pointer to the block and reads the light pointers that follow it
    // in memory, pixelLightCount + vertexLightCount of them, here 1 + 1 = 2. The array must
    // therefore stay directly behind the block.
    struct Block
    {
        ForwardLightsBlock block;
        Light* lights[2];
    };
    // Made-up addresses that serve only as distinct values to compare. No Light exists there, so
    // they must never be dereferenced.
    Light* first = reinterpret_cast<Light*>(0x10);
    Light* second = reinterpret_cast<Light*>(0x20);
    Block base;
    // Clears padding and the fields not set below, so that two blocks differ only where a case
    // changes them.
    std::memset(&base, 0, sizeof(base));
    base.block.sh[0][0] = 0.5f;
    base.block.mainLight = first;
    base.block.pixelLightCount = 1;
    base.block.vertexLightCount = 1;
    base.block.fadeA = 0.25f;
    base.block.fadeB = 1.0f;
    base.lights[0] = first;
    base.lights[1] = second;
    struct Case
    {
        const char* what;
        void (*change)(Block&);
        bool equal;
    };
    // The fades have a tolerance: a shift of 5e-7 is equal and one of 2e-6 is not. The SH values
    // have none, so 1e-30 in place of 0 already differs. The counts case changes 1 + 1 into 0 + 2,
    // which keeps the total and the light pointers, so only the split between pixel and vertex
    // lights tells the blocks apart.
    const Case cases[] = {
        { "the same", [](Block&) {}, true },
        { "fade A within 1e-6", [](Block& b) { b.block.fadeA += 5e-7f; }, true },
        { "fade A apart", [](Block& b) { b.block.fadeA += 2e-6f; }, false },
        { "fade B apart", [](Block& b) { b.block.fadeB -= 2e-6f; }, false },
        { "SH bytes", [](Block& b) { b.block.sh[8][2] = 1e-30f; }, false },
        { "main light", [](Block& b) { b.block.mainLight = nullptr; }, false },
        { "light order", [](Block& b) { std::swap(b.lights[0], b.lights[1]); }, false },
        { "counts", [](Block& b) { b.block.pixelLightCount = 0; b.block.vertexLightCount = 2; }, false },
    };
    for (const Case& c : cases)
    {
        // Copies the trailing light pointers along with the block, so each change starts from an
        // equal pair.
        Block other = base;
        c.change(other);
        EXPECT_EQ(c.equal, EqualForwardLightBlocks(&base.block, &other.block)) << c.what;
    }
    EXPECT_FALSE(EqualForwardLightBlocks(&base.block, nullptr));
    // Two null blocks do not count as equal either, so a caller cannot take a match to mean that
    // both exist.
    EXPECT_FALSE(EqualForwardLightBlocks(nullptr, nullptr));

    ForwardPassState state = {};
    state.invScale = 1.0f;
    // Both states point to the same block, so the lights are equal and only the scale or the
    // lightmap transform can decide.
    state.lights = &base.block;
    ForwardPassState scaled = state;
    // Floats just above 1 are about 1.2e-7 apart, so this lands four steps up, a difference of
    // about 4.8e-7 and within 1e-6. The 2e-6 below lands 17 steps up, about 2.03e-6, and is
    // outside it.
    scaled.invScale = 1.0f + 5e-7f;
    EXPECT_TRUE(EqualForwardPassStates(state, scaled));
    scaled.invScale = 1.0f + 2e-6f;
    EXPECT_FALSE(EqualForwardPassStates(state, scaled));
    // Starts from the unscaled state again, so the leftover scale difference cannot cause the
    // result.
    ForwardPassState tiled = state;
    tiled.lightmapST = Vector4f(0.5f, 1, 0, 0);
    EXPECT_FALSE(EqualForwardPassStates(state, tiled));
}

TEST_F(ForwardLoopTest, DrawsWithEqualStateShareABatch)
{
    m_World->NewLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    Zorva::Material* material = NewMaterial(kBaseShader);
    // Uses the same shader text as the first material, so in the material case it is the material
    // object that splits the batch.
    Zorva::Material* other = NewMaterial(kBaseShader);
    struct Case
    {
        const char* what;
        void (*change)(LoopRenderer&, Zorva::Material*);
        Lines draws;
    };
    // Each case changes one property of b and leaves a as the reference. A shared batch is
    // recorded as one "batch" line naming both objects, a split as two "draw" lines. In the
    // material case the expected order also changes: b, with the other material, is drawn first.
    const Case cases[] = {
        { "equal", [](LoopRenderer&, Zorva::Material*) {}, { "batch a/0,b/0" } },
        { "inverse scale within 1e-6", [](LoopRenderer& b, Zorva::Material*) { b.node.invScale = 1.0f + 5e-7f; },
          { "batch a/0,b/0" } },
        { "inverse scale", [](LoopRenderer& b, Zorva::Material*) { b.node.invScale = 0.5f; }, { "draw a/0", "draw b/0" } },
        { "lightmapped with another index", [](LoopRenderer& b, Zorva::Material*) { b.SetLightmapIndex(1); },
          { "draw a/0", "draw b/0" } },
        { "transform type", [](LoopRenderer& b, Zorva::Material*) { b.node.transformType = 8; }, { "draw a/0", "draw b/0" } },
        { "material", [](LoopRenderer& b, Zorva::Material* m) { b.materials[0] = m; }, { "draw b/0", "draw a/0" } },
        { "own material properties", [](LoopRenderer& b, Zorva::Material*) { b.customProperties = true; },
          { "draw a/0", "draw b/0" } },
    };
    for (const Case& c : cases)
    {
        m_Renderers.clear();
        NewRenderer("a", Vector3f(0, 0, 5), material);
        // The different x position is deliberate: objects at different places must still share a
        // batch.
        LoopRenderer& b = NewRenderer("b", Vector3f(1, 0, 5), material);
        // The change has to come before Run, which gathers the state that the batches are compared
        // by.
        c.change(b, other);
        Run(kRenderPathForward);
        EXPECT_EQ(c.draws, Draws()) << c.what;
    }
}

TEST_F(ForwardLoopTest, AdditivePassesDrawOncePerPixelLightUnbatched)
{
    // Allows both point lights to be pixel lights. With a lower limit, the additive pass would not
    // run twice per object.
    TestPixelLightCount() = 2;
    for (float x : { -1.0f, 1.0f })
        m_World->NewLight(kLightPoint, Vector3f(x, 0, 4));
    // One material for both objects, so a difference in material cannot be what keeps them out of
    // a batch.
    Zorva::Material* material = NewMaterial(kForwardShader);
    NewRenderer("a", Vector3f(0, 0, 5), material);
    NewRenderer("b", Vector3f(0.5f, 0, 5), material);
    Run(kRenderPathForward);
    // Several passes per object: no batching; the additive pass once per light.
    const Lines draws = { "draw a/0", "draw b/0", "draw a/0", "draw b/0", "draw a/0", "draw a/0", "draw b/0", "draw b/0" };
    // The lines read in pairs: a and b for the always pass, a and b for the base pass, then the
    // additive pass for a with both lights and for b with both lights. That makes 2 + 2 + 2 x 2 =
    // 8 draws, with objects outside lights in the additive part.
    EXPECT_EQ(draws, Draws());
}

// Shadows are not drawn on these devices: a light that asks for soft
// shadows over an object with a shadow-caster pass still draws only the
// object's own passes, and the loop leaves the keywords in the no-shadow
// state whatever a script turned on before.
TEST_F(ForwardLoopTest, ShadowedLightsDrawInTheNoShadowState)
{
    Light* sun = m_World->NewLight(kLightDirectional, Vector3f(0, 4, 0));
    sun->SetShadows(2);
    NewRenderer("object", Vector3f(0, 0, 5), NewMaterial(kForwardShader));
    // Turned on before the run, so the checks at the end show that the loop reset them and do not
    // merely find them at their defaults.
    for (int keyword : { kKeywordShadowsScreen, kKeywordShadowsSoft, kKeywordShadowsDepth })
        g_ShaderKeywords.Enable(keyword);
    g_ShaderKeywords.Disable(kKeywordShadowsOff);
    Run(kRenderPathForward);
    m_Loop->m_ForwardLoop->PerformRendering(m_Loop->m_Opaque, true, false);
    // The directional light adds no additive pass 2, and shadow caster pass 4 stays out although
    // the light asks for shadows.
    EXPECT_EQ((std::vector<int>{ 0, 1 }), ForwardPasses());
    EXPECT_TRUE(g_ShaderKeywords.IsEnabled(kKeywordShadowsOff));
    // Covers the three keywords enabled above and three more that this test never touches, so the
    // loop must not switch on another shadow variant either.
    for (int keyword : { kKeywordShadowsDepth, kKeywordShadowsScreen, kKeywordShadowsCube, kKeywordShadowsSoft,
                         kKeywordShadowsSplitSpheres, kKeywordShadowsNative })
        EXPECT_FALSE(g_ShaderKeywords.IsEnabled(keyword)) << keyword;
}
