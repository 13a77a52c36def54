#pragma once
// Input the device script gives that no subsystem takes yet: location fixes
// and text typed on the keyboard. They wait here, in order, until taken.
// Safe from any thread.
#include <mutex>
#include <string>
#include <vector>

struct LocationFix
{
    // Degrees.
    double latitude;
    double longitude;
    // Metres.
    double altitude;
    double horizontalAccuracy;
    double verticalAccuracy;
    // Device-clock seconds of the fix.
    double timestamp;
};

class PendingDeviceInput
{
public:
    static PendingDeviceInput& Get();

    void PushLocationFix(const LocationFix& fix);
    // Everything pushed since the last take, oldest first; the queue is emptied.
    std::vector<LocationFix> TakeLocationFixes();

    void PushTypedText(const std::string& text);
    std::vector<std::string> TakeTypedText();

    void Clear();

private:
    std::mutex m_Mutex;
    std::vector<LocationFix> m_LocationFixes;
    std::vector<std::string> m_TypedText;
};
