/*
 * Checks how the player's argument list becomes a PlayerOptions, and the helpers around it: the
 * usage text, the default home folder, the run's end time and the names of frame files. The parser
 * answers in three parts, a success flag, the filled options and an error string, and Parse hands
 * it arguments the way main would. Refusals are compared word for word, so rewording a message
 * means changing its row too.
 */
#include "Classes/Main/PlayerCommandLine.h"
#include "Platform/Shell/DeviceScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The pointers are borrowed from the strings in arguments, which outlive the call. No null pointer
// closes the list, so the count passed along is what bounds it.
bool Parse(const std::vector<std::string>& arguments, PlayerOptions* options, std::string* error)
{
    std::vector<const char*> argv;
    argv.push_back("zorva-player");
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    return ParsePlayerCommandLine(static_cast<int>(argv.size()), argv.data(), options, error);
}
} // namespace

TEST(PlayerCommandLine, ReadsEveryOption)
{
    // One options object serves all three parses below, so the later ones also show that a parse
    // starts from the defaults and not from what it finds.
    PlayerOptions options;
    std::string error;
    // --every comes with --frames-out and --window-scale with --window, since either is refused
    // without its partner. --seconds is left to the next parse because it excludes --frames.
    ASSERT_TRUE(Parse({"--bundle", "game", "--home", "h", "--events", "e.txt", "--frames", "120", "--screen", "480x320",
                       "--frames-out", "out", "--every", "5", "--realtime", "--gl-api", "1", "--window", "--stats-out",
                       "stats.txt", "--window-scale", "3", "--verbose", "--network-address", "127.0.0.1"},
                      &options, &error))
        << error;
    EXPECT_EQ("game", options.bundle);
    EXPECT_EQ("h", options.home);
    EXPECT_EQ("e.txt", options.events);
    EXPECT_EQ(120, options.frames);
    EXPECT_EQ(0.0, options.seconds);
    EXPECT_EQ(480, options.screenWidth);
    EXPECT_EQ(320, options.screenHeight);
    EXPECT_EQ("out", options.framesOut);
    EXPECT_EQ(5, options.every);
    EXPECT_TRUE(options.realtime);
    EXPECT_EQ(1, options.glApi);
    EXPECT_TRUE(options.window);
    EXPECT_EQ(3, options.windowScale);
    EXPECT_EQ("stats.txt", options.statsOut);
    EXPECT_TRUE(options.verbose);
    EXPECT_FALSE(options.help);
    EXPECT_EQ("127.0.0.1", options.networkAddress);

    // Home was 'h', frames 120 and verbose true after the first parse; here they must be back to
    // empty, 0 and false.
    ASSERT_TRUE(Parse({"--seconds", "2.5", "--bundle", "b"}, &options, &error)) << error;
    EXPECT_EQ("b", options.bundle);
    EXPECT_EQ("", options.home);
    EXPECT_EQ(2.5, options.seconds);
    EXPECT_EQ(0, options.frames);
    EXPECT_EQ(0, options.screenWidth);
    EXPECT_EQ(1, options.every);
    EXPECT_FALSE(options.realtime);
    // 0 stands for both APIs when the option is left out, but it cannot be asked for: '--gl-api 0'
    // is refused in the next test.
    EXPECT_EQ(0, options.glApi) << "both APIs";
    EXPECT_FALSE(options.window);
    EXPECT_EQ(0, options.windowScale) << "the largest that fits";
    EXPECT_EQ("", options.statsOut);
    EXPECT_FALSE(options.verbose);
    EXPECT_EQ("", options.networkAddress) << "every interface";
    ASSERT_TRUE(Parse({"--gl-api", "2", "--bundle", "b"}, &options, &error)) << error;
    EXPECT_EQ(2, options.glApi);
}

