// Internal calls of layer names, audio, preferences and system facts, the
// coroutine handle, scriptable objects, the engine's resources, asset
// bundles and the profiler stubs.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/BaseClass.generated.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/ExportGenerated/DeviceScripting.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PlatformInfo.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Binds script-side methods to the native engine: a call arrives with managed objects, strings and
// arrays, which are turned into native references, std::string or raw pointers, passed to the
// engine object or manager, and the result is turned back into a managed value. Shared helpers do
// the repeated work, above all the zone and filter setters, which write a field and then push it
// to the running effect. Little state is kept here, as the managers, the device layer and the
// wrapped objects hold it. Calls that need a manager that is absent answer with a neutral value,
// an error code or nothing.
const char kProfilerNotSupported[] = "Profiler is not supported in this build";

// The built-in resource of the type's engine class and that name, when its
// wrapper's class is the type's class or derives from it (interfaces do not count).
MonoObject* GetBuiltinResourceByScriptingType(MonoReflectionType* type, const std::string& path)
{
    // A type that yields no class ends the lookup with null, whereas Resources_Load raises a null
    // reference exception for the same input.
    MonoClass* klass = ScriptingTypeToClass(type);
    if (klass == nullptr)
        return nullptr;
    // The resource manager is searched by engine class ID, so a class for which this gives -1
    // cannot be looked up at all.
    const int classID = GetClassIDForScriptingClass(klass);
    if (classID == -1)
        return nullptr;
    // The name is matched within the engine class only; whether the result also fits the managed
    // type is settled by the test that follows.
    MonoObject* wrapper = ObjectToScriptingWrapper(GetBuiltinResourceManager().GetResource(classID, path));
    // The null test must stay first, because mono_object_get_class reads the object it is given.
    // Without the subclass test a caller could receive a wrapper of a class other than the one it
    // asked for.
    if (wrapper == nullptr || !mono_class_is_subclass_of(mono_object_get_class(wrapper), klass, false))
        return nullptr;
    return wrapper;
}
}

// --------------------------------------------------------------- layers

extern "C" MonoString* ZorvaEngine_LayerMask_LayerToName(int layer)
{
    return CreateScriptingStringFromStd(LayerToString(layer));
}

extern "C" int ZorvaEngine_LayerMask_NameToLayer(MonoString* layerName)
{
    return StringToLayer(ScriptingStringToStdString(layerName));
}

// --------------------------------------------------------------- audio

namespace
{
// The rate in which scripts count the delay of Play, whatever the device really puts out.
const int kReferenceDelayRate = 44100;

// The delay of Play, counted at 44,100 Hz, in samples of the output rate;
// a count past the unsigned range holds at its largest value.
uint64_t RescalePlayDelay(uint64_t delay, int outputRate)
{
    // Zero needs no rate: Play skips asking the audio manager in this case and passes 0 along with
    // the delay.
    if (delay == 0)
        return 0;
    // The cast to double keeps the ratio from being an integer division. At an output rate of
    // 22050 the ratio is 0.5, so a delay of 44100 becomes 22050; both stand for one second.
    const double scaled = static_cast<double>(delay) * (outputRate / static_cast<double>(kReferenceDelayRate));
    // 2^64 is exactly representable; anything at or above it does not fit.
    if (!(scaled < 18446744073709551616.0))
        return scaled > 0.0 ? std::numeric_limits<uint64_t>::max() : 0;
    // The fraction is dropped: 3 samples at half the rate give 1.5 and so 1. An output rate of 0,
    // which Play passes when there is no audio manager, gives a delay of 0.
    return scaled > 0.0 ? static_cast<uint64_t>(scaled) : 0;
}

// The echo delay as whole milliseconds: negative and NaN give 0, values
// past the unsigned range its largest value.
uint32_t WholeMilliseconds(float value)
{
    // The comparison is written in the negative so that NaN, for which every ordering test is
    // false, leaves here with the negatives instead of reaching the cast.
    if (!(value > 0.0f))
        return 0;
    // The limit is 2^32, which a float holds exactly, while 2^32 - 1 would round up to it. The
    // next smaller float is 4294967040, which fits, so what passes this test can be cast.
    if (value >= 4294967296.0f)
        return std::numeric_limits<uint32_t>::max();
    // The cast cuts off the fraction, so 499.9 gives 499 and 0.5 gives 0.
    return static_cast<uint32_t>(value);
}

// Gives the address of the managed array's own storage, so what the audio library writes lands
// directly in the script's array without a copy. The elements are taken to be floats with no
// check, so the script side must declare the parameter as a float array. A null array raises a
// null reference exception.
float* SampleArray(MonoArray* samples, int* count)
{
    if (samples == nullptr)
        RaiseNullReferenceException();
    *count = static_cast<int>(mono_array_length(samples));
    // An empty array has no element 0 whose address could be taken, so it gives a null pointer
    // together with a count of 0.
    return *count > 0 ? mono_array_addr(samples, float, 0) : nullptr;
}

// Returns a reference, so the callers use the source without a null test. The retired properties
// call it for its check of the wrapper alone and drop the result.
AudioSource& SourceReceiver(MonoObject* self)
{
    return ScriptingWrapperToReceiver<AudioSource>(self);
}

// The counterpart of SourceReceiver for reverb zones. The zone getters read the stored fields
// straight through it.
AudioReverbZone& ZoneReceiver(MonoObject* self)
{
    return ScriptingWrapperToReceiver<AudioReverbZone>(self);
}

// A zone's setting changed outside its own operations: held to the ranges
// and handed to the kit.
template<class T> void SetZoneField(MonoObject* self, T AudioReverbZone::*field, T value)
{
    // The distances and the preset do not come through here; they use the zone's own set methods.
    AudioReverbZone& zone = ZoneReceiver(self);
    zone.*field = value;
    // The order matters: the field is written first so that the clamp sees the new value, and the
    // zone is applied last so that the reverb gets the clamped one. Applying before the clamp
    // would send an out-of-range setting.
    zone.ClampProperties();
    zone.ApplyToReverb();
}

// Stores one setting of a filter and then has the filter apply its parameters, so a change is
// heard without a further call. Unlike SetZoneField, it makes no clamp of its own. T is deduced
// from both the field and the value, so the two types must agree exactly; this is why the echo
// delay is converted to an unsigned integer before it is passed.
template<class Filter, class T> void SetFilterField(MonoObject* self, T Filter::*field, T value)
{
    Filter& filter = ScriptingWrapperToReceiver<Filter>(self);
    filter.*field = value;
    filter.ApplyParameters();
}

// Reads the stored setting and does not ask the running effect, so a getter returns what the
// filter object holds.
template<class Filter, class T> T GetFilterField(MonoObject* self, T Filter::*field)
{
    return ScriptingWrapperToReceiver<Filter>(self).*field;
}

// Logs an error and raises nothing, so a script that still uses one of these properties runs on.
// The getters then return 0 and the setters drop the value.
void LogRetiredProperty(const char* name)
{
    ErrorString(std::string(name) + " is not supported anymore. Use min-, maxDistance and rolloffMode instead.");
}
} // namespace

// The speaker mode the output driver reported when the system started.
extern "C" int ZorvaEngine_AudioSettings_get_driverCaps()
{
    // The manager may be absent. In this group the getters then answer 0 or false, and the setters
    // do nothing.
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetControlPanelSpeakerMode() : 0;
}

// The mode the audio manager currently holds, which set_speakerMode changes, as opposed to the one
// reported by the driver in get_driverCaps.
extern "C" int ZorvaEngine_AudioSettings_get_speakerMode()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetSpeakerMode() : 0;
}

// Without an audio manager the new mode is dropped silently; it is not kept for later.
extern "C" void ZorvaEngine_AudioSettings_set_speakerMode(int value)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetSpeakerMode(value);
}

// The same figure that AudioSource_Play uses to turn its delay into output samples.
extern "C" int ZorvaEngine_AudioSettings_get_outputSampleRate()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetOutputSampleRate() : 0;
}

// A clip that streams from a download has no length until it is complete.
extern "C" float ZorvaEngine_AudioClip_get_length(MonoObject* self)
{
    AudioClip& clip = ScriptingWrapperToReceiver<AudioClip>(self);
    return clip.IsWebStreaming() ? 0.0f : clip.GetLength();
}

