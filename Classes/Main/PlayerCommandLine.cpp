/*
 * Turns the command line into a PlayerOptions record, and derives from it the run's end time, the
 * home folder's default name and the names of frame files. Parsing goes through strict helpers
 * that take whole strings and write their results only on success, then checks the rules that tie
 * options to each other. ApplyRunEnd is called on the parsed options and the loaded script, before
 * the script is handed to its runner. Nothing here keeps state between calls.
 */
#include "Classes/Main/PlayerCommandLine.h"

#include "Platform/Shell/DeviceScript.h"
#include "Platform/Shell/Screen.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace
{
// The device script's latest time; a run ends no later, and presents at
// most one frame a display-link period until then.
const double kLatestEndTime = 1000000.0;
// The leading double makes the whole product floating point, so nothing is cut off before the
// cast: at 60 refreshes a second and one frame every 2, 1000000 * 60 / 2 = 30000000 frames.
const long kMostFrames = static_cast<long>(kLatestEndTime * Screen::kRefreshRate / kPlayerFrameRefreshes);
const int kLargestScreenSide = 8192;
const int kLargestWindowScale = 16;

// Accepts plain decimal digits within lowest..highest, both ends included, and leaves *value
// untouched on failure.
bool ParseWhole(const std::string& text, long lowest, long highest, long* value)
{
    // strtol would skip leading blanks and take a sign, so "+5", " 5" and "-5" are turned away
    // here, as is empty text.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // strtol reports overflow through errno but does not clear it on success, so an older error
    // would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < lowest || parsed > highest)
        return false;
    *value = parsed;
    return true;
}

// Takes digits with an optional decimal point, above 0 and up to kLatestEndTime; *value is written
// only on success.
bool ParseSeconds(const std::string& text, double* value)
{
    // Keeps out forms strtod knows but the option does not offer: signs, exponents such as "1e3",
    // hexadecimal, "inf" and "nan".
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    // The character test lets "1.2.3" and "." through; strtod stops at the second point of the
    // first and converts nothing of the other, so *end is not the terminator and both fail.
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(parsed) || parsed <= 0.0 || parsed > kLatestEndTime)
        return false;
    *value = parsed;
    return true;
}

// Splits at the first 'x': "480x320" gives 480 and 320, while "480x320x2" fails because "320x2" is
// not all digits. Neither output changes unless both sides are valid.
bool ParseScreen(const std::string& text, int* width, int* height)
{
    const size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    // ParseWhole writes a long; the upper bound of kLargestScreenSide makes the later casts to int
    // lossless.
    long w = 0, h = 0;
    if (!ParseWhole(text.substr(0, x), 1, kLargestScreenSide, &w) || !ParseWhole(text.substr(x + 1), 1, kLargestScreenSide, &h))
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}
} // namespace

// Starts from default options and stops at the first error, so after a false return the options
// may be partly filled and only the error text is of use.
bool ParsePlayerCommandLine(int argc, const char* const argv[], PlayerOptions* options, std::string* error)
{
    *options = PlayerOptions();
    // A separate pass ahead of the parsing, so help wins even over an earlier bad option, and also
    // where it stands in the place of another option's value.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--help")
        {
            options->help = true;
            return true;
        }
    // Holds option names, not their values. The checks after the loop need it because "--every 1"
    // leaves the same number as the default.
    std::set<std::string> seen;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (!seen.insert(option).second)
        {
            *error = option + " is given twice";
            return false;
        }
        if (option == "--realtime")
        {
            options->realtime = true;
            continue;
        }
        if (option == "--window")
        {
            options->window = true;
            continue;
        }
        if (option == "--verbose")
        {
            options->verbose = true;
            continue;
        }

        // An option with a value must be named both here and in the chain below; if it is only
        // here, a non-empty value is accepted and dropped.
        const bool takesValue = option == "--bundle" || option == "--home" || option == "--events" ||
            option == "--frames" || option == "--seconds" || option == "--screen" || option == "--frames-out" ||
            option == "--every" || option == "--gl-api" || option == "--stats-out" || option == "--window-scale" ||
            option == "--audio-out" || option == "--network-address";
        if (!takesValue)
        {
            *error = "unknown option " + option;
            return false;
        }
        if (i + 1 >= argc)
        {
            *error = option + " needs a value";
            return false;
        }
        // Advancing i consumes the value, so it is not read as an option itself, even when it
        // begins with dashes.
        const std::string value = argv[++i];

        // Decides for the plain text options; the number, screen and address branches replace it
        // with their own result.
        bool valid = !value.empty();
        if (option == "--bundle")
            options->bundle = value;
        else if (option == "--home")
            options->home = value;
        else if (option == "--events")
            options->events = value;
        else if (option == "--frames-out")
            options->framesOut = value;
        else if (option == "--stats-out")
            options->statsOut = value;
        else if (option == "--audio-out")
            options->audioOut = value;
        else if (option == "--network-address")
        {
            in_addr parsed;
            valid = inet_pton(AF_INET, value.c_str(), &parsed) == 1;
            options->networkAddress = value;
        }
        else if (option == "--frames")
            valid = ParseWhole(value, 1, kMostFrames, &options->frames);
        else if (option == "--seconds")
            valid = ParseSeconds(value, &options->seconds);
        else if (option == "--screen")
            valid = ParseScreen(value, &options->screenWidth, &options->screenHeight);
        else if (option == "--every")
            valid = ParseWhole(value, 1, kMostFrames, &options->every);
        else if (option == "--gl-api")
        {
            long api = 0;
            valid = ParseWhole(value, 1, 2, &api);
            options->glApi = static_cast<int>(api);
        }
        else if (option == "--window-scale")
        {
            long scale = 0;
            valid = ParseWhole(value, 1, kLargestWindowScale, &scale);
            options->windowScale = static_cast<int>(scale);
        }
        if (!valid)
        {
            *error = "bad value for " + option + ": '" + value + "'";
            return false;
        }
    }

    // Checked after the loop so that the order of options does not matter: "--every 5" may come
    // before "--frames-out".
    if (options->bundle.empty())
        *error = "--bundle is required";
    else if (seen.count("--frames") != 0 && seen.count("--seconds") != 0)
        *error = "--frames and --seconds exclude each other";
    else if (seen.count("--every") != 0 && options->framesOut.empty())
        *error = "--every needs --frames-out";
    else if (seen.count("--window-scale") != 0 && !options->window)
        *error = "--window-scale needs --window";
    else
        return true;
    return false;
}

