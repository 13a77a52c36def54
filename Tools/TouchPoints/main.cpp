// zorva-touchpoints --bundle BUNDLE_DIR --scene N --screen WxH [--camera NAME]
//                   [--depth Z] REQUESTS...
// Prints, one line per request, the device-script point ("x y", from the
// screen's top left, in the landscape orientation of a WxH screen) of:
//   cell C R     the centre of board cell (C, R)
//   place C R    where a placement's drag ends so that the object lands in
//                cell (C, R): the centre of cell (C, R - 1)
//   object NAME  the centre of the named object of the scene; where names
//                are shared, Parent/Name names one by its parents and
//                /Name one at the top of the hierarchy
//   world X Y Z  the world point (X, Y, Z)
//   prefab PATH X Y Z AX AY AZ
//                the object PATH (Top/Child/...) of a prefab of the scene's
//                shared files, as it lies once the prefab is cloned at
//                (X, Y, Z) turned by the Euler angles AX AY AZ (degrees)
//   placed PATH C R
//                the object PATH of a board prefab, as it lies once the
//                game places the prefab in cell (C, R): at the cell's centre
//                on the board plane, turned half a turn about z
// Board cells lie on the plane z = Z (2.6 unless given).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Utilities/LogAssert.h"
#include "Tools/TouchPoints/TouchPoints.h"

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: zorva-touchpoints --bundle BUNDLE_DIR --scene N --screen WxH [--camera NAME] "
                         "[--depth Z] (cell C R | place C R | object NAME | world X Y Z | "
                         "prefab PATH X Y Z AX AY AZ | placed PATH C R)...\n");
    return 2;
}

bool ReadScreen(const std::string& text, int& width, int& height)
{
    char rest = 0;
    return std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &rest) == 2 && width > 0 && height > 0 &&
           width <= 16384 && height <= 16384;
}
}

int main(int argc, char** argv)
{
    std::string bundle, camera;
    int scene = -1, width = 0, height = 0;
    BoardGrid grid;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--bundle" && hasValue)
            bundle = argv[++i];
        else if (argument == "--camera" && hasValue)
            camera = argv[++i];
        else if (argument == "--scene" && hasValue)
        {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 0 || value > 100000)
                return Usage();
            scene = (int)value;
        }
        else if (argument == "--screen" && hasValue)
        {
            if (!ReadScreen(argv[++i], width, height))
                return Usage();
        }
        else if (argument == "--depth" && hasValue)
        {
            char* end = nullptr;
            grid.depth = std::strtof(argv[++i], &end);
            if (*end != '\0')
                return Usage();
        }
        else if (argument.compare(0, 2, "--") == 0)
            return Usage();
        else
            words.push_back(argument);
    }
    if (bundle.empty() || scene < 0 || width == 0 || words.empty())
        return Usage();
    std::vector<TouchPointRequest> requests;
    std::string error;
    if (!ParseTouchPointRequests(words, requests, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    // The scene's behaviours are read without the script runtime, so their
    // classes stay unbound: the engine's messages about that are kept aside
    // and shown only when the scene cannot be used.
    FILE* engineLog = std::tmpfile();
    if (engineLog != nullptr)
        SetLogConsoleStreamForTests(engineLog);
    InitializeTouchPointEngine();
    TouchPointScene view;
    if (!view.Open(bundle + "/Data", scene, width, height, camera, error))
    {
        if (engineLog != nullptr)
        {
            std::rewind(engineLog);
            char buffer[4096];
            size_t got;
            while ((got = std::fread(buffer, 1, sizeof(buffer), engineLog)) > 0)
                std::fwrite(buffer, 1, got, stderr);
        }
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Every point first: a run with a fault prints none, so a script is
    // never written from half an answer.
    std::string lines;
    for (const TouchPointRequest& request : requests)
    {
        ScreenPoint point;
        if (!view.PointOf(request, grid, point, error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        lines += FormatScreenPoint(point) + "\n";
    }
    std::fputs(lines.c_str(), stdout);
    return 0;
}
