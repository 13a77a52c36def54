// The player where its files cannot be written: a device home on a full or
// read-only file system plays on without the GL driver's cache (one line
// says so), and an output the command line asks for (--audio-out,
// --frames-out) that cannot be written whole is named once on standard
// error and fails the run, the sound's header telling what the file holds
// and the frames folder holding whole frames only. The file systems are
// small ones of a mount namespace that only the run sees.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/PNGTestReader.h"

#ifdef ZORVA_DEFAULT_BUNDLE_DIR
namespace
{
// The lines of standard error that hold the text.
std::vector<std::string> ErrLinesWith(const PlayerRun& run, const std::string& text)
{
    std::vector<std::string> found;
    std::istringstream lines(run.err);
    std::string line;
    while (std::getline(lines, line))
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    return found;
}

uint32_t Word(const std::string& bytes, size_t at)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

TEST(PlayerFullDisk, AHomeThatCannotTakeTheDriversCachePlaysOnWithoutIt)
{
    struct Case
    {
        const char* what;
        bool full;
        bool readOnly;
    };
    const Case cases[] = {
        {"a full file system", true, false},
        {"a read-only file system", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlayerTestFolder folder;
        SmallFileSystem system;
        system.folder = folder.Sub("Home");
        system.folders = {"Documents", "Library/Caches", "tmp"};
        system.full = c.full;
        system.readOnly = c.readOnly;
        system.keep = folder.Sub("Kept");
        ASSERT_TRUE(std::filesystem::create_directory(system.folder));
        ASSERT_TRUE(std::filesystem::create_directory(system.keep));
        const std::string frames = folder.Sub("Frames");
        bool available = true;
        const PlayerRun run = RunPlayerOnSmallFileSystem(
            system, {"--bundle", ZORVA_DEFAULT_BUNDLE_DIR, "--home", system.folder, "--frames", "10", "--frames-out", frames},
            available, {{"MESA_SHADER_CACHE_DISABLE", "false"}});
        if (!available)
            GTEST_SKIP() << "no mount namespace for a test here: " << run.Describe();
        ASSERT_TRUE(run.exited) << run.Describe();
        EXPECT_EQ(0, run.exitCode) << run.Describe();
        const std::vector<std::string> lines = run.OutLines();
        EXPECT_GE(FindLineStartingWith(lines, "The GL driver's shader cache cannot be kept in " + system.folder +
                                                  "/Library/Caches ("),
                  0)
            << run.Describe();
        EXPECT_EQ(10u, ListFiles(frames).size()) << run.Describe();
        EXPECT_FALSE(std::filesystem::exists(system.keep + "/Library/Caches/mesa_shader_cache")) << run.Describe();
    }
}

struct OutputCase
{
    const char* what;
    // Arguments beside the bundle, the home and the frame count; "SMALL"
    // stands for a folder on a small file system, "FOLDER" for the test's.
    std::vector<std::string> arguments;
    bool small;
    // Each line naming it holds this.
    std::string named;
    // The lines that name it: one for a file; 0 for one or more.
    size_t namedLines;
    // On a bundle whose script quits at its fifth frame, not on the game.
    bool scriptQuits = false;
};

std::vector<std::string> Substituted(std::vector<std::string> arguments, const std::string& small, const std::string& folder)
{
    for (std::string& argument : arguments)
        for (const auto& name : {std::make_pair(std::string("SMALL"), small), std::make_pair(std::string("FOLDER"), folder)})
            for (size_t at = argument.find(name.first); at != std::string::npos; at = argument.find(name.first, at))
                argument.replace(at, name.first.size(), name.second);
    return arguments;
}

TEST(PlayerOutputs, AnOutputThatCannotBeWrittenWholeIsNamedAndFailsTheRun)
{
    const std::vector<OutputCase> cases = {
        {"sound into the always-full device", {"--audio-out", "/dev/full"}, false,
         "cannot write the audio file /dev/full (No space left on device)", 1},
        {"a frame whose name a folder holds", {"--frames-out", "FOLDER/Frames"}, false,
         "cannot write FOLDER/Frames/frame-000003.png", 1},
        {"sound onto a file system that fills", {"--audio-out", "SMALL/audio.wav"}, true,
         "cannot write the audio file SMALL/audio.wav (No space left on device)", 1},
        {"frames onto a file system that fills", {"--frames-out", "SMALL/Frames"}, true, "cannot write SMALL/Frames/frame-", 0},
        // The quit ends the process from inside the run.
        {"sound into the always-full device, the script quitting", {"--audio-out", "/dev/full"}, false,
         "cannot write the audio file /dev/full (No space left on device)", 1, true},
    };
    for (const OutputCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlayerTestFolder folder;
        SmallFileSystem system;
        system.folder = folder.Sub("Small");
        system.kilobytes = 64;
        system.keep = folder.Sub("Kept");
        ASSERT_TRUE(std::filesystem::create_directory(system.folder));
        ASSERT_TRUE(std::filesystem::create_directory(system.keep));
        // The third frame's name is taken by a folder.
        ASSERT_TRUE(std::filesystem::create_directories(folder.Sub("Frames/frame-000003.png")));
        std::string bundle = ZORVA_DEFAULT_BUNDLE_DIR;
        if (c.scriptQuits)
        {
            bundle = folder.Sub("Bundle");
            ASSERT_EQ("", BuildPlayerBundle(StartingBundle("QuitsOnFrameScene.bundle.txt"), bundle));
        }
        std::vector<std::string> arguments = {"--bundle", bundle, "--home", folder.Sub("Home"), "--frames", "60"};
        for (const std::string& argument : Substituted(c.arguments, system.folder, folder.Path()))
            arguments.push_back(argument);
        bool available = true;
        const PlayerRun run = c.small ? RunPlayerOnSmallFileSystem(system, arguments, available) : RunPlayer(arguments);
        if (!available)
            GTEST_SKIP() << "no mount namespace for a test here: " << run.Describe();
        ASSERT_TRUE(run.exited) << run.Describe();
        EXPECT_EQ(1, run.exitCode) << run.Describe();
        if (c.scriptQuits)
        {
            EXPECT_NE(std::string::npos, run.out.find("PlayerQuitsOnFrame: OnApplicationQuit after Update 5")) << run.Describe();
        }
        const std::string named = Substituted({c.named}, system.folder, folder.Path()).front();
        const std::vector<std::string> lines = ErrLinesWith(run, named);
        if (c.namedLines > 0)
        {
            EXPECT_EQ(c.namedLines, lines.size()) << run.Describe();
        }
        else
        {
            EXPECT_FALSE(lines.empty()) << run.Describe();
        }
        // Nothing else was asked for, so nothing else is named.
        EXPECT_EQ(ErrLinesWith(run, "zorva-player: ").size(), lines.size() + (c.arguments[0] == "--frames-out" ? 1 : 0))
            << run.Describe();

        if (c.arguments[0] == "--audio-out" && c.small)
        {
            // The header describes the samples the file holds: fewer than
            // the second the run played, whole frames of 2 channels.
            std::string wav;
            ASSERT_TRUE(ReadWholeFile(system.keep + "/audio.wav", wav)) << run.Describe();
            ASSERT_GT(wav.size(), 44u);
            EXPECT_EQ(wav.size() - 8, Word(wav, 4));
            EXPECT_EQ(wav.size() - 44, Word(wav, 40));
            EXPECT_EQ(0u, (wav.size() - 44) % 4);
            EXPECT_LT(wav.size() - 44, 48000u * 4);
        }
        if (c.arguments[0] == "--frames-out")
        {
            // The folder holds whole frames only, fewer than asked for.
            const std::string frames = c.small ? system.keep + "/Frames" : folder.Sub("Frames");
            const std::vector<std::string> files = ListFiles(frames);
            EXPECT_LT(files.size(), 60u);
            EXPECT_FALSE(files.empty());
            for (const std::string& file : files)
            {
                PNGTestImage image;
                EXPECT_TRUE(ReadPNGForTest(frames + "/" + file, image)) << file;
            }
        }
    }
}
} // namespace
#endif
