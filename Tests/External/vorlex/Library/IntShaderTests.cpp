// Building run-time shaders from text: the default sheet, UsePass, the
// fallback chain, subshader pruning and render-path masks, the per-path
// choice under the level-of-detail limit, queues and tags.
#include "External/vorlex/Library/intshader.h"

#include <gtest/gtest.h>

#include "External/vorlex/Library/ProgramVariantSet.h"
#include "External/vorlex/Library/ShaderBuilder.h"
#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/ShaderTags.h"
#include "External/vorlex/Library/pass.h"
#include "External/vorlex/Library/properties.h"
#include "External/vorlex/Library/texenv.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Tests/External/vorlex/Library/ParsedShaderDump.h"
#include "Tests/External/vorlex/Library/RunTimeShaderTable.h"
#include "Tests/Support/LogCapture.h"

namespace
{
using namespace Vorlex;

// Adds to the table-backed base fixture what these tests share: restoring the global
// level-of-detail limit and turning the active subshaders and the errors into values that compare
// easily.
class IntShaderTest : public RunTimeShaderTest
{
protected:
    void TearDown() override
    {
        // The largest int, which stands for no limit. The value is global and one test lowers it,
        // so it is put back after each test.
        g_GlobalMaximumLOD = 2147483647;
        RunTimeShaderTest::TearDown();
    }
    // Copies the per-path array: each entry is the index of the subshader chosen for that render
    // path, or -1 for none. The order is Vertex, VertexLM, forward, deferred, matching the mask
    // bits 0x1, 0x2, 0x4 and 0x8.
    std::vector<int> Active(const IntShader& shader)
    {
        return std::vector<int>(shader.activeSubShader, shader.activeSubShader + kRenderPathCount);
    }
    std::string Errors() const { return DumpShaderErrors(m_Errors); }
};

// Pass names are upper-cased when built, so "Base" and "base" both become BASE and a reference to
// BASE matches passes 0 and 2 of the first subshader.
const char* const kPassSource =
    "Shader \"Tests/Pass Source\" {\n"
    "SubShader {\n"
    "  Pass { Name \"Base\" Color (1, 0, 0, 1) }\n"
    "  Pass { Name \"Other\" }\n"
    "  Pass { Name \"base\" Color (0, 1, 0, 1) }\n"
    "}\n"
    "SubShader { Pass { Name \"Second\" } }\n"
    "}\n";

// The second subshader is there so that the build succeeds even when the UsePass fails: two
// subshaders in the result mean the reference was found, one means its subshader was dropped.
std::string UsePassShader(const std::string& reference)
{
    return "Shader \"Tests/User\" {\n"
           "SubShader { Pass { Name \"Own\" } UsePass \"" + reference + "\" }\n"
           "SubShader { Pass { } }\n"
           "}\n";
}
} // namespace

TEST(IntShaderQueueNames, NamesWithOffsets)
{
    struct Case
    {
        const char* value;
        bool parsed;
        int queue;
    };
    // The bases are Background 1000, Geometry 2000, AlphaTest 2450, Transparent 3000 and Overlay
    // 4000, in any letter case, so "Overlay-10" is 3990. Spaces before the offset are accepted,
    // and digits are read up to the first other character, so "+1foo" adds 1. A sign without
    // digits fails, as does a shortened or lengthened name. An offset too large for an int ends at
    // the largest int instead of wrapping.
    const Case cases[] = {
        {"Geometry", true, 2000}, {"transparent+1", true, 3001}, {"Overlay-10", true, 3990},
        {"Background +5", true, 1005}, {"Transparent+1foo", true, 3001}, {"AlphaTest", true, 2450},
        {"BACKGROUND", true, 1000}, {"alphatest-50", true, 2400}, {"Overlay 7", true, 4007},
        {"GeometryX", false, 0}, {"Geo", false, 0}, {"", false, 0}, {"Transparent+", false, 0},
        {"Transparent+99999999999999999999", true, 2147483647},
    };
    for (const Case& c : cases)
    {
        // Starts at 0 on each round, so the expected 0 of the failing cases shows that a name that
        // is refused leaves no half-read queue behind.
        int queue = 0;
        EXPECT_EQ(IntShader::ParseQueueName(c.value, queue), c.parsed) << c.value;
        EXPECT_EQ(queue, c.queue) << c.value;
    }
}

