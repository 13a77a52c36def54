// The game's own frames in the player, headless on the virtual clock, on the
// default game's bundle.
//
// BM_BusiestStretchOfLevel8: level 8 in mode 1 continued from a saved home
// (the menu's continue button) at its 28th wave of 30 with 40 board objects
// of eight kinds at cells beside the route; from the first frame with
// kUnitsWanted wave units on the board, 300 frames (10 s of the game's 30
// frames a second) in the player's own loop with the loop's step timer on. The same 300 frames are played a second
// time with the game's behaviours switched off (every script behaviour
// destroyed at the first of them: rendering, physics and audio only), and a
// third time with every 10th frame written as PNG. Each run is a process of
// its own (forked before anything starts), runs alternate, three of each;
// figures are medians over them. Counters:
//   frame_ms, off_frame_ms     the loop's time per frame, with and without the behaviours
//   vs_off                     frame_ms / off_frame_ms (goal at most 2: the
//                              scripts take no more than the rest of the frame)
//   script_ms                  the script steps' time per frame (behaviours,
//                              fixed behaviours, delayed calls, script
//                              messages; goal under 10 ms)
//   realtime, realtime_frames  game seconds over wall seconds of the stretch's
//                              refreshes, frames not written and every 10th
//                              written (goal 12 for the first)
//   units, board               wave units (mean over the stretch) and board
//                              objects on the board
//   gc_bytes_per_frame         what the script heap's collector counted as
//                              allocated, per frame
// and the step breakdown of the three kinds of run is printed as a table
// before them.
//
// BM_ContinuedLevel1Run: the continued playthrough (Content/Playthrough/
// level1-continue-1.txt, then -2 on the same home, each a process of its
// own) as whole runs: game seconds over wall seconds of the second part
// (realtime) and of the first, frames not written and every 10th written,
// medians of three runs each.
//
// BM_WonLevelPlaythrough: the won playthrough of level 1 (Content/
// Playthrough/level1-won.txt, 397 s of device time from the boot scene to
// the results screen, on a fresh home) as whole runs, each a process of its
// own, frames not written and every 10th written in turn, three of each:
// game seconds over wall seconds (realtime, realtime_frames; goals 20 and
// 15), the runs' processor time over their wall time (cpu_over_wall, 1 when
// the second processor does nothing), and the processors this benchmark
// may run on (processors; the goals are for two, `taskset -c A,B`).
//
// BM_WaveAllocations: 1,000 frames of the level-8 wave from the same start,
// with the script runtime reporting every managed allocation; prints each
// allocating call of the game's scripts with its objects and bytes per frame,
// and counts the collector's allocated bytes per frame.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <mono/metadata/profiler.h>

#include "Benchmarks/SideBySide.h"
#include "Classes/Main/PlayerRun.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Shell/DeviceClock.h"
#include "Platform/Shell/RunLoop.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"

extern "C" size_t GC_get_total_bytes(void);

// The runtime hands each profiler its own record; the allocation count's holds nothing.
struct _MonoProfiler
{
    int unused;
};

