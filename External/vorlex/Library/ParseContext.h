#pragma once
// The working state of one parse and the actions the grammar runs
// (ShaderGrammar.y). Internal to the shader library.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "External/vorlex/Library/ParserRecords.h"
#include "External/vorlex/Library/ShaderErrors.h"
#include "External/vorlex/Library/ShaderScanner.h"

namespace Vorlex
{
// Plain values for the grammar's value stack, which is copied as bytes
// when it grows.
struct GrammarValue
{
    float value;
    int propertyID;
};
struct GrammarColor
{
    GrammarValue components[4];
    int propertyID;
    char* name;   // malloc'ed name of a referenced property, or null
};
struct GrammarVector
{
    float values[4];
};

GrammarColor MakeGrammarColor(GrammarValue r, GrammarValue g, GrammarValue b, GrammarValue a);
// Takes the name.
GrammarColor MakeGrammarColorReference(char* name);
FloatOrProperty MakeFloat(GrammarValue value);
int PropertyIDOf(const std::string& name);

// Arguments are combiner sources 0-7, OR 8 for "one minus"; the operation
// byte is 0 (replace), 1 (modulate), 2-7 or 0x80 + source (interpolate), or
// 0xA0/0xC0/0xE0 + the second argument for multiply-add, multiply-add signed
// and multiply-subtract.
uint32_t CombinerWord(int scale, int argument0, int operation, int argument1);

// Floats given where the records keep integers: truncated toward zero,
// saturating at the int range (NaN gives 0).
int TruncateToInt(float value);

class ParseContext
{
public:
    ParseContext(int renderer, ShaderErrors& errors);
    ~ParseContext();
    ParseContext(const ParseContext&) = delete;
    ParseContext& operator=(const ParseContext&) = delete;

    std::unique_ptr<ParsedShader> Run(const char* text, size_t length);

    void ReportParseError(const char* message);
    void AddError(const std::string& message, int line, bool isWarning);
    int Line() const { return m_Scanner.GetLine(); }

    ParserState& Top() { return *m_States.back(); }
    void PushState();
    void PopState();

    // Shader, properties, subshaders, categories, fallbacks.
    void SetShaderName(const std::string& name);
    void AddVectorProperty(const std::string& name, const std::string& description, int kind, const GrammarVector& values);
    void AddFloatProperty(const std::string& name, const std::string& description, float value);
    void AddRangeProperty(const std::string& name, const std::string& description, float defaultValue, float minimum, float maximum);
    void SetTexturePropertyTexGen(int mode);
    void SetTexturePropertyMatrix(const std::string& name);
    void AddTextureProperty(const std::string& name, const std::string& description, int dimension, const std::string& defaultName);
    void EndSubShader();
    void EndCategory();
    void SetFallback(const std::string& name);
    void SetFallbackOff();
    void AddDependency(const std::string& name, const std::string& shaderName);

    // Passes.
    void BeginPass();
    void EndPass();
    void BeginGrabPass();
    void MergeTagsIntoGrabPass();
    void SetGrabPassName(const std::string& name);
    void SetGrabPassTextureName(const std::string& name);
    void EndGrabPass();
    void AddUsePass(const std::string& reference);

    // State commands.
    void SetLOD(float lod);
    void SetName(const std::string& name);
    void BeginTags();
    void AddTagPair(const std::string& name, const std::string& value);
    void MergeTagsIntoState();
    void BeginBindChannels();
    void AddChannelBinding(const std::string& sourceName, int target);
    void EndBindChannels();
    void EndMaterialBlock();
    void EndFogBlock();
    ColorOrProperty MakeColor(GrammarColor& color);
    void SetAlphaTest(int function, GrammarValue reference);
    void SetBlend(int src, int dst, int srcAlpha, int dstAlpha);

    // Program blocks.
    void BeginProgram(const std::string& kind);
    void EndProgram();
    void BeginSubProgram(const char* name);
    void EndSubProgram();
    void SetProgramText(const std::string& text);
    void AddProgramBinding(const std::string& sourceName, int target);
    void AddProgramVector(const std::string& name, float index, int dim);
    void AddProgramMatrix(const std::string& name, float index, float rowCount);
    void AddProgramTexture(const std::string& name, bool hasUnit, float unit, int dimension);
    void BeginKeywords();
    void AddKeyword(const std::string& name);
    void EndKeywords();
    void AddConstantBuffer(const std::string& name, float size);
    void AddConstantBufferBinding(const std::string& name, float index);

    // Texture stages.
    void BeginStage(const std::string& textureName);
    void SetStageConstantColor(GrammarColor& color);
    void SetStageCombiners(uint32_t colorWord, uint32_t alphaWord);
    void SetStageMatrix(const std::string& name);
    void EndStage();

private:
    // The sub-program the current item goes to, made at its first item;
    // null while the sub-program is skipped.
    ParsedSubProgram* SubProgramForItem();

    ShaderErrors& m_Errors;
    int m_Renderer;
    ShaderScanner m_Scanner;
    std::deque<std::unique_ptr<ParserState>> m_States;
    std::unique_ptr<ParsedShader> m_Shader;

    TexturePropertyDefault m_TextureOptions;
    std::vector<std::unique_ptr<ParserBasePass>> m_SubShaderPasses;
    std::unique_ptr<ParserGrabPass> m_GrabPass;
    ShaderTagMap m_TagBlock;
    ParserChannelAssigns m_BindBlock;
    std::vector<TextureStage> m_Stages;
    TextureStage m_Stage;

    // The three program slots of the pass being parsed.
    std::unique_ptr<ParsedSubProgramList> m_ProgramSlots[kParserProgramSlotCount];
    std::string m_ProgramKind;
    std::unique_ptr<ParsedSubProgramList> m_ProgramBlock;
    std::unique_ptr<ParsedSubProgram> m_SubProgram;
    bool m_SkipSubProgram;
    uint32_t m_KeywordBlock;
};

// The grammar over the scanner (ShaderGrammar.y); 0 when the text was accepted.
int RunShaderGrammar(ParseContext* ctx, void* scanner);
} // namespace Vorlex
