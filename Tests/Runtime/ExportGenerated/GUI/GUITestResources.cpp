/*
 * Maps the built-in resources path to the default game's data file and then initializes the
 * built-in resource manager, first creating the persistent manager if there is none.
 */
#include "Tests/Runtime/ExportGenerated/GUI/GUITestResources.h"

#include <string>

#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"

void OpenDefaultBuiltinResources()
{
    if (GetPersistentManagerPtr() == nullptr)
        InitPersistentManager();
    GetPersistentManager().SetPathRemap(kBuiltinResourcesFilePath,
                                        std::string(ZORVA_DEFAULT_BUNDLE_DIR) + "/Data/zorva default resources");
    GetBuiltinResourceManager().InitializeResources();
}
