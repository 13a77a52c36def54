#pragma once
// Parsing shader text into parse-time records (ParserRecords.h). Every parse
// has its own scanner, state stack and working state, so a parse may start
// another one before it ends; only the name of the shader being parsed is
// process-wide.
#include <cstddef>
#include <memory>
#include <string>

#include "External/vorlex/Library/ParserRecords.h"
#include "External/vorlex/Library/ShaderErrors.h"

namespace Vorlex
{
// Runs the grammar over the text for the given renderer (GfxDeviceRenderer:
// it decides which sub-programs are kept). Null when the grammar failed;
// errors the actions add do not fail it, they are left in the list.
std::unique_ptr<ParsedShader> ParseShaderText(const char* text, size_t length, int renderer, ShaderErrors& errors);

// Whether a sub-program of that name is meant for the renderer; a missing
// name (null) always is.
bool SubProgramMatchesRenderer(int renderer, const char* name);

// The name after "Shader" in the text parsed last (set as soon as the grammar
// reads it). Shader lookups that parse on demand save and restore it.
const std::string& GetCurrentShaderName();
void SetCurrentShaderName(const std::string& name);
} // namespace Vorlex
