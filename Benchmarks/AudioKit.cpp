// The audio kit beside the libraries it stands on. The mix of one tick: 32
// playing 3D channels (two low-passed, one inside a reverb) through the
// kit's update and an 800-sample render, against OpenAL Soft rendering the
// same 32 sources set up directly with the same gains, positions, filters
// and sends (goal: vs_openal within 1.3). Decoding a 10-second Ogg Vorbis
// clip when it is created, against libsndfile reading the same bytes alone
// (goal: vs_sndfile within 1.1).
#include "Benchmarks/SideBySide.h"
#include "Platform/Audio/AudioKit.h"
#include "Platform/Audio/AudioKitSeams.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// One rate serves the tone, the WAV header, the OpenAL buffer and the loopback device, so the
// direct side plays its buffer without converting rates.
const int kRate = 48000;
const int kChannels = 32;

// Returns one channel of samples, the count truncated to a whole number: Tone(2.0, 440.0) gives
// 96000 samples holding 880 full cycles, so the looped clip joins its own start without a step.
std::vector<float> Tone(double seconds, double frequency)
{
    std::vector<float> samples(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(0.25 * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / kRate));
    return samples;
}

// An in-memory file for libsndfile's virtual I/O. Its address is the user pointer the callbacks
// below cast back, so it must outlive the SNDFILE opened on it, sf_close included.
struct Memory
{
    std::vector<uint8_t> bytes;
    sf_count_t at = 0;
};
sf_count_t Length(void* m) { return static_cast<sf_count_t>(static_cast<Memory*>(m)->bytes.size()); }
// A target before the start is clamped to 0, but one past the end is kept: Read then returns 0 and
// Write fills the gap with zeros. With 100 bytes, an offset of -10 from SEEK_END lands on 90.
sf_count_t Seek(sf_count_t offset, int whence, void* m)
{
    Memory* memory = static_cast<Memory*>(m);
    sf_count_t target = offset + (whence == SEEK_CUR ? memory->at : whence == SEEK_END ? Length(m) : 0);
    memory->at = target < 0 ? 0 : target;
    return memory->at;
}
sf_count_t Read(void* out, sf_count_t count, void* m)
{
    Memory* memory = static_cast<Memory*>(m);
    // Short reads end the file: with 100 bytes and the cursor at 90, a request for 20 yields 10.
    // The outer max covers a cursor beyond the end, where the remainder would be negative.
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, Length(m) - memory->at));
    std::memcpy(out, memory->bytes.data() + memory->at, static_cast<size_t>(n));
    memory->at += n;
    return n;
}
sf_count_t Write(const void* data, sf_count_t count, void* m)
{
    Memory* memory = static_cast<Memory*>(m);
    // The vector grows only when the write passes its end. Libsndfile seeks back to fill in header
    // sizes, and such a write must replace bytes in place and leave the length alone.
    if (static_cast<sf_count_t>(memory->bytes.size()) < memory->at + count)
        memory->bytes.resize(static_cast<size_t>(memory->at + count));
    std::memcpy(memory->bytes.data() + memory->at, data, static_cast<size_t>(count));
    memory->at += count;
    return count;
}
sf_count_t Tell(void* m) { return static_cast<Memory*>(m)->at; }

// Encodes mono samples into a complete file held in memory; with one channel, the sample count is
// also the frame count that sf_writef_float wants.
std::vector<uint8_t> Encode(const std::vector<float>& samples, int format)
{
    Memory memory;
    SF_VIRTUAL_IO io = { &Length, &Seek, &Read, &Write, &Tell };
    SF_INFO info = {};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    // Closing writes the final header sizes or the last Ogg pages through the callbacks, so the
    // bytes may be returned only after it.
    sf_close(file);
    return memory.bytes;
}

// The same gain formula as on the OpenAL side; change both together. It gives 1 up to distance 1,
// then 0.5 at 2 and 0.25 at 4, and the max keeps a distance of 0 from dividing.
float Rolloff(FMOD::Channel*, float distance)
{
    return 1.0f / std::max(distance, 1.0f);
}

