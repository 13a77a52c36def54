/*
 * Turns parsed shader records into the objects used at run time. ParseShader runs the parser, then
 * BuildIntShader builds the default property sheet and passes each subshader record to
 * BuildSubShader, which builds its passes in written order. Problems collect in the shared error
 * list, while a null subshader means it was dropped and the next one is tried. The builders return
 * raw pointers whose ownership goes to the caller.
 */
#include "External/vorlex/Library/ShaderBuilder.h"

#include "External/vorlex/Library/ProgramVariantSet.h"
#include "External/vorlex/Library/ShaderParser.h"
#include "External/vorlex/Library/SubShader.h"
#include "External/vorlex/Library/intshader.h"
#include "External/vorlex/Library/pass.h"
#include "External/vorlex/Library/properties.h"
#include "External/vorlex/Library/texenv.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Vorlex
{
namespace
{
// The longest shader name a UsePass reference may give.
const size_t kMaxUsePassShaderName = 255;

// Property names become IDs here, so a name listed twice writes the same entry and the later value
// stays.
PropertySheet* BuildDefaultProperties(const std::vector<ParserProperty>& properties)
{
    PropertySheet* sheet = new PropertySheet();
    for (const ParserProperty& property : properties)
    {
        const int id = GetShaderPropertyID(property.name.c_str());
        switch (property.kind)
        {
        case kParserPropertyColor:
        case kParserPropertyVector:
            sheet->SetVector(id, property.values);
            break;
        case kParserPropertyFloat:
        case kParserPropertyRange:
            // For a range, element 0 is the default and elements 1 and 2 are its limits, which the
            // sheet does not receive: a default of 0.5 in 0 to 1 stores just 0.5.
            sheet->SetFloat(id, property.values[0]);
            break;
        case kParserPropertyTexture:
            sheet->GetOrCreateTexEnv(id).texEnv->InitFromPropertyDefault(property.texture);
            break;
        default:
            break;
        }
    }
    return sheet;
}

// The passes a UsePass reference copies into the subshader; their count.
int ResolveUsePass(const std::string& reference, SubShader& destination, std::vector<int32_t>& usedShaderIDs,
                   ShaderErrors& errors)
{
    // Shader names may contain slashes themselves, so the last one is the separator:
    // "Effects/Glow/BASE" splits into shader "Effects/Glow" and pass "BASE".
    const size_t slash = reference.rfind('/');
    if (slash == std::string::npos || slash == 0)
    {
        errors.Add("UsePass: unable to separate shader/passname part in '" + reference + "'", -1, false);
        return 0;
    }
    // A shader name too long for any shader finds nothing.
    if (slash > kMaxUsePassShaderName)
        return 0;
    const std::string shaderName = reference.substr(0, slash);
    const std::string passName = reference.substr(slash + 1);
    int instanceID = 0;
    IntShader* shader = FindParsedShaderByName(shaderName, &instanceID);
    // The ID is recorded before the shader is checked, so a referenced shader counts as used even
    // if it contributes no pass.
    if (instanceID != 0)
        usedShaderIDs.push_back(instanceID);
    if (shader == nullptr || shader->subShaders.empty())
        return 0;
    // Passes are taken from the first subshader alone; a match in a later one is not found.
    return shader->subShaders[0]->AppendPassesNamed(passName, destination);
}

void BuildChannels(const ParserChannelAssigns& parsed, ChannelAssigns& out)
{
    // Each set bit marks a target with a source: a mask of 6 binds targets 1 and 2.
    // RecomputeDirect has to follow the last Bind, as it works from the finished assignment.
    for (int target = 0; target < kParserChannelTargetCount; ++target)
        if (parsed.targetMask & (1u << target))
            out.Bind(parsed.sources[target], target);
    out.RecomputeDirect();
}

// Builds one variant set for each program slot the pass filled. Pass channels must already be
// built, because a supported set merges its own channels into them.
void BuildPrograms(const ParserPass& parsed, Pass& pass, ShaderErrors& errors)
{
    for (int slot = 0; slot < kParserProgramSlotCount; ++slot)
    {
        const ParsedSubProgramList* list = parsed.programs[slot].get();
        if (list == nullptr)
            continue;
        ProgramVariantSet* set = new ProgramVariantSet(int(list->size()));
        for (const std::unique_ptr<ParsedSubProgram>& subProgram : *list)
        {
            // The holder stays null when the renderer can't run the text. The variant is still
            // added with its keywords, and the set as a whole then decides whether it is
            // supported.
            std::unique_ptr<GpuProgramHolder> holder;
            if (IsProgramSupported(subProgram->text))
                holder = CreateProgram(*subProgram, errors);
            set->AddVariant(std::move(holder), subProgram->keywords);
        }
        if (set->IsSupported())
        {
            pass.state.programs[slot] = set;
            // The pass gets a reference of its own here. The Release at the end of the loop gives
            // up the local one on both branches, so an unsupported set is not kept by the pass.
            set->Retain();
            set->MergeChannels(pass.channels);
        }
        else
        {
            // One failed slot marks the whole pass, even if its other slot built.
            pass.state.programFailed = true;
        }
        set->Release();
    }
}
} // namespace

IntShader* BuildIntShader(const ParsedShader& parsed, ShaderErrors& errors)
{
    IntShader* shader = new IntShader();
    // A shader naming itself as fallback gets a warning and an empty fallback name. An empty name
    // passes this test even when the shader's own name is empty too.
    if (parsed.fallbackName.empty() || parsed.fallbackName != parsed.name)
        shader->fallbackName = parsed.fallbackName;
    else
        errors.Add(FormatString("can't fallback to the same shader name '%s'", parsed.name.c_str()), 0, true);
    shader->dependencies = parsed.dependencies;
    shader->properties.reset(BuildDefaultProperties(parsed.properties));
    // Dropped subshaders leave no gap, so indices in the run-time list can be lower than in the
    // parsed one.
    for (const std::unique_ptr<ParsedSubShader>& subShader : parsed.subShaders)
        if (SubShader* built = BuildSubShader(*subShader, shader->usedShaderIDs, errors))
            shader->subShaders.push_back(built);
    // Both calls come after the fallback name and dependencies are stored, as these are what they
    // resolve.
    shader->ResolveFallback();
    shader->ResolveDependencies();
    return shader;
}

SubShader* BuildSubShader(const ParsedSubShader& parsed, std::vector<int32_t>& usedShaderIDs, ShaderErrors& errors)
{
    std::unique_ptr<SubShader> subShader(new SubShader());
    subShader->passes.reserve(parsed.passes.size());
    for (const std::unique_ptr<ParserBasePass>& pass : parsed.passes)
    {
        switch (pass->kind)
        {
        case kParserPassNormal:
            subShader->passes.push_back(BuildPass(static_cast<const ParserPass&>(*pass), errors));
            ++subShader->passCount;
            break;
        case kParserPassGrab:
            subShader->passes.push_back(BuildGrabPass(static_cast<const ParserGrabPass&>(*pass)));
            ++subShader->passCount;
            break;
        case kParserPassUse:
        {
            const int appended = ResolveUsePass(static_cast<const ParserUsePass&>(*pass).reference, *subShader,
                                                usedShaderIDs, errors);
            // A reference that yields no pass drops the entire subshader rather than leaving it
            // incomplete; the unique_ptr frees what was built so far.
            if (appended == 0)
                return nullptr;
            // The passes themselves were already appended by ResolveUsePass, which may bring
            // several for one reference, so just the count is added here.
            subShader->passCount += appended;
            break;
        }
        default:
            break;
        }
    }
    subShader->tags = parsed.tags;
    subShader->lod = parsed.lod;
    return subShader.release();
}

Pass* BuildPass(const ParserPass& parsed, ShaderErrors& errors)
{
    Pass* pass = new Pass(kPassNormal);
    BuildShaderState(parsed.state, pass->state);
    // Has to precede BuildPrograms, which merges program channels into this assignment.
    BuildChannels(parsed.state.channels, pass->channels);
    pass->tags = parsed.state.tags;
    pass->name = parsed.state.name;
    BuildPrograms(parsed, *pass, errors);
    pass->stageCount = int(parsed.stages.size());
    pass->stages.reset(new TextureStage[parsed.stages.size()]);
    for (size_t i = 0; i < parsed.stages.size(); ++i)
    {
        const TextureStage& from = parsed.stages[i];
        TextureStage& to = pass->stages[i];
        to.texturePropertyID = from.texturePropertyID;
        to.matrixPropertyID = from.matrixPropertyID;
        to.colorCombiner = from.colorCombiner;
        to.alphaCombiner = from.alphaCombiner;
        // Stages without a constant colour keep the default from their constructor, and the
        // conversion to the run-time form is skipped.
        if (from.constantColorSet)
        {
            to.constantColor = ToRuntimeColor(from.constantColor);
            to.constantColorSet = true;
        }
    }
    return pass;
}

Pass* BuildGrabPass(const ParserGrabPass& parsed)
{
    Pass* pass = new Pass(kPassGrab);
    pass->name = parsed.name;
    pass->tags = parsed.tags;
    // A grab pass without a texture name keeps the value its constructor set.
    if (!parsed.textureName.empty())
        pass->grabTextureName = GetShaderPropertyID(parsed.textureName.c_str());
    return pass;
}

IntShader* ParseShader(const char* text, size_t length, std::unique_ptr<ParsedShader>& parsed, ShaderErrors& errors)
{
    errors.Clear();
    parsed = ParseShaderText(text, length, GetGfxDevice().renderer, errors);
    // A parse can return records and still have logged errors. The records stay with the caller in
    // that case, but no run-time shader is built.
    if (parsed == nullptr || errors.HasErrors())
        return nullptr;
    std::unique_ptr<IntShader> shader(BuildIntShader(*parsed, errors));
    // Errors added during building do not end the call by themselves; an empty subshader list
    // does. The warning is left out when the text turned its fallback off.
    if (shader->subShaders.empty())
    {
        if (!parsed->fallbackOff)
            errors.Add("No subshaders can run on this graphics card", -1, true);
        return nullptr;
    }
    return shader.release();
}
} // namespace Vorlex