namespace
{
const int kStretchFrames = 300;
const int kAllocationFrames = 1000;
const int kRuns = 3;
// Continued after 27 waves: the 28th, 19 units (its table B draw), is the
// busiest of mode 1 on this board, every unit of it alive at once at its
// peak. A continued level restarts the units' health at 30% of their base,
// so a board of the stronger kinds would kill each unit within seconds of
// its entry and keep at most 15 alive.
const int kWaveIndex = 27;
const int kUnitsWanted = 16;
// Past this the stretch never came.
const double kLatestStart = 300.0;
const char* const kEnemyTag = "Enemy";

// The saved board: 40 cells beside level 8's route (column, row from the
// bottom), none closing it, with the kinds of the lightest shots in turn
// (every object keeps firing at the same units).
const int kBoard[40][2] = {
    { 1, 3 },   { 1, 4 },   { 1, 5 },   { 1, 6 },   { 1, 7 },   { 1, 8 },   { 2, 2 },   { 2, 8 },
    { 3, 8 },   { 4, 1 },   { 4, 8 },   { 5, 1 },   { 7, 8 },   { 8, 6 },   { 8, 8 },   { 9, 1 },
    { 9, 3 },   { 9, 6 },   { 9, 8 },   { 10, 1 },  { 10, 3 },  { 10, 6 },  { 10, 8 },  { 11, 1 },
    { 11, 3 },  { 11, 6 },  { 11, 8 },  { 12, 1 },  { 12, 3 },  { 13, 3 },  { 15, 13 }, { 16, 13 },
    { 17, 12 }, { 17, 13 }, { 18, 7 },  { 18, 8 },  { 18, 9 },  { 18, 10 }, { 18, 11 }, { 18, 12 },
};
const int kFirstKind = 11;
const int kBoardKinds[] = { 11, 12, 13, 16, 21, 26, 27, 28 };
const int kBoardKindCount = (int)(sizeof kBoardKinds / sizeof kBoardKinds[0]);
// The store's key of each kind from 11 on.
const char* const kKindNames[18] = { "Pebble", "Twin",  "Needle", "Hammer", "Frost", "Spark",
                                     "Beacon", "Thorn", "Lance",  "Drum",   "Prism", "Anvil",
                                     "Comet",  "Ember", "Gale",   "Hive",   "Quill", "Vault" };

// The device script: past the intro the menu's continue button. Fast play
// stays off: its doubled speeds would halve the time the wave's units
// spend on the board.
const char* const kContinueScript = "13.00 touch began 1 240.00 157.23\n"
                                    "13.10 touch ended 1\n"
                                    "400.00 end\n";

std::string CellPosition(int column, int row)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.7g|%.7g|2.6", (column + 0.5) * 1.335 - 13.36, (row + 0.5) * 1.727 - 12.95);
    return text;
}

std::string StorePath(const std::string& home)
{
    return home + "/Library/Preferences/com.zorva.game.prefs";
}

// Level 8, mode 1, in progress after its 27th wave, with the board above.
bool WriteLevelEightStore(const std::string& home)
{
    std::filesystem::create_directories(home + "/Library/Preferences");
    UserDefaults store(StorePath(home));
    const std::pair<const char*, int> numbers[] = {
        { "progress.unlockedLevels", 8 }, { "progress.level", 8 }, { "progress.mode", 1 },
        { "progress.wavesDone", kWaveIndex }, { "progress.lives", 15 }, { "progress.funds", 500 },
        { "progress.score", 0 }, { "progress.inProgress", 1 },
    };
    for (const auto& n : numbers)
        store.SetObject(n.first, DefaultsValue::Integer('i', n.second));
    std::string positions[18];
    int counts[18] = {};
    for (int i = 0; i < 40; ++i)
    {
        const int k = kBoardKinds[i % kBoardKindCount] - kFirstKind;
        positions[k] += (counts[k] ? "|" : "") + CellPosition(kBoard[i][0], kBoard[i][1]);
        ++counts[k];
    }
    for (int k = 0; k < 18; ++k)
    {
        store.SetObject("progress.count" + std::to_string(k), DefaultsValue::Integer('i', counts[k]));
        store.SetObject(kKindNames[k], DefaultsValue::String(positions[k]));
    }
    return store.Synchronize();
}

bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    return bool(out);
}

std::string NewRunFolder()
{
    char folder[] = "/tmp/zorva-busiest-XXXXXX";
    return mkdtemp(folder) ? folder : "";
}

// The player's console (its stdout and stderr) goes to the run's log, away from the results.
int RunPlayer(const std::vector<std::string>& arguments, const std::string& log)
{
    std::fflush(nullptr);
    if (std::FILE* file = std::fopen(log.c_str(), "a"))
    {
        dup2(fileno(file), 1);
        dup2(fileno(file), 2);
        std::fclose(file);
    }
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return RunPlayerProgram((int)arguments.size(), argv.data());
}

std::vector<std::string> PlayerArguments(const std::string& home, const std::string& script, const std::string& frames)
{
    std::vector<std::string> arguments = { "zorva-player", "--bundle", ZORVA_DEFAULT_BUNDLE_DIR, "--home", home,
                                           "--events", script };
    if (!frames.empty())
    {
        for (const char* a : { "--frames-out", frames.c_str(), "--every", "10" })
            arguments.push_back(a);
    }
    return arguments;
}

