// Feeds arbitrary text to the data builder as a bundle description, then
// builds the bundle's files in memory, and checks what both promise: a
// refusal names the text and a line of it; a built bundle holds every file
// and object described, and each file opens through the engine's reader
// with exactly the objects, local IDs and classes the builder reports.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tools/DataBuilder/BundleDescription.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Fuzz/FuzzCheck.h"
#include "Fuzz/MemoryBlocks.h"

namespace
{
const char* const kSource = "fuzz.txt";

void CheckError(const std::string& error, long lines)
{
    const std::string prefix = std::string(kSource) + ":";
    FuzzCheck(FuzzStartsWith(error, prefix));
    char* end = nullptr;
    const long line = std::strtol(error.c_str() + prefix.size(), &end, 10);
    // Line 0 is the text as a whole (nothing in it, or a bundle-wide reason).
    FuzzCheck(line >= 0 && line <= lines);
    FuzzCheck(end[0] == ':' && end[1] == ' ' && end[2] != '\0');
}

void CheckBuiltFile(const BuiltFile& built)
{
    FuzzMemoryBlocks blocks(built.bytes.data(), built.bytes.size());
    SerializedFile file;
    FuzzCheck(file.InitializeMemoryBlocks(blocks.Table(), built.bytes.size(), 0, kSerializedFileOptions));

    std::vector<int32_t> fileIDs;
    file.GetAllFileIDs(fileIDs);
    std::set<int32_t> builtIDs;
    for (const BuiltObject& object : built.objects)
    {
        FuzzCheck(builtIDs.insert(object.localID).second);
        FuzzCheck(file.GetClassID(object.localID) == object.classID);
    }
    FuzzCheck(std::set<int32_t>(fileIDs.begin(), fileIDs.end()) == builtIDs);
    FuzzCheck(fileIDs.size() == built.objects.size());
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Refused descriptions log; the console is not what is being tested.
    SetLogConsoleStreamForTests(std::fopen("/dev/null", "w"));
    InitializeDataBuilderEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const long lines = 1 + std::count(text.begin(), text.end(), '\n');

    BundleDescription bundle;
    std::string error;
    if (!ParseBundleDescription(text, kSource, bundle, &error))
    {
        CheckError(error, lines);
        return 0;
    }
    size_t described = 0;
    std::set<std::string> paths;
    for (const FileDescription& file : bundle.files)
    {
        // Files are written as <out>/Data/<path>: a name, never a way out.
        FuzzCheck(!file.path.empty() && file.path != "." && file.path != ".." &&
                  file.path.find_first_of(std::string("/\\\0", 3)) == std::string::npos);
        FuzzCheck(paths.insert(file.path).second);
        FuzzCheck(file.line >= 1 && file.line <= lines);
        for (const ObjectDescription& object : file.objects)
        {
            FuzzCheck(!object.className.empty());
            FuzzCheck(object.line >= 1 && object.line <= lines);
            for (const FieldAssignment& field : object.fields)
                FuzzCheck(!field.path.empty() && field.line >= object.line && field.line <= lines);
        }
        described += file.objects.size();
    }

    std::vector<BuiltFile> files;
    error.clear();
    if (!BuildBundleFiles(bundle, files, &error))
    {
        FuzzCheck(files.empty());
        CheckError(error, lines);
        return 0;
    }
    FuzzCheck(files.size() == bundle.files.size());
    size_t built = 0;
    for (size_t i = 0; i < files.size(); ++i)
    {
        FuzzCheck(files[i].path == bundle.files[i].path);
        CheckBuiltFile(files[i]);
        built += files[i].objects.size();
    }
    FuzzCheck(built == described);
    return 0;
}
