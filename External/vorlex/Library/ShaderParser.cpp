/*
 * Carries out the actions the grammar triggers while it reads shader text, and collects their
 * results as parsed records. Run drives one parse with a stack of states: a block starts as a copy
 * of the state around it, and its changes disappear when it is popped unless its End method saves
 * them. Passes, stages, programs and tags wait in members until the matching End call moves them
 * on, so Begin and End calls must pair and nest. The current shader's name is the one value shared
 * across the process.
 */
#include "External/vorlex/Library/ShaderParser.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "External/vorlex/Library/ParseContext.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace Vorlex
{
namespace
{
// Created on first use and kept for the whole process. Run empties it at the start but not at the
// end, so the last parsed name stays readable afterwards.
std::string& CurrentShaderName()
{
    static std::string name;
    return name;
}

// Sources 0 position, 1 normal, 2 colour, 3 and 4 the two texture
// coordinate sets, 5 tangent; targets as ChannelAssigns numbers them.
bool IsValidChannelBinding(int source, int target)
{
    // Tested before the source, so these targets accept whatever source number comes in. For the
    // others, source 3 to target 4 is valid while source 0 to target 2 is not.
    if (target >= 13 && target <= 28)
        return true;
    if (source == 0)
        return target == 1;
    if (source == 1)
        return target == 3;
    if (source == 2)
        return target == 2;
    if (source >= 3 && source <= 5)
        return target >= 4 && target <= 12;
    return false;
}
} // namespace

const std::string& GetCurrentShaderName()
{
    return CurrentShaderName();
}

void SetCurrentShaderName(const std::string& name)
{
    CurrentShaderName() = name;
}

// Tells whether a sub-program is meant for the renderer by searching its name for the API word
// anywhere in it; a null name suits every renderer.
bool SubProgramMatchesRenderer(int renderer, const char* name)
{
    if (name == nullptr)
        return true;
    // The API word a sub-program's name carries for each renderer; "gles "
    // keeps its blank so that "glesdesktop " alone does not match it.
    const char* word;
    switch (renderer)
    {
    case 0: word = "opengl"; break;
    case 1: word = "d3d9"; break;
    case 2: word = "d3d11"; break;
    case 3: word = "ps3"; break;
    // No named sub-program matches this renderer, whereas a renderer number not listed here
    // accepts them all.
    case 5: return false;
    case 6: word = "xbox360"; break;
    case 8: word = "gles "; break;
    case 9: word = "molehill"; break;
    case 10: word = "glesdesktop "; break;
    default: return true;
    }
    return strstr(name, word) != nullptr;
}

std::unique_ptr<ParsedShader> ParseShaderText(const char* text, size_t length, int renderer, ShaderErrors& errors)
{
    // The context lives for this one call, so no parse state carries over to the next text apart
    // from the shared shader name.
    ParseContext context(renderer, errors);
    return context.Run(text, length);
}

GrammarColor MakeGrammarColor(GrammarValue r, GrammarValue g, GrammarValue b, GrammarValue a)
{
    GrammarColor color;
    color.components[0] = r;
    color.components[1] = g;
    color.components[2] = b;
    color.components[3] = a;
    // A propertyID of -1 with a null name marks a colour written as numbers; MakeColor then has no
    // string to free.
    color.propertyID = -1;
    color.name = nullptr;
    return color;
}

GrammarColor MakeGrammarColorReference(char* name)
{
    GrammarValue none = {0.0f, -1};
    GrammarColor color = MakeGrammarColor(none, none, none, none);
    color.propertyID = GetShaderPropertyID(name);
    // The string is not copied. It travels with the colour until MakeColor frees it, so it must
    // come from malloc and the colour must reach MakeColor once.
    color.name = name;
    return color;
}

FloatOrProperty MakeFloat(GrammarValue value)
{
    FloatOrProperty result;
    result.value = value.value;
    result.propertyID = value.propertyID;
    return result;
}

int PropertyIDOf(const std::string& name)
{
    return GetShaderPropertyID(name.c_str());
}

// Packs four values into one byte each, highest first: 2, 1, 3, 4 gives 0x02010304. Arguments must
// lie in 0-255, since a larger one would carry into the byte above it.
uint32_t CombinerWord(int scale, int argument0, int operation, int argument1)
{
    return (uint32_t(scale) << 24) + (uint32_t(argument0) << 16) + (uint32_t(operation) << 8) + uint32_t(argument1);
}

// Cuts towards zero, so 2.9 gives 2 and -2.9 gives -2. NaN and values beyond the int range are
// handled first because casting them is undefined behaviour.
int TruncateToInt(float value)
{
    if (std::isnan(value))
        return 0;
    // The limit is 2 to the power 31, because INT_MAX itself has no exact float and would round up
    // to this value.
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(value);
}

// The scanner gets the same error list, so its messages and the grammar's end up together.
ParseContext::ParseContext(int renderer, ShaderErrors& errors)
    : m_Errors(errors), m_Renderer(renderer), m_Scanner(&errors), m_SkipSubProgram(false), m_KeywordBlock(0)
{
}

ParseContext::~ParseContext()
{
}

std::unique_ptr<ParsedShader> ParseContext::Run(const char* text, size_t length)
{
    // The root state has to be there before the grammar runs, as the first block copies it and
    // settings are written to the top of the stack.
    m_States.push_back(std::unique_ptr<ParserState>(new ParserState(ParserState::MakeRoot())));
    CurrentShaderName().clear();
    m_Shader.reset(new ParsedShader());

    m_Scanner.ScanFromString(text, length);
    int result = RunShaderGrammar(this, m_Scanner.GetHandle());

    // A failed parse may leave states of the blocks it was in.
    m_States.clear();
    // A grammar failure discards everything collected. Errors logged by the actions alone leave
    // the records in place for the caller to judge.
    if (result != 0)
        m_Shader.reset();
    return std::move(m_Shader);
}

void ParseContext::ReportParseError(const char* message)
{
    AddError(std::string("Parse error: ") + message, Line(), false);
}

void ParseContext::AddError(const std::string& message, int line, bool isWarning)
{
    AddShaderError(m_Errors, message, line, isWarning);
}

// Copying the top gives the new block all settings of the enclosing one, which it can then change
// without touching them.
void ParseContext::PushState()
{
    m_States.push_back(std::unique_ptr<ParserState>(new ParserState(Top())));
}

void ParseContext::PopState()
{
    m_States.pop_back();
}

void ParseContext::SetShaderName(const std::string& name)
{
    // The name is kept both in the record and process-wide, where GetCurrentShaderName can read it
    // while the rest of the text is parsed.
    m_Shader->name = name;
    CurrentShaderName() = name;
}

void ParseContext::AddVectorProperty(const std::string& name, const std::string& description, int kind,
                                     const GrammarVector& values)
{
    ParserProperty property;
    property.name = name;
    property.description = description;
    property.kind = kind;
    for (int i = 0; i < 4; ++i)
        property.values[i] = values.values[i];
    m_Shader->properties.push_back(property);
}

void ParseContext::AddFloatProperty(const std::string& name, const std::string& description, float value)
{
    ParserProperty property;
    property.name = name;
    property.description = description;
    property.kind = kParserPropertyFloat;
    property.values[0] = value;
    m_Shader->properties.push_back(property);
}

void ParseContext::AddRangeProperty(const std::string& name, const std::string& description, float defaultValue,
                                    float minimum, float maximum)
{
    ParserProperty property;
    property.name = name;
    property.description = description;
    property.kind = kParserPropertyRange;
    // The default comes first, as for a plain float, so BuildDefaultProperties can read element 0
    // for both kinds.
    property.values[0] = defaultValue;
    property.values[1] = minimum;
    property.values[2] = maximum;
    m_Shader->properties.push_back(property);
}

// The texgen mode and matrix name wait here until AddTextureProperty takes them, so both setters
// must be called before it.
void ParseContext::SetTexturePropertyTexGen(int mode)
{
    m_TextureOptions.texGenMode = mode;
}

void ParseContext::SetTexturePropertyMatrix(const std::string& name)
{
    m_TextureOptions.matrixName = name;
}

void ParseContext::AddTextureProperty(const std::string& name, const std::string& description, int dimension,
                                      const std::string& defaultName)
{
    ParserProperty property;
    property.name = name;
    property.description = description;
    property.kind = kParserPropertyTexture;
    property.texture = m_TextureOptions;
    property.texture.defaultName = defaultName;
    // After the options: a dimension written among them never wins.
    property.texture.dimension = dimension;
    m_Shader->properties.push_back(property);
    // Resets the waiting options, or the next texture would inherit this one's texgen mode and
    // matrix.
    m_TextureOptions = TexturePropertyDefault();
}

void ParseContext::EndSubShader()
{
    std::unique_ptr<ParsedSubShader> subShader(new ParsedSubShader());
    subShader->passes = std::move(m_SubShaderPasses);
    // A moved-from vector is valid but its content is unspecified, so it is cleared before the
    // next subshader adds passes.
    m_SubShaderPasses.clear();
    // Tags and LOD live in the block's own state and must be read before PopState destroys it.
    subShader->tags = Top().tags;
    subShader->lod = Top().lod;
    PopState();
    m_Shader->subShaders.push_back(std::move(subShader));
}

// Subshaders inside the category already copied what they inherited, so the category's state can
// simply be dropped.
void ParseContext::EndCategory()
{
    PopState();
}

void ParseContext::SetFallback(const std::string& name)
{
    m_Shader->fallbackName = name;
}

void ParseContext::SetFallbackOff()
{
    m_Shader->fallbackOff = true;
}

void ParseContext::AddDependency(const std::string& name, const std::string& shaderName)
{
    m_Shader->dependencies.push_back(std::make_pair(name, shaderName));
}

void ParseContext::BeginPass()
{
    PushState();
    // Emptied so that a program left from earlier is neither taken into this pass nor reported as
    // a duplicate by EndProgram.
    for (std::unique_ptr<ParsedSubProgramList>& slot : m_ProgramSlots)
        slot.reset();
    m_Stages.clear();
}

// Takes a full copy of the pass's state, including settings inherited from the blocks around it,
// before the pop, then moves in the stages and programs gathered since BeginPass.
void ParseContext::EndPass()
{
    std::unique_ptr<ParserPass> pass(new ParserPass());
    pass->state = Top();
    pass->stages = std::move(m_Stages);
    m_Stages.clear();
    for (int slot = 0; slot < kParserProgramSlotCount; ++slot)
        pass->programs[slot] = std::move(m_ProgramSlots[slot]);
    PopState();
    m_SubShaderPasses.push_back(std::move(pass));
}

void ParseContext::BeginGrabPass()
{
    m_GrabPass.reset(new ParserGrabPass());
}

void ParseContext::MergeTagsIntoGrabPass()
{
    // insert keeps the value of a tag name the pass already has.
    m_GrabPass->tags.insert(m_TagBlock.begin(), m_TagBlock.end());
}

void ParseContext::SetGrabPassName(const std::string& name)
{
    // Pass names are stored in upper case here and in SetName, whereas the grab texture's name
    // keeps its spelling because it becomes a property ID.
    m_GrabPass->name = ToUpperString(name);
}

void ParseContext::SetGrabPassTextureName(const std::string& name)
{
    m_GrabPass->textureName = name;
}

void ParseContext::EndGrabPass()
{
    // The move leaves m_GrabPass null, so BeginGrabPass must run before further grab pass calls.
    m_SubShaderPasses.push_back(std::move(m_GrabPass));
}

void ParseContext::AddUsePass(const std::string& reference)
{
    m_SubShaderPasses.push_back(std::unique_ptr<ParserBasePass>(new ParserUsePass(reference)));
}

void ParseContext::SetLOD(float lod)
{
    // The fraction is cut off: 200.7 becomes 200.
    Top().lod = TruncateToInt(lod);
}

void ParseContext::SetName(const std::string& name)
{
    Top().name = ToUpperString(name);
}

void ParseContext::BeginTags()
{
    m_TagBlock.clear();
}

void ParseContext::AddTagPair(const std::string& name, const std::string& value)
{
    // Names and values are registered in the same table of strings, so a tag is stored as a pair
    // of IDs.
    int nameID = GetShaderTagID(name.c_str());
    int valueID = GetShaderTagID(value.c_str());
    // Within one block a later pair overwrites an earlier one of that name.
    m_TagBlock[nameID] = valueID;
}

// The state was copied from the enclosing block, so a tag inherited from there wins over one of
// the same name written in this block.
void ParseContext::MergeTagsIntoState()
{
    // Names the state already has keep their values.
    Top().tags.insert(m_TagBlock.begin(), m_TagBlock.end());
}

void ParseContext::BeginBindChannels()
{
    // Collects one block's bindings apart from the state, which receives them together in
    // EndBindChannels.
    m_BindBlock = ParserChannelAssigns();
}

void ParseContext::AddChannelBinding(const std::string& sourceName, int target)
{
    int source = ChannelAssigns::GetSourceChannelIndex(sourceName.c_str());
    // A bad binding is logged as an error and left out while parsing goes on. ParseShader later
    // refuses the shader because of that error.
    if (!IsValidChannelBinding(source, target))
    {
        AddError(FormatString("Invalid channel binding (%d to %d)", source, target), 0, false);
        return;
    }
    m_BindBlock.Bind(source, target);
}

void ParseContext::EndBindChannels()
{
    Top().channels.MergeFrom(m_BindBlock);
}

// Material values belong to the enclosing state, so these five are copied down one level before
// the pop; other changes made in the block are lost. At least two states must be on the stack.
void ParseContext::EndMaterialBlock()
{
    ParserState& block = Top();
    ParserState& below = *m_States[m_States.size() - 2];
    below.ambient = block.ambient;
    below.diffuse = block.diffuse;
    below.specular = block.specular;
    below.emission = block.emission;
    below.shininess = block.shininess;
    // Both references above are used up by now, since the pop destroys the state that block refers
    // to.
    PopState();
}

// Works like EndMaterialBlock, carrying the fog settings to the state below.
void ParseContext::EndFogBlock()
{
    ParserState& block = Top();
    ParserState& below = *m_States[m_States.size() - 2];
    below.fogColor = block.fogColor;
    below.fogMode = block.fogMode;
    below.fogDensity = block.fogDensity;
    below.fogStart = block.fogStart;
    below.fogEnd = block.fogEnd;
    PopState();
}

// Turns a grammar colour into its record and takes over the name string, which is why the argument
// is not const.
ColorOrProperty ParseContext::MakeColor(GrammarColor& color)
{
    ColorOrProperty result;
    FloatOrProperty* components[4] = {&result.r, &result.g, &result.b, &result.a};
    for (int i = 0; i < 4; ++i)
        *components[i] = MakeFloat(color.components[i]);
    result.propertyID = color.propertyID;
    if (color.name != nullptr)
    {
        result.name = color.name;
        free(color.name);
        // Cleared so that a second call with the same colour does not free the string twice.
        color.name = nullptr;
    }
    return result;
}

void ParseContext::SetAlphaTest(int function, GrammarValue reference)
{
    Top().alphaTest = function;
    Top().alphaRef = MakeFloat(reference);
}

void ParseContext::SetBlend(int src, int dst, int srcAlpha, int dstAlpha)
{
    ParserState& top = Top();
    top.srcBlend = src;
    top.dstBlend = dst;
    top.srcBlendAlpha = srcAlpha;
    top.dstBlendAlpha = dstAlpha;
}

// The kind is remembered because the slot is not chosen until EndProgram.
void ParseContext::BeginProgram(const std::string& kind)
{
    m_ProgramKind = kind;
    m_ProgramBlock.reset(new ParsedSubProgramList());
}

void ParseContext::EndProgram()
{
    // Moved into a local first, so with an unknown kind the early return frees the list and leaves
    // no program pending.
    std::unique_ptr<ParsedSubProgramList> list = std::move(m_ProgramBlock);
    int slot;
    if (m_ProgramKind == "vp")
        slot = kParserProgramSlotVertex;
    else if (m_ProgramKind == "fp")
        slot = kParserProgramSlotFragment;
    else
    {
        AddError("Shader program had errors", Line(), false);
        return;
    }
    // A second program of one kind is logged as an error, yet still replaces the first in its
    // slot.
    if (m_ProgramSlots[slot])
        AddError(FormatString("Shader program of type '%s' already exists", m_ProgramKind.c_str()), Line(), false);
    m_ProgramSlots[slot] = std::move(list);
}

void ParseContext::BeginSubProgram(const char* name)
{
    // While this flag is set, the calls for the sub-program's items do nothing; EndSubProgram
    // clears it.
    m_SkipSubProgram = name != nullptr && !SubProgramMatchesRenderer(m_Renderer, name);
}

// Creates the sub-program when its first item arrives and returns the same one for later items.
// Null means it is being skipped, so callers must test the result.
ParsedSubProgram* ParseContext::SubProgramForItem()
{
    if (m_SkipSubProgram)
        return nullptr;
    if (!m_SubProgram)
        m_SubProgram.reset(new ParsedSubProgram());
    return m_SubProgram.get();
}

void ParseContext::EndSubProgram()
{
    // Nothing is added when the sub-program was skipped or had no items. The move also leaves the
    // pointer null, so the next one starts fresh.
    if (m_SubProgram)
        m_ProgramBlock->push_back(std::move(m_SubProgram));
    m_SkipSubProgram = false;
}

void ParseContext::SetProgramText(const std::string& text)
{
    if (ParsedSubProgram* program = SubProgramForItem())
        program->text = text;
}

void ParseContext::AddProgramBinding(const std::string& sourceName, int target)
{
    // Program bindings are taken as written, without the check BindChannels makes.
    if (ParsedSubProgram* program = SubProgramForItem())
        program->channels.Bind(ChannelAssigns::GetSourceChannelIndex(sourceName.c_str()), target);
}

// While the sub-program has constant buffers, its vector and matrix
// parameters go to the last one.
template <class Param>
void AppendProgramParam(ParsedSubProgram& program, const Param& param, std::vector<Param> ParsedSubProgram::*own,
                        std::vector<Param> ParsedSubProgram::ConstantBuffer::*inBuffer)
{
    // Order in the text matters: a parameter written before the first buffer goes to the
    // sub-program's own list, one written after it to the latest buffer.
    if (!program.constantBuffers.empty())
        (program.constantBuffers.back().*inBuffer).push_back(param);
    else
        (program.*own).push_back(param);
}

void ParseContext::AddProgramVector(const std::string& name, float index, int dim)
{
    if (ParsedSubProgram* program = SubProgramForItem())
        AppendProgramParam(*program, ParsedSubProgram::VectorParam{name, TruncateToInt(index), dim},
                           &ParsedSubProgram::vectorParams, &ParsedSubProgram::ConstantBuffer::vectorParams);
}

void ParseContext::AddProgramMatrix(const std::string& name, float index, float rowCount)
{
    if (ParsedSubProgram* program = SubProgramForItem())
        AppendProgramParam(*program, ParsedSubProgram::MatrixParam{name, TruncateToInt(index), TruncateToInt(rowCount)},
                           &ParsedSubProgram::matrixParams, &ParsedSubProgram::ConstantBuffer::matrixParams);
}

void ParseContext::AddProgramTexture(const std::string& name, bool hasUnit, float unit, int dimension)
{
    ParsedSubProgram* program = SubProgramForItem();
    if (program == nullptr)
        return;
    // Without a written unit the texture takes the number of textures listed so far, so the third
    // one gets unit 2, whatever units the earlier ones named.
    int textureUnit = hasUnit ? TruncateToInt(unit) : static_cast<int>(program->textureParams.size());
    program->textureParams.push_back({name, textureUnit, dimension});
}

void ParseContext::BeginKeywords()
{
    m_KeywordBlock = 0;
}

void ParseContext::AddKeyword(const std::string& name)
{
    // Leaves before the lookup, so keywords of a skipped sub-program are not looked up at all.
    if (m_SkipSubProgram)
        return;
    int index = GetShaderKeywordIndex(name);
    // The mask has 32 bits: index 5 sets 0x20, while an index of 32 or more has no bit, and
    // shifting by it would be undefined, so that keyword is left out.
    if (index < 32)
        m_KeywordBlock |= 1u << index;
}

void ParseContext::EndKeywords()
{
    // Assigns rather than merges, so with several keyword blocks the last one counts.
    if (ParsedSubProgram* program = SubProgramForItem())
        program->keywords = m_KeywordBlock;
}

void ParseContext::AddConstantBuffer(const std::string& name, float size)
{
    if (ParsedSubProgram* program = SubProgramForItem())
    {
        ParsedSubProgram::ConstantBuffer buffer;
        buffer.name = name;
        buffer.size = TruncateToInt(size);
        // From here on this buffer is the last one and receives the vector and matrix parameters
        // that follow.
        program->constantBuffers.push_back(buffer);
    }
}

void ParseContext::AddConstantBufferBinding(const std::string& name, float index)
{
    if (ParsedSubProgram* program = SubProgramForItem())
        program->constantBufferBindings.push_back({name, TruncateToInt(index)});
}

void ParseContext::BeginStage(const std::string& textureName)
{
    // Starting from a fresh stage keeps the previous one's colour, combiners and matrix out of
    // this one.
    m_Stage = TextureStage();
    m_Stage.texturePropertyID = GetShaderPropertyID(textureName.c_str());
}

void ParseContext::SetStageConstantColor(GrammarColor& color)
{
    // MakeColor also frees the colour's name, so the grammar must not use that string afterwards.
    m_Stage.constantColor = MakeColor(color);
    m_Stage.constantColorSet = true;
}

void ParseContext::SetStageCombiners(uint32_t colorWord, uint32_t alphaWord)
{
    m_Stage.colorCombiner = colorWord;
    m_Stage.alphaCombiner = alphaWord;
}

void ParseContext::SetStageMatrix(const std::string& name)
{
    m_Stage.matrixPropertyID = GetShaderPropertyID(name.c_str());
}

void ParseContext::EndStage()
{
    // Stages are stored in written order, and BuildPass keeps that order for the run-time array.
    m_Stages.push_back(m_Stage);
}
} // namespace Vorlex
