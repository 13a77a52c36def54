/*
 * Loads the text file that a described Shader names in its source field, parses it once to find
 * errors and the shader's name, and puts the text into a Shader object. ReadShaderSource comes
 * first and fills a ShaderSource, which FillShaderFromSource then applies; of the parse only the
 * name is kept.
 */
#include "Tools/DataBuilder/ShaderSources.h"

#include <filesystem>

#include "External/vorlex/Library/ShaderParser.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/File.h"

namespace
{
const FieldAssignment* FindSource(const ObjectDescription& description)
{
    for (const FieldAssignment& field : description.fields)
        if (IsShaderSourceField(field))
            return &field;
    return nullptr;
}

bool DescribesName(const ObjectDescription& description)
{
    for (const FieldAssignment& field : description.fields)
        if (field.pathText == "m_Name")
            return true;
    return false;
}

// "file:line: message" per error; a message about the whole text, or
// without a line, names the file alone.
std::string ListErrors(const std::string& path, const ShaderErrors& errors)
{
    // Each entry starts its own indented line, ready to follow a heading. Warnings are skipped, so
    // the list can be empty.
    std::string list;
    for (const ShaderErrorEntry& entry : errors.GetEntries())
    {
        if (entry.isWarning)
            continue;
        list += "\n  " + path + (entry.line > 0 ? ":" + std::to_string(entry.line) : std::string()) + ": " + entry.message;
    }
    return list;
}
} // namespace

bool IsShaderSourceField(const FieldAssignment& field)
{
    return field.pathText == "source";
}

bool ReadShaderSource(const ObjectDescription& description, ShaderSource& source, std::string& reason, int& line)
{
    const FieldAssignment* field = FindSource(description);
    line = field != nullptr ? field->line : description.line;
    if (field == nullptr)
    {
        reason = "a Shader needs its text: source = \"<file>.shader\"";
        return false;
    }
    if (field->value.kind != DescribedValue::kString || field->value.text.empty())
    {
        reason = "a shader's source is the name of its text file";
        return false;
    }
    source.path = field->value.text;
    // The file is looked up beside the description: 'a/b.txt' naming 'c.shader' reads
    // 'a/c.shader'. source.path keeps the name as written.
    const std::filesystem::path path = std::filesystem::path(description.sourceName).parent_path() / source.path;
    if (!ReadFileToString(source.text, path.string()))
    {
        reason = path.string() + ": cannot be read";
        return false;
    }

    // The name the parse leaves behind belongs to whoever parsed before.
    const std::string previousName = Vorlex::GetCurrentShaderName();
    ShaderErrors errors;
    std::unique_ptr<Vorlex::ParsedShader> parsed =
        Vorlex::ParseShaderText(source.text.data(), source.text.size(), kGfxRendererOpenGLES20, errors);
    // Put back before the result is examined, so the failing return restores it too.
    Vorlex::SetCurrentShaderName(previousName);
    if (parsed == nullptr || errors.HasErrors())
    {
        std::string list = ListErrors(source.path, errors);
        // A null result without a listed error would otherwise give a heading with nothing below
        // it.
        if (list.empty())
            list = "\n  " + source.path + ": does not parse";
        reason = "the shader text has errors:" + list;
        return false;
    }
    source.name = parsed->name;
    return true;
}

void FillShaderFromSource(Shader& shader, const ShaderSource& source, const ObjectDescription& description)
{
    shader.SetScript(source.text, false);
    shader.SetPathName(source.path);
    // A described m_Name wins over the name in the shader text.
    if (!DescribesName(description))
        shader.SetName(source.name.c_str());
}
