/*
 * Turns the parser's records into indented text, one record a line. Control starts in
 * DumpParsedShader, which writes the shader's own lines and then hands one growing string down
 * through passes to programs, each level adding deeper indentation. Value formatters return short
 * strings instead, so the same text for a colour, a channel set or a tag map serves both the full
 * dump and a test that asks for one value. Optional parts are written only when set, which makes a
 * missing word mean the default. Nothing is kept between calls, but property and tag IDs are
 * looked up in the global name tables.
 */
#include "Tests/External/vorlex/Library/ParsedShaderDump.h"

#include <cstdio>

#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// %g keeps six significant digits and drops trailing zeros: 1.0f gives "1" and 1/3 gives
// "0.333333". Comparisons below use the raw floats, so a field can be listed although its text
// equals that of the root value.
std::string Number(float value)
{
    return FormatString("%g", value);
}

// Escaping line breaks keeps a record on one line of the dump. The backslash is escaped too, so a
// real newline and the two characters \n in the source text stay distinguishable. Other control
// characters pass through as they are.
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out + "\"";
}

// The brackets tell a property from literal text: an ID of -1 gives a bare "none", a property of
// that name "[none]".
std::string PropertyName(int propertyID)
{
    return propertyID == -1 ? std::string("none") : std::string("[") + GetShaderPropertyName(propertyID) + "]";
}

// Exact comparison without tolerance, on both the literal and the binding: the same number bound
// to a property counts as different.
bool SameFloat(const FloatOrProperty& a, const FloatOrProperty& b)
{
    return a.value == b.value && a.propertyID == b.propertyID;
}

// A colour can be bound as a whole or component by component, so both levels have to match.
bool SameColor(const ColorOrProperty& a, const ColorOrProperty& b)
{
    return SameFloat(a.r, b.r) && SameFloat(a.g, b.g) && SameFloat(a.b, b.b) && SameFloat(a.a, b.a) &&
           a.propertyID == b.propertyID && a.name == b.name;
}

// Compares the source of each target, even one whose mask bit is clear. A source left behind
// without its bit thus counts as a difference, and DumpChannels then shows it as stray.
bool SameChannels(const Vorlex::ParserChannelAssigns& a, const Vorlex::ParserChannelAssigns& b)
{
    if (a.targetMask != b.targetMask || a.sourceMask != b.sourceMask)
        return false;
    for (int t = 0; t < Vorlex::kParserChannelTargetCount; ++t)
        if (a.sources[t] != b.sources[t])
            return false;
    return true;
}

const char* PropertyKindName(int kind)
{
    switch (kind)
    {
    case Vorlex::kParserPropertyColor: return "color";
    case Vorlex::kParserPropertyVector: return "vector";
    case Vorlex::kParserPropertyFloat: return "float";
    case Vorlex::kParserPropertyRange: return "range";
    case Vorlex::kParserPropertyTexture: return "texture";
    }
    // An unknown kind still yields a printable line.
    return "?";
}

// Serves a program's loose parameters and those inside a constant buffer; the caller's indent,
// eight or ten blanks, is what tells them apart in the text.
void DumpProgramParams(std::string& out, const char* indent, const std::vector<Vorlex::ParsedSubProgram::VectorParam>& vectors,
                       const std::vector<Vorlex::ParsedSubProgram::MatrixParam>& matrices)
{
    for (const auto& p : vectors)
        out += FormatString("%svector [%s] index=%d dim=%d\n", indent, p.name.c_str(), p.index, p.dim);
    for (const auto& p : matrices)
        out += FormatString("%smatrix [%s] index=%d rows=%d\n", indent, p.name.c_str(), p.index, p.rowCount);
}

