// The vertex-lit loop on the recording device: passes by light mode and the
// level's lightmaps, one pass set-up for a run of equal entries, and the
// call streams of one mixed lit scene through both loops.
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"

namespace
{
typedef std::vector<std::string> Lines;

const char kVertexShader[] =
    "Shader \"Tests/Vertex\" { SubShader {"
    " Pass { Tags { \"LightMode\" = \"Always\" } SetTexture [_MainTex] { combine texture } }"
    " Pass { Tags { \"LightMode\" = \"Vertex\" } SetTexture [_MainTex] { combine texture } }"
    " Pass { Tags { \"LightMode\" = \"VertexLM\" } SetTexture [_MainTex] { combine texture } }"
    " Pass { Tags { \"LightMode\" = \"VertexLMRGBM\" } SetTexture [_MainTex] { combine texture } } } }";
const char kVertexPassShader[] =
    "Shader \"Tests/VertexPass\" { SubShader {"
    " Pass { Tags { \"LightMode\" = \"Vertex\" } SetTexture [_MainTex] { combine texture } } } }";
const char kBaseOnlyShader[] =
    "Shader \"Tests/BaseOnly\" { SubShader {"
    " Pass { Tags { \"LightMode\" = \"ForwardBase\" } SetTexture [_MainTex] { combine texture } } } }";
// Forward base and additive passes, with a vertex-lit fallback subshader.
const char kLitShader[] =
    "Shader \"Tests/Lit\" {"
    " SubShader {"
    "  Pass { Tags { \"LightMode\" = \"ForwardBase\" } SetTexture [_MainTex] { combine texture } }"
    "  Pass { Tags { \"LightMode\" = \"ForwardAdd\" } Blend One One SetTexture [_MainTex] { combine texture } } }"
    " SubShader {"
    "  Pass { Tags { \"LightMode\" = \"Vertex\" } SetTexture [_MainTex] { combine texture } }"
    "  Pass { Tags { \"LightMode\" = \"VertexLM\" } SetTexture [_MainTex] { combine texture } } } }";

class VertexLitLoopTest : public RenderLoopTest
{
protected:
    std::vector<int> VertexPasses() const
    {
        std::vector<int> passes;
        for (const VertexLitPass& pass : m_Loop->m_VertexLoop->GetPasses())
            passes.push_back(PassIndexOf(pass.data));
        return passes;
    }
    int Count(const Lines& lines, const std::string& line) const { return int(std::count(lines.begin(), lines.end(), line)); }
};
} // namespace

TEST_F(VertexLitLoopTest, PassesFollowLightModeAndTheLevelsLightmaps)
{
    struct Case
    {
        const char* what;
        const char* shader;
        int lightmapIndex;
        bool levelLightmap;
        bool rgbm;
        int textureUnits;
        std::vector<int> passes;
    };
    const Case cases[] = {
        { "not lightmapped", kVertexShader, -1, true, false, 4, { 0, 1 } },
        { "an index without level lightmaps", kVertexShader, 0, false, false, 4, { 0, 1 } },
        { "an index past the level's lightmaps", kVertexShader, 1, true, false, 4, { 0, 1 } },
        { "lightmapped", kVertexShader, 0, true, false, 4, { 0, 2 } },
        { "lightmapped, RGBM", kVertexShader, 0, true, true, 4, { 0, 3 } },
        { "lightmapped, RGBM on two units", kVertexShader, 0, true, true, 2, { 0, 2 } },
        { "forward base passes only", kBaseOnlyShader, -1, false, false, 4, {} },
    };
    for (const Case& c : cases)
    {
        m_Renderers.clear();
        SetManagerInContext(ManagerContext::kLightmapSettings, nullptr);
        if (c.levelLightmap)
            AddLevelLightmap();
        gGraphicsCaps.hasRGBMLightmaps = c.rgbm;
        gGraphicsCaps.maxTextureUnits = c.textureUnits;
        NewRenderer("object", Vector3f(0, 0, 5), NewMaterial(c.shader)).SetLightmapIndex(c.lightmapIndex);
        Run(kRenderPathVertex);
        m_Loop->m_VertexLoop->PerformRendering(m_Loop->m_Opaque, true);
        EXPECT_EQ(c.passes, VertexPasses()) << c.what;
        if (c.passes.empty())
        {
            EXPECT_TRUE(Draws().empty()) << c.what;
        }
    }
}

