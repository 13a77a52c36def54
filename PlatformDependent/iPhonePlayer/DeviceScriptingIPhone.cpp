/*
 * Gives the engine's device scripting interface its implementation on this platform. A single
 * object forwards each virtual call to a free function or to the static functions of PlayerPrefs
 * and systeminfo, and holds no state of its own in this class. Whatever is remembered between
 * calls therefore lives behind those functions, and so do their rules on threads and call order.
 * Callers reach the object through the accessor at the end and see just the base interface.
 */
#include "PlatformDependent/iPhonePlayer/DeviceScriptingIPhone.h"

#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "PlatformDependent/iPhonePlayer/DeviceServices.h"
#include "PlatformDependent/iPhonePlayer/Keyboard.h"
#include "PlatformDependent/iPhonePlayer/LocationService.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/iPhoneVideo.h"

namespace
{
// Most methods share their name with the global function they call, so the leading :: is
// essential: without it the name would resolve to the method itself and the call would recurse
// until the stack overflows. Keep it when adding a method.
class DeviceScriptingIPhone final : public DeviceScripting
{
public:
    int GetAccelerationEventCount() override { return ::GetAccelerationEventCount(); }
    AccelerationEvent GetAccelerationEvent(int index) override
    {
        // Zeroed first because the event is filled in through the argument: a field the call
        // leaves unwritten reaches the script as zero, not as stray memory.
        AccelerationEvent event = {};
        ::GetAccelerationEvent(index, event);
        return event;
    }
    Vector3f GetLastAcceleration() override { return ::GetLastAcceleration(); }
    bool IsMultiTouchEnabled() override { return ::IsMultiTouchEnabled(); }
    void SetMultiTouchEnabled(bool enabled) override { ::SetMultiTouchEnabled(enabled); }
    int GetDeviceOrientation() override { return ::GetDeviceOrientation(); }

    bool IsGyroAvailable() override { return ::IsGyroAvailable(); }
    bool IsGyroEnabled() override { return ::IsGyroEnabled(); }
    void SetGyroEnabled(bool enabled) override { ::SetGyroEnabled(enabled); }
    float GetGyroUpdateInterval() override { return ::GetGyroUpdateInterval(); }
    void SetGyroUpdateInterval(float seconds) override { ::SetGyroUpdateInterval(seconds); }
    Vector3f GetGyroRotationRate() override { return ::GetGyroRotationRate(); }
    Vector3f GetGyroRotationRateUnbiased() override { return ::GetGyroRotationRateUnbiased(); }
    Vector3f GetGyroGravity() override { return ::GetGyroGravity(); }
    Vector3f GetGyroUserAcceleration() override { return ::GetGyroUserAcceleration(); }
    Quaternionf GetGyroAttitude() override { return ::GetGyroAttitude(); }

    // The bool of the three setters is what PlayerPrefs returned, passed on so that the script
    // side can react to a refused value.
    bool SetPreferenceInt(const std::string& key, int value) override { return PlayerPrefs::SetInt(key, value); }
    bool SetPreferenceFloat(const std::string& key, float value) override { return PlayerPrefs::SetFloat(key, value); }
    bool SetPreferenceString(const std::string& key, const std::string& value) override
    {
        return PlayerPrefs::SetString(key, value);
    }
    // The default travels down to PlayerPrefs, which makes the choice between it and a stored
    // value; nothing is decided here.
    int GetPreferenceInt(const std::string& key, int defaultValue) override
    {
        return PlayerPrefs::GetInt(key, defaultValue);
    }
    float GetPreferenceFloat(const std::string& key, float defaultValue) override
    {
        return PlayerPrefs::GetFloat(key, defaultValue);
    }
    std::string GetPreferenceString(const std::string& key, const std::string& defaultValue) override
    {
        return PlayerPrefs::GetString(key, defaultValue);
    }
    bool HasPreference(const std::string& key) override { return PlayerPrefs::HasKey(key); }
    void DeletePreference(const std::string& key) override { PlayerPrefs::DeleteKey(key); }
    void DeleteAllPreferences() override { PlayerPrefs::DeleteAll(); }
    void SavePreferences() override { PlayerPrefs::Save(); }

    // These three go through systeminfo, not straight to the device. The operating system is the
    // name and version in one string, while GetSystemName and GetSystemVersion below give the
    // parts. Processor type and memory size are constants there, so they do not tell devices
    // apart.
    std::string GetOperatingSystem() override { return systeminfo::GetOperatingSystem(); }
    std::string GetProcessorType() override { return systeminfo::GetProcessorType(); }
    int GetSystemMemorySize() override { return systeminfo::GetSystemMemorySize(); }