void DumpSubProgram(std::string& out, const Vorlex::ParsedSubProgram& program)
{
    out += "      subprogram text=" + Quoted(program.text) + "\n";
    // A program that binds no target gets no bind line, since DumpChannels would still return its
    // "sources=" part.
    if (program.channels.targetMask != 0)
        out += "        bind " + DumpChannels(program.channels) + "\n";
    if (program.keywords != 0)
        out += FormatString("        keywords 0x%08x\n", program.keywords);
    DumpProgramParams(out, "        ", program.vectorParams, program.matrixParams);
    for (const auto& p : program.textureParams)
        out += FormatString("        texture [%s] unit=%d dim=%d\n", p.name.c_str(), p.unit, p.dim);
    for (const auto& buffer : program.constantBuffers)
    {
        out += FormatString("        cbuffer %s size=%d\n", Quoted(buffer.name).c_str(), buffer.size);
        DumpProgramParams(out, "          ", buffer.vectorParams, buffer.matrixParams);
    }
    for (const auto& b : program.constantBufferBindings)
        out += FormatString("        bindcb %s index=%d\n", Quoted(b.name).c_str(), b.index);
}

// The kind field decides which derived type the record is cast to, without a run-time check, so
// kind must agree with the type that was created.
void DumpPass(std::string& out, const Vorlex::ParserBasePass& base)
{
    if (base.kind == Vorlex::kParserPassUse)
    {
        out += "  usepass " + Quoted(static_cast<const Vorlex::ParserUsePass&>(base).reference) + "\n";
        return;
    }
    if (base.kind == Vorlex::kParserPassGrab)
    {
        const Vorlex::ParserGrabPass& grab = static_cast<const Vorlex::ParserGrabPass&>(base);
        out += "  grabpass name=" + Quoted(grab.name) + " texture=" + Quoted(grab.textureName);
        if (!grab.tags.empty())
            out += " tags=" + DumpTags(grab.tags);
        out += "\n";
        return;
    }
    // Whatever is neither a use nor a grab pass is taken as a full pass.
    const Vorlex::ParserPass& pass = static_cast<const Vorlex::ParserPass&>(base);
    out += "  pass\n";
    // An empty result means the state equals the root state, and the line is dropped.
    std::string state = DumpStateDifferences(pass.state);
    if (!state.empty())
        out += "    state " + state + "\n";
    for (const TextureStage& stage : pass.stages)
    {
        out += FormatString("    stage %s color=0x%08x alpha=0x%08x", PropertyName(stage.texturePropertyID).c_str(),
                            stage.colorCombiner, stage.alphaCombiner);
        if (stage.matrixPropertyID != -1)
            out += " matrix=" + PropertyName(stage.matrixPropertyID);
        if (stage.constantColorSet)
            out += " constant=" + DumpColorOrProperty(stage.constantColor);
        out += "\n";
    }
    // One name per slot. A larger slot count would compile but leave null names at the end, so
    // extend this list together with the count.
    static const char* const kSlotNames[Vorlex::kParserProgramSlotCount] = {"slot0", "vp", "fp"};
    for (int slot = 0; slot < Vorlex::kParserProgramSlotCount; ++slot)
    {
        // A null slot has no program block at all and prints nothing, while an empty list still
        // prints its heading with (0).
        if (!pass.programs[slot])
            continue;
        out += FormatString("    program %s (%d)\n", kSlotNames[slot], int(pass.programs[slot]->size()));
        for (const auto& program : *pass.programs[slot])
            DumpSubProgram(out, *program);
    }
}
} // namespace

// A bound value shows its literal part only when nonzero: property _Cutoff with 0.5 gives
// "[_Cutoff]+0.5", with 0 just "[_Cutoff]", and an unbound 0.5 gives "0.5".
std::string DumpFloatOrProperty(const FloatOrProperty& value)
{
    if (value.propertyID != -1)
        return PropertyName(value.propertyID) + (value.value != 0.0f ? "+" + Number(value.value) : "");
    return Number(value.value);
}

std::string DumpColorOrProperty(const ColorOrProperty& color)
{
    // A binding of the whole colour hides the four components, which are not printed then.
    if (color.propertyID != -1)
    {
        std::string out = PropertyName(color.propertyID);
        // The stored name is normally that of the ID; it is written out only when the two
        // disagree.
        if (color.name != GetShaderPropertyName(color.propertyID))
            out += " name=" + Quoted(color.name);
        return out;
    }
    return "(" + DumpFloatOrProperty(color.r) + ", " + DumpFloatOrProperty(color.g) + ", " +
           DumpFloatOrProperty(color.b) + ", " + DumpFloatOrProperty(color.a) + ")";
}