TEST_F(IntShaderTest, QueueAndIgnoreProjectorFromTheFirstSubshader)
{
    struct Case
    {
        const char* tags;
        int queue;
        bool ignoreProjector;
        const char* message;
    };
    // An unknown queue name does not fail the build: it is logged and the queue stays at the
    // Geometry value, 2000. IgnoreProjector takes "True"; "yes" counts as false and is not
    // reported.
    const Case cases[] = {
        {"", 2000, false, nullptr},
        {"\"Queue\" = \"Transparent+1\" \"IgnoreProjector\" = \"True\"", 3001, true, nullptr},
        {"\"Queue\" = \"GeometryX\" \"IgnoreProjector\" = \"yes\"", 2000, false, "Undefined Queue: 'GeometryX'"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // The second subshader asks for Overlay, so a queue of 4000 in the result would mean that
        // tags were read past the first subshader.
        std::unique_ptr<IntShader> shader = BuildText(std::string("Shader \"Q\" { SubShader { Tags { ") + c.tags +
                                                      " } Pass { } } SubShader { Tags { \"Queue\" = \"Overlay\" } Pass { } } }");
        ASSERT_NE(shader, nullptr) << Errors();
        EXPECT_EQ(shader->queue, c.queue) << c.tags;
        EXPECT_EQ(shader->ignoreProjector, c.ignoreProjector) << c.tags;
        // The case without a message also checks that nothing at all was logged.
        ASSERT_EQ(log.Count(), c.message ? 1u : 0u) << c.tags;
        if (c.message != nullptr)
        {
            EXPECT_EQ(log.Entries()[0].message, c.message);
            EXPECT_EQ(log.Entries()[0].file, "External/vorlex/Library/intshader");
            EXPECT_EQ(log.Entries()[0].line, 183);
        }
    }
}

TEST_F(IntShaderTest, RenderPathsUnderTheLevelOfDetailLimit)
{
    std::unique_ptr<IntShader> shader = BuildText(
        "Shader \"Paths\" {\n"
        "SubShader { LOD 300 Pass { Tags { \"LightMode\" = \"ForwardBase\" } } }\n"
        "SubShader { LOD 100 Pass { Tags { \"LightMode\" = \"ForwardBase\" } } Pass { Tags { \"LightMode\" = \"Vertex\" } } }\n"
        "}\n");
    ASSERT_NE(shader, nullptr) << Errors();
    // No limit: forward takes the first subshader, which no earlier path beats.
    EXPECT_EQ(Active(*shader), (std::vector<int>{1, -1, 0, -1}));
    // A limit of 200 shuts out the subshader with LOD 300, so forward moves from subshader 0 to
    // subshader 1, where vertex already was.
    shader->SetMaximumLOD(200);
    EXPECT_EQ(Active(*shader), (std::vector<int>{1, -1, 1, -1}));
    // The global maximum applies while the shader's own is -1.
    shader->SetMaximumLOD(-1);
    // 50 is below both LOD 300 and LOD 100, so no path finds a subshader. Assigning the global
    // does not touch shaders that are already built, hence the explicit Setup.
    g_GlobalMaximumLOD = 50;
    shader->Setup();
    EXPECT_EQ(Active(*shader), (std::vector<int>{-1, -1, -1, -1}));
    // 150 would let the LOD 100 subshader back in, but the shader's own limit is already -1.
    // Setting it to -1 again changes nothing, so the choice made under 50 stands until Setup runs.
    g_GlobalMaximumLOD = 150;
    shader->SetMaximumLOD(-1);
    EXPECT_EQ(Active(*shader), (std::vector<int>{-1, -1, -1, -1})) << "an unchanged limit runs no set-up";
}

TEST_F(IntShaderTest, LaterPathsGiveWayToEarlierSubshaders)
{
    struct Case
    {
        const char* name;
        const char* subShaders;
        std::vector<int> active;
        std::vector<uint32_t> masks;
    };
    // A path gives way when a path before it in the array has an earlier subshader: vertex in 0
    // beats forward in 1, and forward in 0 beats deferred in 1. The lightmapped path is exempt and
    // keeps its subshader 1. A pass without a LightMode serves both vertex and forward, 0x1 | 0x4
    // = 0x5, while a ShadowCaster pass adds no bit, which leaves such a subshader active for no
    // path.
    const Case cases[] = {
        {"vertex-lit then forward",
         "SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } } } SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } } }",
         {0, -1, -1, -1}, {0x1, 0x4}},
        {"one always pass", "SubShader { Pass { } }", {0, -1, 0, -1}, {0x5}},
        {"vertex and forward bits give 5", "SubShader { Pass { Lighting On } Pass { Tags { \"LightMode\" = \"ForwardBase\" } } }",
         {0, -1, 0, -1}, {0x5}},
        {"lightmapped is always kept",
         "SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } } } SubShader { Pass { Tags { \"LightMode\" = \"VertexLM\" } } }",
         {0, 1, -1, -1}, {0x1, 0x2}},
        {"deferred gives way to forward",
         "SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } } } SubShader { Pass { Tags { \"LightMode\" = \"PrePassFinal\" } } }",
         {-1, -1, 0, -1}, {0x4, 0x8}},
        {"only shadow passes", "SubShader { Pass { Tags { \"LightMode\" = \"ShadowCaster\" } } }", {-1, -1, -1, -1}, {0x0}},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<IntShader> shader = BuildText(std::string("Shader \"P\" { ") + c.subShaders + " }");
        ASSERT_NE(shader, nullptr) << c.name << Errors();
        EXPECT_EQ(Active(*shader), c.active) << c.name;
        // One mask per subshader in order, checked apart from the choice: a path that gave way
        // still has its bit set in the subshader that offers it.
        std::vector<uint32_t> masks;
        for (const SubShader* subShader : shader->subShaders)
            masks.push_back(subShader->renderPathMask);
        EXPECT_EQ(masks, c.masks) << c.name;
    }
}

TEST_F(IntShaderTest, UsePassCopiesUpperCaseNamedPasses)
{
    // The source must be in the table before the user is built, because UsePass is resolved during
    // the build.
    m_Table->Add("Tests/Pass Source", kPassSource);
    std::unique_ptr<IntShader> shader = BuildText(UsePassShader("Tests/Pass Source/BASE"));
    ASSERT_NE(shader, nullptr) << Errors();
    ASSERT_EQ(shader->subShaders.size(), 2u);
    const SubShader& first = *shader->subShaders[0];
    // The subshader's own pass comes first, then the two matches in the order they have in the
    // source.
    ASSERT_EQ(first.passes.size(), 3u) << "both passes named Base";
    EXPECT_EQ(first.passCount, 3);
    IntShader* source = m_Table->Get("Tests/Pass Source");
    // The pointers are equal: UsePass shares the source's pass object and does not duplicate it,
    // so a change to the pass is seen by both shaders.
    EXPECT_EQ(first.passes[1], source->subShaders[0]->passes[0]);
    EXPECT_EQ(first.passes[2], source->subShaders[0]->passes[2]);
    // One reference from the source shader and one from the user; the pass is freed when the last
    // of them lets go.
    EXPECT_EQ(first.passes[1]->refCount, 2);
    EXPECT_EQ(shader->usedShaderIDs, std::vector<int32_t>{1001});

    // Pass names are kept upper-cased: a lower-case reference finds nothing
    // and its subshader goes.
    std::unique_ptr<IntShader> lower = BuildText(UsePassShader("Tests/Pass Source/Base"));
    ASSERT_NE(lower, nullptr);
    ASSERT_EQ(lower->subShaders.size(), 1u);
    // An unnamed pass shows that the survivor is the second subshader, since the first one begins
    // with the pass named Own.
    EXPECT_EQ(lower->subShaders[0]->passes[0]->name, "");
    // So does a shader nobody knows; only found shaders are recorded.
    std::unique_ptr<IntShader> unknown = BuildText(UsePassShader("Tests/Nobody/BASE"));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->subShaders.size(), 1u);
    EXPECT_TRUE(unknown->usedShaderIDs.empty());
    EXPECT_EQ(Errors(), "");
}

