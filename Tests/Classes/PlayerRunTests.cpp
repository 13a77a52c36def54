/*
 * Runs the whole player program inside the test process, on a fake engine, and judges it from
 * outside: by its exit code, the engine calls recorded in gFakeEngine.trace, the console lines and
 * the PNG files it leaves. The fixture prepares the engine and a bundle folder, then a test calls
 * Run with a command line and reads the results. gFakeEngine is global, so a second run in one
 * test has to reset it first. The clock is virtual, which is why frame counts can be compared
 * exactly.
 */
#include "Classes/Main/PlayerCommandLine.h"
#include "Classes/Main/PlayerRun.h"
#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/GL/GLPresentedFrames.h"
#include "Platform/Shell/DeviceClock.h"
#include "Tests/Classes/ShellTestFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SimulatedDeviceTestSupport.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{
// The player program run in this process, on an engine that renders a
// colour per frame and presents the previous one at the start of each.
class PlayerRunTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The flags have to be in place before Run starts the engine.
        gFakeEngine.windowCreatedAtStart = true;
        gFakeEngine.frameStepsRender = true;
        bundle = AppendPathName(home.Path(), "Bundle");
        ASSERT_TRUE(CreateDirectoryRecursive(bundle));
    }

    int Run(std::vector<std::string> arguments)
    {
        // The program name goes in before any pointer is taken, because inserting moves the
        // strings. The arguments are copies, so the program gets writable characters, as main
        // does. argv ends in a null that the count leaves out: two arguments give a count of 3 and
        // four entries.
        arguments.insert(arguments.begin(), "zorva-player");
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(&argument[0]);
        argv.push_back(nullptr);
        return RunPlayerProgram(static_cast<int>(arguments.size()), argv.data());
    }

    std::string WriteScript(const std::string& name, const std::string& text)
    {
        const std::string path = AppendPathName(home.Path(), name);
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before Run reads it.
        std::ofstream(path) << text;
        return path;
    }

    // The folder's files, by name, with their bytes.
    std::vector<std::pair<std::string, std::string>> Files(const std::string& folder)
    {
        // The set sorts the paths, which gives two runs the same order and lets whole lists be
        // compared, names and bytes at once.
        std::set<std::string> paths;
        ListDirectoryContents(folder, paths);
        std::vector<std::pair<std::string, std::string>> files;
        for (const std::string& path : paths)
        {
            std::string bytes;
            EXPECT_TRUE(ReadFileToString(bytes, path));
            files.emplace_back(LastPathComponent(path), bytes);
        }
        return files;
    }

    static std::vector<std::string> Names(const std::vector<std::pair<std::string, std::string>>& files)
    {
        std::vector<std::string> names;
        for (const auto& file : files)
            names.push_back(file.first);
        return names;
    }

    ScopedDeviceHome home;
    std::string bundle;
};

