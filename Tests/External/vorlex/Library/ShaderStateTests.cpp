// The pass render state: its conversion from parse-time state, the support
// test over the device's blend capabilities, and the order of the device
// calls that apply it.
#include "External/vorlex/Library/ShaderState.h"

#include <gtest/gtest.h>

#include "External/vorlex/Library/ParserRecords.h"
#include "External/vorlex/Library/ProgramVariantSet.h"
#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/properties.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/External/vorlex/Library/RunTimeShaderTable.h"

namespace
{
using namespace Vorlex;

// Build hands a default-constructed ShaderState to BuildShaderState, so a test sets only the
// ParserState fields that differ from MakeRoot's defaults.
class ShaderStateTest : public RunTimeShaderTest
{
protected:
    ShaderState Build(const ParserState& source)
    {
        ShaderState state;
        BuildShaderState(source, state);
        return state;
    }
};

// A plain function, so that its address can serve as the scene fog hook.
int LinearFog() { return kFogLinear; }
} // namespace

// The converted values checked here hold either a literal or a property ID: where the source has
// both, the ID wins and the value is written as 0. A literal reports ID -1.
TEST_F(ShaderStateTest, ConversionKeepsPropertyReferencesAsIDsAndTruncatesTheOffset)
{
    ParserState source = ParserState::MakeRoot();
    source.offsetFactor = -1.0f;
    // The units become an integer by truncation toward zero: -1.9 gives -1, where flooring would
    // give -2. The factor stays a float.
    source.offsetUnits = -1.9f;
    source.alphaRef.value = 0.5f;
    source.shininess.value = 3.0f;
    source.shininess.propertyID = GetShaderPropertyID("_Shininess");
    // An ID on the whole colour replaces its components, so the 7.0 left in r must come out as 0.
    source.diffuse.propertyID = GetShaderPropertyID("_Color");
    source.diffuse.r.value = 7.0f;
    source.ambient.SetValues(0.25f, 0.5f, 0.75f, 1.0f);
    // Here only the green component names a property. The colour itself stays literal with ID -1,
    // red keeps 0.25, and green gives up its 9.0 for the ID.
    source.ambient.g.propertyID = GetShaderPropertyID("_Green");
    source.ambient.g.value = 9.0f;
    const ShaderState state = Build(source);
    EXPECT_EQ(state.rasterState->sourceState.depthBias, -1);
    EXPECT_EQ(state.rasterState->sourceState.slopeScaledDepthBias, -1.0f);
    EXPECT_EQ(state.alphaRef.value, 0.5f);
    EXPECT_EQ(state.alphaRef.propertyID, -1);
    EXPECT_EQ(state.shininess.value, 0.0f) << "a reference keeps only its ID";
    EXPECT_EQ(state.shininess.propertyID, GetShaderPropertyID("_Shininess"));
    EXPECT_EQ(state.diffuse.propertyID, GetShaderPropertyID("_Color"));
    EXPECT_EQ(state.diffuse.r.value, 0.0f);
    EXPECT_EQ(state.diffuse.r.propertyID, -1);
    EXPECT_EQ(state.ambient.propertyID, -1);
    EXPECT_EQ(state.ambient.r.value, 0.25f);
    EXPECT_EQ(state.ambient.g.value, 0.0f);
    EXPECT_EQ(state.ambient.g.propertyID, GetShaderPropertyID("_Green"));
    EXPECT_EQ(state.fogMode, -1);
    EXPECT_EQ(state.fogColor.propertyID, GetShaderPropertyID("zorva_FogColor"));
}

// The pointers are compared, not the contents: equal blend, depth or raster descriptions must
// yield the same device object, and a difference in the blend description must leave the depth
// object shared.
TEST_F(ShaderStateTest, EqualDescriptionsShareTheDeviceObjects)
{
    ParserState a = ParserState::MakeRoot();
    ParserState b = ParserState::MakeRoot();
    b.lighting = true;  // not part of any device object
    ParserState c = ParserState::MakeRoot();
    c.colorMask = 14;
    const ShaderState sa = Build(a), sb = Build(b), sc = Build(c);
    EXPECT_EQ(sa.blendState, sb.blendState);
    EXPECT_EQ(sa.depthState, sb.depthState);
    EXPECT_EQ(sa.rasterState, sb.rasterState);
    EXPECT_NE(sa.blendState, sc.blendState);
    EXPECT_EQ(sa.depthState, sc.depthState);
}