// Follows the rule of get_length: a clip that is still streaming reports 0 samples. The count is
// narrowed to int because the script property is signed.
extern "C" int ZorvaEngine_AudioClip_get_samples(MonoObject* self)
{
    AudioClip& clip = ScriptingWrapperToReceiver<AudioClip>(self);
    return clip.IsWebStreaming() ? 0 : static_cast<int>(clip.GetSampleCount());
}

// Unlike the length and the sample count, the channel count and the frequency are passed on even
// while the clip streams from a download.
extern "C" int ZorvaEngine_AudioClip_get_channels(MonoObject* self)
{
    return ScriptingWrapperToReceiver<AudioClip>(self).GetChannelCount();
}

extern "C" int ZorvaEngine_AudioClip_get_frequency(MonoObject* self)
{
    return ScriptingWrapperToReceiver<AudioClip>(self).GetFrequency();
}

extern "C" MonoBoolean ZorvaEngine_AudioClip_get_isReadyToPlay(MonoObject* self)
{
    return ScriptingWrapperToReceiver<AudioClip>(self).IsReady();
}

// The listener volume belongs to the audio manager and not to a listener object, which is why
// neither the getter nor the setter takes a self argument.
extern "C" float ZorvaEngine_AudioListener_get_volume()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetVolume() : 0.0f;
}

extern "C" void ZorvaEngine_AudioListener_set_volume(float value)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetVolume(value);
}

// With no manager the && stops before GetPause is called and the answer is false, not paused.
extern "C" MonoBoolean ZorvaEngine_AudioListener_get_pause()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && manager->GetPause();
}

extern "C" void ZorvaEngine_AudioListener_set_pause(MonoBoolean value)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPause(value != 0);
}

// Unlike volume and pause, this setting is kept by the listener itself, so a wrapper is needed.
extern "C" int ZorvaEngine_AudioListener_get_velocityUpdateMode(MonoObject* self)
{
    return ScriptingWrapperToReceiver<AudioListener>(self).GetVelocityUpdateMode();
}

extern "C" void ZorvaEngine_AudioListener_set_velocityUpdateMode(MonoObject* self, int value)
{
    ScriptingWrapperToReceiver<AudioListener>(self).SetVelocityUpdateMode(value);
}