TEST_F(IntShaderTest, UsePassThatCannotBeSeparated)
{
    // The reference is split into a shader name and a pass name at a slash. The first string has
    // no slash, the second has nothing before it, and both are reported as errors while the rest
    // of the shader still builds.
    for (const char* reference : {"NoSlashAtAll", "/BASE"})
    {
        // Messages would pile up over the two rounds, and the comparison below expects exactly
        // one.
        m_Errors.Clear();
        std::unique_ptr<IntShader> shader = BuildText(UsePassShader(reference));
        ASSERT_NE(shader, nullptr) << reference;
        EXPECT_EQ(shader->subShaders.size(), 1u) << reference;
        EXPECT_EQ(Errors(), std::string("-1 error: UsePass: unable to separate shader/passname part in '") + reference + "'\n");
    }
}

TEST_F(IntShaderTest, UsePassWithAShaderNameLongerThanAnyBufferFindsNothing)
{
    const std::string longName(300, 'S');
    m_Table->Add(longName, "Shader \"" + longName + "\" { SubShader { Pass { Name \"Base\" } } }");
    // A decoy: if the lookup cut the 300-character name down to 255 it would find this shader, and
    // the result would have two subshaders instead of one.
    m_Table->Add(longName.substr(0, 255), "Shader \"" + longName.substr(0, 255) + "\" { SubShader { Pass { Name \"Base\" } } }");
    std::unique_ptr<IntShader> shader = BuildText(UsePassShader(longName + "/BASE"));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->subShaders.size(), 1u) << "neither the full name nor its first 255 characters";
    EXPECT_TRUE(shader->usedShaderIDs.empty());
    // 255 characters still work.
    std::unique_ptr<IntShader> limit = BuildText(UsePassShader(longName.substr(0, 255) + "/BASE"));
    // The decoy asked for by its own name is found, which shows that the failure above came from
    // the length and not from the table entry.
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->subShaders.size(), 2u);
}