TEST_F(VertexLitLoopTest, ARunOfEqualEntriesSetsItsPassUpOnce)
{
    m_World->NewLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    Zorva::Material* material = NewMaterial(kVertexPassShader);
    std::string batch = "batch ";
    for (int i = 0; i < 10; ++i)
    {
        const std::string name = "o" + std::to_string(i);
        NewRenderer(name, Vector3f(float(i), 0, 5 + float(i)), material);
        batch += (i == 0 ? "" : ",") + name + "/0";
    }
    Run(kRenderPathVertex);
    const Lines stream = Stream();
    EXPECT_EQ(1, Count(stream, "pass"));
    EXPECT_EQ(1, Count(stream, batch + " vl") + Count(stream, batch)) << ::testing::PrintToString(stream);

    // A renderer with its own material properties sets the pass up itself,
    // and the one after it again.
    m_Renderers[4]->customProperties = true;
    Run(kRenderPathVertex);
    EXPECT_EQ(3, Count(Stream(), "pass"));
}

TEST_F(VertexLitLoopTest, MixedSceneCallStreams)
{
    AddLevelLightmap();
    m_World->NewLight(kLightDirectional, Vector3f(0, 0, 0), NormalizeVector3(Vector3f(0, -1, 1)));
    Light* point = m_World->NewLight(kLightPoint, Vector3f(3, 0, 4));
    point->SetRange(2.0f);
    Zorva::Material* lit = NewMaterial(kLitShader);
    Zorva::Material* glass = NewMaterial(kLitShader, 3000);
    NewRenderer("a", Vector3f(-1, 0, 5), lit);
    NewRenderer("b", Vector3f(-1, 0, 7), lit);
    NewRenderer("near-point", Vector3f(3, 0, 5), lit);
    NewRenderer("baked", Vector3f(0, -2, 6), lit).SetLightmapIndex(0);
    NewRenderer("far-glass", Vector3f(0, 0, 9), glass);
    NewRenderer("near-glass", Vector3f(0, 0, 3), glass);
    AddRenderable(3000);
    TestSkybox() = SkyboxStandIn();

    // Forward: base passes nearer first, the point light's additive pass
    // last; a pass set-up per pass; the lightmap index and the second pass
    // end batches; the glass farther first in one batch, the renderable of
    // its queue after it.
    Run(kRenderPathForward);
    const Lines forward = { "pass", "draw a/0", "pass", "draw near-point/0", "pass", "draw baked/0", "pass",
                            "draw b/0", "pass", "draw near-point/0", "skybox", "pass", "pass",
                            "batch far-glass/0,near-glass/0", "renderable 3000" };
    EXPECT_EQ(forward, Stream());

    // Vertex-lit: the lightmapped pass after the others; each change of
    // lights sets up again, a change of lightmap resets the combiners, and
    // the glass's run takes one set-up.
    const std::string sun = "SetLight(0,[0,-0.707107,0.707107,0],[1,0,0,0],[1,1,1,1],10,0,-1,1)";
    Run(kRenderPathVertex);
    const Lines vertex = { "ResetCombinerCache()", sun, "DisableLights(1)", "pass", "draw a/0 vl", sun,
                           "SetLight(1,[3,0,4,1],[1,0,0,0],[1,1,1,1],2,6.25,-1,2)", "DisableLights(2)", "pass",
                           "draw near-point/0 vl", sun, "DisableLights(1)", "pass", "ResetCombinerCache()",
                           "draw b/0 vl", sun, "DisableLights(1)", "pass", "draw baked/0 vl", "skybox",
                           "ResetCombinerCache()", sun, "DisableLights(1)", "pass",
                           "batch far-glass/0,near-glass/0", "renderable 3000" };
    EXPECT_EQ(vertex, Stream());
}