void MixOfOneTick(benchmark::State& state)
{
    // Must come before the first OpenAL call, because OpenAL Soft picks its backend when it
    // initialises; the null one needs no sound card.
    setenv("ALSOFT_DRIVERS", "null", 1);
    const std::vector<float> tone = Tone(2.0, 440.0);
    const std::vector<uint8_t> wav = Encode(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16);

    // The kit: 32 channels, two under a low-passed group, a reverb around them all.
    FMOD::System* system = nullptr;
    FMOD_System_Create(&system);
    system->init(100, 0, nullptr);
    system->set3DRolloffCallback(&Rolloff);
    FMOD_CREATESOUNDEXINFO info = {};
    // With FMOD_OPENMEMORY the first argument of createSound is the data itself, so its size has
    // to travel in this record.
    info.cbsize = FMOD_CREATESOUNDEXINFO_SIZE;
    info.length = static_cast<unsigned int>(wav.size());
    FMOD::Sound* sound = nullptr;
    system->createSound(reinterpret_cast<const char*>(wav.data()), FMOD_OPENMEMORY | FMOD_3D | FMOD_LOOP_NORMAL, &info,
                        &sound);
    FMOD::ChannelGroup* filtered = nullptr;
    system->createChannelGroup("Filtered", &filtered);
    FMOD::DSP* lowPass = nullptr;
    system->createDSPByType(FMOD_DSP_TYPE_LOWPASS, &lowPass);
    lowPass->setParameter(0, 800.0f);
    filtered->addDSP(lowPass, nullptr);
    FMOD::Reverb* reverb = nullptr;
    system->createReverb(&reverb);
    const FMOD_VECTOR origin = { 0, 0, 0 };
    reverb->set3DAttributes(&origin, 1.0f, 4.0f);
    reverb->setActive(true);
    for (int i = 0; i < kChannels; ++i)
    {
        FMOD::Channel* channel = nullptr;
        // Started paused, so that position and group are in place before the channel can be heard.
        system->playSound(-1, sound, true, &channel);
        // A grid of 8 columns and 4 rows: channel 0 is at (-4, 0, 1) and channel 31 at (3, 0, 7).
        // Since z is at least 1, no distance falls below 1, which also keeps the direct side's x /
        // distance from dividing by zero.
        const FMOD_VECTOR at = { static_cast<float>(i % 8) - 4.0f, 0.0f, static_cast<float>(i / 8) * 2.0f + 1.0f };
        channel->set3DAttributes(&at, nullptr);
        if (i < 2)
            channel->setChannelGroup(filtered);
        channel->setPaused(false);
    }
    // 800 stereo frames, a sixtieth of a second at 48 kHz. Both sides render into this one buffer.
    std::vector<float> out(800 * 2);

    // OpenAL directly: the same sources, gains and directions, filters and sends.
    ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
    // The stereo float format must match the layout of the output buffer, and the list must end in
    // 0.
    const ALCint attributes[] = { ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                  ALC_FREQUENCY, kRate, ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE,
                                  ALC_MAX_AUXILIARY_SENDS, 8, 0 };
    ALCcontext* context = alcCreateContext(device, attributes);
    // Kept so that the kit gets back the thread context it had before the direct setup.
    ALCcontext* kitContext = alcGetThreadContext();
    alcSetThreadContext(context);
    // Attenuation comes from AL_GAIN alone; the positions set below carry only direction.
    alDistanceModel(AL_NONE);
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO_FLOAT32, tone.data(), static_cast<ALsizei>(tone.size() * sizeof(float)), kRate);
    ALuint filter = 0, send = 0, effect = 0, slot = 0;
    alGenFilters(1, &filter);
    alFilteri(filter, AL_FILTER_TYPE, AL_FILTER_BANDPASS);
    alFilterf(filter, AL_BANDPASS_GAINHF, 0.03f);
    alGenFilters(1, &send);
    alFilteri(send, AL_FILTER_TYPE, AL_FILTER_BANDPASS);
    alGenEffects(1, &effect);
    alEffecti(effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
    alGenAuxiliaryEffectSlots(1, &slot);
    // The slot takes a copy of the effect's settings here, so later edits to the effect need
    // attaching again.
    alAuxiliaryEffectSloti(slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(effect));
    std::vector<ALuint> sources(kChannels);
    alGenSources(kChannels, sources.data());
    for (int i = 0; i < kChannels; ++i)
    {
        const float x = static_cast<float>(i % 8) - 4.0f, z = static_cast<float>(i / 8) * 2.0f + 1.0f;
        const float distance = std::sqrt(x * x + z * z);
        alSourcei(sources[i], AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(sources[i], AL_LOOPING, AL_TRUE);
        alSourcei(sources[i], AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(sources[i], AL_GAIN, 1.0f / std::max(distance, 1.0f));
        // A unit direction, with z negated because OpenAL looks down -z while the kit's forward is
        // +z. Source 0 at (-4, 0, 1) is 4.12 away: gain 0.243, direction (-0.97, 0, -0.243).
        alSource3f(sources[i], AL_POSITION, x / distance, 0.0f, -z / distance);
        if (i < 2)
            alSourcei(sources[i], AL_DIRECT_FILTER, static_cast<ALint>(filter));
        alSource3i(sources[i], AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(slot), 0, static_cast<ALint>(send));
        alSourcePlay(sources[i]);
    }
    alcSetThreadContext(kitContext);

    sidebyside::Compare(
        state, "vs_openal", sidebyside::kMeasuredOverReference,
        [&] {
            system->update();
            AudioKitRender(system, out.data(), 800);
        },
        [&] {
            // The al calls act on the thread's current context, so it is swapped in and put back
            // on each run; otherwise the kit's next update could work on these sources.
            ALCcontext* previous = alcGetThreadContext();
            alcSetThreadContext(context);
            for (int i = 0; i < kChannels; ++i)
            {
                const float x = static_cast<float>(i % 8) - 4.0f, z = static_cast<float>(i / 8) * 2.0f + 1.0f;
                const float distance = std::sqrt(x * x + z * z);
                alSourcef(sources[i], AL_GAIN, 1.0f / std::max(distance, 1.0f));
                alSource3f(sources[i], AL_POSITION, x / distance, 0.0f, -z / distance);
            }
            alcRenderSamplesSOFT(device, out.data(), 800);
            alcSetThreadContext(previous);
        });

    // The sources can be deleted only while their context is current; it then leaves the thread
    // before it is destroyed, and the device closes last.
    alcSetThreadContext(context);
    alDeleteSources(kChannels, sources.data());
    alcSetThreadContext(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    system->release();
}
BENCHMARK(MixOfOneTick)->UseManualTime()->Unit(benchmark::kMicrosecond);

void DecodeOggClip(benchmark::State& state)
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    const std::vector<uint8_t> ogg = Encode(Tone(10.0, 440.0), SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    FMOD::System* system = nullptr;
    FMOD_System_Create(&system);
    system->init(4, 0, nullptr);
    // The clip is 480000 samples; the 4096 spare ones let the read reach the end of the file
    // instead of stopping at the buffer's.
    std::vector<float> decoded(10 * kRate + 4096);
    sidebyside::Compare(
        state, "vs_sndfile", sidebyside::kMeasuredOverReference,
        [&] {
            FMOD_CREATESOUNDEXINFO info = {};
            info.cbsize = FMOD_CREATESOUNDEXINFO_SIZE;
            info.length = static_cast<unsigned int>(ogg.size());
            info.suggestedsoundtype = FMOD_SOUND_TYPE_OGGVORBIS;
            FMOD::Sound* sound = nullptr;
            system->createSound(reinterpret_cast<const char*>(ogg.data()), FMOD_OPENMEMORY | FMOD_2D, &info, &sound);
            // Released on every run, so each one decodes anew and sounds do not pile up.
            sound->release();
        },
        [&] {
            Memory memory;
            memory.bytes = ogg;
            SF_VIRTUAL_IO io = { &Length, &Seek, &Read, &Write, &Tell };
            // Must be zeroed: for reading, libsndfile wants the format field 0 and fills in the
            // rest from the file's header.
            SF_INFO info = {};
            SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
            sf_readf_float(file, decoded.data(), static_cast<sf_count_t>(decoded.size()));
            sf_close(file);
        });
    system->release();
}
BENCHMARK(DecodeOggClip)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
