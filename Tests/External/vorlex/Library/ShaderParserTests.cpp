/*
 * Feeds short shader texts to the parser and checks the records and error list that come back,
 * often through dumps compared as text. Parse runs one text for one renderer, and ParseSubShader
 * puts the fragment under test inside a minimal shader; both hand back a Parsed, whose accessors
 * reach the passes. Many tests run over a table of cases and add the case to the failure message.
 * Tag and keyword numbering is shared by the whole process, so the fixture resets both around each
 * test, while property IDs are compared by looking the name up.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "External/vorlex/Library/ShaderParser.h"
#include "External/vorlex/Library/ShaderTags.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Tests/External/vorlex/Library/ParsedShaderDump.h"

namespace
{
using Vorlex::ParsedShader;
using Vorlex::ParserPass;

// One parse result with its error list. Pass casts without a check, so it may be used only where
// the pass at that position is a normal one; for UsePass and GrabPass take BasePass and look at
// kind. Both dereference shader, so a test has to assert first that it is not null, and the
// references they return die with the record, for example when the variable is assigned a new
// parse.
struct Parsed
{
    std::unique_ptr<ParsedShader> shader;
    ShaderErrors errors;

    std::string Errors() const { return DumpShaderErrors(errors); }
    const Vorlex::ParserBasePass& BasePass(size_t subShader, size_t pass) const
    {
        return *shader->subShaders.at(subShader)->passes.at(pass);
    }
    const ParserPass& Pass(size_t subShader = 0, size_t pass = 0) const
    {
        return static_cast<const ParserPass&>(BasePass(subShader, pass));
    }
};

// The renderer decides which sub-programs are kept, so it matters only to texts with Program
// blocks. The errors come back even when the shader is null, which lets a rejected text be
// examined too.
std::unique_ptr<Parsed> Parse(const std::string& text, int renderer = kGfxRendererOpenGLES20)
{
    std::unique_ptr<Parsed> parsed(new Parsed());
    parsed->shader = Vorlex::ParseShaderText(text.data(), text.size(), renderer, parsed->errors);
    return parsed;
}

// A shader of one subshader around the given text.
std::unique_ptr<Parsed> ParseSubShader(const std::string& body, int renderer = kGfxRendererOpenGLES20)
{
    return Parse("Shader \"Test\" { SubShader { " + body + " } }", renderer);
}

// Tag IDs and keyword indices count in order of first use: every test
// starts from registries that hold only the built-in keywords.
class ShaderParserTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearShaderTags();
        ClearShaderKeywords();
    }
    // Cleared again afterwards so that names registered here do not shift the numbers that other
    // tests in the same program see.
    void TearDown() override { SetUp(); }
};

// These values are the root state that the difference dumps of the later tests are measured
// against, so a case there with an empty dump relies on the defaults listed here.
TEST_F(ShaderParserTests, RootStateDefaults)
{
    std::unique_ptr<Parsed> parsed = ParseSubShader("Pass { }");
    ASSERT_NE(nullptr, parsed->shader);
    const Vorlex::ParserState& state = parsed->Pass().state;
    EXPECT_EQ("", state.name);
    EXPECT_EQ(kFuncLEqual, state.depthTest);
    EXPECT_EQ(kFuncDisabled, state.alphaTest);
    EXPECT_EQ("0", DumpFloatOrProperty(state.alphaRef));
    EXPECT_EQ("0", DumpFloatOrProperty(state.shininess));
    EXPECT_EQ(kCullBack, state.cull);
    EXPECT_TRUE(state.depthWrite);
    EXPECT_FALSE(state.lighting);
    EXPECT_FALSE(state.alphaToMask);
    EXPECT_EQ(kBlendOne, state.srcBlend);
    EXPECT_EQ(kBlendZero, state.dstBlend);
    EXPECT_EQ(kBlendOne, state.srcBlendAlpha);
    EXPECT_EQ(kBlendZero, state.dstBlendAlpha);
    EXPECT_EQ(15u, state.colorMask);
    for (const ColorOrProperty* color : {&state.constantColor, &state.diffuse, &state.ambient, &state.specular, &state.emission})
        EXPECT_EQ("(0, 0, 0, 1)", DumpColorOrProperty(*color));
    EXPECT_FALSE(state.separateSpecular);
    // Fog values start out as references to named properties, not as numbers, and a mode of -1 is
    // what a pass without a fog mode keeps.
    EXPECT_EQ("[zorva_FogStart]", DumpFloatOrProperty(state.fogStart));
    EXPECT_EQ("[zorva_FogEnd]", DumpFloatOrProperty(state.fogEnd));
    EXPECT_EQ("[zorva_FogDensity]", DumpFloatOrProperty(state.fogDensity));
    EXPECT_EQ("[zorva_FogColor]", DumpColorOrProperty(state.fogColor));
    EXPECT_EQ(GetShaderPropertyID("zorva_FogColor"), state.fogColor.propertyID);
    EXPECT_EQ(-1, state.fogMode);
    EXPECT_EQ(0.0f, state.offsetFactor);
    EXPECT_EQ(0.0f, state.offsetUnits);
    EXPECT_EQ(kColorMatDisabled, state.colorMaterial);
    EXPECT_EQ(" sources=0x0", DumpChannels(state.channels));
    EXPECT_TRUE(state.tags.empty());
    EXPECT_EQ(0, state.lod);
    EXPECT_TRUE(parsed->Pass().stages.empty());
    for (const auto& slot : parsed->Pass().programs)
        EXPECT_EQ(nullptr, slot);
}

struct StateCase
{
    const char* commands;
    const char* state;   // the pass's differences from the root state
};

TEST_F(ShaderParserTests, StateCommands)
{
    // An empty second string means that the commands parse but leave the root state. One Blend
    // pair sets both colour and alpha, so SrcAlpha OneMinusSrcAlpha gives 5,10,5,10, and a second
    // pair after the comma sets alpha alone. AlphaTest Off resets the function but keeps the
    // reference 0.5. LOD cuts towards zero, -3.7 to -3, and is held at 2147483647 when too large.
    // A colour of three parts gets alpha 1, and names are put in upper case.
    const StateCase cases[] = {
        {"Blend SrcAlpha OneMinusSrcAlpha", "blend=5,10,5,10"},
        {"Blend One One", "blend=1,1,1,1"},
        {"Blend DstColor Zero, One Zero", "blend=2,0,1,0"},
        {"Blend SrcAlphaSaturate OneMinusDstAlpha, DstAlpha OneMinusSrcColor", "blend=9,8,7,6"},
        {"Blend ConstantColor OneMinusConstantAlpha", ""},
        {"Blend One One Blend Off", ""},
        {"Blend DstColor SrcColor Blend False", ""},
        {"ZTest Greater", "ztest=5"},
        {"ZTest True", ""},
        {"ZTest Off", "ztest=0"},
        {"AlphaTest GEqual 0.5", "alphatest=7 alpharef=0.5"},
        {"AlphaTest Greater [_Cutoff]", "alphatest=5 alpharef=[_Cutoff]"},
        {"AlphaTest Greater 0.5 AlphaTest Off", "alpharef=0.5"},
        {"ColorMask RGB", "colormask=14"},
        {"ColorMask 0", "colormask=0"},
        {"ColorMask A", "colormask=1"},
        {"Cull Front", "cull=1"},
        {"Cull Off", "cull=0"},
        {"ZWrite Off Lighting True SeparateSpecular On AlphaToMask On", "zwrite=0 lighting=1 alphatomask=1 separatespecular=1"},
        {"Offset 1.5, -2", "offset=1.5,-2"},
        {"LOD 250.9", "lod=250"},
        {"LOD -3.7", "lod=-3"},
        {"LOD 99999999999", "lod=2147483647"},
        {"Name \"Base_pass1\"", "name=\"BASE_PASS1\""},
        {"Color (1, 0.5, 0.25)", "color=(1, 0.5, 0.25, 1)"},
        {"Color (1, [_A], 0.25, [_B])", "color=(1, [_A], 0.25, [_B])"},
        {"Color [_Tint]", "color=[_Tint]"},
        {"ColorMaterial Emission", "colormaterial=1"},
        {"ColorMaterial AmbientAndDiffuse", "colormaterial=2"},
        {"Material { Diffuse (1, 0, 0, 1) Shininess 0.3 } Material { Ambient [_Amb] }",
         "shininess=0.3 diffuse=(1, 0, 0, 1) ambient=[_Amb]"},
        {"Material { Specular (0.5, 0.5, 0.5) Emission [_Glow] Shininess [_Shine] }",
         "shininess=[_Shine] specular=(0.5, 0.5, 0.5, 1) emission=[_Glow]"},
        {"Fog { Color [_FogTint] Mode Exp2 Density [_D] Range 2, [_End] }",
         "fogstart=2 fogend=[_End] fogdensity=[_D] fogcolor=[_FogTint] fogmode=3"},
        {"Fog { Mode Global }", ""},
        {"Fog { }", ""},
        {"Tags { \"LightMode\" = \"Vertex\" LightMode = Always Queue = Geometry }",
         "tags={\"LightMode\"=\"Always\" \"Queue\"=\"Geometry\"}"},
        {"Tags { \"A\" = \"1\" } Tags { \"A\" = \"2\" \"B\" = \"3\" }", "tags={\"A\"=\"1\" \"B\"=\"3\"}"},
    };
    // The last two cases tell two tag rules apart: a name repeated inside one block takes the last
    // value (LightMode ends as Always), while a later block cannot change a name that an earlier
    // one set (A stays 1) and only adds B. Material blocks add up, so the second one's ambient
    // joins the diffuse and shininess of the first.
    for (const StateCase& c : cases)
    {
        std::unique_ptr<Parsed> parsed = ParseSubShader(std::string("Pass { ") + c.commands + " }");
        ASSERT_NE(nullptr, parsed->shader) << c.commands << "\n" << parsed->Errors();
        EXPECT_EQ("", parsed->Errors()) << c.commands;
        EXPECT_EQ(c.state, DumpStateDifferences(parsed->Pass().state)) << c.commands;
    }
}

// Category, SubShader and Pass work on copies of the state around them;
// Material and Fog blocks give back only their own fields.
TEST_F(ShaderParserTests, StateInheritanceBetweenBlocks)
{
    struct Case
    {
        const char* text;
        const char* passStates;   // each pass's state on its own line, in order
    };
    // Each pass ends its line, so a pass equal to the root state shows as an empty one:
    // "\ncull=0\n" is an unchanged pass followed by one with Cull Off. In the nested Category case
    // the inner ColorMask reaches the first subshader but not the second, and Blend Off in the
    // pass cancels the inherited Blend One One.
    const Case cases[] = {
        // A command between two passes reaches only the second.
        {"SubShader { Pass { } Cull Off Pass { } }", "\ncull=0\n"},
        // A pass's own commands stay in the pass.
        {"SubShader { Pass { ZWrite Off } Pass { } }", "zwrite=0\n\n"},
        // Category state reaches every subshader inside, and nothing after it.
        {"Category { ZTest Always SubShader { Pass { } } SubShader { Cull Front Pass { } } } SubShader { Pass { } }",
         "ztest=8\nztest=8 cull=1\n\n"},
        {"Category { Blend One One Category { ColorMask A SubShader { Pass { Blend Off } } } SubShader { Pass { } } }",
         "colormask=1\nblend=1,1,1,1\n"},
        // Tags and Name before a pass are copied into it; its own Name
        // replaces the inherited one, its own Tags only add names.
        {"SubShader { Name \"outer\" Tags { \"LightMode\" = \"Vertex\" } Pass { } "
         "Pass { Name \"inner\" Tags { \"LightMode\" = \"Always\" \"Extra\" = \"Yes\" } } }",
         "name=\"OUTER\" tags={\"LightMode\"=\"Vertex\"}\nname=\"INNER\" tags={\"LightMode\"=\"Vertex\" \"Extra\"=\"Yes\"}\n"},
        // A Material block hands back only material fields...
        {"SubShader { Material { Diffuse (1, 1, 1, 1) } Pass { } }", "diffuse=(1, 1, 1, 1)\n"},
        // ...and a Fog block only fog fields, whatever else they hold.
        {"SubShader { Fog { Mode Exp } Pass { Fog { Range 1, 2 } } }", "fogstart=1 fogend=2 fogmode=2\n"},
        // State commands written in a pass after its Material block still apply.
        {"SubShader { Pass { Material { Shininess 2 } Lighting On } }", "shininess=2 lighting=1\n"},
        // Program blocks outside a pass leave the next pass without programs.
        {"SubShader { Program \"vp\" { SubProgram { \"x\" } } Pass { } }", "\n"},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Parsed> parsed = Parse(std::string("Shader \"Test\" { ") + c.text + " }");
        ASSERT_NE(nullptr, parsed->shader) << c.text << "\n" << parsed->Errors();
        std::string states;
        for (const auto& subShader : parsed->shader->subShaders)
            for (const auto& pass : subShader->passes)
            {
                const ParserPass& normal = static_cast<const ParserPass&>(*pass);
                states += DumpStateDifferences(normal.state) + "\n";
                for (const auto& slot : normal.programs)
                    EXPECT_EQ(nullptr, slot) << c.text;
            }
        EXPECT_EQ(c.passStates, states) << c.text;
    }
}

TEST_F(ShaderParserTests, SubShaderTakesTagsAndLODOfItsState)
{
    std::unique_ptr<Parsed> parsed = Parse(
        "Shader \"Test\" { Category { LOD 100 Tags { \"Queue\" = \"Transparent\" } "
        "SubShader { LOD 200 Tags { \"Queue\" = \"Overlay\" \"Own\" = \"Yes\" } Pass { LOD 300 Tags { \"InPass\" = \"1\" } } } } }");
    ASSERT_NE(nullptr, parsed->shader);
    const Vorlex::ParsedSubShader& subShader = *parsed->shader->subShaders[0];
    // The subshader's own LOD replaces the Category's 100, but its Queue does not replace the
    // inherited Transparent, since a tag set by an earlier block keeps its value; Own is new and
    // is added. What the pass sets, LOD 300 and InPass, does not travel back up to the subshader.
    EXPECT_EQ(200, subShader.lod);
    EXPECT_EQ("{\"Queue\"=\"Transparent\" \"Own\"=\"Yes\"}", DumpTags(subShader.tags));
    EXPECT_EQ(300, parsed->Pass().state.lod);
}

struct CombineCase
{
    const char* combine;
    uint32_t colorWord;
    uint32_t alphaWord;
};

TEST_F(ShaderParserTests, CombinerWords)
{
    // From the top byte down, a word holds the scale (1, 2 or 4), argument 0, the operation and
    // argument 1. An argument is previous 0, texture 1, constant 2 or primary 3, plus 4 for its
    // alpha and 8 for One minus. So texture - One - constant alpha is 0x0101040E: scale 1,
    // texture, operation 4, and 2 + 4 + 8 = 0E. Without a comma and an alpha part, both words are
    // the same.
    const CombineCase cases[] = {
        // Replace: scale, argument 0.
        {"texture", 0x01010000, 0x01010000},
        {"constant Double", 0x02020000, 0x02020000},
        {"primary Quad", 0x04030000, 0x04030000},
        {"previous alpha", 0x01040000, 0x01040000},
        {"One - texture", 0x01090000, 0x01090000},
        {"One - primary alpha", 0x010F0000, 0x010F0000},
        // Two arguments with an operation byte.
        {"texture * primary", 0x01010103, 0x01010103},
        {"texture + constant", 0x01010202, 0x01010202},
        {"texture + - constant", 0x01010302, 0x01010302},
        {"texture - One - constant alpha", 0x0101040E, 0x0101040E},
        {"texture Dot3 primary Quad", 0x04010603, 0x04010603},
        {"texture Dot3RGBA primary", 0x01010703, 0x01010703},
        {"previous Lerp (texture) constant Double", 0x02008102, 0x02008102},
        {"previous Lerp (texture alpha) constant", 0x01008502, 0x01008502},
        // Three arguments: the second one is in the operation byte.
        {"texture * primary + previous", 0x0101A300, 0x0101A300},
        {"texture * One - primary + - constant Quad", 0x0401CB02, 0x0401CB02},
        {"texture * primary - previous alpha Double", 0x0201E304, 0x0201E304},
        // Separate alpha: its word gets the alpha operand bit of arguments 0 and 1.
        {"texture * primary, texture", 0x01010103, 0x01050004},
        {"previous, texture * constant", 0x01000000, 0x01050106},
        {"texture, texture alpha", 0x01010000, 0x01050004},
        {"texture, One - texture", 0x01010000, 0x010D0004},
    };
    // With three arguments the operation byte carries the middle one in its low bits: texture *
    // One - primary + - constant Quad has CB, which is C0 for the operation plus 3 + 8, and its
    // last byte 02 is the constant. Lerp adds 80 to the argument in brackets in the same way. A
    // separate alpha part gets its 4 in both arguments even when the second is unused, so One -
    // texture becomes 1 + 8 + 4 = 0D with 04 in the last byte.
    for (const CombineCase& c : cases)
    {
        std::unique_ptr<Parsed> parsed = ParseSubShader(std::string("Pass { SetTexture [_T] { combine ") + c.combine + " } }");
        ASSERT_NE(nullptr, parsed->shader) << c.combine << "\n" << parsed->Errors();
        const TextureStage& stage = parsed->Pass().stages.at(0);
        EXPECT_EQ(c.colorWord, stage.colorCombiner) << c.combine;
        EXPECT_EQ(c.alphaWord, stage.alphaCombiner) << c.combine;
    }
}

TEST_F(ShaderParserTests, TextureStages)
{
    std::unique_ptr<Parsed> parsed = ParseSubShader(
        "Pass { SetTexture [_Base] SetTexture [_Detail] { ConstantColor (0.5, 0.25, 1) Matrix [_DetailRotation] } "
        "SetTexture [_Glow] { ConstantColor [_GlowTint] combine constant } }");
    ASSERT_NE(nullptr, parsed->shader) << parsed->Errors();
    const std::vector<TextureStage>& stages = parsed->Pass().stages;
    ASSERT_EQ(3u, stages.size());
    // Defaults: the texture for colour, its alpha for alpha, no constant colour.
    EXPECT_EQ(GetShaderPropertyID("_Base"), stages[0].texturePropertyID);
    EXPECT_EQ(-1, stages[0].matrixPropertyID);
    EXPECT_EQ(0x01010000u, stages[0].colorCombiner);
    EXPECT_EQ(0x01050004u, stages[0].alphaCombiner);
    EXPECT_FALSE(stages[0].constantColorSet);
    // The unset constant colour has alpha 0, unlike the state's colours, whose alpha starts at 1.
    // Once a colour of three parts is written, its alpha is 1, as the second stage shows.
    EXPECT_EQ("(0, 0, 0, 0)", DumpColorOrProperty(stages[0].constantColor));

    EXPECT_EQ(GetShaderPropertyID("_DetailRotation"), stages[1].matrixPropertyID);
    EXPECT_TRUE(stages[1].constantColorSet);
    EXPECT_EQ("(0.5, 0.25, 1, 1)", DumpColorOrProperty(stages[1].constantColor));

    EXPECT_EQ("[_GlowTint]", DumpColorOrProperty(stages[2].constantColor));
    EXPECT_EQ("_GlowTint", stages[2].constantColor.name);
    EXPECT_EQ(0x01020000u, stages[2].colorCombiner);
}

TEST_F(ShaderParserTests, ChannelBindingCheck)
{
    struct Case
    {
        const char* source;
        const char* target;
        const char* bound;    // the pass's bindings
        const char* errors;
    };
    // A binding dumps as source->target, and each known source sets its own bit in sources:
    // tangent is 5, giving 0x20. TexCoordN is target 5 + N and AttrN is 13 + N, so TexCoord7 is 12
    // and Attr15 is 28; plain TexCoord is a separate target, 4. An unknown source becomes -1,
    // which sets no bit and gets through here only to an Attr target. Source names match in upper,
    // lower or mixed case.
    const Case cases[] = {
        {"Vertex", "Vertex", "0->1 sources=0x1", ""},
        {"normal", "Normal", "1->3 sources=0x2", ""},
        {"COLOR", "Color", "2->2 sources=0x4", ""},
        {"texcoord", "TexCoord", "3->4 sources=0x8", ""},
        {"TexCoord1", "TexCoord7", "4->12 sources=0x10", ""},
        {"Tangent", "TexCoord0", "5->5 sources=0x20", ""},
        // Generic attributes take any source, even a name that is none.
        {"Color", "Attr3", "2->16 sources=0x4", ""},
        {"Vertex", "Attr15", "0->28 sources=0x1", ""},
        {"Binormal", "Attr0", "-1->13 sources=0x0", ""},
        {"Normal", "TexCoord0", " sources=0x0", "0 error: Invalid channel binding (1 to 5)\n"},
        {"Vertex", "Color", " sources=0x0", "0 error: Invalid channel binding (0 to 2)\n"},
        {"Color", "Vertex", " sources=0x0", "0 error: Invalid channel binding (2 to 1)\n"},
        {"texcoord", "Normal", " sources=0x0", "0 error: Invalid channel binding (3 to 3)\n"},
        {"Binormal", "TexCoord", " sources=0x0", "0 error: Invalid channel binding (-1 to 4)\n"},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Parsed> parsed =
            ParseSubShader(std::string("Pass { BindChannels { Bind \"") + c.source + "\", " + c.target + " } }");
        ASSERT_NE(nullptr, parsed->shader) << c.source << " " << c.target;
        EXPECT_EQ(c.bound, DumpChannels(parsed->Pass().state.channels)) << c.source << " " << c.target;
        EXPECT_EQ(c.errors, parsed->Errors()) << c.source << " " << c.target;
    }
}

TEST_F(ShaderParserTests, BindChannelsBlocksAddToTheInheritedBindings)
{
    std::unique_ptr<Parsed> parsed = ParseSubShader(
        "BindChannels { Bind \"vertex\", vertex Bind \"normal\", normal } "
        "Pass { BindChannels { Bind \"color\", color Bind \"texcoord1\", normal Bind \"texcoord\", texcoord0 } }");
    ASSERT_NE(nullptr, parsed->shader);
    // The dump goes by target, so the inherited 1->3 stands after the pass's own 2->2. Only
    // texcoord1 to normal is refused, and the valid binding behind it in the same block is still
    // taken; sources 0, 1, 2 and 3 together give 0xf.
    EXPECT_EQ("0->1,2->2,1->3,3->5 sources=0xf", DumpChannels(parsed->Pass().state.channels));
    EXPECT_EQ("0 error: Invalid channel binding (4 to 3)\n", parsed->Errors());
}

TEST_F(ShaderParserTests, SubProgramMatchesRenderer)
{
    struct Case
    {
        int renderer;
        const char* name;
        bool matches;
    };
    // The renderer's word is looked for anywhere in the name, with case respected, so xopenglx
    // matches 0. The GLES words count with their trailing space: gles alone does not match 8, and
    // neither does glesdesktop, where another letter follows, but a name listing both does.
    const Case cases[] = {
        {0, "opengl ", true}, {0, "d3d9 ", false}, {0, "xopenglx", true},
        {1, "d3d9 ", true}, {1, "d3d11 ", false},
        {2, "d3d11 ", true}, {2, "d3d9 ", false},
        {3, "ps3 ", true}, {3, "xbox360 ", false},
        {6, "xbox360 ", true}, {6, "ps3 ", false},
        {8, "gles ", true}, {8, "gles", false}, {8, "glesdesktop ", false}, {8, "gles glesdesktop ", true},
        {8, "GLES ", false}, {8, "opengl ", false},
        {9, "molehill ", true}, {9, "gles ", false},
        {10, "glesdesktop ", true}, {10, "gles ", false},
        // Renderer 5 takes nothing; 4, 7 and those above 10 take everything.
        {5, "opengl ", false}, {5, "", false},
        {4, "d3d9 ", true}, {7, "anything", true}, {7, "", true}, {11, "xbox360 ", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.matches, Vorlex::SubProgramMatchesRenderer(c.renderer, c.name)) << c.renderer << " " << c.name;
    // No name at all differs from an empty one: null matches even renderer 5, which refuses the
    // empty string above.
    for (int renderer : {0, 5, 8, 10})
        EXPECT_TRUE(Vorlex::SubProgramMatchesRenderer(renderer, nullptr)) << renderer;
}

// Which sub-programs a renderer keeps, by their texts.
TEST_F(ShaderParserTests, SubProgramsKeptPerRenderer)
{
    const std::string pass =
        "Pass { Program \"vp\" { SubProgram \"opengl \" { \"gl\" } SubProgram \"d3d9 \" { \"dx\" } "
        "SubProgram \"gles \" { \"es\" } SubProgram \"glesdesktop \" { \"desk\" } SubProgram { \"any\" } "
        "SubProgram \"gles \" { } } }";
    struct Case
    {
        int renderer;
        const char* texts;
    };
    // The sub-program without a name is kept throughout, even by renderer 5, and the order is that
    // of the text. kGfxRendererOpenGLES keeps all five records, so the d3d9 one stays in its list
    // too.
    const Case cases[] = {
        {0, "gl any "}, {1, "dx any "}, {5, "any "},
        {kGfxRendererOpenGLES, "gl dx es desk any "},
        {kGfxRendererOpenGLES20, "es any "},
        {kGfxRendererOpenGLES20Desktop, "desk any "},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Parsed> parsed = ParseSubShader(pass, c.renderer);
        ASSERT_NE(nullptr, parsed->shader);
        const auto& list = parsed->Pass().programs[Vorlex::kParserProgramSlotVertex];
        ASSERT_NE(nullptr, list);
        std::string texts;
        for (const auto& program : *list)
            texts += program->text + " ";
        // A kept sub-program without items makes no record.
        EXPECT_EQ(c.texts, texts) << c.renderer;
    }
}

TEST_F(ShaderParserTests, ProgramSlotsAndTheirErrors)
{
    struct Case
    {
        const char* programs;
        const char* vertex;     // texts of the vertex slot's sub-programs, or "null"
        const char* fragment;
        const char* errors;
    };
    // "null" means that the slot was not filled, and an empty string means a list without
    // sub-programs. Type names are case-sensitive: VP is reported and fills nothing, just like gp.
    // A second block of the same type is reported too, yet its list replaces the first, so the
    // vertex slot ends with "second".
    const Case cases[] = {
        {"Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } }", "v ", "f ", ""},
        {"Program \"vp\" { SubProgram { \"first\" } } Program \"vp\" { SubProgram { \"second\" } }", "second ", "null",
         "1 error: Shader program of type 'vp' already exists\n"},
        {"Program \"gp\" { SubProgram { \"g\" } }", "null", "null", "1 error: Shader program had errors\n"},
        {"Program \"fp\" { SubProgram { \"f\" } } Program \"VP\" { SubProgram { \"v\" } }", "null", "f ",
         "1 error: Shader program had errors\n"},
        // A block whose sub-programs are all for other APIs fills its slot with nothing.
        {"Program \"fp\" { SubProgram \"d3d9 \" { \"f\" } }", "null", "", ""},
        {"Program \"vp\" { }", "", "null", ""},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Parsed> parsed = ParseSubShader(std::string("Pass { ") + c.programs + " }");
        ASSERT_NE(nullptr, parsed->shader) << c.programs;
        const ParserPass& pass = parsed->Pass();
        // None of these program types lands in slot 0; vertex is 1 and fragment 2, hence the i + 1
        // below.
        EXPECT_EQ(nullptr, pass.programs[0]);
        const char* expected[] = {c.vertex, c.fragment};
        for (int i = 0; i < 2; ++i)
        {
            const auto& slot = pass.programs[i + 1];
            std::string texts = "null";
            if (slot)
            {
                texts.clear();
                for (const auto& program : *slot)
                    texts += program->text + " ";
            }
            EXPECT_EQ(expected[i], texts) << c.programs << " slot " << i + 1;
        }
        EXPECT_EQ(c.errors, parsed->Errors()) << c.programs;
    }
}

TEST_F(ShaderParserTests, SubProgramItems)
{
    std::unique_ptr<Parsed> parsed = ParseSubShader(
        "Pass { Program \"vp\" { SubProgram \"gles \" {"
        " Keywords { \"SHADOWS_OFF\" } Keywords { \"LIGHTMAP_ON\" \"MY_OWN\" }"
        " Bind \"vertex\" Vertex Bind \"color\" Normal Bind \"nothing\" TexCoord3"
        " Float 2.9 [_Speed] Vector -1.5 [_Dir] Matrix 4 [_M] Matrix 8 [_M3] 3.7"
        " ConstBuffer \"cb\" 64.5 Float 0 [_InBuffer] BindCB \"cb\" 1 ConstBuffer \"cb2\" 16 Vector 1 [_InSecond]"
        " SetTexture [_T0] 2D SetTexture 5 [_T5] Cube SetTexture [_T2] 3D Float 3 [_Later] \"text\" } } }");
    ASSERT_NE(nullptr, parsed->shader) << parsed->Errors();
    const Vorlex::ParsedSubProgram& program = *parsed->Pass().programs[1]->at(0);
    // MY_OWN is the first keyword beyond the built-in ones and so takes bit 16, which holds only
    // because SetUp cleared the registry; SHADOWS_OFF from the earlier block leaves no bit. In the
    // channel dump 8 is TexCoord3 (5 + 3), and the unknown source adds nothing to 0x5, the bits of
    // vertex and colour.
    EXPECT_EQ("text", program.text);
    // The last Keywords block decides.
    EXPECT_EQ((1u << kKeywordLightmapOn) | (1u << 16), program.keywords);
    // Sub-program bindings are taken without the BindChannels check.
    EXPECT_EQ("0->1,2->3,-1->8 sources=0x5", DumpChannels(program.channels));
    // Numbers in sub-program items are cut to integers: Float 2.9 gets index 2, Vector -1.5 gets
    // -1, the buffer size 64.5 becomes 64 and the 3.7 rows of _M3 become 3, while a matrix without
    // a row count has 4.
    ASSERT_EQ(2u, program.vectorParams.size());
    EXPECT_EQ("_Speed", program.vectorParams[0].name);
    EXPECT_EQ(2, program.vectorParams[0].index);
    EXPECT_EQ(1, program.vectorParams[0].dim);
    EXPECT_EQ(-1, program.vectorParams[1].index);
    EXPECT_EQ(4, program.vectorParams[1].dim);
    ASSERT_EQ(2u, program.matrixParams.size());
    EXPECT_EQ(4, program.matrixParams[0].rowCount);
    EXPECT_EQ(3, program.matrixParams[1].rowCount);
    EXPECT_EQ(8, program.matrixParams[1].index);
    // A ConstBuffer item takes over the parameters after it, which is why the program's own vector
    // list stops at _Speed and _Dir. The BindCB item in between only records a binding.
    ASSERT_EQ(2u, program.constantBuffers.size());
    EXPECT_EQ(64, program.constantBuffers[0].size);
    ASSERT_EQ(1u, program.constantBuffers[0].vectorParams.size());
    EXPECT_EQ("_InBuffer", program.constantBuffers[0].vectorParams[0].name);
    // Later parameters go to the last buffer, also after SetTexture items.
    ASSERT_EQ(2u, program.constantBuffers[1].vectorParams.size());
    EXPECT_EQ("_InSecond", program.constantBuffers[1].vectorParams[0].name);
    EXPECT_EQ("_Later", program.constantBuffers[1].vectorParams[1].name);
    ASSERT_EQ(1u, program.constantBufferBindings.size());
    EXPECT_EQ(1, program.constantBufferBindings[0].index);
    // A texture without a unit takes the number of textures listed before it.
    ASSERT_EQ(3u, program.textureParams.size());
    // _T0 has no texture before it and gets 0, _T5 names its unit, and _T2 has two before it and
    // gets 2, so the written 5 does not move the count.
    EXPECT_EQ(0, program.textureParams[0].unit);
    EXPECT_EQ(5, program.textureParams[1].unit);
    EXPECT_EQ(4, program.textureParams[1].dim);
    EXPECT_EQ(2, program.textureParams[2].unit);
    EXPECT_EQ(3, program.textureParams[2].dim);
    // The parameter lists keep room for the usual counts.
    EXPECT_GE(program.vectorParams.capacity(), 8u);
    EXPECT_GE(program.matrixParams.capacity(), 4u);
    EXPECT_GE(program.textureParams.capacity(), 4u);
}

TEST_F(ShaderParserTests, FallbacksAndDependencies)
{
    std::unique_ptr<Parsed> parsed = Parse(
        "Shader \"Test\" { Fallback \"First\" Dependency \"Base\" = \"Other\" Fallback \"Second\", 3 "
        "Dependency \"Base\" = \"Again\" }");
    ASSERT_NE(nullptr, parsed->shader);
    // The last Fallback wins, and a number after its name is accepted. Dependencies are not
    // replaced: both entries for Base stay, in the order written.
    EXPECT_EQ("Second", parsed->shader->fallbackName);
    EXPECT_FALSE(parsed->shader->fallbackOff);
    ASSERT_EQ(2u, parsed->shader->dependencies.size());
    EXPECT_EQ("Other", parsed->shader->dependencies[0].second);
    EXPECT_EQ("Again", parsed->shader->dependencies[1].second);

    parsed = Parse("Shader \"Test\" { Fallback \"Some\" Fallback False }");
    ASSERT_NE(nullptr, parsed->shader);
    // Fallback False sets the flag but keeps the earlier name, so the name alone does not tell
    // whether a fallback applies.
    EXPECT_TRUE(parsed->shader->fallbackOff);
    EXPECT_EQ("Some", parsed->shader->fallbackName);
}

TEST_F(ShaderParserTests, GrabAndUsePasses)
{
    std::unique_ptr<Parsed> parsed = ParseSubShader(
        "UsePass \"Other/BASE\" GrabPass { \"_First\" Name \"grab me\" \"_Second\" Tags { \"A\" = \"1\" } "
        "Tags { \"A\" = \"2\" } }");
    ASSERT_NE(nullptr, parsed->shader);
    ASSERT_EQ(2u, parsed->shader->subShaders[0]->passes.size());
    EXPECT_EQ(Vorlex::kParserPassUse, parsed->BasePass(0, 0).kind);
    EXPECT_EQ("Other/BASE", static_cast<const Vorlex::ParserUsePass&>(parsed->BasePass(0, 0)).reference);
    const auto& grab = static_cast<const Vorlex::ParserGrabPass&>(parsed->BasePass(0, 1));
    EXPECT_EQ(Vorlex::kParserPassGrab, grab.kind);
    EXPECT_EQ("GRAB ME", grab.name);
    // Within one GrabPass the last text names the texture, whereas the first block to set a tag
    // keeps its value.
    EXPECT_EQ("_Second", grab.textureName);
    EXPECT_EQ("{\"A\"=\"1\"}", DumpTags(grab.tags));
    // A grab pass takes no tags from the state around it.
    parsed = ParseSubShader("Tags { \"A\" = \"1\" } GrabPass { }");
    ASSERT_NE(nullptr, parsed->shader);
    EXPECT_TRUE(static_cast<const Vorlex::ParserGrabPass&>(parsed->BasePass(0, 0)).tags.empty());
}

TEST_F(ShaderParserTests, SyntaxAndScannerErrors)
{
    struct Case
    {
        const char* text;
        bool record;          // whether the grammar accepted the text
        const char* errors;
    };
    // The record flag is separate because errors can stand beside an accepted shader. Among the
    // rejected texts are a SubShader without a pass, a state command after SetTexture or after the
    // last pass, a 2D property without its braces, combine texture alpha with two spaces, an empty
    // BindChannels and a second Shader in one text.
    const Case cases[] = {
        {"", false, "1 error: Parse error: syntax error\n"},
        {"Shader \"A\" {", false, "1 error: Parse error: syntax error\n"},
        {"Shader \"A\" { SubShader { } }", false, "1 error: Parse error: syntax error\n"},
        {"Shader \"A\" { SubShader { Pass { SetTexture [_T] ZWrite Off } } }", false, "1 error: Parse error: syntax error\n"},
        {"Shader \"A\" { SubShader { Pass { } Cull Off } }", false, "1 error: Parse error: syntax error\n"},
        {"Shader \"A\" { Properties { _T (\"t\", 2D) = \"white\" _C (\"c\", Color) = (1,1,1,1) } }", false,
         "1 error: Parse error: syntax error\n"},
        {"Shader \"A\" { Properties { _T (\"t\", 2D) = \"white\" {} _C (\"c\", Color) = (1,1,1,1) } }", true, ""},
        {"Shader \"A\" { SubShader { Pass { ColorMask Off } } }", false, "1 error: Parse error: syntax error\n"},
        {"Shader \"A\" { SubShader { Pass { SetTexture [_T] { combine texture  alpha } } } }", false,
         "1 error: Parse error: syntax error\n"},
        {"Shader \"A\" { SubShader { Pass { BindChannels { } } } }", false, "1 error: Parse error: syntax error\n"},
        {"Shader \"A\" { SubShader { Pass { Blend One } } }", false, "1 error: Parse error: syntax error\n"},
        {"Shader \"A\" { SubShader { Pass { Color (1, 2) } } }", false, "1 error: Parse error: syntax error\n"},
        {"Shader \"A\" { } Shader \"B\" { }", false, "1 error: Parse error: syntax error\n"},
        // A scanner message ends the tokens: a text already complete is
        // still accepted, with the message in the list.
        {"Shader \"A\" {\n}\n/* open", true, "3 error: Parse error: Block comment not closed (EOF in comment)\n"},
        {"Shader \"A\" {\n/* open", false,
         "2 error: Parse error: Block comment not closed (EOF in comment)\n2 error: Parse error: syntax error\n"},
        {"Shader \"A\" { } #LINE 5", true, "1 error: Parse error: EOF in #LINE directive\n"},
        {"Shader \"A\" {\n#warning", false,
         "2 error: Parse error: #warning not terminated\n2 error: Parse error: syntax error\n"},
        // "#error" only adds its message.
        {"Shader \"A\" {\n#error stop\n}", true, "2 error: stop\n"},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Parsed> parsed = Parse(c.text);
        EXPECT_EQ(c.errors, parsed->Errors()) << c.text;
        EXPECT_EQ(c.record, parsed->shader != nullptr) << c.text;
    }
}

TEST_F(ShaderParserTests, AWarningAloneLetsTheParseSucceed)
{
    std::unique_ptr<Parsed> parsed = Parse("Shader \"A\" {\n#warning careful\n}");
    ASSERT_NE(nullptr, parsed->shader);
    EXPECT_FALSE(HasShaderErrors(parsed->errors));
    EXPECT_EQ("2 warning: careful\n", parsed->Errors());
}

// The parse stack starts at 200 states and grows to 10000; nesting that
// needs more reports "memory exhausted".
TEST_F(ShaderParserTests, DeepNestingExhaustsTheStack)
{
    struct Case
    {
        int depth;
        bool parses;
    };
    // Each open Category keeps parser states on the stack, so 500 levels parse only if it grows
    // past its first 200, while 5000 and 20000 go over the limit. Every level writes the same tag,
    // and since tags merge by name the subshader still ends up with just one.
    for (const Case& c : {Case{40, true}, Case{500, true}, Case{5000, false}, Case{20000, false}})
    {
        std::string text = "Shader \"Deep\" { ";
        for (int i = 0; i < c.depth; ++i)
            text += "Category { Tags { \"T\" = \"V\" } ";
        text += "SubShader { Pass { } } ";
        for (int i = 0; i < c.depth; ++i)
            text += "} ";
        text += "}";
        std::unique_ptr<Parsed> parsed = Parse(text);
        if (c.parses)
        {
            ASSERT_NE(nullptr, parsed->shader) << c.depth << "\n" << parsed->Errors();
            EXPECT_EQ("", parsed->Errors());
            EXPECT_EQ("{\"T\"=\"V\"}", DumpTags(parsed->shader->subShaders[0]->tags));
        }
        else
        {
            EXPECT_EQ(nullptr, parsed->shader) << c.depth;
            EXPECT_EQ("1 error: Parse error: memory exhausted\n", parsed->Errors()) << c.depth;
        }
    }
}

TEST_F(ShaderParserTests, CurrentShaderNameIsTheTextsName)
{
    Vorlex::SetCurrentShaderName("left over");
    std::unique_ptr<Parsed> parsed = Parse("Shader \"Water/Pond\" { }");
    ASSERT_NE(nullptr, parsed->shader);
    EXPECT_EQ("Water/Pond", parsed->shader->name);
    EXPECT_EQ("Water/Pond", Vorlex::GetCurrentShaderName());
    // A parse starts by forgetting the previous name, even when it fails before naming one.
    parsed = Parse("Pass");
    EXPECT_EQ("", Vorlex::GetCurrentShaderName());
    // This text is incomplete as well, but its name was read before the end, so the name stays set
    // afterwards.
    parsed = Parse("Shader \"Half\" { Pass");
    EXPECT_EQ("Half", Vorlex::GetCurrentShaderName());
}

} // namespace
