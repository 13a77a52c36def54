// Feeds arbitrary bytes to the device-script parser and checks what it
// promises: the same text always gives the same answer; a refusal names the
// script and a line that exists and leaves the script empty; an accepted
// script keeps its events in time order within the limits of the format,
// with every finger coming down before it moves or lifts. The touches of an
// accepted script are then played on a touch screen over a key window.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Shell/DeviceScript.h"
#include "Platform/Shell/TouchScreen.h"
#include "Platform/Shell/View.h"
#include "Fuzz/FuzzCheck.h"

namespace
{
void CheckRefusal(const std::string& text, const std::string& error, const DeviceScript& script)
{
    FuzzCheck(script.events.empty() && !script.hasEndTime);
    FuzzCheck(FuzzStartsWith(error, "fuzz:"));
    const size_t colon = error.find(": ", 5);
    FuzzCheck(colon != std::string::npos && colon > 5 && colon + 2 < error.size());
    const long line = std::strtol(error.c_str() + 5, nullptr, 10);
    long lines = 1;
    for (char c : text)
        lines += c == '\n';
    FuzzCheck(line >= 1 && line <= lines);
}

void CheckAccepted(const DeviceScript& script)
{
    std::vector<bool> down(100, false);
    double time = 0.0;
    int line = 0;
    for (const DeviceEvent& event : script.events)
    {
        FuzzCheck(std::isfinite(event.time) && event.time >= time && event.time <= 1000000.0);
        FuzzCheck(event.line > line);
        time = event.time;
        line = event.line;
        if (event.kind == kDeviceEventTouch)
        {
            const FingerChange& touch = event.touch;
            FuzzCheck(touch.finger >= 0 && touch.finger < 100);
            FuzzCheck(touch.tapCount >= 1 && touch.tapCount <= 99);
            FuzzCheck(std::isfinite(touch.location.x) && std::isfinite(touch.location.y));
            FuzzCheck((touch.phase == kTouchPhaseBegan) != down[touch.finger]);
            down[touch.finger] = touch.phase <= kTouchPhaseStationary;
        }
        if (event.kind == kDeviceEventOrientation)
            FuzzCheck(event.orientation >= 1 && event.orientation <= 6);
        if (event.kind == kDeviceEventLocation)
            FuzzCheck(std::fabs(script.LocationOf(event).latitude) <= 90 && std::fabs(script.LocationOf(event).longitude) <= 180);
        if (event.kind == kDeviceEventMovieLength)
            FuzzCheck(event.vector[0] > 0 && event.vector[0] <= 3600);
        if (event.kind == kDeviceEventTerminate)
            FuzzCheck(&event == &script.events.back());
    }
    if (script.hasEndTime)
        FuzzCheck(script.endTime >= time);
}

void PlayTouches(const DeviceScript& script)
{
    static std::shared_ptr<Window> window;
    if (!window)
    {
        window = std::make_shared<Window>(MakeViewRect(0, 0, 320, 480));
        std::shared_ptr<View> view = std::make_shared<View>(MakeViewRect(0, 0, 320, 480));
        view->SetMultipleTouchEnabled(true);
        window->AddSubview(view);
        window->MakeKeyAndVisible();
    }
    TouchScreen screen;
    std::vector<FingerChange> report;
    double reportTime = -1.0;
    for (const DeviceEvent& event : script.events)
    {
        if (event.kind != kDeviceEventTouch)
            continue;
        if (event.time != reportTime && !report.empty())
        {
            screen.Report(report, reportTime);
            report.clear();
        }
        reportTime = event.time;
        report.push_back(event.touch);
    }
    if (!report.empty())
        screen.Report(report, reportTime);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    DeviceScript script;
    std::string error;
    const bool accepted = ParseDeviceScript(text, "fuzz", &script, &error);

    DeviceScript again;
    std::string againError;
    FuzzCheck(ParseDeviceScript(text, "fuzz", &again, &againError) == accepted);
    FuzzCheck(againError == error && again.events.size() == script.events.size());

    if (!accepted)
    {
        CheckRefusal(text, error, script);
        return 0;
    }
    FuzzCheck(error.empty());
    CheckAccepted(script);
    PlayTouches(script);
    return 0;
}
