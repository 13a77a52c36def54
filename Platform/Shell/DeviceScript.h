#pragma once
// Device scripts: what happens to the simulated device during a run, and when.
//
// A device script is text, one event per line:
//
//     <time> <verb> <arguments>
//
// Time is in seconds on the device clock since the run began ("0", "0.5",
// "12.25"; from 0 to 1000000), never smaller than the time of the line
// before. Fields are separated by blanks (spaces or tabs). Blank lines, and
// lines whose first field starts with '#', are skipped. Numbers are decimal
// ("-1", "0.25", "1e-3"); whole numbers have digits only.
//
//     touch began <finger> <x> <y> [<taps>]   a finger comes down at (x, y)
//     touch moved <finger> <x> <y>            the finger moves to (x, y)
//     touch stationary <finger>               it is reported without moving
//     touch ended <finger>                    it lifts
//     touch cancelled <finger>                the system takes it away
//         finger: a whole number from 0 to 99 naming the finger; a finger
//         comes down only when it is up, and does the rest only when down.
//         x, y: points on the screen as the user sees it in the current
//         orientation, from its top left (TouchScreen.h). taps: the tap
//         count, 1 to 99 (default 1); the finger keeps it until it lifts.
//     accel <x> <y> <z>                       accelerometer sample, in g
//     gyro <x> <y> <z>                        gyroscope rotation rate, rad/s
//     motion <qx> <qy> <qz> <qw> <rx> <ry> <rz> <gx> <gy> <gz> <ux> <uy> <uz>
//         device motion: attitude quaternion, unbiased rotation rate (rad/s),
//         gravity and user acceleration (g)
//     location <latitude> <longitude> [<altitude> [<horizontal accuracy> [<vertical accuracy>]]]
//         a location fix: degrees (latitude -90 to 90, longitude -180 to
//         180), metres (each 0 when left out)
//     location fail                           no fix can be had: location
//         managers that update are told of the failure
//     location off, location on               the user switches location
//         services off or on in the device's settings (on at the start)
//     text <characters>                       typed on the keyboard: the rest
//         of the line after the one blank that follows "text"; \n is a new
//         line (the return key of a single-line field), \t a tab, \\ a
//         backslash
//     done                                    the user taps the Done button
//         on the screen (the keyboard's toolbar or a movie's controls)
//     movie length <seconds>                  movies that start from now on
//         play that long (more than 0, at most 3600; 2 at the start)
//     orientation <1-6>                       the device is turned: 1
//         portrait, 2 upside down, 3 landscape left, 4 landscape right, 5
//         face up, 6 face down
//     resign                                  the application resigns active
//     become                                  it becomes active again
//     background                              it enters the background
//     foreground                              it comes back to the foreground
//     memory                                  a memory warning
//     terminate                               the system terminates it
//     end                                     the run stops at this time
//
// The application is active when the script starts; the lifecycle verbs
// must follow the system's order: resign (active to inactive), then become
// (back to active) or background; foreground (background to inactive), then
// become. memory may come at any time. Nothing may follow terminate or end.
//
// A script that breaks a rule is refused as a whole, with the first fault:
// "<name>:<line>: <reason>". A file larger than kMostDeviceScriptBytes
// (64 MB) is refused before it is parsed: "<path>: <reason>".
//
// A parsed script keeps each event in a few dozen bytes: the samples and
// texts that do not fit an event wait in the script's own tables.
#include "Platform/Sensors/LocationManager.h"
#include "Platform/Sensors/MotionManager.h"
#include "Platform/Shell/TouchScreen.h"

#include <string>
#include <vector>

enum DeviceEventKind
{
    kDeviceEventTouch,
    kDeviceEventAcceleration,
    kDeviceEventGyro,
    kDeviceEventMotion,
    kDeviceEventLocation,
    kDeviceEventLocationFailure,
    kDeviceEventLocationServices,
    kDeviceEventText,
    kDeviceEventDone,
    kDeviceEventMovieLength,
    kDeviceEventOrientation,
    kDeviceEventResignActive,
    kDeviceEventBecomeActive,
    kDeviceEventEnterBackground,
    kDeviceEventEnterForeground,
    kDeviceEventMemoryWarning,
    kDeviceEventTerminate,
};

struct DeviceEvent
{
    double time;
    int line;
    DeviceEventKind kind;
    // Which one holds the event's values depends on its kind.
    union
    {
        // kDeviceEventTouch.
        FingerChange touch;
        // kDeviceEventAcceleration and kDeviceEventGyro: x, y, z;
        // kDeviceEventMovieLength: the seconds first.
        double vector[3];
        // kDeviceEventOrientation.
        int orientation;
        // kDeviceEventLocationServices: on or off.
        bool enabled;
        // kDeviceEventMotion, kDeviceEventLocation and kDeviceEventText: the
        // index of its values in the script's table of that kind.
        size_t detail;
    };
};

struct DeviceScript
{
    // What errors name: the file's path.
    std::string name;
    // In file order, so in time order.
    std::vector<DeviceEvent> events;
    bool hasEndTime = false;
    double endTime = 0.0;

    // The values of a motion event (its timestamp is the event's time), a
    // location event (likewise) and a text event (escapes resolved).
    const DeviceMotion& MotionOf(const DeviceEvent& event) const { return motions[event.detail]; }
    const LocationFix& LocationOf(const DeviceEvent& event) const { return locations[event.detail]; }
    const std::string& TextOf(const DeviceEvent& event) const { return texts[event.detail]; }

    std::vector<DeviceMotion> motions;
    std::vector<LocationFix> locations;
    std::vector<std::string> texts;
};

const size_t kMostDeviceScriptBytes = 64u * 1024u * 1024u;

// False with the reason in `error` ("<name>:<line>: <reason>"); the script
// is then left empty.
bool ParseDeviceScript(const std::string& text, const std::string& name, DeviceScript* script, std::string* error);
// As above, from a file; a file that cannot be read gives "<path>: cannot be
// read", one longer than mostBytes "<path>: larger than ...". Files that never
// end (character devices, pipes) are read no further than that.
bool LoadDeviceScript(const std::string& path, DeviceScript* script, std::string* error,
                      size_t mostBytes = kMostDeviceScriptBytes);
