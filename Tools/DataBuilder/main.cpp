// zorva-databuilder --out BUNDLE_DIR [--managed DIR_WITH_DLLS] DESCRIPTION_FILES...
// Writes the serialized files the descriptions name into BUNDLE_DIR/Data and
// copies the script assemblies into BUNDLE_DIR/Data/Managed. Script fields of
// behaviours are typed by the classes of those assemblies, in the script
// runtime started on DIR_WITH_DLLS. Nothing is written when a description
// is refused.
//
// zorva-databuilder --web FILE [--damage SWITCH]... [--managed DIR_WITH_DLLS] DESCRIPTION_FILES...
// Packs the files into one "ZorvaWeb" file instead (an asset bundle or a
// streamed level). The damage switches break the container on purpose:
//   cut-file=N            keep the first N bytes of the whole file
//   body-length=N         keep the first N bytes of the LZMA body
//   trailing-bytes=N      append N bytes after the body
//   announced-size=DELTA  announce DELTA more (or fewer) uncompressed bytes
//   bad-properties        an LZMA properties byte the decoder refuses
//   corrupt-body=OFFSET   invert a compressed byte (past the LZMA header)
//   format-version=N      the container's format version
//   levels-needed=N       the levels needed before the content may be used
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Tools/DataBuilder/BundleDescription.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: zorva-databuilder --out BUNDLE_DIR [--managed DIR_WITH_DLLS] DESCRIPTION_FILES...\n"
                         "       zorva-databuilder --web FILE [--damage SWITCH]... [--managed DIR_WITH_DLLS] DESCRIPTION_FILES...\n");
    return 2;
}

bool ParseCount(const std::string& text, long long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

// One --damage switch into the writer's options; false for an unknown one.
bool ApplyDamage(const std::string& damage, ZorvaWebWriteOptions& options)
{
    const size_t equals = damage.find('=');
    const std::string name = damage.substr(0, equals);
    if (equals == std::string::npos)
    {
        if (name != "bad-properties")
            return false;
        options.badProperties = true;
        return true;
    }
    long long value = 0;
    if (!ParseCount(damage.substr(equals + 1), value))
        return false;
    const bool count = value >= 0 && value <= INT32_MAX;
    if (name == "cut-file" && count)
        options.fileLength = static_cast<size_t>(value);
    else if (name == "body-length" && count)
        options.bodyLength = static_cast<size_t>(value);
    else if (name == "trailing-bytes" && count)
        options.trailingBytes.assign(static_cast<size_t>(value), 0);
    else if (name == "announced-size" && value >= INT32_MIN && value <= INT32_MAX)
        options.announcedSizeDelta = value;
    else if (name == "corrupt-body" && count)
        options.corruptBodyBytes.push_back(static_cast<size_t>(value));
    else if (name == "format-version" && count)
        options.formatVersion = static_cast<uint32_t>(value);
    else if (name == "levels-needed" && count)
        options.levelsNeededToStart = static_cast<int>(value);
    else
        return false;
    return true;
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
    std::string webFile;
    std::string managedDir;
    ZorvaWebWriteOptions webOptions;
    bool damaged = false;
    std::vector<std::string> descriptions;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if ((argument == "--out" || argument == "--managed" || argument == "--web") && i + 1 < argc)
            (argument == "--out" ? outDir : argument == "--web" ? webFile : managedDir) = argv[++i];
        else if (argument == "--damage" && i + 1 < argc)
        {
            if (!ApplyDamage(argv[++i], webOptions))
                return Refuse(std::string("unknown damage switch '") + argv[i] + "'");
            damaged = true;
        }
        else if (argument.compare(0, 2, "--") == 0)
            return Usage();
        else
            descriptions.push_back(argument);
    }
    // One output: a bundle folder or a web stream; damage only for the latter.
    if (outDir.empty() == webFile.empty() || descriptions.empty() || (damaged && webFile.empty()))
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
    if (!webFile.empty())
        return BuildWebBundle(bundle, webFile, webOptions, &error) ? 0 : Refuse(error);
    if (!BuildBundle(bundle, outDir, &error))
        return Refuse(error);
    if (!managedDir.empty() && !CopyManagedAssemblies(managedDir, outDir, &error))
        return Refuse(error);
    return 0;
}