// Fills the script's array with the mixed output and returns an FMOD result code, not data. The
// length of the array decides how many values are asked for: 1024 floats ask for 1024 samples of
// the given channel.
extern "C" int ZorvaEngine_AudioListener_GetOutputDataHelper(MonoArray* samples, int channel)
{
    int count = 0;
    // The array is checked before the manager, so a null array raises an exception even when audio
    // is not running.
    float* values = SampleArray(samples, &count);
    AudioManager* manager = GetAudioManagerPtr();
    // The group may be missing although the manager exists, so both are tested, the manager first.
    // The array is left as it was and the error code tells the script so.
    if (manager == nullptr || manager->GetMasterGroup() == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    return manager->GetMasterGroup()->getWaveData(values, count, channel);
}

// Takes the same path as GetOutputDataHelper, with the window kind passed on to FMOD unchanged.
// The length of the array sets the number of spectrum values asked for, and a refusal by FMOD
// comes back to the script as the return value.
extern "C" int ZorvaEngine_AudioListener_GetSpectrumDataHelper(MonoArray* samples, int channel, int window)
{
    int count = 0;
    float* values = SampleArray(samples, &count);
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetMasterGroup() == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    return manager->GetMasterGroup()->getSpectrum(values, count, channel, window);
}

extern "C" float ZorvaEngine_AudioSource_get_volume(MonoObject* self)
{
    return SourceReceiver(self).GetVolume();
}

extern "C" void ZorvaEngine_AudioSource_set_volume(MonoObject* self, float value)
{
    SourceReceiver(self).SetVolume(value);
}

extern "C" float ZorvaEngine_AudioSource_get_pitch(MonoObject* self)
{
    return SourceReceiver(self).GetPitch();
}

extern "C" void ZorvaEngine_AudioSource_set_pitch(MonoObject* self, float value)
{
    AudioSource& source = SourceReceiver(self);
    // The limit depends on the clip assigned at the moment of the call. Assigning a streaming clip
    // afterwards does not come back through this test.
    AudioClip* clip = source.GetClip();
    // For a streaming clip the pitch is held to 0..3, so backward play is ruled out: -1 becomes 0
    // and 5 becomes 3. The order of the arguments also turns NaN into 3, since std::min returns
    // its first argument when the comparison is false. For other clips the value goes through
    // untouched.
    if (clip != nullptr && clip->IsWebStreaming())
        value = std::max(0.0f, std::min(3.0f, value));
    source.SetPitch(value);
}

extern "C" float ZorvaEngine_AudioSource_get_time(MonoObject* self)
{
    return SourceReceiver(self).GetTime();
}

// The source turns seconds into unsigned milliseconds or samples, which a
// negative, NaN or huge time would make undefined: such times are held to
// 0 and to the longest time whose milliseconds and samples both fit the
// scripts' signed positions.
extern "C" void ZorvaEngine_AudioSource_set_time(MonoObject* self, float value)
{
    AudioSource& source = SourceReceiver(self);
    AudioClip* clip = source.GetClip();
    // Units per second of the finer of the two positions. Milliseconds give the floor of 1000,
    // which also serves when there is no clip; a clip at 44100 Hz raises it to 44100, as its
    // samples run out of range first.
    const double perSecond = std::max(1000, clip != nullptr ? clip->GetFrequency() : 0);
    // At 44100 the limit is 2147483647 / 44100, about 48695.8 seconds, and 0.999 of it about
    // 48647. The margin is needed because floats of that size lie about 0.004 seconds apart, or
    // some 170 samples, so a limit rounded up could pass the signed range.
    const float longest = static_cast<float>(std::numeric_limits<int32_t>::max() / perSecond) * 0.999f;
    // NaN fails the test against 0 and so gives 0, as -2 does. A time of 60000 on a 44100 Hz clip
    // is cut to about 48647.
    source.SetTime(value > 0.0f ? std::min(value, longest) : 0.0f);
}

// The source counts in unsigned samples while scripts see a signed int, hence the cast.
extern "C" int ZorvaEngine_AudioSource_get_timeSamples(MonoObject* self)
{
    return static_cast<int>(SourceReceiver(self).GetTimeSamples());
}

// A negative position would wrap round to one past the end of any clip.
extern "C" void ZorvaEngine_AudioSource_set_timeSamples(MonoObject* self, int value)
{
    SourceReceiver(self).SetTimeSamples(static_cast<unsigned int>(std::max(0, value)));
}

extern "C" MonoObject* ZorvaEngine_AudioSource_get_clip(MonoObject* self)
{
    return ObjectToScriptingWrapper(SourceReceiver(self).GetClip());
}

extern "C" void ZorvaEngine_AudioSource_set_clip(MonoObject* self, MonoObject* value)
{
    // The source is resolved through the receiver form, but the clip through ScriptingWrapperTo,
    // which returns a pointer that can be null. A null clip is passed on to SetClip rather than
    // refused here.
    AudioSource& source = SourceReceiver(self);
    source.SetClip(ScriptingWrapperTo<AudioClip>(value));
}

extern "C" void ZorvaEngine_AudioSource_Play(MonoObject* self, uint64_t delay)
{
    AudioSource& source = SourceReceiver(self);
    // Stays 0 if no delay is asked for or no manager exists. RescalePlayDelay gives 0 in both
    // cases, so a delay that cannot be converted is dropped and the source is still told to play.
    int rate = 0;
    if (delay != 0)
        if (AudioManager* manager = GetAudioManagerPtr())
            rate = manager->GetOutputSampleRate();
    // The delay leaves here in samples of the output rate. With an output of 22050 Hz, a script's
    // delay of 88200, two seconds, reaches the source as 44100.
    source.Play(RescalePlayDelay(delay, rate));
}

extern "C" void ZorvaEngine_AudioSource_INTERNAL_CALL_Stop(MonoObject* source)
{
    SourceReceiver(source).Stop();
}

extern "C" void ZorvaEngine_AudioSource_INTERNAL_CALL_Pause(MonoObject* source)
{
    SourceReceiver(source).Pause();
}

extern "C" MonoBoolean ZorvaEngine_AudioSource_get_isPlaying(MonoObject* self)
{
    return SourceReceiver(self).IsPlaying();
}

extern "C" void ZorvaEngine_AudioSource_PlayOneShot(MonoObject* self, MonoObject* clip, float volumeScale)
{
    AudioClip* shot = ScriptingWrapperTo<AudioClip>(clip);
    // A missing clip ends the call quietly, before the source's wrapper is even looked at. The
    // test is also needed because PlayOneShot takes the clip by reference.
    if (shot == nullptr)
        return;
    SourceReceiver(self).PlayOneShot(*shot, volumeScale);
}

extern "C" MonoBoolean ZorvaEngine_AudioSource_get_loop(MonoObject* self)
{
    return SourceReceiver(self).GetLoop();
}

extern "C" void ZorvaEngine_AudioSource_set_loop(MonoObject* self, MonoBoolean value)
{
    // MonoBoolean is a byte-sized number and not a C++ bool, so the flag setters compare it with
    // 0.
    SourceReceiver(self).SetLoop(value != 0);
}

extern "C" MonoBoolean ZorvaEngine_AudioSource_get_ignoreListenerVolume(MonoObject* self)
{
    return SourceReceiver(self).GetIgnoreListenerVolume();
}

extern "C" void ZorvaEngine_AudioSource_set_ignoreListenerVolume(MonoObject* self, MonoBoolean value)
{
    SourceReceiver(self).SetIgnoreListenerVolume(value != 0);
}

extern "C" MonoBoolean ZorvaEngine_AudioSource_get_playOnAwake(MonoObject* self)
{
    return SourceReceiver(self).GetPlayOnAwake();
}

extern "C" void ZorvaEngine_AudioSource_set_playOnAwake(MonoObject* self, MonoBoolean value)
{
    SourceReceiver(self).SetPlayOnAwake(value != 0);
}

extern "C" int ZorvaEngine_AudioSource_get_velocityUpdateMode(MonoObject* self)
{
    return SourceReceiver(self).GetVelocityUpdateMode();
}

extern "C" void ZorvaEngine_AudioSource_set_velocityUpdateMode(MonoObject* self, int value)
{
    SourceReceiver(self).SetVelocityUpdateMode(value);
}

extern "C" float ZorvaEngine_AudioSource_get_panLevel(MonoObject* self)
{
    return SourceReceiver(self).GetPanLevel();
}

extern "C" void ZorvaEngine_AudioSource_set_panLevel(MonoObject* self, float value)
{
    SourceReceiver(self).SetPanLevel(value);
}

extern "C" MonoBoolean ZorvaEngine_AudioSource_get_bypassEffects(MonoObject* self)
{
    return SourceReceiver(self).GetBypassEffects();
}

extern "C" void ZorvaEngine_AudioSource_set_bypassEffects(MonoObject* self, MonoBoolean value)
{
    SourceReceiver(self).SetBypassEffects(value != 0);
}

extern "C" float ZorvaEngine_AudioSource_get_dopplerLevel(MonoObject* self)
{
    return SourceReceiver(self).GetDopplerLevel();
}

// As the pan: the range holds with a channel too.
extern "C" void ZorvaEngine_AudioSource_set_dopplerLevel(MonoObject* self, float value)
{
    // The last two arguments are the range, 0 to 5 here and -1 to 1 for the pan.
    SourceReceiver(self).SetDopplerLevel(ClampAudioField(value, 1.0f, 0.0f, 5.0f));
}

extern "C" float ZorvaEngine_AudioSource_get_spread(MonoObject* self)
{
    return SourceReceiver(self).GetSpread();
}

extern "C" void ZorvaEngine_AudioSource_set_spread(MonoObject* self, float value)
{
    SourceReceiver(self).SetSpread(value);
}

extern "C" int ZorvaEngine_AudioSource_get_priority(MonoObject* self)
{
    return SourceReceiver(self).GetPriority();
}

// The kit's channels take 0..256; the source keeps 0..255 either way.
extern "C" void ZorvaEngine_AudioSource_set_priority(MonoObject* self, int value)
{
    // The clamp is done before the source sees the value: 256 becomes 255 and -5 becomes 0.
    SourceReceiver(self).SetPriority(std::max(0, std::min(255, value)));
}

extern "C" MonoBoolean ZorvaEngine_AudioSource_get_mute(MonoObject* self)
{
    return SourceReceiver(self).GetMute();
}

extern "C" void ZorvaEngine_AudioSource_set_mute(MonoObject* self, MonoBoolean value)
{
    SourceReceiver(self).SetMute(value != 0);
}

extern "C" float ZorvaEngine_AudioSource_get_minDistance(MonoObject* self)
{
    return SourceReceiver(self).GetMinDistance();
}

extern "C" void ZorvaEngine_AudioSource_set_minDistance(MonoObject* self, float value)
{
    // The distance is handed on as given; no range is applied at this point, unlike for the pan,
    // the Doppler level and the priority.
    SourceReceiver(self).SetMinDistance(value);
}

extern "C" float ZorvaEngine_AudioSource_get_maxDistance(MonoObject* self)
{
    return SourceReceiver(self).GetMaxDistance();
}

extern "C" void ZorvaEngine_AudioSource_set_maxDistance(MonoObject* self, float value)
{
    SourceReceiver(self).SetMaxDistance(value);
}

extern "C" float ZorvaEngine_AudioSource_get_pan(MonoObject* self)
{
    return SourceReceiver(self).GetPan();
}

// The kit refuses a pan outside -1..1 on a channel and keeps the old one;
// the source keeps the range with or without a channel.
extern "C" void ZorvaEngine_AudioSource_set_pan(MonoObject* self, float value)
{
    SourceReceiver(self).SetPan(ClampAudioField(value, 0.0f, -1.0f, 1.0f));
}

extern "C" int ZorvaEngine_AudioSource_get_rolloffMode(MonoObject* self)
{
    return SourceReceiver(self).GetRolloffMode();
}

extern "C" void ZorvaEngine_AudioSource_set_rolloffMode(MonoObject* self, int value)
{
    SourceReceiver(self).SetRolloffMode(value);
}

extern "C" int ZorvaEngine_AudioSource_GetOutputDataHelper(MonoObject* self, MonoArray* samples, int channel)
{
    AudioSource& source = SourceReceiver(self);
    int count = 0;
    // As for the listener, a null array raises before the channel is looked at, so the mistake
    // shows even while nothing plays.
    float* values = SampleArray(samples, &count);
    FMOD::Channel* main = source.GetMainChannel();
    // A source without a main channel counts as success, not as an error: the result is FMOD_OK
    // and the array keeps its old contents. The listener's version returns an error code when its
    // group is missing, so a caller cannot treat the two results alike.
    return main != nullptr ? main->getWaveData(values, count, channel) : FMOD_OK;
}

extern "C" int ZorvaEngine_AudioSource_GetSpectrumDataHelper(MonoObject* self, MonoArray* samples, int channel, int window)
{
    AudioSource& source = SourceReceiver(self);
    int count = 0;
    float* values = SampleArray(samples, &count);
    FMOD::Channel* main = source.GetMainChannel();
    // Without a main channel this too returns FMOD_OK and leaves the array unwritten, so values
    // from an earlier call stay in a reused array.
    return main != nullptr ? main->getSpectrum(values, count, channel, window) : FMOD_OK;
}

extern "C" float ZorvaEngine_AudioSource_get_minVolume(MonoObject* self)
{
    // Called only to resolve the wrapper, as the live properties do; the reference itself is not
    // used.
    SourceReceiver(self);
    LogRetiredProperty("minVolume");
    return 0.0f;
}

// The parameter has no name because the value is ignored. Nothing is stored, and a later read
// still gives 0.
extern "C" void ZorvaEngine_AudioSource_set_minVolume(MonoObject* self, float)
{
    SourceReceiver(self);
    LogRetiredProperty("minVolume");
}

extern "C" float ZorvaEngine_AudioSource_get_maxVolume(MonoObject* self)
{
    SourceReceiver(self);
    LogRetiredProperty("maxVolume");
    return 0.0f;
}

// The same pattern as for minVolume: resolve the source, log the error, drop the value.
extern "C" void ZorvaEngine_AudioSource_set_maxVolume(MonoObject* self, float)
{
    SourceReceiver(self);
    LogRetiredProperty("maxVolume");
}

// No value is derived from the current rolloff mode or the distances; the answer is a fixed 0
// after the error is logged.
extern "C" float ZorvaEngine_AudioSource_get_rolloffFactor(MonoObject* self)
{
    SourceReceiver(self);
    LogRetiredProperty("rolloffFactor");
    return 0.0f;
}

extern "C" void ZorvaEngine_AudioSource_set_rolloffFactor(MonoObject* self, float)
{
    SourceReceiver(self);
    LogRetiredProperty("rolloffFactor");
}

// The zone getters return the stored field. As the setters that go through SetZoneField clamp
// right after writing, a script may read back a different number from the one it set.
extern "C" float ZorvaEngine_AudioReverbZone_get_minDistance(MonoObject* self)
{
    return ZoneReceiver(self).m_MinDistance;
}

// Goes through the zone's own method and not SetZoneField, as a plain field write would bypass
// whatever that method does with the distance.
extern "C" void ZorvaEngine_AudioReverbZone_set_minDistance(MonoObject* self, float value)
{
    ZoneReceiver(self).SetMinDistance(value);
}

extern "C" float ZorvaEngine_AudioReverbZone_get_maxDistance(MonoObject* self)
{
    return ZoneReceiver(self).m_MaxDistance;
}

extern "C" void ZorvaEngine_AudioReverbZone_set_maxDistance(MonoObject* self, float value)
{
    ZoneReceiver(self).SetMaxDistance(value);
}

extern "C" int ZorvaEngine_AudioReverbZone_get_reverbPreset(MonoObject* self)
{
    return ZoneReceiver(self).m_ReverbPreset;
}

extern "C" void ZorvaEngine_AudioReverbZone_set_reverbPreset(MonoObject* self, int value)
{
    // Reaches the kit's reverb at once.
    ZoneReceiver(self).SetReverbPreset(value);
}

extern "C" int ZorvaEngine_AudioReverbZone_get_room(MonoObject* self)
{
    return ZoneReceiver(self).m_Room;
}

// The zone keeps its room levels as integers, so value is an int and matches the field type that
// SetZoneField requires.
extern "C" void ZorvaEngine_AudioReverbZone_set_room(MonoObject* self, int value)
{
    SetZoneField(self, &AudioReverbZone::m_Room, value);
}

extern "C" int ZorvaEngine_AudioReverbZone_get_roomHF(MonoObject* self)
{
    return ZoneReceiver(self).m_RoomHF;
}

extern "C" void ZorvaEngine_AudioReverbZone_set_roomHF(MonoObject* self, int value)
{
    SetZoneField(self, &AudioReverbZone::m_RoomHF, value);
}

extern "C" int ZorvaEngine_AudioReverbZone_get_roomLF(MonoObject* self)
{
    return ZoneReceiver(self).m_RoomLF;
}

extern "C" void ZorvaEngine_AudioReverbZone_set_roomLF(MonoObject* self, int value)
{
    SetZoneField(self, &AudioReverbZone::m_RoomLF, value);
}

extern "C" float ZorvaEngine_AudioReverbZone_get_decayTime(MonoObject* self)
{
    return ZoneReceiver(self).m_DecayTime;
}

// From the caller's view this is the same as the integer settings: T becomes float, and the clamp
// and the hand-over run over the whole zone, not just the changed field.
extern "C" void ZorvaEngine_AudioReverbZone_set_decayTime(MonoObject* self, float value)
{
    SetZoneField(self, &AudioReverbZone::m_DecayTime, value);
}

extern "C" float ZorvaEngine_AudioReverbZone_get_decayHFRatio(MonoObject* self)
{
    return ZoneReceiver(self).m_DecayHFRatio;
}

extern "C" void ZorvaEngine_AudioReverbZone_set_decayHFRatio(MonoObject* self, float value)
{
    SetZoneField(self, &AudioReverbZone::m_DecayHFRatio, value);
}

extern "C" int ZorvaEngine_AudioReverbZone_get_reflections(MonoObject* self)
{
    return ZoneReceiver(self).m_Reflections;
}

extern "C" void ZorvaEngine_AudioReverbZone_set_reflections(MonoObject* self, int value)
{
    SetZoneField(self, &AudioReverbZone::m_Reflections, value);
}

extern "C" float ZorvaEngine_AudioReverbZone_get_reflectionsDelay(MonoObject* self)
{
    return ZoneReceiver(self).m_ReflectionsDelay;
}

extern "C" void ZorvaEngine_AudioReverbZone_set_reflectionsDelay(MonoObject* self, float value)
{
    SetZoneField(self, &AudioReverbZone::m_ReflectionsDelay, value);
}

extern "C" int ZorvaEngine_AudioReverbZone_get_reverb(MonoObject* self)
{
    return ZoneReceiver(self).m_Reverb;
}

extern "C" void ZorvaEngine_AudioReverbZone_set_reverb(MonoObject* self, int value)
{
    SetZoneField(self, &AudioReverbZone::m_Reverb, value);
}

extern "C" float ZorvaEngine_AudioReverbZone_get_reverbDelay(MonoObject* self)
{
    return ZoneReceiver(self).m_ReverbDelay;
}

extern "C" void ZorvaEngine_AudioReverbZone_set_reverbDelay(MonoObject* self, float value)
{
    SetZoneField(self, &AudioReverbZone::m_ReverbDelay, value);
}

extern "C" float ZorvaEngine_AudioReverbZone_get_HFReference(MonoObject* self)
{
    return ZoneReceiver(self).m_HFReference;
}

extern "C" void ZorvaEngine_AudioReverbZone_set_HFReference(MonoObject* self, float value)
{
    SetZoneField(self, &AudioReverbZone::m_HFReference, value);
}

extern "C" float ZorvaEngine_AudioReverbZone_get_LFReference(MonoObject* self)
{
    return ZoneReceiver(self).m_LFReference;
}

extern "C" void ZorvaEngine_AudioReverbZone_set_LFReference(MonoObject* self, float value)
{
    SetZoneField(self, &AudioReverbZone::m_LFReference, value);
}

extern "C" float ZorvaEngine_AudioReverbZone_get_roomRolloffFactor(MonoObject* self)
{
    return ZoneReceiver(self).m_RoomRolloffFactor;
}

// The value written here is stored raw for a moment, and SetZoneField clamps it before the reverb
// is updated.
extern "C" void ZorvaEngine_AudioReverbZone_set_roomRolloffFactor(MonoObject* self, float value)
{
    SetZoneField(self, &AudioReverbZone::m_RoomRolloffFactor, value);
}

extern "C" float ZorvaEngine_AudioReverbZone_get_diffusion(MonoObject* self)
{
    return ZoneReceiver(self).m_Diffusion;
}

extern "C" void ZorvaEngine_AudioReverbZone_set_diffusion(MonoObject* self, float value)
{
    SetZoneField(self, &AudioReverbZone::m_Diffusion, value);
}

extern "C" float ZorvaEngine_AudioReverbZone_get_density(MonoObject* self)
{
    return ZoneReceiver(self).m_Density;
}

extern "C" void ZorvaEngine_AudioReverbZone_set_density(MonoObject* self, float value)
{
    SetZoneField(self, &AudioReverbZone::m_Density, value);
}

extern "C" float ZorvaEngine_AudioLowPassFilter_get_cutoffFrequency(MonoObject* self)
{
    return GetFilterField(self, &AudioLowPassFilter::m_CutoffFrequency);
}

// The member pointer picks both the filter class and the field, so the wrapper is resolved as a
// low-pass filter. The high-pass version differs only in that class, although the field has the
// same name.
extern "C" void ZorvaEngine_AudioLowPassFilter_set_cutoffFrequency(MonoObject* self, float value)
{
    SetFilterField(self, &AudioLowPassFilter::m_CutoffFrequency, value);
}

extern "C" float ZorvaEngine_AudioLowPassFilter_get_lowpassResonaceQ(MonoObject* self)
{
    return GetFilterField(self, &AudioLowPassFilter::m_LowpassResonanceQ);
}

extern "C" void ZorvaEngine_AudioLowPassFilter_set_lowpassResonaceQ(MonoObject* self, float value)
{
    SetFilterField(self, &AudioLowPassFilter::m_LowpassResonanceQ, value);
}

extern "C" float ZorvaEngine_AudioHighPassFilter_get_cutoffFrequency(MonoObject* self)
{
    return GetFilterField(self, &AudioHighPassFilter::m_CutoffFrequency);
}

extern "C" void ZorvaEngine_AudioHighPassFilter_set_cutoffFrequency(MonoObject* self, float value)
{
    SetFilterField(self, &AudioHighPassFilter::m_CutoffFrequency, value);
}

extern "C" float ZorvaEngine_AudioHighPassFilter_get_highpassResonaceQ(MonoObject* self)
{
    return GetFilterField(self, &AudioHighPassFilter::m_HighpassResonanceQ);
}

extern "C" void ZorvaEngine_AudioHighPassFilter_set_highpassResonaceQ(MonoObject* self, float value)
{
    SetFilterField(self, &AudioHighPassFilter::m_HighpassResonanceQ, value);
}

extern "C" float ZorvaEngine_AudioDistortionFilter_get_distortionLevel(MonoObject* self)
{
    return GetFilterField(self, &AudioDistortionFilter::m_DistortionLevel);
}

extern "C" void ZorvaEngine_AudioDistortionFilter_set_distortionLevel(MonoObject* self, float value)
{
    SetFilterField(self, &AudioDistortionFilter::m_DistortionLevel, value);
}

extern "C" float ZorvaEngine_AudioEchoFilter_get_delay(MonoObject* self)
{
    // The delay is kept as a whole number of milliseconds and widened to float for scripts. A
    // float holds whole numbers exactly up to 16777216; larger delays may come back rounded.
    return static_cast<float>(GetFilterField(self, &AudioEchoFilter::m_Delay));
}

extern "C" void ZorvaEngine_AudioEchoFilter_set_delay(MonoObject* self, float value)
{
    // The fraction is lost before the value is stored, so a delay set to 250.7 reads back as 250,
    // and a negative one as 0.
    SetFilterField(self, &AudioEchoFilter::m_Delay, WholeMilliseconds(value));
}

extern "C" float ZorvaEngine_AudioEchoFilter_get_decayRatio(MonoObject* self)
{
    return GetFilterField(self, &AudioEchoFilter::m_DecayRatio);
}

extern "C" void ZorvaEngine_AudioEchoFilter_set_decayRatio(MonoObject* self, float value)
{
    SetFilterField(self, &AudioEchoFilter::m_DecayRatio, value);
}

extern "C" float ZorvaEngine_AudioEchoFilter_get_dryMix(MonoObject* self)
{
    return GetFilterField(self, &AudioEchoFilter::m_DryMix);
}

extern "C" void ZorvaEngine_AudioEchoFilter_set_dryMix(MonoObject* self, float value)
{
    SetFilterField(self, &AudioEchoFilter::m_DryMix, value);
}

extern "C" float ZorvaEngine_AudioEchoFilter_get_wetMix(MonoObject* self)
{
    return GetFilterField(self, &AudioEchoFilter::m_WetMix);
}

extern "C" void ZorvaEngine_AudioEchoFilter_set_wetMix(MonoObject* self, float value)
{
    SetFilterField(self, &AudioEchoFilter::m_WetMix, value);
}

extern "C" float ZorvaEngine_AudioChorusFilter_get_dryMix(MonoObject* self)
{
    return GetFilterField(self, &AudioChorusFilter::m_DryMix);
}

extern "C" void ZorvaEngine_AudioChorusFilter_set_dryMix(MonoObject* self, float value)
{
    SetFilterField(self, &AudioChorusFilter::m_DryMix, value);
}

extern "C" float ZorvaEngine_AudioChorusFilter_get_wetMix1(MonoObject* self)
{
    return GetFilterField(self, &AudioChorusFilter::m_WetMix1);
}

extern "C" void ZorvaEngine_AudioChorusFilter_set_wetMix1(MonoObject* self, float value)
{
    SetFilterField(self, &AudioChorusFilter::m_WetMix1, value);
}

extern "C" float ZorvaEngine_AudioChorusFilter_get_wetMix2(MonoObject* self)
{
    return GetFilterField(self, &AudioChorusFilter::m_WetMix2);
}

extern "C" void ZorvaEngine_AudioChorusFilter_set_wetMix2(MonoObject* self, float value)
{
    SetFilterField(self, &AudioChorusFilter::m_WetMix2, value);
}

extern "C" float ZorvaEngine_AudioChorusFilter_get_wetMix3(MonoObject* self)
{
    return GetFilterField(self, &AudioChorusFilter::m_WetMix3);
}

extern "C" void ZorvaEngine_AudioChorusFilter_set_wetMix3(MonoObject* self, float value)
{
    SetFilterField(self, &AudioChorusFilter::m_WetMix3, value);
}

extern "C" float ZorvaEngine_AudioChorusFilter_get_delay(MonoObject* self)
{
    return GetFilterField(self, &AudioChorusFilter::m_Delay);
}

extern "C" void ZorvaEngine_AudioChorusFilter_set_delay(MonoObject* self, float value)
{
    // The chorus delay is stored as a float, so it keeps its fraction and needs no conversion like
    // that of the echo delay.
    SetFilterField(self, &AudioChorusFilter::m_Delay, value);
}

extern "C" float ZorvaEngine_AudioChorusFilter_get_rate(MonoObject* self)
{
    return GetFilterField(self, &AudioChorusFilter::m_Rate);
}

extern "C" void ZorvaEngine_AudioChorusFilter_set_rate(MonoObject* self, float value)
{
    SetFilterField(self, &AudioChorusFilter::m_Rate, value);
}

extern "C" float ZorvaEngine_AudioChorusFilter_get_depth(MonoObject* self)
{
    return GetFilterField(self, &AudioChorusFilter::m_Depth);
}

extern "C" void ZorvaEngine_AudioChorusFilter_set_depth(MonoObject* self, float value)
{
    SetFilterField(self, &AudioChorusFilter::m_Depth, value);
}

extern "C" float ZorvaEngine_AudioChorusFilter_get_feedback(MonoObject* self)
{
    return GetFilterField(self, &AudioChorusFilter::m_FeedBack);
}

extern "C" void ZorvaEngine_AudioChorusFilter_set_feedback(MonoObject* self, float value)
{
    SetFilterField(self, &AudioChorusFilter::m_FeedBack, value);
}

extern "C" float ZorvaEngine_AudioReverbFilter_get_dryLevel(MonoObject* self)
{
    return GetFilterField(self, &AudioReverbFilter::m_DryLevel);
}

extern "C" void ZorvaEngine_AudioReverbFilter_set_dryLevel(MonoObject* self, float value)
{
    SetFilterField(self, &AudioReverbFilter::m_DryLevel, value);
}

extern "C" float ZorvaEngine_AudioReverbFilter_get_room(MonoObject* self)
{
    return GetFilterField(self, &AudioReverbFilter::m_Room);
}

// The filter's levels are floats, whereas the zone's room, reflections and reverb levels are ints,
// so a fraction set here is not cut off by the call.
extern "C" void ZorvaEngine_AudioReverbFilter_set_room(MonoObject* self, float value)
{
    SetFilterField(self, &AudioReverbFilter::m_Room, value);
}

extern "C" float ZorvaEngine_AudioReverbFilter_get_roomHF(MonoObject* self)
{
    return GetFilterField(self, &AudioReverbFilter::m_RoomHF);
}

extern "C" void ZorvaEngine_AudioReverbFilter_set_roomHF(MonoObject* self, float value)
{
    SetFilterField(self, &AudioReverbFilter::m_RoomHF, value);
}

extern "C" float ZorvaEngine_AudioReverbFilter_get_roomRolloff(MonoObject* self)
{
    return GetFilterField(self, &AudioReverbFilter::m_RoomRolloff);
}

extern "C" void ZorvaEngine_AudioReverbFilter_set_roomRolloff(MonoObject* self, float value)
{
    SetFilterField(self, &AudioReverbFilter::m_RoomRolloff, value);
}

extern "C" float ZorvaEngine_AudioReverbFilter_get_decayTime(MonoObject* self)
{
    return GetFilterField(self, &AudioReverbFilter::m_DecayTime);
}

extern "C" void ZorvaEngine_AudioReverbFilter_set_decayTime(MonoObject* self, float value)
{
    SetFilterField(self, &AudioReverbFilter::m_DecayTime, value);
}

extern "C" float ZorvaEngine_AudioReverbFilter_get_decayHFRatio(MonoObject* self)
{
    return GetFilterField(self, &AudioReverbFilter::m_DecayHFRatio);
}

extern "C" void ZorvaEngine_AudioReverbFilter_set_decayHFRatio(MonoObject* self, float value)
{
    SetFilterField(self, &AudioReverbFilter::m_DecayHFRatio, value);
}

extern "C" float ZorvaEngine_AudioReverbFilter_get_reflectionsLevel(MonoObject* self)
{
    return GetFilterField(self, &AudioReverbFilter::m_ReflectionsLevel);
}

extern "C" void ZorvaEngine_AudioReverbFilter_set_reflectionsLevel(MonoObject* self, float value)
{
    SetFilterField(self, &AudioReverbFilter::m_ReflectionsLevel, value);
}

extern "C" float ZorvaEngine_AudioReverbFilter_get_reflectionsDelay(MonoObject* self)
{
    return GetFilterField(self, &AudioReverbFilter::m_ReflectionsDelay);
}

extern "C" void ZorvaEngine_AudioReverbFilter_set_reflectionsDelay(MonoObject* self, float value)
{
    SetFilterField(self, &AudioReverbFilter::m_ReflectionsDelay, value);
}

extern "C" float ZorvaEngine_AudioReverbFilter_get_reverbLevel(MonoObject* self)
{
    return GetFilterField(self, &AudioReverbFilter::m_ReverbLevel);
}

extern "C" void ZorvaEngine_AudioReverbFilter_set_reverbLevel(MonoObject* self, float value)
{
    SetFilterField(self, &AudioReverbFilter::m_ReverbLevel, value);
}

extern "C" float ZorvaEngine_AudioReverbFilter_get_reverbDelay(MonoObject* self)
{
    return GetFilterField(self, &AudioReverbFilter::m_ReverbDelay);
}

extern "C" void ZorvaEngine_AudioReverbFilter_set_reverbDelay(MonoObject* self, float value)
{
    SetFilterField(self, &AudioReverbFilter::m_ReverbDelay, value);
}

extern "C" float ZorvaEngine_AudioReverbFilter_get_diffusion(MonoObject* self)
{
    return GetFilterField(self, &AudioReverbFilter::m_Diffusion);
}

extern "C" void ZorvaEngine_AudioReverbFilter_set_diffusion(MonoObject* self, float value)
{
    SetFilterField(self, &AudioReverbFilter::m_Diffusion, value);
}

extern "C" float ZorvaEngine_AudioReverbFilter_get_density(MonoObject* self)
{
    return GetFilterField(self, &AudioReverbFilter::m_Density);
}

extern "C" void ZorvaEngine_AudioReverbFilter_set_density(MonoObject* self, float value)
{
    SetFilterField(self, &AudioReverbFilter::m_Density, value);
}

extern "C" float ZorvaEngine_AudioReverbFilter_get_hfReference(MonoObject* self)
{
    return GetFilterField(self, &AudioReverbFilter::m_HFReference);
}

extern "C" void ZorvaEngine_AudioReverbFilter_set_hfReference(MonoObject* self, float value)
{
    SetFilterField(self, &AudioReverbFilter::m_HFReference, value);
}

extern "C" float ZorvaEngine_AudioReverbFilter_get_roomLF(MonoObject* self)
{
    return GetFilterField(self, &AudioReverbFilter::m_RoomLF);
}

extern "C" void ZorvaEngine_AudioReverbFilter_set_roomLF(MonoObject* self, float value)
{
    SetFilterField(self, &AudioReverbFilter::m_RoomLF, value);
}

extern "C" float ZorvaEngine_AudioReverbFilter_get_lFReference(MonoObject* self)
{
    return GetFilterField(self, &AudioReverbFilter::m_LFReference);
}

extern "C" void ZorvaEngine_AudioReverbFilter_set_lFReference(MonoObject* self, float value)
{
    SetFilterField(self, &AudioReverbFilter::m_LFReference, value);
}

// Reads the stored preset like the other filter settings, although the setter takes a different
// path.
extern "C" int ZorvaEngine_AudioReverbFilter_get_reverbPreset(MonoObject* self)
{
    return GetFilterField(self, &AudioReverbFilter::m_ReverbPreset);
}

extern "C" void ZorvaEngine_AudioReverbFilter_set_reverbPreset(MonoObject* self, int value)
{
    // The one filter setter here that does not write its field through SetFilterField. The
    // filter's own method is used so that it can handle the change of preset itself; a bare field
    // write would skip it.
    ScriptingWrapperToReceiver<AudioReverbFilter>(self).SetReverbPreset(value);
}

// --------------------------------------------------------------- preferences

extern "C" MonoBoolean ZorvaEngine_PlayerPrefs_TrySetInt(MonoString* key, int value)
{
    // The device layer's result is returned to the script, so a value that could not be stored
    // shows as false and not as an exception raised here. The other two setters do the same.
    return GetDeviceScripting().SetPreferenceInt(ScriptingStringToStdString(key), value);
}

extern "C" MonoBoolean ZorvaEngine_PlayerPrefs_TrySetFloat(MonoString* key, float value)
{
    return GetDeviceScripting().SetPreferenceFloat(ScriptingStringToStdString(key), value);
}

extern "C" MonoBoolean ZorvaEngine_PlayerPrefs_TrySetSetString(MonoString* key, MonoString* value)
{
    // Key and value are both converted to std::string first, so the device layer deals with no
    // managed objects.
    return GetDeviceScripting().SetPreferenceString(ScriptingStringToStdString(key), ScriptingStringToStdString(value));
}

extern "C" int ZorvaEngine_PlayerPrefs_GetInt(MonoString* key, int defaultValue)
{
    // The default is handed to the device layer, which makes the choice between it and a stored
    // value; HasKey is the way to tell a stored value from an equal default.
    return GetDeviceScripting().GetPreferenceInt(ScriptingStringToStdString(key), defaultValue);
}

extern "C" float ZorvaEngine_PlayerPrefs_GetFloat(MonoString* key, float defaultValue)
{
    return GetDeviceScripting().GetPreferenceFloat(ScriptingStringToStdString(key), defaultValue);
}

extern "C" MonoString* ZorvaEngine_PlayerPrefs_GetString(MonoString* key, MonoString* defaultValue)
{
    // The default makes the trip through std::string as well. The script therefore gets a string
    // built from the result, even when that is the default, and should not expect the very object
    // it passed in.
    const std::string value =
        GetDeviceScripting().GetPreferenceString(ScriptingStringToStdString(key), ScriptingStringToStdString(defaultValue));
    return CreateScriptingStringFromStd(value);
}

extern "C" MonoBoolean ZorvaEngine_PlayerPrefs_HasKey(MonoString* key)
{
    return GetDeviceScripting().HasPreference(ScriptingStringToStdString(key));
}

extern "C" void ZorvaEngine_PlayerPrefs_DeleteKey(MonoString* key)
{
    GetDeviceScripting().DeletePreference(ScriptingStringToStdString(key));
}

extern "C" void ZorvaEngine_PlayerPrefs_DeleteAll()
{
    GetDeviceScripting().DeleteAllPreferences();
}

extern "C" void ZorvaEngine_PlayerPrefs_Save()
{
    // Saving is a step of its own: none of the setters or delete calls above asks for it here.
    GetDeviceScripting().SavePreferences();
}

// --------------------------------------------------------------- system facts

extern "C" MonoString* ZorvaEngine_SystemInfo_get_operatingSystem()
{
    // Facts about the device come from the device layer, while the graphics facts further down are
    // read from the graphics capabilities.
    return CreateScriptingStringFromStd(GetDeviceScripting().GetOperatingSystem());
}

extern "C" MonoString* ZorvaEngine_SystemInfo_get_processorType()
{
    return CreateScriptingStringFromStd(GetDeviceScripting().GetProcessorType());
}

extern "C" int ZorvaEngine_SystemInfo_get_processorCount()
{
    return GetProcessorCount();
}

extern "C" int ZorvaEngine_SystemInfo_get_systemMemorySize()
{
    return GetDeviceScripting().GetSystemMemorySize();
}

extern "C" int ZorvaEngine_SystemInfo_get_graphicsMemorySize()
{
    // The capability record counts in megabytes, and the figure is narrowed to the signed int that
    // scripts see.
    return static_cast<int>(GetGraphicsCaps().videoMemoryMB);
}

extern "C" MonoString* ZorvaEngine_SystemInfo_get_graphicsDeviceName()
{
    return CreateScriptingStringFromStd(GetGraphicsCaps().rendererString);
}

extern "C" MonoString* ZorvaEngine_SystemInfo_get_graphicsDeviceVendor()
{
    return CreateScriptingStringFromStd(GetGraphicsCaps().vendorString);
}

extern "C" int ZorvaEngine_SystemInfo_get_graphicsDeviceID()
{
    return GetGraphicsCaps().rendererID;
}

extern "C" int ZorvaEngine_SystemInfo_get_graphicsDeviceVendorID()
{
    return GetGraphicsCaps().vendorID;
}

extern "C" MonoString* ZorvaEngine_SystemInfo_get_graphicsDeviceVersion()
{
    return CreateScriptingStringFromStd(GetGraphicsCaps().fixedVersionString);
}

extern "C" int ZorvaEngine_SystemInfo_get_graphicsShaderLevel()
{
    return GetGraphicsCaps().shaderCaps;
}

// The device gives no fill-rate figure.
extern "C" int ZorvaEngine_SystemInfo_get_graphicsPixelFillrate()
{
    return -1;
}

extern "C" MonoBoolean ZorvaEngine_SystemInfo_SupportsRenderTextureFormat(int format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The format comes from a script as a plain int and is used as an array index, so both ends
    // are checked first: -1 and kRenderTextureFormatCount itself are refused. Without render
    // textures no format counts as supported, whatever the table says.
    if (!caps.hasRenderToTexture || format < 0 || format >= kRenderTextureFormatCount)
        return false;
    return caps.supportsRenderTextureFormat[format];
}

// Shadows render into a depth render texture.
extern "C" MonoBoolean ZorvaEngine_SystemInfo_get_supportsShadows()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // All three conditions must hold; a device that renders to textures but lacks the depth format
    // reports no shadows.
    return caps.hasRenderToTexture && caps.hasAdvancedRenderingPaths && caps.supportsRenderTextureFormat[kRTFormatDepth];
}

