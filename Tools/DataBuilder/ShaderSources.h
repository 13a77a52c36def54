#pragma once
// The texts described shaders are made from. A Shader's `source` names a
// shader text file beside the description:
//     object Shader name=Shader.Diffuse
//       source = "Shaders/Diffuse.shader"
// The text is parsed as the player will parse it (no device is needed for
// that); a text with errors is refused with each error's file and line. The
// shader keeps the text as its script, the file as its path name and, unless
// the description names it, the name the text gives as its object name.
#include <string>

#include "Tools/DataBuilder/BundleDescription.h"

class Shader;

struct ShaderSource
{
    // The source as the description names it, and its text.
    std::string path;
    std::string text;
    // The name after "Shader" in the text.
    std::string name;
};

// The pseudo-field that names the text; it is no serialized field.
bool IsShaderSourceField(const FieldAssignment& field);

// Reads and parses the text the description's source names. False, with
// why and the offending description line, when there is none, it cannot be
// read or it does not parse.
bool ReadShaderSource(const ObjectDescription& description, ShaderSource& source, std::string& reason, int& line);

// Gives the shader its text, without parsing it, and its path and name.
void FillShaderFromSource(Shader& shader, const ShaderSource& source, const ObjectDescription& description);
