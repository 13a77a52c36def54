// Internal calls of the device's own classes: its touches, samples and last
// location, its settings and strings, the on-screen keyboard, movies and
// vibration.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/Device.generated.h"

#include <cstddef>

#include "Runtime/ExportGenerated/DeviceScripting.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/InputBindings.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

// Forwards managed calls to the native device layer, converting booleans, strings and colours on
// the way. Most calls go to GetDeviceScripting(), while screen orientation goes to the screen
// manager, and touch count and reachability to PlayerPlatform. A keyboard object keeps a native
// record pointer in its first field: the constructor helper sets it, text, active and done depend
// on it, and Destroy clears it. LocationInfo crosses to managed code by value, so both sides must
// agree on its layout; 20 is not a multiple of 8, so aligning the time to 8 bytes would move it to
// 24 and break the build here.
static_assert(offsetof(LocationInfo, timestamp) == 20, "the managed LocationInfo packs its time at 4 bytes");

namespace
{
// --------------------------------------------------------------- keyboard record

KeyboardRecord*& Record(MonoObject* self)
{
    // Returned by reference so that the same helper serves to read the pointer, to store a new one
    // and to clear it. Null means the object has no record, and callers test for that before using
    // it.
    return reinterpret_cast<KeyboardRecord*&>(ScriptingObjectFirstField(self));
}

// Has the void* signature that QueueReleaseFromFinalizer takes, so Destroy can hand over a record
// from another thread.
void ReleaseKeyboardRecord(void* record)
{
    GetDeviceScripting().DestroyKeyboardRecord(static_cast<KeyboardRecord*>(record));
}

// Where the fields of the constructor's arguments sit in the record's data:
// the record holds two string references, whose size and alignment are the
// runtime's, so the offsets come from the runtime, once.
struct KeyboardArgumentOffsets
{
    // Each offset counts bytes from the start of the unboxed data, or is -1 when the runtime has
    // no such field. The order matters: the table is filled by position and then checked as seven
    // consecutive ints.
    int text;
    int placeholderText;
    int keyboardKind;
    int autoCorrect;
    int multiline;
    int secureEntry;
    int alertStyle;
};

// With the 8-byte object header of a 32-bit runtime, a field reported at 12 lies at 4 in the raw
// data. A missing field gives -1, which no real field can have, because the first one is at 0.
int DataOffset(MonoClass* klass, const char* field)
{
    MonoClassField* found = mono_class_get_field_from_name(klass, field);
    // A value type's field offsets count the object header of its boxed form.
    return found != nullptr ? (int)mono_field_get_offset(found) - (int)sizeof(MonoObject) : -1;
}

// Returns null if the class or one of its fields is missing. Only success is remembered, so a
// failed lookup is tried again on the next call.
const KeyboardArgumentOffsets* GetKeyboardArgumentOffsets()
{
    static KeyboardArgumentOffsets offsets;
    static bool known = false;
    if (known)
        return &offsets;
    MonoClass* klass = GetMonoManager().FindClassInAssemblies("ZorvaEngine", "iPhoneKeyboard_InternalConstructorHelperArguments");
    if (klass == nullptr)
        return nullptr;
    // The values are matched to the members by position, so this list has to follow the
    // declaration order of the struct.
    offsets = { DataOffset(klass, "text"), DataOffset(klass, "placeholderText"), DataOffset(klass, "keyboardKind"),
                DataOffset(klass, "autoCorrect"), DataOffset(klass, "multiline"), DataOffset(klass, "secureEntry"),
                DataOffset(klass, "alertStyle") };
    // Walks the members as an array starting at the first. A field added to the struct needs the
    // bound of 7 raised too, or its -1 would go unnoticed.
    const int* all = &offsets.text;
    for (int i = 0; i < 7; ++i)
        if (all[i] < 0)
            return nullptr;
    // Set only after every offset has passed the check, so the early return above can't hand out a
    // partly valid table.
    known = true;
    return &offsets;
}

// The offset is in bytes, hence the step through char*. Nothing checks T against the managed
// field, so the caller has to pick a type of the same size and meaning.
template<class T> T ReadField(const void* data, int offset)
{
    return *reinterpret_cast<const T*>(static_cast<const char*>(data) + offset);
}

// --------------------------------------------------------------- movies

void PlayMovie(MonoString* path, const ColorRGBAf* color, int controlMode, int scalingMode, bool isURL)
{
    // The colour is dereferenced without a test, so both entry points need a non-null pointer.
    GetDeviceScripting().PlayFullScreenMovie(ScriptingStringToStdString(path), ColorRGBAfToRGBA32(*color), controlMode,
                                             scalingMode, isURL);
}
}