extern "C" MonoBoolean ZorvaEngine_SystemInfo_get_supportsRenderTextures()
{
    return GetGraphicsCaps().hasRenderToTexture;
}

// Image effects draw into screen-sized, so not power-of-two, render textures.
extern "C" MonoBoolean ZorvaEngine_SystemInfo_get_supportsImageEffects()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Any level of support above 0 is enough; the test does not ask for the fullest one.
    return caps.hasRenderToTexture && caps.npotSupport > 0;
}

extern "C" MonoBoolean ZorvaEngine_SystemInfo_get_supportsVertexPrograms()
{
    return GetGraphicsCaps().hasVertexPrograms;
}

extern "C" MonoString* ZorvaEngine_SystemInfo_get_deviceUniqueIdentifier()
{
    return CreateScriptingStringFromStd(GetDeviceScripting().GetDeviceUniqueIdentifier());
}

extern "C" MonoString* ZorvaEngine_SystemInfo_get_deviceName()
{
    return CreateScriptingStringFromStd(GetDeviceScripting().GetDeviceName());
}

extern "C" MonoString* ZorvaEngine_SystemInfo_get_deviceModel()
{
    return CreateScriptingStringFromStd(GetDeviceScripting().GetDeviceModel());
}

// --------------------------------------------------------------- coroutines and scriptable objects

