#pragma once
// The simulated device's command line, read before the player runs:
//
//   zorva-player --bundle DIR [--home DIR] [--events FILE]
//                [--frames N | --seconds S] [--screen WxH]
//                [--frames-out DIR [--every K]] [--stats-out FILE] [--realtime] [--audio-out FILE.wav]
//                [--gl-api 1|2] [--window [--window-scale N]] [--verbose]
//                [--network-address A.B.C.D]
//   zorva-player --help
//
// The engine itself takes no options.
#include <cstdint>
#include <string>

struct DeviceScript;

struct PlayerOptions
{
    std::string bundle;
    // Empty: DefaultHomeFolder of the bundle.
    std::string home;
    // Device script; empty for none.
    std::string events;
    // The end of the run: once `frames` frames are presented (those of the
    // start-up among them), or at `seconds` on the device clock; neither:
    // when the application ends.
    long frames = 0;
    double seconds = 0.0;
    // Main screen size in points; 0 keeps the device's.
    int screenWidth = 0;
    int screenHeight = 0;
    // Folder for presented frames as PNG files; empty for none.
    std::string framesOut;
    // Every K-th presented frame is written.
    long every = 1;
    // File for the draw statistics of every presented frame, one line each;
    // empty for none.
    std::string statsOut;
    bool realtime = false;
    // WAV file for the device's audio output; empty for none.
    std::string audioOut;
    // The only OpenGL ES API the device offers (1 or 2); 0: both.
    int glApi = 0;
    // Show the screen in a desktop window, on the wall clock.
    bool window = false;
    // Window pixels per screen pixel, each way; 0: the largest that fits the desktop.
    int windowScale = 0;
    // The verbose console (SetConsoleVerbose).
    bool verbose = false;
    // Only the usage is wanted; nothing runs.
    bool help = false;
    // The device's network address, which its network peers bind; empty: every interface.
    std::string networkAddress;
};

// False with the reason in `error` for an unknown option, a missing or
// malformed value, an option given twice, --frames with --seconds, --every
// without --frames-out, --window-scale without --window, or no --bundle.
// --help anywhere asks for the usage alone: true, with `help` set and the
// other options unread.
bool ParsePlayerCommandLine(int argc, const char* const argv[], PlayerOptions* options, std::string* error);

// The usage text, ending with a new line.
std::string PlayerUsage(const char* program);

// The folder beside the bundle: "<bundle>-home" (trailing slashes of the
// bundle dropped).
std::string DefaultHomeFolder(const std::string& bundle);

// The display link runs every second refresh of the 60 Hz screen.
const int kPlayerFrameRefreshes = 2;

// Gives the script the run's end on the device clock: the earlier of its own
// end time and --seconds; no change without --seconds. (--frames counts
// presented frames, which the run does itself.)
void ApplyRunEnd(const PlayerOptions& options, DeviceScript& script);

// "frame-000042.png": six digits at least, so the names of a run of up to
// 999999 frames sort as the frames came.
std::string PresentedFrameFileName(uint64_t frameNumber);