TEST_F(IntShaderTest, FallbackChainsFlattenAndShareTheirPasses)
{
    m_Table->Add("C", "Shader \"C\" { SubShader { Tags { \"OnlyC\" = \"yes\" } Pass { Name \"c\" } } }");
    m_Table->Add("B", "Shader \"B\" { SubShader { Pass { Name \"b\" } } Fallback \"C\" }");
    m_Table->Add("A", "Shader \"A\" { SubShader { Tags { \"Queue\" = \"Overlay\" } Pass { Name \"a\" } } Fallback \"B\" }");
    // Building A pulls in B through its fallback, and B in turn C. B's list is already flattened
    // when A takes it over, so A ends with its own subshader, then B's, then C's.
    IntShader* a = m_Table->Get("A");
    ASSERT_NE(a, nullptr);
    std::vector<std::string> names;
    for (const SubShader* subShader : a->subShaders)
        names.push_back(subShader->passes[0]->name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(a->subShaders[2]->passes[0], m_Table->Get("C")->subShaders[0]->passes[0]);
    EXPECT_EQ(a->subShaders[2]->passes[0]->refCount, 3) << "C, B's copy and A's copy";
    // The ID is B's, the direct fallback. C came in through B and is not recorded in A.
    EXPECT_EQ(a->usedShaderIDs, std::vector<int32_t>{1002});

    // Tags: the first subshader only, or the first that has the tag.
    const int onlyC = GetShaderTagID("OnlyC");
    // GetTag returns the ID of the tag's value, or -1 when the tag is not there. OnlyC sits in the
    // third subshader, so it is found by the full search and missed when the second argument
    // limits it to the first.
    EXPECT_EQ(a->GetTag(onlyC, false), GetShaderTagID("yes"));
    EXPECT_EQ(a->GetTag(onlyC, true), -1);
    EXPECT_EQ(a->GetTag(GetShaderTagID("Queue"), true), GetShaderTagID("Overlay"));
    EXPECT_EQ(a->GetTag(GetShaderTagID("NoSuchTag"), false), -1);
    // The shader's own subshaders come before those of the fallback, so the queue is read from A's
    // Overlay tag and the fallbacks cannot change it.
    EXPECT_EQ(a->queue, 4000);
}

TEST_F(IntShaderTest, FallbackAndDependencyMessages)
{
    m_Table->Add("Found", "Shader \"Found\" { SubShader { Pass { } } }");
    LogCapture log;
    std::unique_ptr<IntShader> shader = BuildText(
        "Shader \"Tests/Needs\" { SubShader { Pass { } }\n"
        "Dependency \"BaseMapShader\" = \"Found\"\n"
        "Dependency \"Other\" = \"Missing\"\n"
        "Fallback \"Also Missing\" }\n");
    ASSERT_NE(shader, nullptr);
    // A missing fallback or dependency is logged and the build goes on. The fallback is reported
    // first although the text lists the dependencies before it.
    EXPECT_EQ(log.ConsoleText(), "Shader 'Tests/Needs': fallback shader 'Also Missing' not found\n"
                                 "Shader 'Tests/Needs': dependency 'Other' shader 'Missing' not found\n");
    // Just the dependency that was found is recorded; the two missing names leave no ID.
    EXPECT_EQ(shader->usedShaderIDs, std::vector<int32_t>{1001});
    // Dependencies are looked up by their exact name, letter case included, and give the name of
    // the shader, not the shader itself.
    ASSERT_NE(shader->FindDependency("BaseMapShader"), nullptr);
    EXPECT_EQ(*shader->FindDependency("BaseMapShader"), "Found");
    EXPECT_EQ(shader->FindDependency("basemapshader"), nullptr);
    EXPECT_EQ(shader->subShaders.size(), 1u);
}

TEST_F(IntShaderTest, FallbackToItselfIsAWarning)
{
    std::unique_ptr<IntShader> shader = BuildText("Shader \"Self\" { SubShader { Pass { } } Fallback \"Self\" }");
    ASSERT_NE(shader, nullptr);
    // The name is cleared, so no fallback lookup follows that would lead back to the shader being
    // built.
    EXPECT_EQ(shader->fallbackName, "");
    EXPECT_EQ(Errors(), "0 warning: can't fallback to the same shader name 'Self'\n");
}

TEST_F(IntShaderTest, DefaultSheetFromTheProperties)
{
    std::unique_ptr<IntShader> shader = BuildText(
        "Shader \"Props\" {\n"
        "Properties {\n"
        "  _Tint (\"Tint\", Color) = (0.5, 0.25, 1, 0.75)\n"
        "  _Wave (\"Wave\", Vector) = (1, 2, 3, 4)\n"
        "  _Gloss (\"Gloss\", Float) = 2.5\n"
        "  _Fade (\"Fade\", Range (0.1, 0.9)) = 0.4\n"
        "  _Env (\"Env\", Cube) = \"grey\" { TexGen CubeNormal }\n"
        "  _Spin (\"Spin\", 2D) = \"white\" { Matrix [_SpinMatrix] }\n"
        "}\n"
        "SubShader { Pass { } } }\n");
    ASSERT_NE(shader, nullptr) << Errors();
    // The sheet is built with the shader, and a pass applied without other values takes its
    // defaults from the Properties block.
    const PropertySheet& sheet = *shader->properties;
    EXPECT_EQ(*sheet.GetVector(GetShaderPropertyID("_Tint")), Vector4f(0.5f, 0.25f, 1, 0.75f));
    EXPECT_EQ(*sheet.GetVector(GetShaderPropertyID("_Wave")), Vector4f(1, 2, 3, 4));
    EXPECT_EQ(sheet.GetFloat(GetShaderPropertyID("_Gloss")), 2.5f);
    EXPECT_EQ(sheet.GetFloat(GetShaderPropertyID("_Fade")), 0.4f) << "a range gives its default";
    const TexEnvEntry* env = sheet.GetTexEnvEntry(GetShaderPropertyID("_Env"));
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->texEnv->declaredDimension, kTexDimCUBE);
    EXPECT_EQ(env->texEnv->texGenMode, kTexGenCubeNormal);
    // The default texture is kept as the ID of its name, here "grey", and not as a texture object.
    EXPECT_EQ(env->texEnv->defaultTextureNameID, GetShaderPropertyID("grey"));
    // Scale 1, 1 and offset 0, 0: texture coordinates pass through unchanged until a material sets
    // something else.
    EXPECT_EQ(*env->scaleOffset, Vector4f(1, 1, 0, 0));
    EXPECT_EQ(*env->texelSizeVector, Vector4f(1, 1, 1, 1));
    const TexEnv* spin = sheet.GetTexEnv(GetShaderPropertyID("_Spin"));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->matrixPropertyID, GetShaderPropertyID("_SpinMatrix"));
    // Naming a matrix property is enough to clear the identity flag, even though no value for
    // _SpinMatrix has been set.
    EXPECT_FALSE(spin->identityMatrix);
}

