/*
 * Owns the global property sheet and the six default texture environments, which exist between
 * InitializeShaderLibrary and CleanupShaderLibrary. A flag makes repeated starts harmless, and
 * cleanup clears it so that the library can start again.
 */
#include "External/vorlex/Library/ShaderLibrary.h"

#include <climits>
#include <memory>

#include "External/vorlex/Library/PropertyLookup.h"
#include "External/vorlex/Library/ShaderTags.h"
#include "External/vorlex/Library/pass.h"
#include "External/vorlex/Library/properties.h"
#include "External/vorlex/Library/texenv.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"

namespace Vorlex
{
int g_GlobalMaximumLOD = INT_MAX;
}

namespace
{
bool gInitialized = false;
std::unique_ptr<Vorlex::PropertySheet> gGlobalProperties;
std::unique_ptr<Vorlex::TexEnv> gDefaultTexEnvs[6];
} // namespace

Vorlex::PropertySheet* GetGlobalProperties()
{
    return gGlobalProperties.get();
}

Vorlex::TexEnv* GetDefaultTexEnv(int dimension)
{
    // The range test comes first, so a dimension such as -1 gives null instead of reading outside
    // the array.
    return dimension >= 0 && dimension < 6 ? gDefaultTexEnvs[dimension].get() : nullptr;
}

void InitializeShaderLibrary()
{
    if (gInitialized)
        return;
    gInitialized = true;
    Vorlex::g_GlobalMaximumLOD = INT_MAX;
    gGlobalProperties.reset(new Vorlex::PropertySheet());
    for (int dimension = 0; dimension < 6; ++dimension)
    {
        gDefaultTexEnvs[dimension].reset(new Vorlex::TexEnv());
        // Slot number and dimension are equal, which lets GetDefaultTexEnv index directly.
        gDefaultTexEnvs[dimension]->dimension = dimension;
        gDefaultTexEnvs[dimension]->declaredDimension = dimension;
    }
    // Installed last, once the sheet and environments that the callbacks read exist.
    Vorlex::InstallDeviceShaderLibraryHooks();
}

void CleanupShaderLibrary()
{
    // Comes first, so the device layer no longer holds callbacks when the data behind them is
    // freed.
    Vorlex::RemoveDeviceShaderLibraryHooks();
    // The temporary pool is emptied before the library stops.
    Vorlex::ResetGrabTextures();
    gGlobalProperties.reset();
    for (std::unique_ptr<Vorlex::TexEnv>& env : gDefaultTexEnvs)
        env.reset();
    gInitialized = false;
    ClearShaderPropertyNames();
    ClearShaderTags();
    ClearShaderKeywords();
}
