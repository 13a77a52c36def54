// zorva-databuilder --out BUNDLE_DIR [--managed DIR_WITH_DLLS] DESCRIPTION_FILES...
// Writes the serialized files the descriptions name into BUNDLE_DIR/Data and
// copies the script assemblies into BUNDLE_DIR/Data/Managed. Nothing is
// written when a description is refused.
#include <cstdio>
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

    BundleDescription bundle;
    std::string error;
    for (const std::string& path : descriptions)
        if (!ParseBundleDescriptionFile(path, bundle, &error))
            return Refuse(error);

    InitializeDataBuilderEngine();
    if (!BuildBundle(bundle, outDir, &error))
        return Refuse(error);
    if (!managedDir.empty() && !CopyManagedAssemblies(managedDir, outDir, &error))
        return Refuse(error);
    return 0;
}
