// Feeds arbitrary arguments (the bytes split at NUL) to the player's
// command-line reader and checks what it promises: a refusal says why; an
// accepted line names a bundle, keeps every number within its limits, never
// asks for both ends of a run nor for --every without --frames-out, and
// reads back the same from the options written out again; the run end it
// gives a device script is never later than the script's own nor --seconds.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Classes/Main/PlayerCommandLine.h"
#include "Platform/Shell/DeviceScript.h"
#include "Fuzz/FuzzCheck.h"

namespace
{
const long kMostFrames = 30000000;  // a million seconds of display-link frames

std::string SecondsText(double seconds)
{
    // Shortest fixed form that reads back as the same double, never an exponent.
    char text[400];
    const std::to_chars_result result = std::to_chars(text, text + sizeof(text), seconds, std::chars_format::fixed);
    FuzzCheck(result.ec == std::errc());
    return std::string(text, result.ptr);
}

// The options as a command line again, in an order of its own.
std::vector<std::string> WriteOut(const PlayerOptions& options)
{
    std::vector<std::string> args = { "zorva-player" };
    auto add = [&](const char* option, const std::string& value) {
        args.push_back(option);
        args.push_back(value);
    };
    if (options.window)
        args.push_back("--window");
    if (!options.framesOut.empty())
        add("--frames-out", options.framesOut);
    if (options.every != 1)
        add("--every", std::to_string(options.every));
    if (options.screenWidth != 0)
        add("--screen", std::to_string(options.screenWidth) + "x" + std::to_string(options.screenHeight));
    if (options.frames != 0)
        add("--frames", std::to_string(options.frames));
    if (options.seconds != 0.0)
        add("--seconds", SecondsText(options.seconds));
    if (!options.events.empty())
        add("--events", options.events);
    if (!options.home.empty())
        add("--home", options.home);
    if (options.realtime)
        args.push_back("--realtime");
    add("--bundle", options.bundle);
    return args;
}

bool Parse(const std::vector<std::string>& args, PlayerOptions& options, std::string& error)
{
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    return ParsePlayerCommandLine(static_cast<int>(argv.size()), argv.data(), &options, &error);
}

bool SameOptions(const PlayerOptions& a, const PlayerOptions& b)
{
    return a.bundle == b.bundle && a.home == b.home && a.events == b.events && a.frames == b.frames &&
        a.seconds == b.seconds && a.screenWidth == b.screenWidth && a.screenHeight == b.screenHeight &&
        a.framesOut == b.framesOut && a.every == b.every && a.realtime == b.realtime && a.window == b.window;
}

void CheckAccepted(const PlayerOptions& options)
{
    FuzzCheck(!options.bundle.empty());
    FuzzCheck(options.frames >= 0 && options.frames <= kMostFrames);
    FuzzCheck(options.seconds >= 0.0 && options.seconds <= 1000000.0);
    FuzzCheck(options.frames == 0 || options.seconds == 0.0);
    FuzzCheck(options.every >= 1 && options.every <= kMostFrames);
    FuzzCheck(options.every == 1 || !options.framesOut.empty());
    const bool noScreen = options.screenWidth == 0 && options.screenHeight == 0;
    const bool screen = options.screenWidth >= 1 && options.screenWidth <= 8192 && options.screenHeight >= 1 &&
        options.screenHeight <= 8192;
    FuzzCheck(noScreen || screen);

    const std::string home = DefaultHomeFolder(options.bundle);
    FuzzCheck(home.size() > 5 && home.compare(home.size() - 5, 5, "-home") == 0);

    // The run end given to a script: the earlier of its own and --seconds,
    // none added without --seconds (--frames counts presented frames).
    for (bool scriptEnds : { false, true })
    {
        DeviceScript script;
        script.hasEndTime = scriptEnds;
        script.endTime = scriptEnds ? 2.5 : 0.0;
        ApplyRunEnd(options, script);
        FuzzCheck(script.hasEndTime == (scriptEnds || options.seconds > 0.0));
        if (script.hasEndTime)
            FuzzCheck(script.endTime > 0.0 && script.endTime <= 1000000.0 && (!scriptEnds || script.endTime <= 2.5) &&
                      (options.seconds == 0.0 || script.endTime <= options.seconds));
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    std::vector<std::string> args = { "zorva-player" };
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\0', start);
        if (end == std::string::npos)
            end = text.size();
        args.push_back(text.substr(start, end - start));
        start = end + 1;
    }

    PlayerOptions options;
    std::string error;
    if (!Parse(args, options, error))
    {
        FuzzCheck(!error.empty());
        return 0;
    }
    CheckAccepted(options);

    PlayerOptions again;
    std::string againError;
    FuzzCheck(Parse(WriteOut(options), again, againError));
    FuzzCheck(SameOptions(options, again));
    return 0;
}
