// Exercises the engine's core services until the player exists; `make run`
// runs it. It writes a file through File, lists the folder, reads the file
// back, and reports each step through the central log.
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include <cstdio>
#include <unistd.h>
#include <set>
#include <string>

int main(int argc, char** argv)
{
    SetMainThreadID(GetCurrentThreadID());
    // Relative paths resolve against the engine's base folder: here, where the demo runs.
    char cwd[4096];
    if (getcwd(cwd, sizeof(cwd)) != NULL)
        SetCurrentDirectory(cwd);
    const std::string outDir = MakeAbsolutePath(argc > 1 ? argv[1] : "out");
    ConsolePrintf("foundation demo: writing into %s\n", outDir.c_str());

    if (!CreateDirectoryRecursive(outDir))
    {
        ErrorString(FormatString("Could not create the output folder %s", outDir.c_str()));
        return 1;
    }

    const std::string path = AppendPathName(outDir, "foundation-demo.txt");
    const std::string text = "Written by the foundation demo through File.\n";
    {
        File file;
        if (!file.Open(path, kWritePermission) || !file.Write(0, text.data(), text.size()) || !file.Close())
            return 1;
    }

    std::set<std::string> listing;
    ListDirectoryContents(outDir, listing);
    bool listed = listing.count(path) != 0;

    std::string readBack;
    bool same = ReadFileToString(readBack, path) && readBack == text;

    // A log entry made from a second thread reaches the console too.
    Thread worker;
    worker.Run([](void*) -> void* { LogString("foundation demo: hello from a worker thread"); return NULL; }, NULL, 0, -1);
    worker.WaitForExit(false);

    if (!listed || !same)
    {
        ErrorString(FormatString("foundation demo: %s did not round-trip (listed %d, same %d)", path.c_str(), listed, same));
        return 1;
    }
    LogString(FormatString("foundation demo: %s written, listed and read back (%zu bytes)", path.c_str(), readBack.size()));
    ConsolePrintf("foundation demo: done\n");
    return 0;
}
