#include <gtest/gtest.h>

#include "Tests/Classes/Main/PlayerTestSupport.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

namespace
{
struct StartupFailure
{
    const char* what;
    // Fixture descriptions; none: a Data folder with only the assemblies.
    std::vector<std::string> descriptions;
    // Set for the player alone.
    std::map<std::string, std::string> environment;
    // Whole lines of standard output, in this order.
    std::vector<std::string> lines;
    // Taken out of the bundle's Data folder after it is built.
    const char* removed = nullptr;
};

// The simulated device's GL runs on Mesa's software driver: where no driver
// can be loaded, the system gives no display, so no context of either API.
const std::map<std::string, std::string> kNoGLDriver = {{"LIBGL_DRIVERS_PATH", "/nonexistent"}};

const std::vector<StartupFailure> kStartupFailures = {
    {"no script assemblies", StartingBundle("QuitsOnFrameScene.bundle.txt"), {},
     {"   mono intialization failed"}, "Managed"},
    {"no mainData", {}, {},
     {"No mainData file was found, quitting player!", "   engine intialization failed"}},
    {"no build settings in mainData", {"MissingBuildSettings.bundle.txt"}, {},
     {"PlayerInitEngineNoGraphics settings: Could not preload global game manager #11", "   engine intialization failed"}},
    {"the input manager's place holds another manager", {"InputSlotHoldsTags.bundle.txt"}, {},
     {"PlayerInitEngineNoGraphics settings: Could not preload global game manager #1", "   engine intialization failed"}},
    {"the tag manager's place holds another manager",
     {"PortraitPlayer.bundle.txt", "SettingsManagers.bundle.txt", "TagSlotHoldsTime.bundle.txt"}, {},
     {"PlayerInitEngineGraphics: Could not load global game manager #2", "   gfx intialization failed"}},
    {"no GL context", StartingBundle("QuitsOnFrameScene.bundle.txt"), kNoGLDriver,
     {"   gfx device intialization failed"}},
    // The first level's script assets: without them it would start with none of its scripts.
    {"no shared assets", StartingBundle("QuitsOnFrameScene.bundle.txt"), {},
     {"No sharedassets0.assets file was found, quitting player!", "   engine intialization failed"},
     "sharedassets0.assets"},
};

// Every failure line of start-up; a run prints only those of its own failure.
const char* const kFailureLines[] = {
    "   mono intialization failed",
    "   engine intialization failed",
    "   gfx device intialization failed",
    "   gfx intialization failed",
};

TEST(PlayerStartup, EachFailurePrintsItsLinesAndExitsWithCode1)
{
    for (const StartupFailure& failure : kStartupFailures)
    {
        SCOPED_TRACE(failure.what);
        PlayerTestFolder folder;
        const std::string bundle = folder.Sub("Bundle");
        ASSERT_EQ("", BuildPlayerBundle(failure.descriptions, bundle));
        if (failure.removed != nullptr)
        {
            ASSERT_TRUE(std::filesystem::exists(bundle + "/Data/" + failure.removed));
            std::filesystem::remove_all(bundle + "/Data/" + failure.removed);
        }

        PlayerRun run = RunPlayer({"--bundle", bundle, "--home", folder.Sub("Home"), "--frames", "5"},
                                  failure.environment);
        ASSERT_TRUE(run.exited) << run.Describe();
        EXPECT_EQ(1, run.exitCode) << run.Describe();

        std::vector<std::string> lines = run.OutLines();
        int at = 0;
        for (const std::string& expected : failure.lines)
        {
            int found = -1;
            for (int i = at; i < static_cast<int>(lines.size()) && found < 0; ++i)
                if (lines[i] == expected)
                    found = i;
            EXPECT_GE(found, 0) << "missing or out of order: \"" << expected << "\"\n" << run.Describe();
            if (found >= 0)
                at = found + 1;
        }
        for (const char* line : kFailureLines)
        {
            if (line != failure.lines.back())
            {
                EXPECT_EQ(-1, FindLineStartingWith(lines, line)) << "\"" << line << "\" too\n" << run.Describe();
            }
        }
        // Only the last step makes a graphics device before it fails.
        if (failure.lines.back() != "   gfx intialization failed")
        {
            EXPECT_EQ(-1, FindLineStartingWith(lines, "Creating OpenGLES")) << run.Describe();
        }
        // Start-up ends at its failure: nothing of a frame or a quit follows.
        EXPECT_EQ(std::string::npos, run.out.find("OnApplicationQuit")) << run.Describe();
        EXPECT_EQ(std::string::npos, run.out.find("PlayerQuitsOnFrame: Update")) << run.Describe();
    }
}

// What the simulated device offers, and the device the shell makes: ES 2.0
// is tried first, and taken where the device has it. Only the verbose
// console shows the driver's extension list.
struct GraphicsStartup
{
    std::vector<std::string> options;
    const char* version;
    const char* banner;
    bool extensions = false;
};

const GraphicsStartup kGraphicsStartups[] = {
    {{}, "Version:  OpenGL ES ", "Creating OpenGLES2.0 graphics device"},
    {{"--gl-api", "2"}, "Version:  OpenGL ES ", "Creating OpenGLES2.0 graphics device"},
    {{"--gl-api", "1"}, "Version:  OpenGL ES-CM 1.1", "Creating OpenGLES1.x graphics device"},
    {{"--verbose"}, "Version:  OpenGL ES ", "Creating OpenGLES2.0 graphics device", true},
    {{"--gl-api", "1", "--verbose"}, "Version:  OpenGL ES-CM 1.1", "Creating OpenGLES1.x graphics device", true},
};

TEST(PlayerStartup, ConsoleShowsTheShellsLinesInOrder)
{
    for (const GraphicsStartup& startup : kGraphicsStartups)
    {
        SCOPED_TRACE(startup.banner);
        PlayerTestFolder folder;
        const std::string bundle = folder.Sub("Bundle");
        ASSERT_EQ("", BuildPlayerBundle(StartingBundle("PauseProbeScene.bundle.txt"), bundle));

        std::vector<std::string> arguments = {"--bundle", bundle, "--home", folder.Sub("Home"), "--frames", "3", "--screen", "320x480"};
        arguments.insert(arguments.end(), startup.options.begin(), startup.options.end());
        PlayerRun run = RunPlayer(arguments);
        ASSERT_TRUE(run.exited) << run.Describe();
        EXPECT_EQ(0, run.exitCode) << run.Describe();

        // The simulated device's banner comes before the process start.
        std::vector<std::string> lines = run.OutLines();
        int banner = FindLine(lines, "Simulated device: iPhone3,1 (iPhone OS 4.3), screen 320x480 points at scale 1, "
                                     "virtual clock; bundle '" + bundle + "', home '" + folder.Sub("Home") + "'");
        ASSERT_GE(banner, 0) << run.Describe();
        int modules = -1;
        const std::regex modulesLine("-> registered mono modules (0x)?[0-9a-fA-F]+");
        for (int i = banner + 1; i < static_cast<int>(lines.size()) && modules < 0; ++i)
            if (std::regex_match(lines[i], modulesLine))
                modules = i;
        ASSERT_GE(modules, 0) << run.Describe();
        int launched = FindLineStartingWith(lines, "-> applicationDidFinishLaunching()", modules + 1);
        ASSERT_GE(launched, 0) << run.Describe();
        EXPECT_EQ("-> applicationDidFinishLaunching()", lines[launched]);
        // The script runtime's one folder is the bundle's Managed folder.
        int monoPath = FindLineStartingWith(lines, "Mono path[0] = ", launched + 1);
        ASSERT_GE(monoPath, 0) << run.Describe();
        EXPECT_EQ("Mono path[0] = '" + bundle + "/Data/Managed'", lines[monoPath]);
        EXPECT_EQ(-1, FindLineStartingWith(lines, "Mono path[1]")) << run.Describe();
        // The engine's assembly declares every class the engine binds.
        EXPECT_EQ(std::string::npos, run.out.find("couldn't be found")) << run.Describe();

        // The graphics device's banner: the GL strings, the extension list
        // when verbose, then the device made for the context.
        int renderer = FindLineStartingWith(lines, "Renderer: ", monoPath + 1);
        ASSERT_GE(renderer, 0) << run.Describe();
        const int device = renderer + (startup.extensions ? 4 : 3);
        ASSERT_LT(device, static_cast<int>(lines.size())) << run.Describe();
        EXPECT_EQ(0u, lines[renderer + 1].rfind("Vendor:   ", 0)) << run.Describe();
        EXPECT_EQ(0u, lines[renderer + 2].rfind(startup.version, 0)) << run.Describe();
        if (startup.extensions)
        {
            EXPECT_NE(std::string::npos, lines[renderer + 3].find("GL_")) << "the extension list\n" << run.Describe();
        }
        else
        {
            EXPECT_EQ(std::string::npos, run.out.find(" GL_")) << "an extension list\n" << run.Describe();
        }
        EXPECT_EQ(startup.banner, lines[device]) << run.Describe();
        // The script runtime's note of the version it takes in place of the
        // one asked for is the verbose console's too.
        EXPECT_EQ(startup.extensions, run.out.find("Using default runtime") != std::string::npos) << run.Describe();

        // The scene's script ran, so start-up went all the way.
        EXPECT_GE(FindLineStartingWith(lines, "PlayerPauseProbe: Start", device + 1), 0) << run.Describe();
    }
}

// The player's options README.md shows: those of its usage lines, each a
// line naming zorva-player with the indented lines that go on from it.
std::set<std::string> ReadmePlayerOptions()
{
    std::ifstream readme(std::string(ZORVA_FIXTURES_DIR) + "/../../README.md");
    std::set<std::string> options;
    const std::regex option("--[a-z][a-z0-9-]*");
    bool inUsage = false;
    for (std::string line; std::getline(readme, line);)
    {
        const bool continues = inUsage && line.size() > 4 && line.compare(0, 4, "    ") == 0 &&
            line.find_first_not_of(' ') != std::string::npos && (line[line.find_first_not_of(' ')] == '[' ||
                                                                  line[line.find_first_not_of(' ')] == '-');
        inUsage = line.find("zorva-player") != std::string::npos || continues;
        if (!inUsage)
            continue;
        for (std::sregex_iterator it(line.begin(), line.end(), option), end; it != end; ++it)
            options.insert(it->str());
    }
    return options;
}

TEST(PlayerHelp, PrintsTheUsageWithEveryOptionTheReadmeShowsAndStartsNothing)
{
    const std::set<std::string> documented = ReadmePlayerOptions();
    // The README shows the player's command line at all.
    ASSERT_EQ(1u, documented.count("--bundle")) << documented.size() << " options";

    // Alone, and beside options that would be refused or would start a run.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--help"}, {"--frames", "0", "--fps", "--help"}, {"--bundle", "/nonexistent", "--help"}})
    {
        SCOPED_TRACE(arguments.size());
        PlayerRun run = RunPlayer(arguments);
        ASSERT_TRUE(run.exited) << run.Describe();
        EXPECT_EQ(0, run.exitCode) << run.Describe();
        EXPECT_EQ("", run.err) << run.Describe();
        EXPECT_EQ(0u, run.out.find("usage: zorva-player --bundle DIR")) << run.Describe();
        EXPECT_EQ(std::string::npos, run.out.find("Simulated device")) << run.Describe();
        // Each option has a line of its own in the list under the usage.
        std::set<std::string> described;
        std::istringstream text(run.out);
        const std::regex entry("  (--[a-z][a-z0-9-]*)( .*)?");
        std::smatch match;
        for (std::string line; std::getline(text, line);)
            if (std::regex_match(line, match, entry))
                described.insert(match[1]);
        for (const std::string& option : documented)
            EXPECT_EQ(1u, described.count(option)) << option << " of README.md\n" << run.Describe();
        for (const char* option : {"--help", "--verbose"})
            EXPECT_EQ(1u, described.count(option)) << option << "\n" << run.Describe();
    }
}
} // namespace
