#pragma once
// What the playthrough tests share: a run of a script of
// Content/Playthrough in the player on the default game's bundle, its store
// read by the test's own reader, the log's failure lines and counts, and the
// touch-point tool's points on the bundle's scenes.
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/managed/Game/FramePixels.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace playthrough
{
inline const std::string kPlaythroughs = std::string(ZORVA_CONTENT_DIR) + "/Playthrough";
const int kEvery = 30;

inline std::string StorePath(const std::string& home)
{
    return home + "/Library/Preferences/com.zorva.game.prefs";
}

struct PlaythroughRun
{
    PlayerRun run;
    std::string frames;
    std::map<std::string, StoredValue> store;
    std::string storeError;
    std::string storeBytes;
};

// Runs the script on a fresh home (or one whose store holds the values).
inline PlaythroughRun RunPlaythrough(const PlayerTestFolder& folder, const std::string& script, const std::string& key,
                              const std::vector<std::pair<std::string, int> >& storeBefore = {})
{
    PlaythroughRun result;
    const std::string home = folder.Sub("Home" + key);
    if (!storeBefore.empty())
        EXPECT_TRUE(WriteDeviceStore(home, storeBefore));
    result.frames = folder.Sub("Frames" + key);
    result.run = RunPlayer({ "--bundle", ZORVA_DEFAULT_BUNDLE_DIR, "--home", home, "--events",
                             kPlaythroughs + "/" + script, "--frames-out", result.frames, "--every",
                             std::to_string(kEvery) });
    if (!ReadStoreFile(StorePath(home), result.store, result.storeError))
        result.store.clear();
    ReadWholeFile(StorePath(home), result.storeBytes);
    return result;
}

// Lines that tell of a failure: a script's exception or a logged error
// (the graphics driver's list of extensions aside).
inline std::vector<std::string> FailureLines(const PlayerRun& run)
{
    std::vector<std::string> lines;
    for (const std::string& line : run.OutLines())
        if (line.rfind("GL_", 0) == 0)
            continue;
        else if (line.find("Exception") != std::string::npos || line.find("rror") != std::string::npos ||
            line.find("Saved progress:") != std::string::npos)
            lines.push_back(line);
    return lines;
}

inline long long Stored(const PlaythroughRun& run, const std::string& key)
{
    auto it = run.store.find(key);
    EXPECT_NE(run.store.end(), it) << "no " << key << " in the store";
    return it == run.store.end() ? -1 : it->second.integer;
}

inline int CountLines(const PlayerRun& run, const std::string& text)
{
    int count = 0;
    for (const std::string& line : run.OutLines())
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// The tool's point for one request on a scene of the default bundle.
inline bool ToolPoint(int scene, const std::vector<std::string>& request, double& x, double& y, std::string& error)
{
    std::vector<std::string> arguments = { "--bundle", ZORVA_DEFAULT_BUNDLE_DIR, "--scene", std::to_string(scene),
                                           "--screen", "480x320" };
    arguments.insert(arguments.end(), request.begin(), request.end());
    const ChildResult run = RunChildProcess(ZORVA_TOUCHPOINTS_PROGRAM, arguments, {}, kPlayerRunTimeLimitMilliseconds);
    std::istringstream out(run.out);
    if (run.exitCode != 0 || !(out >> x >> y))
    {
        error = run.err;
        return false;
    }
    return true;
}

// The cells a script's "# place KIND COLUMN ROW ITEM" comments name.
inline std::vector<std::pair<int, int> > PlacedCells(const std::string& script)
{
    std::vector<std::pair<int, int> > cells;
    std::ifstream in(kPlaythroughs + "/" + script);
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        std::string hash, verb;
        int kind, column, row;
        if (words >> hash >> verb >> kind >> column >> row && hash == "#" && verb == "place")
            cells.emplace_back(column, row);
    }
    return cells;
}

}