int CountTagged(const char* name)
{
    const int tag = StringToTag(name);
    if (tag < 0)
        return 0;
    std::vector<GameObject*> found;
    FindGameObjectsWithTag((unsigned)tag, found);
    return (int)found.size();
}

int CountBehavioursOfClass(const char* className)
{
    std::vector<MonoBehaviour*> behaviours;
    Object::FindObjectsOfType(behaviours);
    int count = 0;
    // Scene objects only, not the prefabs the bundle holds.
    for (MonoBehaviour* b : behaviours)
        count += b->IsActive() && b->GetScriptClassName() == className ? 1 : 0;
    return count;
}

// Rendering, physics and audio only: no script of the game runs again.
void DestroyEveryScriptBehaviour()
{
    std::vector<MonoBehaviour*> behaviours;
    Object::FindObjectsOfType(behaviours);
    std::vector<int> ids;
    for (MonoBehaviour* b : behaviours)
        ids.push_back(b->GetInstanceID());
    for (int id : ids)
        if (Object* b = Object::FindInstanceInMemory(id))
            DestroyObjectImmediateChecked(b);
}

double Seconds(uint64_t ticks)
{
    return (double)ticks * 1e-9;
}

double Median(std::vector<double> values)
{
    return sidebyside::Median(values);
}

// ------------------------------------------------------------------ a stretch

enum StretchMode
{
    kGameBehaviours,
    kBehavioursOff,
    kFramesWritten,
};

// What a run's process hands back: plain data through a pipe.
struct StretchResult
{
    char error[256];
    int startFrame;
    double startTime;
    uint64_t frames;
    uint64_t stepTicks[kPlayerLoopStepCount];
    double loopSeconds;
    double refreshSeconds;
    double gameSeconds;
    double unitsMean;
    int unitsMin;
    int unitsMax;
    int boardObjects;
    double allocatedBytes;
};

// Plays the level-8 stretch in this process; stretchFrames frames are
// timed, and told to the watcher (true at the first, false after the last).
void PlayStretch(StretchMode mode, int stretchFrames, StretchResult& result, void (*watcher)(bool) = nullptr)
{
    std::memset(&result, 0, sizeof result);
    const std::string folder = NewRunFolder();
    const std::string home = folder + "/home";
    const std::string script = folder + "/events.txt";
    if (folder.empty() || !WriteLevelEightStore(home) || !WriteText(script, kContinueScript))
    {
        std::snprintf(result.error, sizeof result.error, "cannot write the run's home in %s", folder.c_str());
        return;
    }

    PlayerLoopStepTimes times = {};
    bool measuring = false;
    bool done = false;
    int refresh = 0;
    uint64_t lastLoopTicks = 0;
    auto lastRefresh = std::chrono::steady_clock::now();
    size_t startBytes = 0;
    long unitsTotal = 0;
    long refreshes = 0;
    result.unitsMin = 1 << 30;
    const int observer = RunLoop::Main().AddRefreshObserver([&](double time) {
        ++refresh;
        if (done)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (!measuring)
        {
            if (time > kLatestStart)
            {
                std::snprintf(result.error, sizeof result.error, "never %d units on the board by %.0f s", kUnitsWanted,
                              kLatestStart);
                done = true;
                RunLoop::Main().Stop();
                return;
            }
            if (CountTagged(kEnemyTag) < kUnitsWanted)
                return;
            result.startFrame = refresh;
            result.startTime = time;
            result.boardObjects = CountBehavioursOfClass("PlacedUnit");
            if (mode == kBehavioursOff)
                DestroyEveryScriptBehaviour();
            measuring = true;
            if (watcher != nullptr)
                watcher(true);
            startBytes = GC_get_total_bytes();
            SetPlayerLoopStepTimes(&times);
            lastRefresh = now;
            return;
        }
        uint64_t loopTicks = 0;
        for (uint64_t t : times.ticks)
            loopTicks += t;
        result.loopSeconds += Seconds(loopTicks - lastLoopTicks);
        lastLoopTicks = loopTicks;
        result.refreshSeconds += std::chrono::duration<double>(now - lastRefresh).count();
        lastRefresh = now;
        result.gameSeconds = time - result.startTime;
        const int units = CountTagged(kEnemyTag);
        ++refreshes;
        unitsTotal += units;
        result.unitsMin = std::min(result.unitsMin, units);
        result.unitsMax = std::max(result.unitsMax, units);
        if (times.frames >= (uint64_t)stretchFrames)
        {
            SetPlayerLoopStepTimes(nullptr);
            result.allocatedBytes = (double)(GC_get_total_bytes() - startBytes);
            if (watcher != nullptr)
                watcher(false);
            done = true;
            RunLoop::Main().Stop();
        }
    });
    const std::string frames = mode == kFramesWritten ? folder + "/frames" : "";
    const int exitCode = RunPlayer(PlayerArguments(home, script, frames), folder + "/player.log");
    RunLoop::Main().RemoveRefreshObserver(observer);
    SetPlayerLoopStepTimes(nullptr);
    result.frames = times.frames;
    std::memcpy(result.stepTicks, times.ticks, sizeof times.ticks);
    if (refreshes > 0)
        result.unitsMean = (double)unitsTotal / (double)refreshes;
    if (result.error[0] == 0 && exitCode != 0)
        std::snprintf(result.error, sizeof result.error, "the player ended with exit code %d", exitCode);
    if (result.error[0] == 0 && times.frames < (uint64_t)stretchFrames)
        std::snprintf(result.error, sizeof result.error, "the run ended after %llu of %d frames",
                      (unsigned long long)times.frames, stretchFrames);
    // A failed run's folder stays, with its log.
    if (result.error[0] == 0)
        std::filesystem::remove_all(folder);
    else
        std::snprintf(result.error + std::strlen(result.error), sizeof result.error - std::strlen(result.error),
                      " (log: %s/player.log)", folder.c_str());
}