// ---------------------------------------------------------------- iPhoneInput

extern "C" TouchRecord ZorvaEngine_iPhoneInput_GetTouch(int index)
{
    return GetTouchChecked(index);
}

extern "C" int ZorvaEngine_iPhoneInput_get_touchCount()
{
    return PlayerPlatform::GetTouchCount();
}

extern "C" MonoBoolean ZorvaEngine_iPhoneInput_get_multiTouchEnabled()
{
    return GetDeviceScripting().IsMultiTouchEnabled();
}

extern "C" void ZorvaEngine_iPhoneInput_set_multiTouchEnabled(MonoBoolean value)
{
    // MonoBoolean is an integer type, so the comparison turns any nonzero value into a proper
    // bool.
    GetDeviceScripting().SetMultiTouchEnabled(value != 0);
}

extern "C" AccelerationEvent ZorvaEngine_iPhoneInput_GetAccelerationEvent(int index)
{
    return GetAccelerationEventChecked(index);
}

extern "C" int ZorvaEngine_iPhoneInput_get_accelerationEventCount()
{
    return GetDeviceScripting().GetAccelerationEventCount();
}

extern "C" Vector3f ZorvaEngine_iPhoneInput_get_acceleration()
{
    return GetDeviceScripting().GetLastAcceleration();
}

extern "C" int ZorvaEngine_iPhoneInput_get_orientation()
{
    return GetDeviceScripting().GetDeviceOrientation();
}

extern "C" LocationInfo ZorvaEngine_iPhoneInput_get_lastLocation()
{
    // The message is only a warning: whatever the status, the call goes on and returns the last
    // location the device layer holds.
    if (GetDeviceScripting().GetLocationServiceStatus() != kLocationServiceRunning)
        ConsolePrintf("Location service updates are not enabled. Check iPhoneSettings.locationServiceStatus before "
                      "querying last location.\n");
    return GetDeviceScripting().GetLastLocation();
}

// ---------------------------------------------------------------- iPhoneSettings

extern "C" int ZorvaEngine_iPhoneSettings_get_screenOrientation()
{
    return GetScreenManager().GetScreenOrientation();
}

extern "C" void ZorvaEngine_iPhoneSettings_set_screenOrientation(int value)
{
    // The integer from the script is passed on as it is, with no range check at this level.
    GetScreenManager().SetRequestedOrientation(value);
}

extern "C" MonoBoolean ZorvaEngine_iPhoneSettings_get_verticalOrientation()
{
    // True for kPortrait alone, so an upside-down portrait screen reads as false, just like
    // landscape.
    return GetScreenManager().GetScreenOrientation() == kPortrait;
}

extern "C" void ZorvaEngine_iPhoneSettings_set_verticalOrientation(MonoBoolean value)
{
    // A bool can't name a landscape side, so false requests kLandscapeLeft. The getter reads the
    // screen's orientation, not this request.
    GetScreenManager().SetRequestedOrientation(value != 0 ? kPortrait : kLandscapeLeft);
}

extern "C" MonoBoolean ZorvaEngine_iPhoneSettings_get_screenCanDarken()
{
    return GetDeviceScripting().GetScreenCanDarken();
}

extern "C" void ZorvaEngine_iPhoneSettings_set_screenCanDarken(MonoBoolean value)
{
    GetDeviceScripting().SetScreenCanDarken(value != 0);
}

extern "C" MonoString* ZorvaEngine_iPhoneSettings_get_uniqueIdentifier()
{
    // This and the four string getters below convert the native string on each call and cache
    // nothing here.
    return CreateScriptingStringFromStd(GetDeviceScripting().GetDeviceUniqueIdentifier());
}

extern "C" MonoString* ZorvaEngine_iPhoneSettings_get_name()
{
    return CreateScriptingStringFromStd(GetDeviceScripting().GetDeviceName());
}

extern "C" MonoString* ZorvaEngine_iPhoneSettings_get_model()
{
    return CreateScriptingStringFromStd(GetDeviceScripting().GetDeviceModel());
}

extern "C" MonoString* ZorvaEngine_iPhoneSettings_get_systemName()
{
    return CreateScriptingStringFromStd(GetDeviceScripting().GetSystemName());
}

extern "C" MonoString* ZorvaEngine_iPhoneSettings_get_systemVersion()
{
    return CreateScriptingStringFromStd(GetDeviceScripting().GetSystemVersion());
}