// Pairs read source->target in target order. With target bits 1 and 5 set, sources 0 and 3 and a
// source mask of 0x9, the result is "0->1,3->5 sources=0x9".
std::string DumpChannels(const Vorlex::ParserChannelAssigns& channels)
{
    std::string out;
    for (int t = 0; t < Vorlex::kParserChannelTargetCount; ++t)
        if (channels.targetMask & (1u << t))
            out += FormatString("%s%d->%d", out.empty() ? "" : ",", channels.sources[t], t);
    // Sources recorded for a target whose mask bit is clear; -1 stands for no source.
    for (int t = 0; t < Vorlex::kParserChannelTargetCount; ++t)
        if (!(channels.targetMask & (1u << t)) && channels.sources[t] != -1)
            out += FormatString(" stray %d->%d", channels.sources[t], t);
    // The mask is printed as stored and not rebuilt from the pairs, so a mismatch between the two
    // shows up.
    return out + FormatString(" sources=0x%x", channels.sourceMask);
}

std::string DumpTags(const Vorlex::ShaderTagMap& tags)
{
    std::string out = "{";
    // The opening brace is already in the string, hence a size above 1 means that a tag precedes.
    // Tags follow the map's own iteration order.
    for (const auto& tag : tags)
        out += FormatString("%s%s=%s", out.size() > 1 ? " " : "", Quoted(GetShaderTagName(tag.first)).c_str(),
                            Quoted(GetShaderTagName(tag.second)).c_str());
    return out + "}";
}

std::string DumpStateDifferences(const Vorlex::ParserState& state)
{
    // The reference is built afresh on each call, so the caller's state is compared with an
    // unmodified root.
    const Vorlex::ParserState root = Vorlex::ParserState::MakeRoot();
    std::string out;
    // Puts a blank before each field but the first, which lets DumpPass treat an empty string as
    // "no differences".
    auto field = [&out](const std::string& name, const std::string& value) {
        out += (out.empty() ? "" : " ") + name + "=" + value;
    };
    if (state.name != root.name) field("name", Quoted(state.name));
    if (state.depthTest != root.depthTest) field("ztest", std::to_string(state.depthTest));
    if (state.alphaTest != root.alphaTest) field("alphatest", std::to_string(state.alphaTest));
    if (!SameFloat(state.alphaRef, root.alphaRef)) field("alpharef", DumpFloatOrProperty(state.alphaRef));
    if (!SameFloat(state.shininess, root.shininess)) field("shininess", DumpFloatOrProperty(state.shininess));
    if (state.cull != root.cull) field("cull", std::to_string(state.cull));
    if (state.depthWrite != root.depthWrite) field("zwrite", std::to_string(state.depthWrite));
    if (state.lighting != root.lighting) field("lighting", std::to_string(state.lighting));
    if (state.alphaToMask != root.alphaToMask) field("alphatomask", std::to_string(state.alphaToMask));
    // The four blend factors form one field: if one differs, all are printed, so the text can be
    // read without knowing the root's values.
    if (state.srcBlend != root.srcBlend || state.dstBlend != root.dstBlend || state.srcBlendAlpha != root.srcBlendAlpha ||
        state.dstBlendAlpha != root.dstBlendAlpha)
        field("blend", FormatString("%d,%d,%d,%d", state.srcBlend, state.dstBlend, state.srcBlendAlpha, state.dstBlendAlpha));
    if (state.colorMask != root.colorMask) field("colormask", std::to_string(state.colorMask));
    if (!SameColor(state.constantColor, root.constantColor)) field("color", DumpColorOrProperty(state.constantColor));
    if (!SameColor(state.diffuse, root.diffuse)) field("diffuse", DumpColorOrProperty(state.diffuse));
    if (!SameColor(state.ambient, root.ambient)) field("ambient", DumpColorOrProperty(state.ambient));
    if (!SameColor(state.specular, root.specular)) field("specular", DumpColorOrProperty(state.specular));
    if (!SameColor(state.emission, root.emission)) field("emission", DumpColorOrProperty(state.emission));
    if (state.separateSpecular != root.separateSpecular) field("separatespecular", std::to_string(state.separateSpecular));
    if (!SameFloat(state.fogStart, root.fogStart)) field("fogstart", DumpFloatOrProperty(state.fogStart));
    if (!SameFloat(state.fogEnd, root.fogEnd)) field("fogend", DumpFloatOrProperty(state.fogEnd));
    if (!SameFloat(state.fogDensity, root.fogDensity)) field("fogdensity", DumpFloatOrProperty(state.fogDensity));
    if (!SameColor(state.fogColor, root.fogColor)) field("fogcolor", DumpColorOrProperty(state.fogColor));
    if (state.fogMode != root.fogMode) field("fogmode", std::to_string(state.fogMode));
    // Factor and units are likewise printed as a pair when either differs.
    if (state.offsetFactor != root.offsetFactor || state.offsetUnits != root.offsetUnits)
        field("offset", Number(state.offsetFactor) + "," + Number(state.offsetUnits));
    if (state.colorMaterial != root.colorMaterial) field("colormaterial", std::to_string(state.colorMaterial));
    if (!SameChannels(state.channels, root.channels)) field("bind", DumpChannels(state.channels));
    if (state.tags != root.tags) field("tags", DumpTags(state.tags));
    if (state.lod != root.lod) field("lod", std::to_string(state.lod));
    return out;
}