// Runs the body in a child process, forked before this process starts
// anything, and reads what it wrote into the record (all zero when it
// wrote nothing).
template <class Record, class Body>
bool InChildProcess(Record& record, Body body)
{
    std::memset(&record, 0, sizeof record);
    int channel[2];
    if (pipe(channel) != 0)
        return false;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        close(channel[0]);
        Record own;
        body(own);
        const bool written = write(channel[1], &own, sizeof own) == (ssize_t)sizeof own;
        _exit(written ? 0 : 1);
    }
    close(channel[1]);
    bool ok = false;
    if (child > 0)
    {
        size_t got = 0;
        char* bytes = reinterpret_cast<char*>(&record);
        while (got < sizeof record)
        {
            const ssize_t n = read(channel[0], bytes + got, sizeof record - got);
            if (n <= 0)
                break;
            got += (size_t)n;
        }
        ok = got == sizeof record;
        waitpid(child, nullptr, 0);
    }
    close(channel[0]);
    return ok;
}

bool ScriptStep(int step)
{
    return step == kPlayerLoopStepBehaviours || step == kPlayerLoopStepFixedBehaviours ||
           step == kPlayerLoopStepDelayedCalls || step == kPlayerLoopStepScriptMessages;
}

double ScriptSecondsPerFrame(const StretchResult& r)
{
    double seconds = 0.0;
    for (int s = 0; s < kPlayerLoopStepCount; ++s)
        seconds += ScriptStep(s) ? Seconds(r.stepTicks[s]) : 0.0;
    return seconds / (double)r.frames;
}

double RealTime(const StretchResult& r)
{
    return r.gameSeconds / r.refreshSeconds;
}

void PrintStepTable(const std::vector<StretchResult>& game, const std::vector<StretchResult>& off,
                    const std::vector<StretchResult>& written)
{
    std::printf("Busiest stretch of level 8: %llu frames from frame %d (%.2f s of game time), %d board objects, "
                "%.1f units (%d to %d) a frame\n",
                (unsigned long long)game[0].frames, game[0].startFrame, game[0].startTime, game[0].boardObjects,
                game[0].unitsMean, game[0].unitsMin, game[0].unitsMax);
    std::printf("%-18s %10s %10s %10s   (ms a frame, medians of %d runs each)\n", "step", "game", "off",
                "frames", (int)game.size());
    auto perFrame = [](const std::vector<StretchResult>& runs, int step) {
        std::vector<double> values;
        for (const StretchResult& r : runs)
        {
            double seconds = 0.0;
            for (int s = 0; s < kPlayerLoopStepCount; ++s)
                seconds += (step < 0 || s == step) ? Seconds(r.stepTicks[s]) : 0.0;
            values.push_back(seconds / (double)r.frames * 1e3);
        }
        return Median(values);
    };
    for (int s = 0; s < kPlayerLoopStepCount; ++s)
        std::printf("%-18s %10.3f %10.3f %10.3f\n", GetPlayerLoopStepName(s), perFrame(game, s), perFrame(off, s),
                    perFrame(written, s));
    std::printf("%-18s %10.3f %10.3f %10.3f\n", "whole loop", perFrame(game, -1), perFrame(off, -1),
                perFrame(written, -1));
    auto refresh = [](const std::vector<StretchResult>& runs) {
        std::vector<double> values;
        for (const StretchResult& r : runs)
            values.push_back(r.refreshSeconds / (double)r.frames * 1e3);
        return Median(values);
    };
    std::printf("%-18s %10.3f %10.3f %10.3f\n", "whole refresh", refresh(game), refresh(off), refresh(written));
    std::fflush(stdout);
}