TEST_F(IntShaderTest, SubshaderPruning)
{
    // Each case: one pass the device refuses (combiners refused while its
    // stage names _Refused), beside a supported pass.
    struct Case
    {
        const char* name;
        const char* lightMode;
        bool fixedFunction;
        // What is expected after pruning: 2 means the first subshader survived, 1 means it was
        // dropped and just the shadow subshader behind it is left.
        int subShaders;
        // The passes still held and the passes counted can differ: a refused shadow pass stays in
        // the list but is left out of passCount.
        int passes;
        int passCount;
        bool shadowOnly;
    };
    // What happens to a refused pass depends on its LightMode. A ShadowCaster or ShadowCollector
    // stays in the list, giving 2 passes with a passCount of 1; VertexLMRGBM is taken out, giving
    // 1 and 1; Vertex costs the whole subshader. Without fixed function the refused ForwardBase
    // pass also costs the subshader, because the pass left beside it is not a shadow pass.
    const Case cases[] = {
        {"shadow caster stays, one pass less", "ShadowCaster", true, 2, 2, 1, false},
        {"shadow collector stays", "ShadowCollector", true, 2, 2, 1, false},
        {"VertexLMRGBM is removed", "VertexLMRGBM", true, 2, 1, 1, false},
        {"any other rejects the subshader", "Vertex", true, 1, 1, 1, false},
        {"without fixed function a removal leaves a normal pass: rejected", "ForwardBase", false, 1, 1, 1, false},
    };
    for (const Case& c : cases)
    {
        // Part of the global device capabilities and read while the shader is built, so it has to
        // be set before BuildText.
        gGraphicsCaps.hasFixedFunction = c.fixedFunction;
        m_Errors.Clear();
        std::unique_ptr<IntShader> shader = BuildText(
            std::string("Shader \"Prune\" { SubShader {\n"
                        "  Pass { Tags { \"LightMode\" = \"ForwardBase\" } Program \"vp\" { SubProgram \"gles \" { \"!!GLES ok\" } }"
                        " Program \"fp\" { SubProgram \"gles \" { \"!!GLES ok\" } } }\n"
                        "  Pass { Tags { \"LightMode\" = \"") + c.lightMode + "\" } Program \"vp\" { SubProgram \"gles \" { \"!!GLES #error\" } } }\n"
                        "} SubShader { Pass { Tags { \"LightMode\" = \"ShadowCaster\" } Program \"vp\" { SubProgram \"gles \" { \"!!GLES v\" } }"
                        " Program \"fp\" { SubProgram \"gles \" { \"!!GLES f\" } } } } }");
        ASSERT_NE(shader, nullptr) << c.name << Errors();
        ASSERT_EQ(int(shader->subShaders.size()), c.subShaders) << c.name;
        const SubShader& first = *shader->subShaders[0];
        // When the first subshader was dropped, index 0 is the shadow subshader behind it and the
        // expected pass numbers do not describe it.
        if (c.subShaders == 2)
        {
            EXPECT_EQ(int(first.passes.size()), c.passes) << c.name;
            EXPECT_EQ(first.passCount, c.passCount) << c.name;
            EXPECT_EQ(first.shadowPassesOnly, c.shadowOnly) << c.name;
        }
    }
    // Without fixed function, a subshader left with shadow passes only is kept as such.
    gGraphicsCaps.hasFixedFunction = false;
    // The ForwardBase pass has no programs, so without fixed function it cannot run and is
    // removed. What remains is one ShadowCaster pass with both programs, which is enough to keep
    // the subshader and set shadowPassesOnly.
    std::unique_ptr<IntShader> shadows = BuildText(
        "Shader \"Shadows\" { SubShader {\n"
        "  Pass { Tags { \"LightMode\" = \"ForwardBase\" } }\n"
        "  Pass { Tags { \"LightMode\" = \"ShadowCaster\" } Program \"vp\" { SubProgram \"gles \" { \"!!GLES v\" } }"
        " Program \"fp\" { SubProgram \"gles \" { \"!!GLES f\" } } } } }");
    ASSERT_NE(shadows, nullptr) << Errors();
    ASSERT_EQ(shadows->subShaders.size(), 1u);
    EXPECT_TRUE(shadows->subShaders[0]->shadowPassesOnly);
    EXPECT_EQ(shadows->subShaders[0]->passes.size(), 1u);
}

