#pragma once
// From parse-time records to the run-time shader: the default property
// sheet, subshaders with their passes and program variants for the current
// renderer, grab passes, and the passes UsePass copies from other shaders.
#include <cstddef>
#include <memory>
#include <vector>

#include "External/vorlex/Library/ParserRecords.h"
#include "External/vorlex/Library/ShaderErrors.h"

namespace Vorlex
{
class IntShader;
class Pass;
class SubShader;

IntShader* BuildIntShader(const ParsedShader& parsed, ShaderErrors& errors);
// Null when a UsePass of the subshader appended no pass.
SubShader* BuildSubShader(const ParsedSubShader& parsed, std::vector<int32_t>& usedShaderIDs, ShaderErrors& errors);
Pass* BuildPass(const ParserPass& parsed, ShaderErrors& errors);
Pass* BuildGrabPass(const ParserGrabPass& parsed);

// Parses the text for the current device's renderer and builds its
// run-time shader. The parsed records go to `parsed` (null when the grammar
// failed) and stay the caller's. Null when the text has errors or no
// subshader can run.
IntShader* ParseShader(const char* text, size_t length, std::unique_ptr<ParsedShader>& parsed, ShaderErrors& errors);
} // namespace Vorlex