// Runs on the runtime's finalizer thread: the record is released on the main thread.
extern "C" void ZorvaEngine_Coroutine_ReleaseCoroutine(MonoObject* self)
{
    // Starts as null and stays so if the class has no such field, which makes the later test cover
    // both a missing field and an empty one.
    Coroutine* record = nullptr;
    // The record's address is stored in the managed object and read by field name, so renaming
    // nativePtr on the script side would make this find nothing and release nothing.
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(self), "nativePtr"))
        mono_field_get_value(self, field, &record);
    // A handle without a native record queues nothing. Otherwise only the record's pointer is
    // queued, not the managed object, which is being finalized.
    if (record != nullptr)
        QueueReleaseFromFinalizer(&ReleaseCoroutineFromManaged, record);
}

extern "C" void ZorvaEngine_ScriptableObject_ctor(MonoObject* self)
{
    ScriptableObjectConstructed(self);
}

// The player keeps no record of changed objects: resolving the object is all.
extern "C" void ZorvaEngine_ScriptableObject_INTERNAL_CALL_SetDirty(MonoObject* instance)
{
    ScriptingWrapperToReceiver<MonoBehaviour>(instance);
}

extern "C" MonoObject* ZorvaEngine_ScriptableObject_CreateInstance(MonoString* className)
{
    return CreateScriptableObjectFromName(ScriptingStringToStdString(className));
}