// Three conditions can reject a state: a failed program; a source-colour factor on the source side
// or a destination-colour factor on the destination side without hasBlendColorFactors; and alpha
// factors that differ from the colour factors without hasSeparateAlphaBlend. Rows keep alpha equal
// to colour unless separate alpha is what they test.
TEST_F(ShaderStateTest, SupportFollowsTheBlendCapabilities)
{
    struct Case
    {
        const char* name;
        int src, dst, srcAlpha, dstAlpha;
        bool colorFactors, separateAlpha, programFailed;
        bool supported;
    };
    const Case cases[] = {
        {"one one on both devices", kBlendOne, kBlendOne, kBlendOne, kBlendOne, false, false, false, true},
        {"source colour needs colour factors", kBlendSrcColor, kBlendZero, kBlendSrcColor, kBlendZero, false, true, false, false},
        {"source colour with colour factors", kBlendSrcColor, kBlendZero, kBlendSrcColor, kBlendZero, true, true, false, true},
        {"one minus source colour", kBlendOneMinusSrcColor, kBlendOne, kBlendOneMinusSrcColor, kBlendOne, false, true, false, false},
        {"destination colour", kBlendOne, kBlendDstColor, kBlendOne, kBlendDstColor, false, true, false, false},
        {"one minus destination colour", kBlendOne, kBlendOneMinusDstColor, kBlendOne, kBlendOneMinusDstColor, false, true, false, false},
        {"destination colour as source is no colour factor", kBlendDstColor, kBlendZero, kBlendDstColor, kBlendZero, false, false, false, true},
        {"separate alpha without the capability", kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOne, kBlendZero, true, false, false, false},
        {"separate alpha with the capability", kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOne, kBlendZero, true, true, false, true},
        {"a failed program", kBlendOne, kBlendZero, kBlendOne, kBlendZero, true, true, true, false},
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps.hasBlendColorFactors = c.colorFactors;
        gGraphicsCaps.hasSeparateAlphaBlend = c.separateAlpha;
        ParserState source = ParserState::MakeRoot();
        source.srcBlend = c.src;
        source.dstBlend = c.dst;
        source.srcBlendAlpha = c.srcAlpha;
        source.dstBlendAlpha = c.dstAlpha;
        ShaderState state = Build(source);
        // Set on the finished state, so the last row fails although both capabilities are on and
        // its factors need neither.
        state.programFailed = c.programFailed;
        EXPECT_EQ(IsShaderStateSupported(state), c.supported) << c.name;
    }
}

TEST_F(ShaderStateTest, ApplyIssuesTheDeviceCallsInOrderWithResolvedValues)
{
    PropertySheet sheet;
    sheet.SetVector(GetShaderPropertyID("_Color"), 0.5f, 0.25f, 1.0f, 1.0f);
    sheet.SetFloat(GetShaderPropertyID("_Cutoff"), 0.3f);
    // A colour reference reads the vector map even when the property is a float.
    sheet.SetFloat(GetShaderPropertyID("_Glow"), 4.0f);
    ParserState source = ParserState::MakeRoot();
    source.lighting = true;
    source.diffuse.propertyID = GetShaderPropertyID("_Color");
    source.emission.propertyID = GetShaderPropertyID("_Glow");
    source.alphaTest = kFuncGreater;
    source.alphaRef.propertyID = GetShaderPropertyID("_Cutoff");
    source.constantColor.SetValues(1, 0, 0, 1);
    source.fogMode = kFogDisabled;
    const ShaderState state = Build(source);
    // Drops whatever was recorded up to here, because the comparison below is exact and an extra
    // call would fail it.
    m_Device.ClearCalls();
    ApplyShaderState(state, &sheet);
    // References are resolved from the sheet: _Color fills the second material colour, _Glow reads
    // as [0,0,0,0] because it has no vector, and _Cutoff travels with the blend state as 0.3.
    const std::vector<std::string> expected = {
        "DisableFog()",
        "SetGpuPrograms(null,null,ptr)",
        "SetFixedFunctionLighting(1,0,0)",
        "SetMaterialColors([0,0,0,1],[0.5,0.25,1,1],[0,0,0,1],[0,0,0,0],0)",
        "SetColor([1,0,0,1])",
        "SetBlendState({1,0,1,0,15,5,0},0.3)",
        "SetDepthState({1,4})",
        "SetRasterState({2,0,0})",
    };
    EXPECT_EQ(m_Device.Calls(), expected);
}

