#pragma once
// Start and stop of the shader library: process-wide values the parser and
// the run-time shaders share, and the registries they fill.

namespace Vorlex
{
// The level of detail above which no subshader is used, for every shader.
extern int g_GlobalMaximumLOD;
}

// Runs once per process; later calls do nothing.
void InitializeShaderLibrary();
// Shutdown: forgets the property names, the tag strings and the keywords.
void CleanupShaderLibrary();