TEST(PlayerCommandLine, RefusesBadCommandLinesWithTheReason)
{
    // '--every 0' comes with --frames-out so that it fails on its value and not for want of a
    // partner. Numbers are taken strictly: '12x' has trailing text, and '1e3' is refused though
    // strtod would read 1000. Values that are too large count as bad too, such as 30000001 frames,
    // 1000001 seconds, a screen 9000 wide or a window scale of 17.
    const struct
    {
        std::vector<std::string> arguments;
        const char* error;
    } rows[] = {
        {{}, "--bundle is required"},
        {{"--home", "h"}, "--bundle is required"},
        {{"--bundle"}, "--bundle needs a value"},
        {{"--bundle", ""}, "bad value for --bundle: ''"},
        {{"--bundle", "b", "extra"}, "unknown option extra"},
        {{"--bundle", "b", "--fps", "30"}, "unknown option --fps"},
        {{"--bundle", "b", "--bundle", "c"}, "--bundle is given twice"},
        {{"--bundle", "b", "--realtime", "--realtime"}, "--realtime is given twice"},
        {{"--bundle", "b", "--frames", "0"}, "bad value for --frames: '0'"},
        {{"--bundle", "b", "--frames", "-3"}, "bad value for --frames: '-3'"},
        {{"--bundle", "b", "--frames", "1.5"}, "bad value for --frames: '1.5'"},
        {{"--bundle", "b", "--frames", "12x"}, "bad value for --frames: '12x'"},
        {{"--bundle", "b", "--frames", "99999999999999999999"}, "bad value for --frames: '99999999999999999999'"},
        {{"--bundle", "b", "--frames", "30000001"}, "bad value for --frames: '30000001'"},
        {{"--bundle", "b", "--seconds", "0"}, "bad value for --seconds: '0'"},
        {{"--bundle", "b", "--seconds", "nan"}, "bad value for --seconds: 'nan'"},
        {{"--bundle", "b", "--seconds", "1e3"}, "bad value for --seconds: '1e3'"},
        {{"--bundle", "b", "--seconds", "1000001"}, "bad value for --seconds: '1000001'"},
        {{"--bundle", "b", "--seconds", "1.2.3"}, "bad value for --seconds: '1.2.3'"},
        {{"--bundle", "b", "--frames", "10", "--seconds", "1"}, "--frames and --seconds exclude each other"},
        {{"--bundle", "b", "--screen", "320"}, "bad value for --screen: '320'"},
        {{"--bundle", "b", "--screen", "0x480"}, "bad value for --screen: '0x480'"},
        {{"--bundle", "b", "--screen", "320x"}, "bad value for --screen: '320x'"},
        {{"--bundle", "b", "--screen", "320X480"}, "bad value for --screen: '320X480'"},
        {{"--bundle", "b", "--screen", "9000x480"}, "bad value for --screen: '9000x480'"},
        {{"--bundle", "b", "--every", "0", "--frames-out", "o"}, "bad value for --every: '0'"},
        {{"--bundle", "b", "--every", "2"}, "--every needs --frames-out"},
        {{"--bundle", "b", "--gl-api", "3"}, "bad value for --gl-api: '3'"},
        {{"--bundle", "b", "--gl-api", "0"}, "bad value for --gl-api: '0'"},
        {{"--bundle", "b", "--gl-api", "1.1"}, "bad value for --gl-api: '1.1'"},
        {{"--bundle", "b", "--gl-api"}, "--gl-api needs a value"},
        {{"--bundle", "b", "--stats-out"}, "--stats-out needs a value"},
        {{"--bundle", "b", "--stats-out", ""}, "bad value for --stats-out: ''"},
        {{"--bundle", "b", "--window-scale", "2"}, "--window-scale needs --window"},
        {{"--bundle", "b", "--window", "--window-scale", "0"}, "bad value for --window-scale: '0'"},
        {{"--bundle", "b", "--window", "--window-scale", "17"}, "bad value for --window-scale: '17'"},
        {{"--bundle", "b", "--window", "--window-scale", "1.5"}, "bad value for --window-scale: '1.5'"},
        {{"--bundle", "b", "--window", "--window-scale"}, "--window-scale needs a value"},
        {{"--bundle", "b", "--verbose", "--verbose"}, "--verbose is given twice"},
        {{"--verbose"}, "--bundle is required"},
        {{"--bundle", "b", "--network-address", "localhost"}, "bad value for --network-address: 'localhost'"},
        {{"--bundle", "b", "--network-address", "127.0.0.256"}, "bad value for --network-address: '127.0.0.256'"},
        {{"--bundle", "b", "--network-address", "::1"}, "bad value for --network-address: '::1'"},
        {{"--bundle", "b", "--network-address"}, "--network-address needs a value"},
    };
    for (const auto& row : rows)
    {
        PlayerOptions options;
        std::string error;
        std::string line;
        for (const std::string& argument : row.arguments)
            line += argument + " ";
        EXPECT_FALSE(Parse(row.arguments, &options, &error)) << line;
        EXPECT_EQ(row.error, error) << line;
    }
}