// A mode of -1 in the pass defers to the scene hook, and without a hook fog is disabled. The
// checks read the front of the call list because fog is the first thing ApplyShaderState sends.
TEST_F(ShaderStateTest, FogTakesTheScenesModeThroughTheHook)
{
    ParserState source = ParserState::MakeRoot();  // "Fog { Mode Global }": the scene's mode
    // The scene's fog values are built-in vectors of the device (a float
    // reads the x component).
    auto builtin = [this](const char* name) -> Vector4f& {
        // The mask leaves the index into the device's vector array. The lambda returns a reference
        // so that the assignments below write into the device.
        return m_Device.builtinParamValues.vectors[GetShaderPropertyID(name) & kShaderPropBuiltinIndexMask];
    };
    builtin("zorva_FogColor") = Vector4f(0.1f, 0.2f, 0.3f, 1.0f);
    builtin("zorva_FogStart") = Vector4f(2.0f, 0, 0, 0);
    builtin("zorva_FogEnd") = Vector4f(9.0f, 0, 0, 0);
    const ShaderState state = Build(source);

    m_Device.ClearCalls();
    ApplyShaderState(state, nullptr);
    EXPECT_EQ(m_Device.Calls().front(), "DisableFog()") << "no render settings: no fog";

    // The hook is process-wide, so the earlier function is kept and put back at the end; the
    // EXPECTs in between do not stop the test, so the restore is reached.
    const SceneFogModeFunc previous = SetSceneFogModeFunc(&LinearFog);
    m_Device.ClearCalls();
    ApplyShaderState(state, nullptr);
    EXPECT_EQ(m_Device.Calls().front(), "EnableFog(1,[0.1,0.2,0.3,1],2,9,0)");

    ParserState own = ParserState::MakeRoot();
    own.fogMode = kFogDisabled;
    const ShaderState off = Build(own);
    m_Device.ClearCalls();
    ApplyShaderState(off, nullptr);
    EXPECT_EQ(m_Device.Calls().front(), "DisableFog()") << "a pass's own mode wins";
    SetSceneFogModeFunc(previous);
    EXPECT_EQ(GetSceneFogMode(), kFogDisabled);
}

// The same state is applied twice, first with lighting off and no vertex program, then with a
// vertex program in its slot; only the second run sends material colours.
TEST_F(ShaderStateTest, MaterialColoursOnlyWithLightingOrAVertexProgram)
{
    ParserState source = ParserState::MakeRoot();
    ShaderState state = Build(source);
    m_Device.ClearCalls();
    ApplyShaderState(state, nullptr);
    EXPECT_EQ(m_Device.CountCalls("SetMaterialColors"), 0);

    ProgramVariantSet* set = new ProgramVariantSet(1);
    std::unique_ptr<GpuProgramHolder> holder(new GpuProgramHolder());
    holder->program = CreateGpuProgram("!!GLES vertex for the state test", nullptr);
    set->AddVariant(std::move(holder), 0);
    state.programs[kParserProgramSlotVertex] = set;
    m_Device.ClearCalls();
    ApplyShaderState(state, nullptr);
    EXPECT_EQ(m_Device.CountCalls("SetMaterialColors"), 1);
    // Index 1 follows the fog call. With a vertex program the first argument is set and the third
    // is null, the reverse of the list in the ordering test.
    EXPECT_EQ(m_Device.Calls()[1], "SetGpuPrograms(ptr,null,null)");
    ReleaseShaderStatePrograms(state);
    EXPECT_EQ(state.programs[kParserProgramSlotVertex], nullptr);
}

// The state is built once and applied four times, so a changed result can only come from reading
// the property again at apply time.
TEST_F(ShaderStateTest, AColourNamingAPropertyReadsItsCurrentValueEachTime)
{
    const int tint = GetShaderPropertyID("_StateTestTint");
    ParserState source = ParserState::MakeRoot();
    source.constantColor.propertyID = tint;
    source.fogMode = kFogDisabled;
    const ShaderState state = Build(source);
    PropertySheet sheet;
    PropertySheet* global = GetGlobalProperties();
    ASSERT_NE(global, nullptr);

    struct Step
    {
        const char* name;
        bool inSheet, inGlobal;
        Vector4f sheetValue, globalValue;
        const char* expected;
    };
    // The order matters because values set in one step stay in the sheets for the later ones: the
    // missing case must come first, and the global-only case before the own sheet gets a value.
    const Step steps[] = {
        {"missing everywhere reads zero", false, false, {}, {}, "SetColor([0,0,0,0])"},
        {"only the global sheet", false, true, {}, {0, 1, 0, 1}, "SetColor([0,1,0,1])"},
        {"the own sheet wins", true, true, {1, 0, 0, 1}, {0, 1, 0, 1}, "SetColor([1,0,0,1])"},
        {"a changed value is read again", true, true, {0, 0, 1, 0.5f}, {0, 1, 0, 1}, "SetColor([0,0,1,0.5])"},
    };
    for (const Step& step : steps)
    {
        if (step.inSheet)
            sheet.SetVector(tint, step.sheetValue.x, step.sheetValue.y, step.sheetValue.z, step.sheetValue.w);
        if (step.inGlobal)
            global->SetVector(tint, step.globalValue.x, step.globalValue.y, step.globalValue.z, step.globalValue.w);
        m_Device.ClearCalls();
        ApplyShaderState(state, &sheet);
        ASSERT_EQ(m_Device.CountCalls("SetColor"), 1) << step.name;
        for (const std::string& call : m_Device.Calls())
        {
            if (call.rfind("SetColor", 0) == 0)
            {
                EXPECT_EQ(call, step.expected) << step.name;
            }
        }
    }
    // The global sheet keeps the test's own property name; no other test reads it.
}