// A null shader is accepted and gives a line of its own, so the result of a parse can be passed on
// unchecked.
std::string DumpParsedShader(const Vorlex::ParsedShader* shader)
{
    if (shader == nullptr)
        return "no shader\n";
    std::string out = "shader " + Quoted(shader->name) + "\n";
    for (const Vorlex::ParserProperty& p : shader->properties)
    {
        out += "property " + p.name + " " + Quoted(p.description) + " " + PropertyKindName(p.kind);
        // The kind decides which members are read. A range takes its default from values[0] and
        // its limits from the next two, so {0.5, 0, 1} gives "0.5 in 0..1"; kinds not named here
        // print four values.
        if (p.kind == Vorlex::kParserPropertyTexture)
        {
            out += FormatString(" dim=%d default=%s", p.texture.dimension, Quoted(p.texture.defaultName).c_str());
            if (p.texture.texGenMode != 0)
                out += FormatString(" texgen=%d", p.texture.texGenMode);
            if (!p.texture.matrixName.empty())
                out += " matrix=[" + p.texture.matrixName + "]";
        }
        else if (p.kind == Vorlex::kParserPropertyFloat)
            out += " " + Number(p.values[0]);
        else if (p.kind == Vorlex::kParserPropertyRange)
            out += " " + Number(p.values[0]) + " in " + Number(p.values[1]) + ".." + Number(p.values[2]);
        else
            out += " (" + Number(p.values[0]) + ", " + Number(p.values[1]) + ", " + Number(p.values[2]) + ", " +
                   Number(p.values[3]) + ")";
        out += "\n";
    }
    for (const auto& subShader : shader->subShaders)
    {
        out += FormatString("subshader lod=%d", subShader->lod);
        if (!subShader->tags.empty())
            out += " tags=" + DumpTags(subShader->tags);
        out += "\n";
        for (const auto& pass : subShader->passes)
            DumpPass(out, *pass);
    }
    // The fallback name and the off flag are tested separately, so a record with both set gives
    // two lines.
    if (!shader->fallbackName.empty())
        out += "fallback " + Quoted(shader->fallbackName) + "\n";
    if (shader->fallbackOff)
        out += "fallback off\n";
    for (const auto& dependency : shader->dependencies)
        out += "dependency " + Quoted(dependency.first) + " = " + Quoted(dependency.second) + "\n";
    return out;
}

// Entries keep the order in which they are stored, and an empty list gives an empty string, so a
// test can compare with "".
std::string DumpShaderErrors(const ShaderErrors& errors)
{
    std::string out;
    for (const ShaderErrorEntry& entry : errors.GetEntries())
        out += FormatString("%d %s: %s\n", entry.line, entry.isWarning ? "warning" : "error", entry.message.c_str());
    return out;
}