// --help wants the usage alone, wherever it stands and whatever else is
// given, even a command line that would be refused.
TEST(PlayerCommandLine, HelpAloneIsReadAndTheRestIgnored)
{
    // The last two lists are faulty on their own: one has a zero frame count and an unknown --fps,
    // the other gives --realtime twice before --help comes. The parser therefore cannot refuse at
    // the first fault it meets.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--help"}, {"--bundle", "b", "--help"}, {"--help", "--frames", "0", "--fps"}, {"--realtime", "--realtime", "--help"}})
    {
        PlayerOptions options;
        std::string error;
        ASSERT_TRUE(Parse(arguments, &options, &error)) << arguments.size() << " arguments: " << error;
        EXPECT_TRUE(options.help);
        // The second list does give a bundle, 'b', yet it must not show up in the options.
        EXPECT_EQ("", options.bundle);
        EXPECT_EQ("", error);
    }
}

TEST(PlayerCommandLine, UsageNamesEveryOption)
{
    const std::string usage = PlayerUsage("zorva-player");
    // Position 0 means the usage opens with this text, built from the program name passed in. It
    // also covers --bundle, which the list below leaves out.
    EXPECT_EQ(0u, usage.find("usage: zorva-player --bundle DIR"));
    for (const char* option : {"--home", "--events", "--frames", "--seconds", "--screen", "--frames-out", "--every",
                               "--realtime", "--gl-api", "--window", "--window-scale", "--stats-out",
                               "--audio-out", "--verbose", "--help", "--network-address"})
        EXPECT_NE(std::string::npos, usage.find(option)) << option;
    // What --frames counts is what a run with --frames-out writes.
    EXPECT_NE(std::string::npos, usage.find("--frames N        end once N frames are presented"));
    // The text brings its own last newline, so a caller can print it as it is.
    EXPECT_EQ('\n', usage.back());
}

TEST(PlayerCommandLine, DefaultHomeIsBesideTheBundle)
{
    // The suffix is joined to the bundle's own path, which makes the home its neighbour. Trailing
    // slashes have to go first: '/games/one//' with '-home' simply added would name a folder
    // inside the bundle.
    EXPECT_EQ("build/GameBundle-home", DefaultHomeFolder("build/GameBundle"));
    EXPECT_EQ("/games/one-home", DefaultHomeFolder("/games/one//"));
    EXPECT_EQ(".-home", DefaultHomeFolder("."));
}

TEST(PlayerCommandLine, TheRunEndsAtTheEarlierOfTheScriptsEndAndTheOptions)
{
    // A 0 in frames or seconds means the option was not given. With both ends known the smaller
    // wins: 0.25 against 0.5 gives 0.25, and 0.75 against 0.5 gives 0.5. Ten frames alone leave
    // the script without an end, so that limit has to be kept elsewhere, by counting.
    const struct
    {
        long frames;
        double seconds;
        bool scriptHasEnd;
        double scriptEnd;
        bool hasEnd;
        double end;
    } rows[] = {
        // Frames are counted as they are presented, not on the clock.
        {10, 0, false, 0, false, 0},
        {30, 0, true, 3.0, true, 3.0},
        {0, 1.5, false, 0, true, 1.5},
        {0, 0, true, 3.0, true, 3.0},
        {0, 0, false, 0, false, 0},
        {0, 0.25, true, 0.5, true, 0.25},
        {0, 0.75, true, 0.5, true, 0.5},
    };
    for (const auto& row : rows)
    {
        PlayerOptions options;
        options.frames = row.frames;
        options.seconds = row.seconds;
        DeviceScript script;
        script.hasEndTime = row.scriptHasEnd;
        script.endTime = row.scriptEnd;
        ApplyRunEnd(options, script);
        EXPECT_EQ(row.hasEnd, script.hasEndTime) << row.frames << " " << row.seconds;
        EXPECT_DOUBLE_EQ(row.end, script.endTime) << row.frames << " " << row.seconds;
    }
}

TEST(PlayerCommandLine, FrameFileNamesSortAsTheFramesCame)
{
    // Numbers are padded with zeros to six digits. A seventh digit is added rather than cut off,
    // so 1234567 keeps its own name.
    EXPECT_EQ("frame-000001.png", PresentedFrameFileName(1));
    EXPECT_EQ("frame-123456.png", PresentedFrameFileName(123456));
    EXPECT_EQ("frame-1234567.png", PresentedFrameFileName(1234567));
    // Without the zeros 'frame-10.png' would sort before 'frame-9.png'. Both pairs sit where the
    // number gains a digit.
    EXPECT_LT(PresentedFrameFileName(9), PresentedFrameFileName(10));
    EXPECT_LT(PresentedFrameFileName(99999), PresentedFrameFileName(100000));
}
