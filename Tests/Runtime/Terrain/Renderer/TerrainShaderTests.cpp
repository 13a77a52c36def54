// The terrain engine's shaders in Content/Shaders on the recording device:
// each parses under the name the terrain looks up, runs on the device, has
// the properties the renderers set on materials, and the tree shaders'
// billboard tags name imposter shaders that exist.
#include <gtest/gtest.h>

#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainPropertyID.h"
#include "Tests/Runtime/Terrain/Renderer/TerrainRenderTestSupport.h"

namespace
{
// One row of expectations for a shader text: where it is found, the name it registers under, and
// what a material made from it must offer. Both tests walk the same rows, first with programs
// available and then without.
struct ContentShader
{
    const char* file;
    const char* name;
    // Names a material must report as present; the list need not be the shader's full set.
    std::vector<const char*> properties;
    // Kept as text because it is compared with a tag. An empty string, here and for the billboard
    // shader, means the tag must be absent and the lookup falls back to its default.
    const char* splatCount;
    const char* billboardShader;
    // Without programs (ES 1.1): whether a subshader is left.
    bool withoutPrograms;
};

// One row for each entry of kTerrainContentShaders; the first test compares the two sizes, so a
// new shader has to be added in both places.
const ContentShader kShaders[] = {
    { "TerrainSplatFirstPass", "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass",
      { "_Control", "_Splat0", "_Splat1", "_Splat2", "_Splat3", "_MainTex" }, "4", "", true },
    { "TerrainSplatAddPass", "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass",
      { "_Control", "_Splat0", "_Splat1", "_Splat2", "_Splat3" }, "4", "", false },
    { "TerrainDetailWaving", "Hidden/TerrainEngine/Details/WavingDoublePass", { "_MainTex", "_Cutoff" }, "", "", true },
    { "TerrainDetailBillboard", "Hidden/TerrainEngine/Details/BillboardWavingDoublePass", { "_MainTex", "_Cutoff" }, "",
      "", false },
    { "TerrainDetailVertexLit", "Hidden/TerrainEngine/Details/Vertexlit", { "_MainTex", "_Cutoff" }, "", "", true },
    { "TerrainBillboardTree", "Hidden/TerrainEngine/BillboardTree", { "_MainTex" }, "", "", false },
    { "TerrainTreeBark", "Zorva/Terrain/Tree Bark", { "_Color", "_MainTex", "_Cutoff" }, "",
      "Hidden/Zorva/Terrain/Tree Bark Imposter", true },
    { "TerrainTreeLeaves", "Zorva/Terrain/Tree Leaves", { "_Color", "_MainTex", "_Cutoff" }, "",
      "Hidden/Zorva/Terrain/Tree Leaves Imposter", true },
    { "TerrainTreeBarkImposter", "Hidden/Zorva/Terrain/Tree Bark Imposter", { "_Color", "_MainTex", "_HalfOverCutoff" },
      "", "", false },
    { "TerrainTreeLeavesImposter", "Hidden/Zorva/Terrain/Tree Leaves Imposter",
      { "_Color", "_MainTex", "_HalfOverCutoff" }, "", "", false },
};

class TerrainShaderTest : public TerrainRenderTest
{
};

TEST_F(TerrainShaderTest, TheContentShadersParseUnderTheirNamesWithThePropertiesTheRenderersSet)
{
    // Compares only the number of entries, which catches a shader added to one list and forgotten
    // in the other.
    ASSERT_EQ(std::size(kTerrainContentShaders), std::size(kShaders));
    // All shaders are registered before any is examined, because a row can refer to a later one:
    // the bark shader's billboard tag names an imposter two rows further down.
    for (const ContentShader& entry : kShaders)
    {
        Shader* shader = MakeShader(ContentShaderText(entry.file));
        // The text is set a second time for the sake of the return value, which tells whether it
        // was accepted.
        ASSERT_TRUE(shader->SetScriptText(ContentShaderText(entry.file))) << entry.file << " does not parse";
        // Registered under the name parsed from the text, so the lookup by the table's name below
        // fails if the two differ.
        GetScriptMapper().AddShader(shader, shader->GetParsedName());
    }
    for (const ContentShader& entry : kShaders)
    {
        SCOPED_TRACE(entry.file);
        Shader* shader = GetScriptMapper().FindShader(entry.name);
        ASSERT_NE(nullptr, shader);
        EXPECT_TRUE(shader->IsSupported());
        Zorva::Material* material = Track(Zorva::Material::CreateFromShader(shader, 0));
        for (const char* property : entry.properties)
            EXPECT_TRUE(material->HasProperty(TerrainPropertyID(property))) << property;
        EXPECT_EQ(entry.splatCount, material->GetTag("SplatCount", true, ""));
        const std::string billboard = material->GetTag("BillboardShader", false, "");
        EXPECT_EQ(entry.billboardShader, billboard);
        // Most rows have no billboard tag, and for them there is no shader to find.
        if (!billboard.empty())
        {
            EXPECT_NE(nullptr, GetScriptMapper().FindShader(billboard));
        }
    }
}

TEST_F(TerrainShaderTest, WithoutProgramsTheFixedFunctionSubshadersStandInWhereThereAreAny)
{
    // Has to come before the shaders are made, since which subshaders remain is settled when the
    // text is set.
    WithoutPrograms();
    for (const ContentShader& entry : kShaders)
    {
        SCOPED_TRACE(entry.file);
        Shader* shader = MakeShader(ContentShaderText(entry.file));
        // For rows marked false the call itself must report failure; there is no subshader left to
        // make a material from, so the loop then moves on.
        EXPECT_EQ(entry.withoutPrograms, shader->SetScriptText(ContentShaderText(entry.file)));
        EXPECT_EQ(entry.withoutPrograms, shader->IsSupported());
        if (!entry.withoutPrograms)
            continue;
        Zorva::Material* material = Track(Zorva::Material::CreateFromShader(shader, 0));
        // The first splat pass too draws the base map alone there.
        EXPECT_EQ("", material->GetTag("SplatCount", true, ""));
        EXPECT_EQ(entry.billboardShader, material->GetTag("BillboardShader", false, ""));
        // The full property list is expected here too, including the control and splat textures of
        // the first pass, even though its splat count tag is gone.
        for (const char* property : entry.properties)
            EXPECT_TRUE(material->HasProperty(TerrainPropertyID(property))) << property;
    }
}
} // namespace
