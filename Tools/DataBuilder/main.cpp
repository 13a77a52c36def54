// zorva-databuilder --out BUNDLE_DIR [--managed DIR_WITH_DLLS] DESCRIPTION_FILES...
// Writes the serialized files the descriptions name into BUNDLE_DIR/Data and
// copies the script assemblies into BUNDLE_DIR/Data/Managed. Script fields of
// behaviours are typed by the classes of those assemblies, in the script
// runtime started on DIR_WITH_DLLS. Nothing is written when a description
// is refused.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Tools/DataBuilder/BundleDescription.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: zorva-databuilder --out BUNDLE_DIR [--managed DIR_WITH_DLLS] DESCRIPTION_FILES...\n");
    return 2;
}

int Refuse(const std::string& error)
{
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
}
}

int main(int argc, char** argv)
{
    std::string outDir;
    std::string managedDir;
    std::vector<std::string> descriptions;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if ((argument == "--out" || argument == "--managed") && i + 1 < argc)
            (argument == "--out" ? outDir : managedDir) = argv[++i];
        else if (argument.compare(0, 2, "--") == 0)
            return Usage();
        else
            descriptions.push_back(argument);
    }
    if (outDir.empty() || descriptions.empty())
        return Usage();
    // The engine resolves relative paths against its own base folder, not the process's.
    if (!managedDir.empty())
        managedDir = std::filesystem::absolute(managedDir).lexically_normal().string();
    while (managedDir.size() > 1 && managedDir.back() == '/')
        managedDir.pop_back();

    BundleDescription bundle;
    std::string error;
    for (const std::string& path : descriptions)
        if (!ParseBundleDescriptionFile(path, bundle, &error))
            return Refuse(error);

    InitializeDataBuilderEngine();
    // Script fields are typed by the built assemblies' classes.
    if (!managedDir.empty() && DescribesScriptBehaviours(bundle) &&
        !StartDataBuilderScripting(managedDir, bundle, &error))
        return Refuse(error);
    if (!AddScriptsOfEveryBehaviour(bundle, &error))
        return Refuse(error);
    if (!BuildBundle(bundle, outDir, &error))
        return Refuse(error);
    if (!managedDir.empty() && !CopyManagedAssemblies(managedDir, outDir, &error))
        return Refuse(error);
    return 0;
}
