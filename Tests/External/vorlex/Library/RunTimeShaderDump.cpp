/*
 * Writes a built shader as plain text that stays the same from run to run, so it can be compared
 * with a stored dump. Dump walks from the shader's own fields through its properties to its
 * subshaders, handing each pass to DumpPass, which hands the pass state to DumpState. Objects that
 * may be shared go through Ref, which replaces their addresses with small numbers kept in the
 * dumper. Those numbers last as long as the dumper does, so sharing shows across subshaders, and a
 * fresh dumper is needed for a dump that doesn't depend on earlier ones.
 */
#include "Tests/External/vorlex/Library/RunTimeShaderDump.h"

#include "External/vorlex/Library/ProgramVariantSet.h"
#include "External/vorlex/Library/pass.h"
#include "External/vorlex/Library/properties.h"
#include "External/vorlex/Library/texenv.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/External/vorlex/Library/ParsedShaderDump.h"

namespace
{
// An unknown kind gives "?" rather than stopping the dump, so it shows up as a difference.
const char* KindName(int kind)
{
    switch (kind)
    {
    case Vorlex::kPassNormal: return "pass";
    case Vorlex::kPassUse: return "usepass";
    case Vorlex::kPassGrab: return "grabpass";
    }
    return "?";
}

// The run-time form keeps no property names.
std::string Color(const ColorOrProperty& color)
{
    // A property ID other than -1 stands for the whole color, and the components are then left
    // out. Otherwise each component is written by itself, as it may be a number or a property of
    // its own.
    if (color.propertyID != -1)
        return std::string("[") + GetShaderPropertyName(color.propertyID) + "]";
    return "(" + DumpFloatOrProperty(color.r) + ", " + DumpFloatOrProperty(color.g) + ", " +
           DumpFloatOrProperty(color.b) + ", " + DumpFloatOrProperty(color.a) + ")";
}

std::string Vector(const Vector4f& v)
{
    return FormatString("(%g,%g,%g,%g)", v.x, v.y, v.z, v.w);
}
} // namespace

// Lists source>target pairs by rising target, leaving out targets whose bit is clear. A target map
// of 0x5 with sources 0 and 3 gives "{0>0 3>2}".
std::string DumpRunTimeChannels(const ChannelAssigns& channels)
{
    std::string out;
    for (int target = 0; target < kVertexCompCount; ++target)
        if (channels.GetTargetMap() & (1u << target))
            out += FormatString("%s%d>%d", out.empty() ? "" : " ", channels.GetSourceForTarget(target), target);
    return FormatString("{%s} sources=0x%x direct=%d", out.c_str(), channels.GetSourceMap(), int(channels.IsDirectlyWired()));
}

std::string DumpRenderPathMask(uint32_t mask)
{
    return FormatString("0x%x", mask);
}

// Numbers objects in the order they are first met, with one counter for each prefix. With the B
// counter at 0, blend states x, y, x come out as B0, B1, B0, which shows the sharing without
// printing addresses that change between runs. Lookup is by address alone, so the objects must
// stay alive while the dumper is in use; a new object at a freed address would take over the old
// number.
std::string RunTimeShaderDumper::Ref(const char* prefix, const void* object)
{
    if (object == nullptr)
        return "-";
    std::map<const void*, int>::iterator it = m_Numbers.find(object);
    if (it == m_Numbers.end())
        it = m_Numbers.emplace(object, m_Counts[prefix]++).first;
    return FormatString("%s%d", prefix, it->second);
}