// No display server reaches this process while it lives: the names that
// lead to one are unset (and the folder a default one would be found in is
// empty), and put back afterwards.
class ScopedNoDisplay
{
public:
    explicit ScopedNoDisplay(const std::string& emptyFolder)
    {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"})
        {
            const char* value = std::getenv(name);
            // A lone null character marks a name that was not set. No environment value can
            // contain one, so a name set to an empty string is told apart and comes back as empty.
            m_Saved.emplace_back(name, value != nullptr ? std::string(value) : std::string("\0", 1));
            unsetenv(name);
        }
        setenv("XDG_RUNTIME_DIR", emptyFolder.c_str(), 1);
    }
    ~ScopedNoDisplay()
    {
        for (const auto& saved : m_Saved)
        {
            if (saved.second == std::string("\0", 1))
                unsetenv(saved.first.c_str());
            else
                setenv(saved.first.c_str(), saved.second.c_str(), 1);
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> m_Saved;
};
} // namespace

TEST_F(PlayerRunTest, RunsTheFramesAskedForWritesThemAndEndsWithATermination)
{
    // Neither folder of this path exists beforehand, so the run has to create both levels.
    const std::string out = AppendPathName(home.Path(), "out/frames");
    LogCapture capture;
    EXPECT_EQ(0, Run({"--bundle", bundle, "--home", AppendPathName(home.Path(), "device"), "--frames", "10",
                      "--frames-out", out}));

    EXPECT_EQ("start " + bundle, gFakeEngine.trace.front());
    EXPECT_EQ("quit", gFakeEngine.trace.back());
    // The two start-up repaints, then one a display-link frame, until the
    // tenth frame is presented (this engine presents in each step).
    EXPECT_EQ(10, gFakeEngine.frameSteps);
    const std::vector<std::string> lines = ShellLines(capture.ConsoleText());
    // Fatal, because lines[0] to lines[2] and back() are read next.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(0u, lines[0].rfind("-> registered mono modules 0x", 0)) << lines[0];
    EXPECT_EQ("-> applicationDidFinishLaunching()", lines[1]);
    EXPECT_EQ("-> force accelerometer registration", lines[2]);
    EXPECT_EQ("-> applicationWillTerminate()", lines.back());
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), "-> applicationWillTerminate()"));
    // The device's banner comes before the process start.
    const std::string console = capture.ConsoleText();
    const size_t banner = console.find("Simulated device: iPhone3,1 (iPhone OS 4.3), screen 320x480 points at scale 1, "
                                       "virtual clock; bundle '" + bundle + "', home '" +
                                       AppendPathName(home.Path(), "device") + "'\n");
    EXPECT_NE(std::string::npos, banner) << console;
    EXPECT_LT(banner, console.find("-> registered mono modules"));

    // Each frame step presented one frame.
    std::vector<std::string> expected;
    for (int i = 1; i <= 10; ++i)
        expected.push_back(PresentedFrameFileName(i));
    const auto files = Files(out);
    EXPECT_EQ(expected, Names(files));
    for (const auto& file : files)
        EXPECT_EQ(std::string("\x89PNG", 4), file.second.substr(0, 4)) << file.first;
    EXPECT_EQ(AppendPathName(home.Path(), "device"), SimulatedDevice::Get().GetHomeFolder());
    // The device's home has the folders an application finds on a device.
    EXPECT_TRUE(DirectoryExists(AppendPathName(home.Path(), "device/Documents")));
    EXPECT_TRUE(DirectoryExists(AppendPathName(home.Path(), "device/Library/Caches")));
}

// Two folders are at play: the process's own, moved by chdir, and the engine's base folder, moved
// by SetCurrentDirectory. They point to different places, so a path resolved against the wrong one
// would turn up inside the bundle.
TEST_F(PlayerRunTest, ARelativeFramesFolderIsTheWorkingFoldersEvenWhenTheEngineMovesItsBaseFolder)
{
    char* working = getcwd(nullptr, 0);
    ASSERT_NE(nullptr, working);
    ASSERT_EQ(0, chdir(home.Path().c_str()));
    // The engine resolves its relative paths against the data folder once it starts.
    const std::string base = GetCurrentDirectory();
    SetCurrentDirectory(bundle);
    const int code = Run({"--bundle", bundle, "--frames", "2", "--frames-out", "relative/frames"});
    // Both folders go back before anything is checked, so a failed check cannot leave them moved
    // for later tests.
    SetCurrentDirectory(base);
    ASSERT_EQ(0, chdir(working));
    std::free(working);

    EXPECT_EQ(0, code);
    EXPECT_FALSE(Files(AppendPathName(home.Path(), "relative/frames")).empty());
    EXPECT_FALSE(DirectoryExists(AppendPathName(bundle, "relative")));
}