    // Both directions pass through the inversion of the idle timer flag, so a script sees true
    // when the screen may dim.
    bool GetScreenCanDarken() override { return ::GetScreenCanDarken(); }
    void SetScreenCanDarken(bool canDarken) override { ::SetScreenCanDarken(canDarken); }
    // This and the four strings after it stay the same once the device has given a non-empty
    // answer, so scripts may ask often without a new device query.
    std::string GetDeviceUniqueIdentifier() override { return ::GetDeviceUniqueIdentifier(); }
    std::string GetDeviceName() override { return ::GetDeviceName(); }
    std::string GetDeviceModel() override { return ::GetDeviceModel(); }
    std::string GetSystemName() override { return ::GetSystemName(); }
    std::string GetSystemVersion() override { return ::GetSystemVersion(); }
    // A DeviceGeneration value as a plain int; 0 stands for a machine name that is not in the
    // table.
    int GetDeviceGeneration() override { return ::GetDeviceGeneration(); }

    int GetLocationServiceStatus() override { return ::GetLocationServiceStatus(); }
    bool IsLocationServiceEnabledByUser() override { return ::IsLocationServiceEnabledByUser(); }
    // Both arguments are floats, so swapping them would compile without complaint; accuracy comes
    // first, then the distance filter.
    void StartLocationUpdates(float desiredAccuracy, float distanceFilter) override
    {
        ::StartLocationUpdates(desiredAccuracy, distanceFilter);
    }
    void StopLocationUpdates() override { ::StopLocationUpdates(); }
    LocationInfo GetLastLocation() override { return ::GetLastLocation(); }

    // The four flags in a row are all bool, so the compiler cannot notice a changed order:
    // autocorrection, multiline, secure, alert. The caller receives a raw pointer, and
    // DestroyKeyboardRecord is the call that takes it back.
    KeyboardRecord* CreateKeyboardRecord(const std::string& text, int type, bool autocorrection, bool multiline,
                                         bool secure, bool alert, const std::string& placeholder) override
    {
        return ::CreateKeyboardRecord(text, type, autocorrection, multiline, secure, alert, placeholder);
    }
    // Takes the pointer, while the other record methods take a reference and so need a record that
    // still exists. No reference to the record may be used after this call.
    void DestroyKeyboardRecord(KeyboardRecord* record) override { ::DestroyKeyboardRecord(record); }
    std::string GetKeyboardRecordText(const KeyboardRecord& record) override { return ::GetKeyboardRecordText(record); }
    void SetKeyboardRecordText(const KeyboardRecord& record, const std::string& text) override
    {
        ::SetKeyboardRecordText(record, text);
    }
    void ShowKeyboardForRecord(const KeyboardRecord& record) override { ::ShowKeyboardForRecord(record); }
    // From here on the keyboard methods take no record: they concern the keyboard as a whole,
    // whichever record it was shown for.
    void HideKeyboard() override { ::HideKeyboard(); }
    bool IsKeyboardActive() override { return ::IsKeyboardActive(); }
    bool IsKeyboardDone() override { return ::IsKeyboardDone(); }
    bool IsKeyboardVisible() override { return ::IsKeyboardVisible(); }
    bool GetKeyboardHideInput() override { return ::GetKeyboardHideInput(); }
    void SetKeyboardHideInput(bool hide) override { ::SetKeyboardHideInput(hide); }
    // The flag is kept per orientation, so allowing rotation to several orientations takes one
    // call of the setter for each.
    bool GetKeyboardAutorotateFlag(int orientation) override { return ::GetKeyboardAutorotateFlag(orientation); }
    void SetKeyboardAutorotateFlag(int orientation, bool enabled) override
    {
        ::SetKeyboardAutorotateFlag(orientation, enabled);
    }
    Rectf GetKeyboardArea() override { return ::GetKeyboardArea(); }

    void Vibrate() override { ::Vibrate(); }
    // Control mode and scaling mode are both plain ints and are passed on unchecked, in this
    // order. The last flag says whether the path is a URL.
    void PlayFullScreenMovie(const std::string& path, const ColorRGBA32& color, int controlMode, int scalingMode,
                             bool isURL) override
    {
        ::PlayFullScreenMovie(path, color, controlMode, scalingMode, isURL);
    }

    std::string GetCopyBuffer() override { return ::GetCopyBuffer(); }
    void SetCopyBuffer(const std::string& text) override { ::SetCopyBuffer(text); }
};

// The one instance, with static storage, so no caller creates or frees it. The unnamed namespace
// keeps both the class and this object invisible to other source files.
DeviceScriptingIPhone gDeviceScripting;
}

// The reference stays valid until static objects are destroyed at exit, so callers may hold on to
// it but must not delete it.
DeviceScripting& GetDeviceScriptingIPhone()
{
    return gDeviceScripting;
}