std::string RunTimeShaderDumper::DumpState(const Vorlex::ShaderState& s)
{
    std::string out;
    out += "blend=" + Ref("B", s.blendState);
    // Ref has already written "-" for a missing state, so only the braces with its description are
    // left out.
    if (s.blendState != nullptr)
    {
        const GfxBlendState& b = s.blendState->sourceState;
        out += FormatString("{%d,%d,%d,%d,mask=%u,test=%d,pass=%d}", b.srcBlend, b.dstBlend, b.srcBlendAlpha,
                            b.dstBlendAlpha, b.renderTargetWriteMask, b.alphaTest, int(b.passFlag));
    }
    out += " depth=" + Ref("D", s.depthState);
    if (s.depthState != nullptr)
        out += FormatString("{%d,%d}", int(s.depthState->sourceState.depthWrite), s.depthState->sourceState.depthFunc);
    out += " raster=" + Ref("R", s.rasterState);
    if (s.rasterState != nullptr)
        out += FormatString("{%d,%d,%g}", s.rasterState->sourceState.cullMode, s.rasterState->sourceState.depthBias,
                            s.rasterState->sourceState.slopeScaledDepthBias);
    out += "\n      alphaRef=" + DumpFloatOrProperty(s.alphaRef) + " shininess=" + DumpFloatOrProperty(s.shininess);
    out += FormatString(" lighting=%d alphaToMask=%d separateSpecular=%d colorMaterial=%d", int(s.lighting),
                        int(s.alphaToMask), int(s.separateSpecular), s.colorMaterial);
    out += "\n      color=" + Color(s.constantColor) + " diffuse=" + Color(s.diffuse) +
           " ambient=" + Color(s.ambient) + " specular=" + Color(s.specular) +
           " emission=" + Color(s.emission);
    out += FormatString("\n      fog mode=%d", s.fogMode) + " start=" + DumpFloatOrProperty(s.fogStart) +
           " end=" + DumpFloatOrProperty(s.fogEnd) + " density=" + DumpFloatOrProperty(s.fogDensity) +
           " color=" + Color(s.fogColor);
    out += FormatString("\n      programFailed=%d", int(s.programFailed));
    // Empty slots are skipped, which is why the slot number is printed with each set.
    for (int slot = 0; slot < Vorlex::kProgramSlotCount; ++slot)
    {
        const Vorlex::ProgramVariantSet* set = s.programs[slot];
        if (set == nullptr)
            continue;
        out += FormatString("\n      program slot=%d ", slot) + Ref("V", set) +
               FormatString(" refs=%d variants=%d shadowKeywords=%d", set->GetRefCount(), set->GetCount(),
                            int(set->UsesShadowKeywords()));
        // Variants that share one program show the same P number, and a variant without a program
        // shows "-".
        for (int i = 0; i < set->GetCount(); ++i)
            out += FormatString("\n        variant keywords=0x%08x ", set->GetKeywords(i)) + Ref("P", set->GetProgram(i));
    }
    return out;
}

std::string RunTimeShaderDumper::DumpPass(const Vorlex::Pass& pass)
{
    // This has to be read before the Ref call on the next line, which enters the pass in
    // m_Numbers. Read after it, every pass would count as seen and no body would ever be written.
    const bool seen = m_Numbers.count(&pass) != 0;
    std::string out = "  " + std::string(KindName(pass.kind)) + " " + Ref("#", &pass);
    // Only the low 16 bits are printed as options, since the light mode is written by name. A
    // field of 0x00030005 gives options=5.
    out += FormatString(" refs=%d name=\"%s\" lightMode=%s options=%u", pass.refCount, pass.name.c_str(),
                        Vorlex::GetLightModeName(pass.GetLightMode()), pass.lightModeAndOptions & 0xFFFF);
    if (!pass.tags.empty())
        out += " tags=" + DumpTags(pass.tags);
    out += "\n";
    // A shared pass is written out once.
    if (seen)
        return out;
    if (pass.kind == Vorlex::kPassGrab)
    {
        // A name ID of -1 means the pass names no texture of its own, and the default name is
        // printed.
        out += "    texture=" + std::string(pass.grabTextureName == -1 ? "_GrabTexture" : GetShaderPropertyName(pass.grabTextureName)) + "\n";
        return out;
    }
    // Only normal passes have channels, state and stages written; any other kind ends with its
    // header line.
    if (pass.kind != Vorlex::kPassNormal)
        return out;
    // For combiners only their presence is recorded, as the pointer value would differ between
    // runs.
    out += "    channels " + DumpRunTimeChannels(pass.channels) + FormatString(" combiners=%s\n", pass.combiners ? "made" : "none");
    out += "    state " + DumpState(pass.state) + "\n";
    for (int i = 0; i < pass.stageCount; ++i)
    {
        const TextureStage& stage = pass.stages[i];
        out += FormatString("    stage [%s] matrix=%s color=0x%08x alpha=0x%08x", GetShaderPropertyName(stage.texturePropertyID),
                            stage.matrixPropertyID == -1 ? "none" : GetShaderPropertyName(stage.matrixPropertyID),
                            stage.colorCombiner, stage.alphaCombiner);
        // The constant color is written only when the stage set one, so an unset value never
        // reaches the dump.
        if (stage.constantColorSet)
            out += " constant=" + Color(stage.constantColor);
        out += "\n";
    }
    return out;
}