extern "C" MonoObject* ZorvaEngine_ScriptableObject_CreateInstanceFromType(MonoReflectionType* type)
{
    return CreateScriptableObjectFromType(type);
}

// --------------------------------------------------------------- resources

extern "C" MonoArray* ZorvaEngine_Resources_FindObjectsOfTypeAll(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, kFindAllObjects);
}

extern "C" MonoObject* ZorvaEngine_Resources_Load(MonoString* path, MonoReflectionType* type)
{
    MonoClass* klass = ScriptingTypeToClass(type);
    // A missing type is treated as a caller's mistake and raises, before the resource manager is
    // asked. A missing manager or an unknown path gives null instead.
    if (klass == nullptr)
        RaiseNullReferenceException();
    ResourceManager* resources = GetResourceManagerPtr();
    if (resources == nullptr)
        return nullptr;
    // One path can belong to several assets, for example a texture and a text with the same name,
    // so the lookup gives a range and the type decides between them.
    const ResourceManager::Range range = resources->FindByPath(ScriptingStringToStdString(path));
    for (ResourceManager::Container::const_iterator i = range.first; i != range.second; ++i)
    {
        // An entry is dereferenced only when its turn comes, so entries after the first match are
        // left alone.
        const ScriptingTypeMatch match = MatchObjectToScriptingType(i->second.Dereference(), type, klass);
        // The first entry that fits ends the search, and within an entry the object is preferred
        // to the component. LoadAll, by contrast, collects both.
        if (match.object != nullptr)
            return match.object;
        if (match.component != nullptr)
            return match.component;
    }
    // Reached when the path is unknown or when nothing under it fits the type; a script cannot
    // tell the two apart.
    return nullptr;
}