std::string PlayerUsage(const char* program)
{
    // The adjacent literals are joined into one before the additions run. The defaults quoted in
    // the text are not taken from the code, so they must be changed along with it.
    return std::string("usage: ") + program +
        " --bundle DIR [--home DIR] [--events FILE] [--frames N | --seconds S]\n"
        "       [--screen WxH] [--frames-out DIR [--every K]] [--stats-out FILE] [--realtime]\n"
        "       [--gl-api 1|2] [--audio-out FILE.wav] [--window [--window-scale N]] [--verbose]\n"
        "       [--network-address A.B.C.D]\n"
        "       " + program + " --help\n"
        "  --bundle DIR      the application bundle (its Data folder holds the game)\n"
        "  --home DIR        the device's home: Documents, Caches, user defaults\n"
        "                    (default: DIR-home beside the bundle)\n"
        "  --events FILE     device script: touches, sensors, lifecycle, end time\n"
        "  --frames N        end once N frames are presented, the start-up's among them\n"
        "                    (or when the application is inactive with nothing left\n"
        "                    in the device script to wake it)\n"
        "  --seconds S       end at S seconds on the device clock\n"
        "  --screen WxH      main screen size in points (default 320x480)\n"
        "  --frames-out DIR  write presented frames as PNG files (frame-NNNNNN.png)\n"
        "  --every K         only every K-th presented frame\n"
        "  --stats-out FILE  write each presented frame's draw statistics, a line a frame\n"
        "  --realtime        pace frames on the wall clock instead of virtual time\n"
        "  --audio-out FILE  write the device's audio output as a 16-bit WAV file\n"
        "  --gl-api 1|2      offer only an OpenGL ES 1.1 (1) or 2.0 (2) context, as the\n"
        "                    handheld's older (1) and newer models did (default: both,\n"
        "                    and ES 2.0 is taken)\n"
        "  --window          show the screen in a desktop window, on the wall clock: the\n"
        "                    left mouse button is a finger, the right one held two\n"
        "                    (the second mirrored about the centre), Escape the home\n"
        "                    button, the close button terminates the application\n"
        "  --window-scale N  each screen pixel N x N window pixels (default: the\n"
        "                    largest that fits the desktop, whichever way the screen turns)\n"
        "  --network-address A.B.C.D  the device's network address: its network peers bind\n"
        "                    it alone (default: every interface)\n"
        "  --verbose         the console also shows the graphics driver's extension list\n"
        "                    and what the libraries say while starting\n"
        "  --help            this text, and nothing runs\n";
}

std::string DefaultHomeFolder(const std::string& bundle)
{
    std::string base = bundle;
    // Stopping at one character keeps a bundle of "/" from becoming empty, and an empty one from
    // reaching back(); "game//" becomes "game-home".
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "-home";
}

void ApplyRunEnd(const PlayerOptions& options, DeviceScript& script)
{
    // Zero means the option was not given, since ParseSeconds rejects 0.
    if (options.seconds <= 0.0)
        return;
    const double end = options.seconds;
    // A script without an end takes the option's. With 10 seconds given, a script end of 20
    // becomes 10 and one of 5 stays.
    if (!script.hasEndTime || end < script.endTime)
    {
        script.hasEndTime = true;
        script.endTime = end;
    }
}

std::string PresentedFrameFileName(uint64_t frameNumber)
{
    // The longest name needs 31 bytes: 6 for "frame-", 20 for the largest 64-bit number, 4 for
    // ".png" and the terminator.
    char name[40];
    std::snprintf(name, sizeof(name), "frame-%06llu.png", static_cast<unsigned long long>(frameNumber));
    return name;
}
