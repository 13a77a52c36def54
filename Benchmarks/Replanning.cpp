// Re-planning on the level grid in the embedded runtime, against a plain
// breadth-first search in C++ over the same blocked cells (read from the
// level drawings of Tests/Fixtures/Game/LevelLayouts.txt):
// - BM_SpawnPath/<level>: the stored search from the entry to the exit
//   (MapGrid.FindSpawnPath, trial flag clear) against one breadth-first
//   search that also builds the route. Level 9 is the largest free area
//   (236 cells), level 8 the longest route. Counters "managed_us_per_search",
//   "native_us_per_search" and "vs_native" (goal: at most 3 on level 9;
//   level 8 reported beside it), and on level 9 "bytes_per_search", the
//   script heap one stored search takes.
// - BM_PlacementQuery/<level>: the placement test on a free cell
//   (WouldBlockPath) against block, search, unblock in C++.
// - BM_PlacementWithUnits: the placement test on level 8 and, with the cell
//   blocked, one trial search from each of 26 walking units, against 27
//   breadth-first searches (goal: at most 3).
#include "Benchmarks/ScriptHost.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace
{
const int kSearches = 2000;

struct Board
{
    bool blocked[20][15] = {};
    int entryX = 0, entryY = 0, exitX = 0, exitY = 0;
};

Board ReadLevel(int level)
{
    std::ifstream in(ZORVA_LEVEL_LAYOUTS);
    Board board;
    std::string line;
    bool inside = false;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "level")
        {
            int number = 0;
            std::string word;
            words >> number;
            inside = number == level;
            if (inside)
                words >> word >> board.entryX >> board.entryY >> word >> board.exitX >> board.exitY;
            continue;
        }
        if (!inside)
            continue;
        const int row = std::stoi(first);
        std::string cells;
        words >> cells;
        for (int x = 0; x < 20 && x < (int)cells.size(); ++x)
            board.blocked[x][row] = cells[x] == 'X';
    }
    if (board.entryX == 0 && board.exitX == 0)
    {
        fprintf(stderr, "no level %d in %s\n", level, ZORVA_LEVEL_LAYOUTS);
        exit(1);
    }
    return board;
}

// Steps of the route from (sx, sy) to the exit over free side neighbours,
// the route built from the parents as the grid's is; -1 without one.
__attribute__((noinline)) int NativeRoute(const Board& board, int sx, int sy, std::vector<int>& route)
{
    int parent[300];
    for (int& p : parent)
        p = -2;
    int queue[300];
    int head = 0, tail = 0;
    const int start = sx * 15 + sy, goal = board.exitX * 15 + board.exitY;
    parent[start] = -1;
    queue[tail++] = start;
    static const int dx[] = { 1, 0, 0, -1 }, dy[] = { 0, -1, 1, 0 };
    while (head < tail)
    {
        const int at = queue[head++];
        if (at == goal)
        {
            route.clear();
            for (int n = at; n >= 0; n = parent[n])
                route.push_back(n);
            return (int)route.size() - 1;
        }
        const int x = at / 15, y = at % 15;
        for (int k = 0; k < 4; ++k)
        {
            const int nx = x + dx[k], ny = y + dy[k];
            if (nx < 0 || ny < 0 || nx >= 20 || ny >= 15 || board.blocked[nx][ny] || parent[nx * 15 + ny] != -2)
                continue;
            parent[nx * 15 + ny] = at;
            queue[tail++] = nx * 15 + ny;
        }
    }
    return -1;
}

template <class Body> double TimeNative(Body body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

BenchmarkScriptHost& GetHost()
{
    std::vector<std::string> assemblies;
    std::istringstream game(ZORVA_GAME_ASSEMBLIES);
    for (std::string path; std::getline(game, path, '|');)
        assemblies.push_back(path);
    assemblies.push_back(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "ReplanningScripts.dll"));
    static BenchmarkScriptHost host(assemblies, "ReplanningBench");
    return host;
}

// Times the managed loop of n searches against the native body, both
// warmed up first, and reports the two per search and their ratio.
template <class Native> void Compare(benchmark::State& state, const char* loop, int n, int searchesPerCall, Native native)
{
    BenchmarkScriptHost& host = GetHost();
    WarmUpScriptHeap([&] { host.TimeLoop(loop, n); });
    double managed = 0, nativeSeconds = 0;
    for (auto _ : state)
    {
        managed += host.TimeLoop(loop, n);
        nativeSeconds += TimeNative(native);
    }
    const double searches = (double)state.iterations() * n * searchesPerCall;
    state.counters["managed_us_per_search"] = managed / searches * 1e6;
    state.counters["native_us_per_search"] = nativeSeconds / searches * 1e6;
    state.counters["vs_native"] = managed / nativeSeconds;
}

void RunSpawnPath(benchmark::State& state, int level, const char* loop)
{
    Board board = ReadLevel(level);
    std::vector<int> route;
    route.reserve(300);
    Compare(state, loop, kSearches, 1, [&] {
        int steps = 0;
        for (int i = 0; i < kSearches; ++i)
            steps += NativeRoute(board, board.entryX, board.entryY, route);
        benchmark::DoNotOptimize(steps);
    });
    if (level == 9)
        state.counters["bytes_per_search"] = GetHost().Call("BytesPerSearch", 200);
}

void RunQuery(benchmark::State& state, int level, const char* loop, int cx, int cy)
{
    Board board = ReadLevel(level);
    std::vector<int> route;
    route.reserve(300);
    Compare(state, loop, kSearches, 1, [&] {
        int refused = 0;
        for (int i = 0; i < kSearches; ++i)
        {
            board.blocked[cx][cy] = true;
            refused += NativeRoute(board, board.entryX, board.entryY, route) < 0;
            board.blocked[cx][cy] = false;
        }
        benchmark::DoNotOptimize(refused);
    });
}
}

// The placement test and 26 trial searches from the units' cells, which
// stand on the route as the managed side puts them.
static void BM_PlacementWithUnits(benchmark::State& state)
{
    Board board = ReadLevel(8);
    std::vector<int> route;
    NativeRoute(board, board.entryX, board.entryY, route);
    std::vector<int> units;
    const int points = (int)route.size();
    for (int i = 0; i < 26; ++i)
        units.push_back(route[points - 1 - (3 + i * (points - 6) / 26)]);
    const int tests = kSearches / 27;
    Compare(state, "Placement8", tests, 27, [&] {
        int found = 0;
        for (int i = 0; i < tests; ++i)
        {
            board.blocked[1][4] = true;
            if (NativeRoute(board, board.entryX, board.entryY, route) >= 0)
                for (int unit : units)
                    found += NativeRoute(board, unit / 15, unit % 15, route) >= 0;
            board.blocked[1][4] = false;
        }
        benchmark::DoNotOptimize(found);
    });
}
BENCHMARK(BM_PlacementWithUnits)->Iterations(5)->Unit(benchmark::kMillisecond);

static void BM_SpawnPath_Level9(benchmark::State& state) { RunSpawnPath(state, 9, "SpawnPath9"); }
static void BM_SpawnPath_Level8(benchmark::State& state) { RunSpawnPath(state, 8, "SpawnPath8"); }
static void BM_PlacementQuery_Level9(benchmark::State& state) { RunQuery(state, 9, "Query9", 10, 5); }
static void BM_PlacementQuery_Level8(benchmark::State& state) { RunQuery(state, 8, "Query8", 1, 4); }
BENCHMARK(BM_SpawnPath_Level9)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpawnPath_Level8)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlacementQuery_Level9)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlacementQuery_Level8)->Iterations(5)->Unit(benchmark::kMillisecond);