extern "C" MonoArray* ZorvaEngine_Resources_LoadAll(MonoString* path, MonoReflectionType* type)
{
    MonoClass* klass = ScriptingTypeToClass(type);
    if (klass == nullptr)
        RaiseNullReferenceException();
    // Stays empty if there is no resource manager, so the script then gets an array of length 0
    // and not null.
    std::vector<MonoObject*> found;
    if (ResourceManager* resources = GetResourceManagerPtr())
    {
        // The folder is lowered before the comparison, so "Textures" and "textures" select the
        // same entries.
        const std::string folder = ToLowerString(ScriptingStringToStdString(path));
        // Walks the whole container, so the cost grows with the number of all resources and not
        // with the size of the folder. Load uses the path lookup and avoids this.
        for (const ResourceManager::Container::value_type& entry : resources->GetContainer())
        {
            // This test must come before the dereference below; otherwise every resource in the
            // player would be resolved to fill one folder's list.
            if (!ResourceManager::IsInFolder(entry.first, folder))
                continue;
            const ScriptingTypeMatch match = MatchObjectToScriptingType(entry.second.Dereference(), type, klass);
            // The two tests are independent, so one entry can add two results, its object and then
            // its component.
            if (match.object != nullptr)
                found.push_back(match.object);
            if (match.component != nullptr)
                found.push_back(match.component);
        }
    }
    // The array's element type is the engine's base object class, whatever type was asked for, so
    // the script side has to convert the elements and cannot cast the array to one of the
    // requested type.
    MonoArray* array = CreateScriptingArray(GetMonoManager().GetCommonClasses().engineObject, (int)found.size());
    // mono_array_setref is used and not a plain store, because references written into a managed
    // array must go through the garbage collector's write barrier.
    for (size_t i = 0; i < found.size(); ++i)
        mono_array_setref(array, i, found[i]);
    return array;
}