extern "C" int ZorvaEngine_iPhoneSettings_get_internetReachability()
{
    return PlayerPlatform::GetInternetReachability();
}

extern "C" int ZorvaEngine_iPhoneSettings_get_generation()
{
    return GetDeviceScripting().GetDeviceGeneration();
}

// The same value that the last-location getter compares with kLocationServiceRunning, so scripts
// can test it first and avoid the warning.
extern "C" int ZorvaEngine_iPhoneSettings_get_locationServiceStatus()
{
    return GetDeviceScripting().GetLocationServiceStatus();
}

extern "C" MonoBoolean ZorvaEngine_iPhoneSettings_get_locationServiceEnabledByUser()
{
    return GetDeviceScripting().IsLocationServiceEnabledByUser();
}

extern "C" void ZorvaEngine_iPhoneSettings_StartLocationServiceUpdates(float desiredAccuracy, float updateDistance)
{
    GetDeviceScripting().StartLocationUpdates(desiredAccuracy, updateDistance);
}

extern "C" void ZorvaEngine_iPhoneSettings_StopLocationServiceUpdates()
{
    GetDeviceScripting().StopLocationUpdates();
}

// ---------------------------------------------------------------- iPhoneKeyboard

// Called by scripts on the main thread and by the finalizer on the
// collector's: the record belongs to the main thread, so from any other the
// release waits in the main thread's queue.
extern "C" void ZorvaEngine_iPhoneKeyboard_Destroy(MonoObject* self)
{
    KeyboardRecord* record = Record(self);
    if (record == nullptr)
        return;
    // Cleared before the release, so a second call finds null and returns. If a script destroys
    // the keyboard and the finalizer runs later, the record is still released once, and the other
    // accessors don't see a stale pointer in between.
    Record(self) = nullptr;
    // The queue is given the record and not self, because the managed object may be gone by the
    // time the main thread gets to it.
    if (IsMainThread())
        GetDeviceScripting().DestroyKeyboardRecord(record);
    else
        QueueReleaseFromFinalizer(&ReleaseKeyboardRecord, record);
}

extern "C" void ZorvaEngine_iPhoneKeyboard_iPhoneKeyboard_InternalConstructorHelper(MonoObject* self, void* arguments)
{
    const KeyboardArgumentOffsets* offsets = GetKeyboardArgumentOffsets();
    // The lines below dereference offsets without a test, so the raise must not return. It also
    // comes before the std::string locals exist, whose destructors a managed exception might skip.
    if (offsets == nullptr)
        RaiseNullReferenceExceptionFormat("The keyboard's arguments are not those of this engine.");
    const std::string text = ScriptingStringToStdString(ReadField<MonoString*>(arguments, offsets->text));
    const std::string placeholder = ScriptingStringToStdString(ReadField<MonoString*>(arguments, offsets->placeholderText));
    // The flags are read as four-byte values and any nonzero one becomes true, so the managed
    // fields must be four bytes wide; a narrower one would pull in its neighbour's bytes. The
    // placeholder goes last here, although it is second in the argument struct.
    Record(self) = GetDeviceScripting().CreateKeyboardRecord(
        text, (int)ReadField<uint32_t>(arguments, offsets->keyboardKind),
        ReadField<uint32_t>(arguments, offsets->autoCorrect) != 0, ReadField<uint32_t>(arguments, offsets->multiline) != 0,
        ReadField<uint32_t>(arguments, offsets->secureEntry) != 0, ReadField<uint32_t>(arguments, offsets->alertStyle) != 0,
        placeholder);
}

extern "C" MonoString* ZorvaEngine_iPhoneKeyboard_get_text(MonoObject* self)
{
    const KeyboardRecord* record = Record(self);
    // Without a record, as after Destroy, the script gets an empty string and no exception.
    return CreateScriptingStringFromStd(record != nullptr ? GetDeviceScripting().GetKeyboardRecordText(*record)
                                                          : std::string());
}

extern "C" void ZorvaEngine_iPhoneKeyboard_set_text(MonoObject* self, MonoString* value)
{
    // Without a record the new text is silently dropped.
    if (const KeyboardRecord* record = Record(self))
        GetDeviceScripting().SetKeyboardRecordText(*record, ScriptingStringToStdString(value));
}

// Takes no object, so the setting is shared by all keyboard objects and needs no record.
extern "C" MonoBoolean ZorvaEngine_iPhoneKeyboard_get_hideInput()
{
    return GetDeviceScripting().GetKeyboardHideInput();
}