std::string RunTimeShaderDumper::Dump(const Vorlex::IntShader& shader)
{
    std::string out = FormatString("shader queue=%d lod=%d ignoreProjector=%d active=[%d,%d,%d,%d]\n", shader.queue,
                                   shader.lod, int(shader.ignoreProjector), shader.activeSubShader[0],
                                   shader.activeSubShader[1], shader.activeSubShader[2], shader.activeSubShader[3]);
    if (!shader.fallbackName.empty())
        out += "fallback \"" + shader.fallbackName + "\"\n";
    for (const auto& dependency : shader.dependencies)
        out += "dependency \"" + dependency.first + "\" = \"" + dependency.second + "\"\n";
    out += "used";
    for (int id : shader.usedShaderIDs)
        out += FormatString(" %d", id);
    out += "\n";
    // A shader without a property sheet simply gets no property lines.
    if (const Vorlex::PropertySheet* sheet = shader.properties.get())
    {
        for (const auto& f : sheet->GetFloats())
            out += FormatString("float [%s] = %g\n", GetShaderPropertyName(f.first), f.second);
        for (const auto& v : sheet->GetVectors())
            out += FormatString("vector [%s] = ", GetShaderPropertyName(v.first)) + Vector(v.second) + "\n";
        for (const auto& t : sheet->GetTexEnvs())
        {
            // The entry's texEnv is dereferenced unchecked, so each entry in the sheet must have
            // one.
            const Vorlex::TexEnv& env = *t.second.texEnv;
            out += FormatString("texenv [%s] dim=%d declared=%d texgen=%d default=%s matrix=%s identity=%d\n",
                                GetShaderPropertyName(t.first), env.dimension, env.declaredDimension, env.texGenMode,
                                env.defaultTextureNameID == -1 ? "none" : GetShaderPropertyName(env.defaultTextureNameID),
                                env.matrixPropertyID == -1 ? "none" : GetShaderPropertyName(env.matrixPropertyID),
                                int(env.identityMatrix));
        }
    }
    for (const Vorlex::SubShader* subShader : shader.subShaders)
    {
        // passCount is printed beside the real size of the pass list, so a count that differs from
        // the list is visible, as in passCount=2/3. The temporary string behind c_str() lives
        // until the whole statement ends.
        out += FormatString("subshader lod=%d passCount=%d/%d mask=%s forwardAdd=%d forwardAddShadows=%d shadowOnly=%d",
                            subShader->lod, subShader->passCount, int(subShader->passes.size()),
                            DumpRenderPathMask(subShader->renderPathMask).c_str(), int(subShader->hasForwardAdd),
                            int(subShader->forwardAddUsesShadowKeywords), int(subShader->shadowPassesOnly));
        if (!subShader->tags.empty())
            out += " tags=" + DumpTags(subShader->tags);
        out += "\n  channels " + DumpRunTimeChannels(subShader->channels) + "\n";
        // A pass already written under an earlier subshader gives only its header line here, with
        // the same # number.
        for (const Vorlex::Pass* pass : subShader->passes)
            out += DumpPass(*pass);
    }
    return out;
}