TEST_F(PlayerRunTest, TheSameDeviceScriptGivesTheSameFramesAndEveryKthIsWritten)
{
    const std::string script = WriteScript("events.txt",
        "0.1 accel 0 -1 0\n"
        "0.2 resign\n"
        "0.3 become\n"
        "0.4 memory\n"
        "0.5 end\n");
    const std::string first = AppendPathName(home.Path(), "first");
    const std::string second = AppendPathName(home.Path(), "second");
    EXPECT_EQ(0, Run({"--bundle", bundle, "--events", script, "--frames-out", first, "--every", "3", "--screen", "240x400"}));
    // The trace is copied now because the new FakeEngine below starts with an empty one. It also
    // loses the flags from SetUp, so they are set again.
    const std::vector<std::string> firstTrace = gFakeEngine.trace;
    gFakeEngine = FakeEngine();
    gFakeEngine.windowCreatedAtStart = true;
    gFakeEngine.frameStepsRender = true;
    EXPECT_EQ(0, Run({"--bundle", bundle, "--events", script, "--frames-out", second, "--every", "3", "--screen", "240x400"}));

    EXPECT_EQ(firstTrace, gFakeEngine.trace);
    const auto firstFiles = Files(first);
    EXPECT_EQ(firstFiles, Files(second));
    // 0.5 s: the start-up repaints and fifteen display-link frames; the one
    // that resigned active was paused by the engine, not by the shell.
    EXPECT_EQ(17, gFakeEngine.frameSteps);
    std::vector<std::string> expected;
    // Of 17 presented frames, 3, 6, 9, 12 and 15 are written. The files keep the presented number
    // and are not numbered 1 to 5.
    for (int i = 3; i <= 17; i += 3)
        expected.push_back(PresentedFrameFileName(i));
    EXPECT_EQ(expected, Names(firstFiles));
    GLPresentedFrame last;
    ASSERT_TRUE(GetLastPresentedFrame(last));
    EXPECT_EQ(240, last.width);
    EXPECT_EQ(400, last.height);
    // The default home is beside the bundle.
    EXPECT_EQ(bundle + "-home", SimulatedDevice::Get().GetHomeFolder());

    std::vector<std::string> lifecycle;
    for (const std::string& entry : gFakeEngine.trace)
        if (entry.rfind("pause", 0) == 0 || entry == "quit")
            lifecycle.push_back(entry);
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ((std::vector<std::string>{"pause 1", "pause 0", "quit"}), lifecycle);
}

TEST_F(PlayerRunTest, TheSystemsTerminationEndsTheRunWithoutAnotherFrame)
{
    // --frames 100 is far out of reach, so the termination is what ends the run. The sixth
    // display-link tick falls at 12/60 s, exactly 0.2 s, which leaves the five before it.
    const std::string script = WriteScript("terminate.txt", "0.2 terminate\n");
    LogCapture capture;
    EXPECT_EQ(0, Run({"--bundle", bundle, "--events", script, "--frames", "100"}));
    // Display-link frames at 2/60 ... 10/60 s; the tick at 0.2 s handles the
    // termination and renders nothing.
    EXPECT_EQ(2 + 5, gFakeEngine.frameSteps);
    EXPECT_EQ("quit", gFakeEngine.trace.back());
    const std::vector<std::string> lines = ShellLines(capture.ConsoleText());
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), "-> applicationWillTerminate()"));
}

TEST_F(PlayerRunTest, RefusedCommandLinesAndScriptsEndBeforeTheEngineStarts)
{
    // The first line is well formed and the second is not, so the script has to be read whole
    // before the engine starts.
    const std::string malformed = WriteScript("bad.txt", "0 accel 0 0 0\n0.5 jump\n");
    const std::string runtime = AppendPathName(home.Path(), "runtime");
    ASSERT_TRUE(CreateDirectoryRecursive(runtime));
    // Makes the --window rows that pass the parser fail on a machine with a display as well.
    const ScopedNoDisplay noDisplay(runtime);
    // A plain file stands where a folder is needed, so neither 'file/frames' nor a home can be
    // made there.
    const std::string blocked = AppendPathName(home.Path(), "file");
    std::ofstream(blocked) << "not a folder";
    // Exit code 2 stands for a bad command line, an unusable script or a window that cannot open;
    // 1 stands for a folder that cannot be made.
    const struct
    {
        std::vector<std::string> arguments;
        int exitCode;
    } rows[] = {
        {{}, 2},
        {{"--bundle", bundle, "--frames"}, 2},
        {{"--bundle", bundle, "--window"}, 2},
        {{"--bundle", bundle, "--window", "--window-scale", "2"}, 2},
        {{"--bundle", bundle, "--window-scale", "2"}, 2},
        {{"--bundle", bundle, "--events", malformed}, 2},
        {{"--bundle", bundle, "--events", AppendPathName(home.Path(), "missing.txt")}, 2},
        {{"--bundle", bundle, "--frames-out", AppendPathName(blocked, "frames")}, 1},
        {{"--bundle", bundle, "--home", blocked}, 1},
    };
    for (const auto& row : rows)
    {
        // An engine that started would leave a 'start' entry, so the trace is emptied before each
        // row to make any entry that row's own.
        gFakeEngine.trace.clear();
        std::string line;
        for (const std::string& argument : row.arguments)
            line += argument + " ";
        EXPECT_EQ(row.exitCode, Run(row.arguments)) << line;
        EXPECT_TRUE(gFakeEngine.trace.empty()) << line;
    }
}