extern "C" void ZorvaEngine_iPhoneKeyboard_set_hideInput(MonoBoolean value)
{
    GetDeviceScripting().SetKeyboardHideInput(value != 0);
}

extern "C" MonoBoolean ZorvaEngine_iPhoneKeyboard_get_active(MonoObject* self)
{
    // The device layer is asked about the keyboard as a whole, not about this record, so all
    // objects that still have a record give the same answer.
    return Record(self) != nullptr && GetDeviceScripting().IsKeyboardActive();
}

extern "C" void ZorvaEngine_iPhoneKeyboard_set_active(MonoObject* self, MonoBoolean value)
{
    const KeyboardRecord* record = Record(self);
    if (record == nullptr)
        return;
    // Showing needs the record, hiding does not: false on any object with a record hides the
    // keyboard, even if another object showed it. Without a record neither value has an effect.
    if (value != 0)
        GetDeviceScripting().ShowKeyboardForRecord(*record);
    else
        GetDeviceScripting().HideKeyboard();
}

extern "C" MonoBoolean ZorvaEngine_iPhoneKeyboard_get_done(MonoObject* self)
{
    // Reads false once the record is gone, so a script that waits for done must not destroy the
    // keyboard first.
    return Record(self) != nullptr && GetDeviceScripting().IsKeyboardDone();
}

// The four autorotate pairs use the same two device calls and differ only in the orientation
// constant, which has to match between a getter and its setter.
extern "C" MonoBoolean ZorvaEngine_iPhoneKeyboard_get_autorotateToPortrait()
{
    return GetDeviceScripting().GetKeyboardAutorotateFlag(kPortrait);
}

extern "C" void ZorvaEngine_iPhoneKeyboard_set_autorotateToPortrait(MonoBoolean value)
{
    GetDeviceScripting().SetKeyboardAutorotateFlag(kPortrait, value != 0);
}

extern "C" MonoBoolean ZorvaEngine_iPhoneKeyboard_get_autorotateToPortraitUpsideDown()
{
    return GetDeviceScripting().GetKeyboardAutorotateFlag(kPortraitUpsideDown);
}

extern "C" void ZorvaEngine_iPhoneKeyboard_set_autorotateToPortraitUpsideDown(MonoBoolean value)
{
    GetDeviceScripting().SetKeyboardAutorotateFlag(kPortraitUpsideDown, value != 0);
}

extern "C" MonoBoolean ZorvaEngine_iPhoneKeyboard_get_autorotateToLandscapeLeft()
{
    return GetDeviceScripting().GetKeyboardAutorotateFlag(kLandscapeLeft);
}

extern "C" void ZorvaEngine_iPhoneKeyboard_set_autorotateToLandscapeLeft(MonoBoolean value)
{
    GetDeviceScripting().SetKeyboardAutorotateFlag(kLandscapeLeft, value != 0);
}

extern "C" MonoBoolean ZorvaEngine_iPhoneKeyboard_get_autorotateToLandscapeRight()
{
    return GetDeviceScripting().GetKeyboardAutorotateFlag(kLandscapeRight);
}

extern "C" void ZorvaEngine_iPhoneKeyboard_set_autorotateToLandscapeRight(MonoBoolean value)
{
    GetDeviceScripting().SetKeyboardAutorotateFlag(kLandscapeRight, value != 0);
}

extern "C" Rectf ZorvaEngine_iPhoneKeyboard_get_area()
{
    return GetDeviceScripting().GetKeyboardArea();
}

extern "C" MonoBoolean ZorvaEngine_iPhoneKeyboard_get_visible()
{
    // Needs no record, unlike active and done, so it still reports the keyboard's state after an
    // object was destroyed.
    return GetDeviceScripting().IsKeyboardVisible();
}

// ---------------------------------------------------------------- iPhoneUtils

extern "C" void ZorvaEngine_iPhoneUtils_Vibrate()
{
    GetDeviceScripting().Vibrate();
}

extern "C" void ZorvaEngine_iPhoneUtils_INTERNAL_CALL_PlayMovie(MonoString* path, ColorRGBAf* bgColor, int controlMode,
                                                                int scalingMode)
{
    PlayMovie(path, bgColor, controlMode, scalingMode, false);
}

extern "C" void ZorvaEngine_iPhoneUtils_INTERNAL_CALL_PlayMovieURL(MonoString* url, ColorRGBAf* bgColor, int controlMode,
                                                                   int scalingMode)
{
    // Takes the same route as a movie given by path; the flag alone tells the device layer that
    // the string is a URL, and nothing here parses it.
    PlayMovie(url, bgColor, controlMode, scalingMode, true);
}