TEST_F(IntShaderTest, AForceSupportedSubshaderSurvivesPruning)
{
    // The error shader's form: kept even where its pass cannot run.
    m_Device.refuseCombiners = true;
    std::unique_ptr<IntShader> forced = BuildText(
        "Shader \"Default\" {\tSubShader { Tags { \"ForceSupported\" = \"True\" } Pass{ Cull Off SetTexture[_Dummy] "
        "{ constantColor (1,0,1,1) combine constant }}}\t \n}");
    ASSERT_NE(forced, nullptr) << Errors();
    EXPECT_EQ(forced->subShaders.size(), 1u);
    // The pass is kept without combiners, so code that applies a forced subshader has to cope with
    // a null pointer here.
    EXPECT_EQ(forced->subShaders[0]->passes[0]->combiners, nullptr);
    // The value of the tag counts, not its presence: "False" gives no protection, the one
    // subshader is pruned and no shader comes back.
    std::unique_ptr<IntShader> plain = BuildText("Shader \"Plain\" { SubShader { Tags { \"ForceSupported\" = \"False\" } Pass { } } }");
    EXPECT_EQ(plain, nullptr);
    m_Device.refuseCombiners = false;
}

TEST_F(IntShaderTest, ParseShaderReportsWhatCannotRun)
{
    std::unique_ptr<ParsedShader> parsed;
    const std::string broken = "Shader \"B\" { SubShader { Pass { BindChannels { Bind \"vertex\", normal } } } }";
    // This text parses but fails to build: binding the vertex source to the normal target is an
    // error. The result is null, yet the parsed records are still handed over.
    EXPECT_EQ(ParseShader(broken.data(), broken.size(), parsed, m_Errors), nullptr);
    EXPECT_NE(parsed, nullptr) << "the records stay the caller's";
    EXPECT_TRUE(m_Errors.HasErrors());

    const std::string none = "Shader \"N\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"!!GLES #error\" } } } } }";
    EXPECT_EQ(ParseShader(none.data(), none.size(), parsed, m_Errors), nullptr);
    // The error of the first text is gone, so ParseShader starts each call with an empty list.
    // That no subshader can run is a warning, though the result is null all the same.
    EXPECT_EQ(Errors(), "-1 warning: No subshaders can run on this graphics card\n");

    const std::string off = "Shader \"O\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"!!GLES #error\" } } } } Fallback Off }";
    EXPECT_EQ(ParseShader(off.data(), off.size(), parsed, m_Errors), nullptr);
    // Fallback Off declares that having nothing to run is acceptable, so the warning is left out;
    // the return value is still null.
    EXPECT_EQ(Errors(), "");

    const std::string syntax = "Shader \"S\" { SubShader {";
    EXPECT_EQ(ParseShader(syntax.data(), syntax.size(), parsed, m_Errors), nullptr);
    // A text that does not parse leaves no records, and the ones from the call before are dropped
    // as well.
    EXPECT_EQ(parsed, nullptr);
    // None of the four builds gave a shader, so a pass or program set still alive here would have
    // leaked from a build that failed part way.
    EXPECT_EQ(Pass::GetLiveCount(), 0);
    EXPECT_EQ(ProgramVariantSet::GetLiveCount(), 0);
}

