#include "External/vorlex/Library/ShaderLibrary.h"

#include <climits>

#include "External/vorlex/Library/ShaderTags.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

namespace Vorlex
{
int g_GlobalMaximumLOD = INT_MAX;
}

void InitializeShaderLibrary()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    Vorlex::g_GlobalMaximumLOD = INT_MAX;
}

void CleanupShaderLibrary()
{
    ClearShaderPropertyNames();
    ClearShaderTags();
    ClearShaderKeywords();
}