void BM_BusiestStretchOfLevel8(benchmark::State& state)
{
    std::vector<StretchResult> game, off, written;
    for (auto _ : state)
    {
        for (int run = 0; run < kRuns; ++run)
        {
            // Alternating which goes first, so a drifting machine favours neither.
            const StretchMode order[3] = { run % 2 ? kBehavioursOff : kGameBehaviours,
                                           run % 2 ? kGameBehaviours : kBehavioursOff, kFramesWritten };
            for (StretchMode mode : order)
            {
                StretchResult r;
                if (!InChildProcess(r, [mode](StretchResult& own) { PlayStretch(mode, kStretchFrames, own); }))
                {
                    state.SkipWithError("a run's process gave no result");
                    return;
                }
                if (r.error[0] != 0)
                {
                    state.SkipWithError(r.error);
                    return;
                }
                (mode == kGameBehaviours ? game : mode == kBehavioursOff ? off : written).push_back(r);
            }
        }
        std::vector<double> loops;
        for (const StretchResult& r : game)
            loops.push_back(r.loopSeconds);
        state.SetIterationTime(Median(loops));
    }
    if (game.empty())
        return;
    if (game[0].startFrame != off[0].startFrame)
        state.SkipWithError("the runs did not start at the same frame");
    PrintStepTable(game, off, written);
    auto median = [](const std::vector<StretchResult>& runs, double (*of)(const StretchResult&)) {
        std::vector<double> values;
        for (const StretchResult& r : runs)
            values.push_back(of(r));
        return Median(values);
    };
    auto frameMs = [](const StretchResult& r) { return r.loopSeconds / (double)r.frames * 1e3; };
    const double gameMs = median(game, frameMs);
    const double offMs = median(off, frameMs);
    state.counters["frame_ms"] = gameMs;
    state.counters["off_frame_ms"] = offMs;
    state.counters["vs_off"] = gameMs / offMs;
    state.counters["script_ms"] = median(game, [](const StretchResult& r) { return ScriptSecondsPerFrame(r) * 1e3; });
    state.counters["realtime"] = median(game, &RealTime);
    state.counters["realtime_frames"] = median(written, &RealTime);
    state.counters["units"] = game[0].unitsMean;
    state.counters["board"] = game[0].boardObjects;
    state.counters["gc_bytes_per_frame"] =
        median(game, [](const StretchResult& r) { return r.allocatedBytes / (double)r.frames; });
}
BENCHMARK(BM_BusiestStretchOfLevel8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ the continued run

struct PartTimes
{
    char error[256];
    double game, wall;
};

const char* const kContinuedParts[2] = { "level1-continue-1.txt", "level1-continue-2.txt" };

// One part of the continued run on the run's home, in this process.
void PlayContinuedPart(const std::string& folder, int part, bool writeFrames, PartTimes& result)
{
    std::memset(&result, 0, sizeof result);
    const std::string script = std::string(ZORVA_CONTENT_DIR) + "/Playthrough/" + kContinuedParts[part];
    const std::string frames = writeFrames ? folder + "/frames" + std::to_string(part + 1) : "";
    const auto start = std::chrono::steady_clock::now();
    const int exitCode = RunPlayer(PlayerArguments(folder + "/home", script, frames), folder + "/player.log");
    result.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.game = DeviceClock::Get().Now();
    if (exitCode != 0)
        std::snprintf(result.error, sizeof result.error, "%s ended with exit code %d (log: %s/player.log)",
                      kContinuedParts[part], exitCode, folder.c_str());
}

void BM_ContinuedLevel1Run(benchmark::State& state)
{
    // Game seconds over wall seconds of each part, without frames and with.
    std::vector<double> realTime[2][2];
    for (auto _ : state)
    {
        double wall = 0.0;
        for (int run = 0; run < kRuns; ++run)
        {
            for (bool writeFrames : { run % 2 == 1, run % 2 == 0 })
            {
                const std::string folder = NewRunFolder();
                // Each part is a process of its own on the same home, as the playthrough's are.
                for (int part = 0; part < 2; ++part)
                {
                    PartTimes r;
                    if (!InChildProcess(r, [&](PartTimes& own) { PlayContinuedPart(folder, part, writeFrames, own); }) ||
                        r.error[0] != 0)
                    {
                        state.SkipWithError(r.error[0] ? r.error : "a run's process gave no result");
                        return;
                    }
                    realTime[part][writeFrames].push_back(r.game / r.wall);
                    wall += writeFrames ? 0.0 : r.wall;
                }
                std::filesystem::remove_all(folder);
            }
        }
        state.SetIterationTime(wall / kRuns);
    }
    state.counters["realtime"] = Median(realTime[1][0]);
    state.counters["realtime_frames"] = Median(realTime[1][1]);
    state.counters["first_part_realtime"] = Median(realTime[0][0]);
    state.counters["first_part_realtime_frames"] = Median(realTime[0][1]);
}
BENCHMARK(BM_ContinuedLevel1Run)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ a won level

const char* const kWonLevelScript = "level1-won.txt";

double ChildProcessorSeconds()
{
    rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    return (double)usage.ru_utime.tv_sec + (double)usage.ru_utime.tv_usec * 1e-6 + (double)usage.ru_stime.tv_sec +
           (double)usage.ru_stime.tv_usec * 1e-6;
}

void BM_WonLevelPlaythrough(benchmark::State& state)
{
    std::vector<double> realTime[2], cpuOverWall[2];
    for (auto _ : state)
    {
        double wall = 0.0;
        for (int run = 0; run < kRuns; ++run)
        {
            for (bool writeFrames : { run % 2 == 1, run % 2 == 0 })
            {
                const std::string folder = NewRunFolder();
                const double processorBefore = ChildProcessorSeconds();
                PartTimes r;
                const bool ok = InChildProcess(r, [&](PartTimes& own) {
                    std::memset(&own, 0, sizeof own);
                    const std::string script = std::string(ZORVA_CONTENT_DIR) + "/Playthrough/" + kWonLevelScript;
                    const std::string frames = writeFrames ? folder + "/frames" : "";
                    const auto start = std::chrono::steady_clock::now();
                    const int exitCode = RunPlayer(PlayerArguments(folder + "/home", script, frames), folder + "/player.log");
                    own.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                    own.game = DeviceClock::Get().Now();
                    if (exitCode != 0)
                        std::snprintf(own.error, sizeof own.error, "%s ended with exit code %d (log: %s/player.log)",
                                      kWonLevelScript, exitCode, folder.c_str());
                });
                if (!ok || r.error[0] != 0)
                {
                    state.SkipWithError(r.error[0] ? r.error : "a run's process gave no result");
                    return;
                }
                // The child's whole life, start-up included, over the run's wall time.
                cpuOverWall[writeFrames].push_back((ChildProcessorSeconds() - processorBefore) / r.wall);
                realTime[writeFrames].push_back(r.game / r.wall);
                wall += writeFrames ? 0.0 : r.wall;
                std::filesystem::remove_all(folder);
            }
        }
        state.SetIterationTime(wall / kRuns);
    }
    cpu_set_t processors;
    CPU_ZERO(&processors);
    sched_getaffinity(0, sizeof processors, &processors);
    state.counters["realtime"] = Median(realTime[0]);
    state.counters["realtime_frames"] = Median(realTime[1]);
    state.counters["cpu_over_wall"] = Median(cpuOverWall[0]);
    state.counters["cpu_over_wall_frames"] = Median(cpuOverWall[1]);
    state.counters["processors"] = CPU_COUNT(&processors);
}
BENCHMARK(BM_WonLevelPlaythrough)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ wave allocations

// Every managed allocation while the stretch is measured, by the game
// script that made it (the innermost method of a game assembly on the
// stack) and the allocated class.
struct AllocationSite
{
    long objects = 0;
    long bytes = 0;
};
std::map<std::string, AllocationSite> gSites;
std::mutex gSitesLock;
bool gCountAllocations = false;

bool IsGameImage(MonoImage* image)
{
    const char* name = image ? mono_image_get_name(image) : nullptr;
    return name && (std::strcmp(name, "Game") == 0 || std::strncmp(name, "Game.", 5) == 0);
}

mono_bool FindGameFrame(MonoMethod* method, int32_t, int32_t, mono_bool managed, void* data)
{
    if (!managed || method == nullptr)
        return 0;
    if (!IsGameImage(mono_class_get_image(mono_method_get_class(method))))
        return 0;
    *static_cast<MonoMethod**>(data) = method;
    return 1;
}

void OnAllocation(MonoProfiler*, MonoObject* object)
{
    if (!gCountAllocations)
        return;
    MonoMethod* caller = nullptr;
    mono_stack_walk_no_il(&FindGameFrame, &caller);
    MonoClass* klass = mono_object_get_class(object);
    char* where = caller ? mono_method_full_name(caller, 0) : nullptr;
    const std::string key = std::string(where ? where : "(no game script on the stack)") + "  ->  " +
                            mono_class_get_namespace(klass) + (mono_class_get_namespace(klass)[0] ? "." : "") +
                            mono_class_get_name(klass);
    mono_free(where);
    std::lock_guard<std::mutex> hold(gSitesLock);
    AllocationSite& site = gSites[key];
    ++site.objects;
    site.bytes += (long)mono_object_get_size(object);
}

struct AllocationResult
{
    char error[256];
    uint64_t frames;
    double collectorBytes;
    int units;
    char sites[16000];
};

void BM_WaveAllocations(benchmark::State& state)
{
    AllocationResult result;
    for (auto _ : state)
    {
        const bool ok = InChildProcess(result, [](AllocationResult& own) {
            std::memset(&own, 0, sizeof own);
            // Before the runtime starts, so that its allocators report.
            static MonoProfiler profiler;
            MonoProfilerHandle handle = mono_profiler_create(&profiler);
            mono_profiler_enable_allocations();
            mono_profiler_set_gc_allocation_callback(handle, &OnAllocation);
            StretchResult stretch;
            PlayStretch(kGameBehaviours, kAllocationFrames, stretch, [](bool counting) { gCountAllocations = counting; });
            std::snprintf(own.error, sizeof own.error, "%s", stretch.error);
            own.frames = stretch.frames;
            own.collectorBytes = stretch.allocatedBytes;
            own.units = (int)stretch.unitsMean;
            std::vector<std::pair<std::string, AllocationSite> > sites(gSites.begin(), gSites.end());
            std::sort(sites.begin(), sites.end(),
                      [](const auto& a, const auto& b) { return a.second.bytes > b.second.bytes; });
            std::string text;
            for (const auto& site : sites)
            {
                char line[600];
                std::snprintf(line, sizeof line, "%9.2f %9.1f  %s\n", (double)site.second.objects / (double)own.frames,
                              (double)site.second.bytes / (double)own.frames, site.first.c_str());
                if (text.size() + std::strlen(line) >= sizeof own.sites)
                    break;
                text += line;
            }
            std::snprintf(own.sites, sizeof own.sites, "%s", text.c_str());
        });
        if (!ok || result.error[0] != 0)
        {
            state.SkipWithError(ok ? result.error : "the run's process gave no result");
            return;
        }
        state.SetIterationTime(1.0);
    }
    std::printf("Managed allocations over %llu frames of level 8's 28th wave (%d units on the board on average):\n"
                "%9s %9s  %s\n%s",
                (unsigned long long)result.frames, result.units, "objects", "bytes", "(a frame)  the game's call  ->  the allocated class",
                result.sites);
    std::fflush(stdout);
    state.counters["gc_bytes_per_frame"] = result.collectorBytes / (double)result.frames;
}
BENCHMARK(BM_WaveAllocations)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}