extern "C" MonoObject* ZorvaEngine_Resources_GetBuiltinResource(MonoReflectionType* type, MonoString* path)
{
    return GetBuiltinResourceByScriptingType(type, ScriptingStringToStdString(path));
}

// The player has no asset database.
extern "C" MonoObject* ZorvaEngine_Resources_LoadAssetAtPath(MonoString*, MonoReflectionType*)
{
    return nullptr;
}

extern "C" MonoObject* ZorvaEngine_Resources_UnloadUnusedAssets()
{
    // The script gets a handle to the operation and not a result. No wrapper class is named,
    // unlike for the bundle requests, which need classes with extra members.
    return CreateScriptingAsyncOperation(UnloadUnusedAssetsAsync());
}

// --------------------------------------------------------------- asset bundles

extern "C" MonoObject* ZorvaEngine_AssetBundleCreateRequest_get_assetBundle(MonoObject* self)
{
    // The cast is unchecked: it relies on self having been made by CreateFromMemory, which pairs
    // this wrapper class with an AssetBundleCreateRequest.
    AssetBundleCreateRequest* request = static_cast<AssetBundleCreateRequest*>(ScriptingToAsyncOperation(self));
    if (request == nullptr)
        return nullptr;
    // The request gives an instance ID and not a pointer, so the bundle is looked up anew at each
    // read instead of being remembered from an earlier one.
    return ObjectToScriptingWrapper(PPtr<AssetBundle>::FromInstanceID(request->GetAssetBundleInstanceID()).Dereference());
}

extern "C" MonoObject* ZorvaEngine_AssetBundle_CreateFromMemory(MonoArray* binary)
{
    // A null array gives a null request here, not an exception as in the sample calls of the audio
    // part.
    if (binary == nullptr)
        return nullptr;
    const int length = GetScriptingArrayLengthOrZero(binary);
    // As in SampleArray, the address of element 0 is taken only if there is one. An empty array
    // still goes on to Create, with a null pointer and length 0.
    const uint8_t* bytes = length > 0 ? &GetScriptingArrayElement<uint8_t>(binary, 0) : nullptr;
    // The wrapper class is named so that the script receives the request type that has the
    // assetBundle property, which the plain operation class would not provide.
    return CreateScriptingAsyncOperation(AssetBundleCreateRequest::Create(bytes, (size_t)length),
                                         GetMonoManager().GetCommonClasses().assetBundleCreateRequest);
}

extern "C" MonoObject* ZorvaEngine_AssetBundle_get_mainAsset(MonoObject* self)
{
    return ObjectToScriptingWrapper(ScriptingWrapperToReceiver<AssetBundle>(self).GetMainAsset());
}

extern "C" MonoBoolean ZorvaEngine_AssetBundle_Contains(MonoObject* self, MonoString* name)
{
    AssetBundle& bundle = ScriptingWrapperToReceiver<AssetBundle>(self);
    return bundle.Contains(ScriptingStringToStdString(name));
}

extern "C" MonoObject* ZorvaEngine_AssetBundle_Load(MonoObject* self, MonoString* name, MonoReflectionType* type)
{
    AssetBundle& bundle = ScriptingWrapperToReceiver<AssetBundle>(self);
    // The class itself is not used. The test only refuses a missing type before the bundle is
    // searched, since Load takes the managed type directly.
    if (ScriptingTypeToClass(type) == nullptr)
        RaiseNullReferenceException();
    return ObjectToScriptingWrapper(bundle.Load(ScriptingStringToStdString(name), type));
}

extern "C" MonoObject* ZorvaEngine_AssetBundle_LoadAsync(MonoObject* self, MonoString* name, MonoReflectionType* type)
{
    AssetBundle& bundle = ScriptingWrapperToReceiver<AssetBundle>(self);
    MonoClass* klass = GetMonoManager().GetCommonClasses().assetBundleRequest;
    // Only the bundle and the name go to the preload manager. The type is not part of the native
    // operation and is kept on the managed request below.
    MonoObject* request =
        CreateScriptingAsyncOperation(GetPreloadManager().LoadAssetAsync(bundle, ScriptingStringToStdString(name)), klass);
    // Without a wrapper there is no object to hold the three fields, so the call stops here with
    // null.
    if (request == nullptr)
        return nullptr;
    // Mono takes a reference-type value as the object itself, not as a pointer to it. Storing self
    // also keeps the bundle's wrapper reachable for as long as the request is. The field names
    // must match the managed class, as the lookups are used without a test.
    mono_field_set_value(request, mono_class_get_field_from_name(klass, "m_AssetBundle"), self);
    mono_field_set_value(request, mono_class_get_field_from_name(klass, "m_Path"), name);
    // The requested type is recorded for the managed side, which has the bundle, the path and the
    // type at hand once the operation is done.
    mono_field_set_value(request, mono_class_get_field_from_name(klass, "m_Type"), type);
    return request;
}

extern "C" MonoArray* ZorvaEngine_AssetBundle_LoadAll(MonoObject* self, MonoReflectionType* type)
{
    AssetBundle& bundle = ScriptingWrapperToReceiver<AssetBundle>(self);
    if (ScriptingTypeToClass(type) == nullptr)
        RaiseNullReferenceException();
    // The bundle returns native objects, already selected by type, so there is no matching step
    // like the one in Resources_LoadAll; they are wrapped one by one while the array is filled.
    const std::vector<Object*> found = bundle.LoadAll(type);
    // Again an array of the engine's base object class, with length 0 and not null if nothing was
    // found.
    MonoArray* array = CreateScriptingArray(GetMonoManager().GetCommonClasses().engineObject, (int)found.size());
    for (size_t i = 0; i < found.size(); ++i)
        mono_array_setref(array, i, ObjectToScriptingWrapper(found[i]));
    return array;
}

extern "C" void ZorvaEngine_AssetBundle_Unload(MonoObject* self, MonoBoolean unloadAllLoadedObjects)
{
    UnloadAssetBundle(ScriptingWrapperToReceiver<AssetBundle>(self), unloadAllLoadedObjects != 0);
}

// --------------------------------------------------------------- profiler and reproduction

extern "C" MonoBoolean ZorvaEngine_Profiler_get_supported()
{
    // Lets a script find out beforehand that the profiler calls below have no effect.
    return false;
}

extern "C" MonoString* ZorvaEngine_Profiler_get_logFile()
{
    return nullptr;
}

extern "C" void ZorvaEngine_Profiler_set_logFile(MonoString*)
{
    // The path is dropped and an error is logged, so get_logFile still gives null afterwards.
    ErrorString(kProfilerNotSupported);
}

extern "C" MonoBoolean ZorvaEngine_Profiler_get_enabled()
{
    return false;
}

extern "C" void ZorvaEngine_Profiler_set_enabled(MonoBoolean)
{
    // The same error is logged whether the script switches the profiler on or off, as the argument
    // is not looked at.
    ErrorString(kProfilerNotSupported);
}

// Empty and silent, unlike the two setters: sample calls can sit in code that runs every frame,
// where an error per call would flood the log. A BeginSample needs no matching EndSample here,
// since no state is kept.
extern "C" void ZorvaEngine_Profiler_BeginSample(MonoString*)
{
}

extern "C" void ZorvaEngine_Profiler_EndSample()
{
}

extern "C" int ZorvaEngine_Profiler_get_usedHeapSize()
{
    return 0;
}

extern "C" void ZorvaEngineInternal_Reproduction_CaptureScreenshot()
{
    // Raises an exception where the profiler setters just log, so the calling script does not
    // carry on as if a picture had been taken.
    RaiseZorvaException("This method only works with internal development builds.");
}