TEST_F(IntShaderTest, SharedPassesAndSetsAreFreedOnceInAnyOrder)
{
    const std::string source = "Shader \"Src\" { SubShader { Pass { Name \"P\" Program \"vp\" { SubProgram \"gles \" { \"!!GLES v\" } } "
                               "Program \"fp\" { SubProgram \"gles \" { \"!!GLES f\" } } } } }";
    // Each round builds the same three holders and destroys the two local shaders in the opposite
    // order, which must make no difference to the counts.
    for (bool sourceFirst : {true, false})
    {
        // Built from the same text as the table's entry but separate from it, so its pass is an
        // object of its own and is not the one the user shares.
        std::unique_ptr<IntShader> src = BuildText(source);
        m_Table->Add("Src", source);
        std::unique_ptr<IntShader> user;
        {
            // The user takes its pass from the table's own copy of Src.
            user = BuildText("Shader \"User\" { SubShader { UsePass \"Src/P\" } Fallback \"Src\" }");
        }
        ASSERT_NE(user, nullptr);
        ASSERT_EQ(user->subShaders.size(), 2u);
        Pass* shared = user->subShaders[0]->passes[0];
        EXPECT_EQ(shared, user->subShaders[1]->passes[0]);
        // Three references: the table's Src, the user's UsePass and the user's fallback subshader.
        EXPECT_EQ(shared->refCount, 3);
        EXPECT_EQ(shared->state.vertexProgram()->GetRefCount(), 1) << "sets go with their pass";
        // Two passes are alive at this point, the one of src and the shared one.
        const int livePasses = Pass::GetLiveCount();
        if (sourceFirst)
        {
            src.reset();
            user.reset();
        }
        else
        {
            user.reset();
            src.reset();
        }
        // The count drops from 2 to 1: src's pass had no other holder, while the shared pass loses
        // the user's two references and lives on through the table.
        EXPECT_EQ(Pass::GetLiveCount(), livePasses - 1) << "src's own pass";
        // Start the table afresh for the other order.
        m_Table.reset();
        // Destroying the table released the last reference to the shared pass, and its program
        // sets went with it.
        EXPECT_EQ(Pass::GetLiveCount(), 0);
        EXPECT_EQ(ProgramVariantSet::GetLiveCount(), 0);
        // The next round needs an empty table to add Src to, and the fixture expects one to be
        // there when it is torn down.
        m_Table.reset(new RunTimeShaderTable());
    }
}
