#pragma once
// What the script bindings (the input, preferences and system facts, and the
// device's own classes iPhoneInput, iPhoneSettings, iPhoneKeyboard and
// iPhoneUtils) ask of the engine's platform layer beyond the player's
// questions (Runtime/Misc/PlayerPlatform.h). That
// layer sits above the bindings: it installs its answers when the engine
// starts (InstallDevicePlatform). Until then every question has the answer
// of a device without that part: no samples, gyroscope, location or
// keyboard, preferences that keep nothing, empty names, and requests that do
// nothing. Main thread only, as
// the scripts that ask.
#include <cstdint>
#include <string>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

// One accelerometer sample: the device's own axes, in g, and the seconds
// since the sample before it (0 for the first).
struct AccelerationEvent
{
    float x;
    float y;
    float z;
    float deltaTime;
};

// Status: stopped; initializing (started, no fix yet); running (a fix
// arrived); failed (an error arrived; a new start begins again at
// initializing).
enum LocationServiceStatus
{
    kLocationServiceStopped = 0,
    kLocationServiceInitializing = 1,
    kLocationServiceRunning = 2,
    kLocationServiceFailed = 3,
};

// The last fix as scripts get it: five floats and the time (seconds of the
// device's clock), packed as the managed record is, 28 bytes.
#pragma pack(push, 4)
struct LocationInfo
{
    float latitude;
    float longitude;
    float altitude;
    float horizontalAccuracy;
    float verticalAccuracy;
    double timestamp;
};
#pragma pack(pop)
static_assert(sizeof(LocationInfo) == 28, "the managed LocationInfo is 28 bytes");

// The parameters of one script keyboard object's request; the platform's.
struct KeyboardRecord;

class DeviceScripting
{
public:
    virtual ~DeviceScripting() = default;

    // The accelerometer samples of the input frame, the last one read, touch
    // settings and the device's orientation.
    virtual int GetAccelerationEventCount() { return 0; }
    // index within the frame's samples.
    virtual AccelerationEvent GetAccelerationEvent(int) { return AccelerationEvent(); }
    virtual Vector3f GetLastAcceleration() { return Vector3f(0.0f, 0.0f, 0.0f); }
    virtual bool IsMultiTouchEnabled() { return false; }
    virtual void SetMultiTouchEnabled(bool) {}
    virtual int GetDeviceOrientation() { return 0; }

    // The gyroscope.
    virtual bool IsGyroAvailable() { return false; }
    virtual bool IsGyroEnabled() { return false; }
    virtual void SetGyroEnabled(bool) {}
    virtual float GetGyroUpdateInterval() { return 0.0f; }
    virtual void SetGyroUpdateInterval(float) {}
    virtual Vector3f GetGyroRotationRate() { return Vector3f(0.0f, 0.0f, 0.0f); }
    virtual Vector3f GetGyroRotationRateUnbiased() { return Vector3f(0.0f, 0.0f, 0.0f); }
    virtual Vector3f GetGyroGravity() { return Vector3f(0.0f, 0.0f, 0.0f); }
    virtual Vector3f GetGyroUserAcceleration() { return Vector3f(0.0f, 0.0f, 0.0f); }
    virtual Quaternionf GetGyroAttitude() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }

    // The player preferences scripts keep; without a device nothing is kept.
    virtual bool SetPreferenceInt(const std::string&, int) { return false; }
    virtual bool SetPreferenceFloat(const std::string&, float) { return false; }
    virtual bool SetPreferenceString(const std::string&, const std::string&) { return false; }
    virtual int GetPreferenceInt(const std::string&, int defaultValue) { return defaultValue; }
    virtual float GetPreferenceFloat(const std::string&, float defaultValue) { return defaultValue; }
    virtual std::string GetPreferenceString(const std::string&, const std::string& defaultValue)
    {
        return defaultValue;
    }
    virtual bool HasPreference(const std::string&) { return false; }
    virtual void DeletePreference(const std::string&) {}
    virtual void DeleteAllPreferences() {}
    virtual void SavePreferences() {}

    // The system facts: memory in megabytes.
    virtual std::string GetOperatingSystem() { return std::string(); }
    virtual std::string GetProcessorType() { return std::string(); }
    virtual int GetSystemMemorySize() { return 0; }

    // The device's settings and names.
    virtual bool GetScreenCanDarken() { return true; }
    virtual void SetScreenCanDarken(bool) {}
    virtual std::string GetDeviceUniqueIdentifier() { return std::string(); }
    virtual std::string GetDeviceName() { return std::string(); }
    virtual std::string GetDeviceModel() { return std::string(); }
    virtual std::string GetSystemName() { return std::string(); }
    virtual std::string GetSystemVersion() { return std::string(); }
    virtual int GetDeviceGeneration() { return 0; }

    // The location service: accuracy and distance filter in metres.
    virtual int GetLocationServiceStatus() { return kLocationServiceStopped; }
    virtual bool IsLocationServiceEnabledByUser() { return false; }
    virtual void StartLocationUpdates(float, float) {}
    virtual void StopLocationUpdates() {}
    virtual LocationInfo GetLastLocation() { return LocationInfo(); }

    // The on-screen keyboard. A record is a script keyboard object's request;
    // null where there is no keyboard.
    virtual KeyboardRecord* CreateKeyboardRecord(const std::string&, int, bool, bool, bool, bool, const std::string&)
    {
        return nullptr;
    }
    virtual void DestroyKeyboardRecord(KeyboardRecord*) {}
    virtual std::string GetKeyboardRecordText(const KeyboardRecord&) { return std::string(); }
    virtual void SetKeyboardRecordText(const KeyboardRecord&, const std::string&) {}
    virtual void ShowKeyboardForRecord(const KeyboardRecord&) {}
    virtual void HideKeyboard() {}
    virtual bool IsKeyboardActive() { return false; }
    virtual bool IsKeyboardDone() { return false; }
    virtual bool IsKeyboardVisible() { return false; }
    virtual bool GetKeyboardHideInput() { return false; }
    virtual void SetKeyboardHideInput(bool) {}
    // orientation: a screen orientation (Runtime/Graphics/ScreenManager.h).
    virtual bool GetKeyboardAutorotateFlag(int) { return false; }
    virtual void SetKeyboardAutorotateFlag(int, bool) {}
    virtual Rectf GetKeyboardArea() { return Rectf(); }

    // Vibration and full-screen movies (path: a URL when isURL, else a file).
    virtual void Vibrate() {}
    virtual void PlayFullScreenMovie(const std::string&, const ColorRGBA32&, int, int, bool) {}

    // The GUI's copy buffer (UTF-8); without a device it keeps nothing.
    virtual std::string GetCopyBuffer() { return std::string(); }
    virtual void SetCopyBuffer(const std::string&) {}
};

// The installed answers; those of a device without any part until the
// platform installs its own.
DeviceScripting& GetDeviceScripting();
// Null puts back the answers of a device without any part. Returns the
// previous answers.
DeviceScripting* SetDeviceScripting(DeviceScripting* device);
