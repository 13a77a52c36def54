#pragma once
// Start and stop of the shader library: process-wide values the parser and
// the run-time shaders share, and the registries they fill.

namespace Vorlex
{
class PropertySheet;
class TexEnv;

// The level of detail above which no subshader is used, for every shader.
extern int g_GlobalMaximumLOD;
}

// The process-wide sheet the global setters write; null before the library
// starts.
Vorlex::PropertySheet* GetGlobalProperties();
// The library's default texture environment of a dimension 0-5, the last
// fallback of a texture lookup; null outside 0-5 or before the library starts.
Vorlex::TexEnv* GetDefaultTexEnv(int dimension);

// Runs once per process; later calls do nothing.
void InitializeShaderLibrary();
// Shutdown: forgets the grab textures (the temporary pool has freed them),
// frees the global sheet and the default environments, forgets the property
// names, the tag strings and the keywords.
void CleanupShaderLibrary();
