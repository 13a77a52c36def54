#include "Platform/Audio/AudioOutput.h"
#include "Platform/Audio/AudioKit.h"
#include "Platform/Audio/AudioKitSeams.h"
#include "Runtime/Utilities/LogAssert.h"

// The kit's own switch: under the wall clock it reports the default device.
void AudioKitSetRealtime(bool realtime);

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

namespace
{
struct Output
{
    std::recursive_mutex lock;
    FMOD::System* system = nullptr;
    uint64_t rendered = 0;
    // The WAV file: -1 when none is open. Once a write fails nothing more is
    // written; the frames counted are those whole frames the file holds.
    int wav = -1;
    std::string wavPath;
    std::string wavError;
    int wavChannels = 0;
    int wavRate = 48000;
    uint64_t wavFrames = 0;
    std::vector<float> block;
    std::vector<int16_t> pcm;

    // The realtime mixer and the device it plays on (none when none opens).
    std::thread mixer;
    std::atomic<bool> mixing{ false };
    ALCdevice* playback = nullptr;
    ALCcontext* playbackContext = nullptr;
    ALuint playbackSource = 0;
    std::vector<ALuint> freeBuffers;
};
Output& GetOutput()
{
    static Output output;
    return output;
}

void Put32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}
void Put16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// The first failure of the file is the one kept.
void FailWav(Output& output, int error)
{
    if (output.wavError.empty())
        output.wavError = "cannot write the audio file " + output.wavPath + " (" + std::strerror(error) + ")";
}

// Writes all of the bytes at the offset, or as many as the file takes:
// answers how many it took, and records the failure when not all.
size_t WriteWavBytes(Output& output, const void* bytes, size_t length, off_t offset)
{
    size_t written = 0;
    while (written < length)
    {
        const ssize_t wrote = pwrite(output.wav, static_cast<const char*>(bytes) + written, length - written,
                                     offset + static_cast<off_t>(written));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
        {
            FailWav(output, wrote < 0 ? errno : ENOSPC);
            break;
        }
        written += static_cast<size_t>(wrote);
    }
    return written;
}

const off_t kWavHeaderBytes = 44;

void WriteHeader(Output& output)
{
    const int rate = output.wavRate;
    uint8_t header[44] = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' };
    const uint64_t dataBytes = output.wavFrames * static_cast<uint64_t>(output.wavChannels) * 2;
    const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(dataBytes, 0xffffffffu - 36));
    Put32(header + 4, 36 + data);
    Put32(header + 16, 16);
    Put16(header + 20, 1);
    Put16(header + 22, static_cast<uint16_t>(output.wavChannels));
    Put32(header + 24, rate);
    Put32(header + 28, static_cast<uint32_t>(rate * output.wavChannels * 2));
    Put16(header + 32, static_cast<uint16_t>(output.wavChannels * 2));
    Put16(header + 34, 16);
    header[36] = 'd';
    header[37] = 'a';
    header[38] = 't';
    header[39] = 'a';
    Put32(header + 40, data);
    WriteWavBytes(output, header, sizeof header, 0);
}

int16_t ToPcm16(float sample)
{
    // Rounded, clipped; no dither, so a run writes the same bytes each time.
    const float scaled = std::round(std::max(-1.0f, std::min(1.0f, sample)) * 32767.0f);
    return static_cast<int16_t>(scaled);
}
} // namespace

void AudioOutputSetSystem(FMOD::System* system)
{
    Output& output = GetOutput();
    std::lock_guard<std::recursive_mutex> guard(output.lock);
    output.system = system;
}

FMOD::System* AudioOutputGetSystem()
{
    Output& output = GetOutput();
    std::lock_guard<std::recursive_mutex> guard(output.lock);
    return output.system;
}

bool AudioOutputOpenWav(const std::string& path, std::string* error)
{
    Output& output = GetOutput();
    std::lock_guard<std::recursive_mutex> guard(output.lock);
    AudioOutputFinish();
    output.wav = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (output.wav < 0)
    {
        if (error != nullptr)
            *error = "cannot write the audio file " + path;
        return false;
    }
    output.wavPath = path;
    output.wavError.clear();
    output.wavChannels = 0;
    output.wavFrames = 0;
    return true;
}

namespace
{
void RenderUpTo(Output& output, double seconds);

// Queues the stereo block on the playback device's source, reusing played buffers.
void Play(Output& output, const std::vector<float>& block, int channels, uint64_t frames, int rate)
{
    if (output.playbackContext == nullptr || frames == 0)
        return;
    ALCcontext* previous = alcGetThreadContext();
    alcSetThreadContext(output.playbackContext);
    ALint processed = 0;
    alGetSourcei(output.playbackSource, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0)
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(output.playbackSource, 1, &buffer);
        output.freeBuffers.push_back(buffer);
    }
    std::vector<float> stereo(static_cast<size_t>(frames) * 2);
    for (uint64_t i = 0; i < frames; ++i)
    {
        stereo[i * 2] = block[i * static_cast<size_t>(channels)];
        stereo[i * 2 + 1] = block[i * static_cast<size_t>(channels) + (channels > 1 ? 1 : 0)];
    }
    ALuint buffer = 0;
    if (!output.freeBuffers.empty())
    {
        buffer = output.freeBuffers.back();
        output.freeBuffers.pop_back();
    }
    else
        alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_STEREO_FLOAT32, stereo.data(), static_cast<ALsizei>(stereo.size() * sizeof(float)),
                 rate);
    alSourceQueueBuffers(output.playbackSource, 1, &buffer);
    ALint state = AL_INITIAL;
    alGetSourcei(output.playbackSource, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING)
        alSourcePlay(output.playbackSource);
    alcSetThreadContext(previous);
}

// The default playback device, or none. What the audio libraries print
// while they look for one (a machine without a sound card gets a screenful
// of their complaints, each time) goes to a file of its own, which only the
// verbose console shows; a device that does not open is said once, in one
// line, and not looked for again.
ALCdevice* OpenDefaultDevice()
{
    // One look at a time: two would swap the standard error stream under
    // each other and leave it pointing at a file that is gone.
    static std::mutex looking;
    std::lock_guard<std::mutex> guard(looking);
    static bool missing = false;
    if (missing)
        return nullptr;
    std::fflush(stderr);
    FILE* held = std::tmpfile();
    const int saved = held != nullptr ? dup(STDERR_FILENO) : -1;
    const bool holding = saved >= 0 && dup2(fileno(held), STDERR_FILENO) >= 0;
    ALCdevice* device = alcOpenDevice(nullptr);
    if (holding)
    {
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
    }
    if (saved >= 0)
        close(saved);
    if (held != nullptr)
    {
        if (IsConsoleVerbose())
        {
            std::rewind(held);
            char text[4096];
            for (size_t n; (n = std::fread(text, 1, sizeof text, held)) > 0;)
                std::fwrite(text, 1, n, stderr);
        }
        std::fclose(held);
    }
    if (device == nullptr)
    {
        missing = true;
        ConsolePrintf("Sound is off: no playback device opens (a WAV file of the sound is still written when asked for)\n");
    }
    return device;
}

void OpenPlayback(Output& output)
{
    output.playback = OpenDefaultDevice();
    if (output.playback == nullptr)
        return;
    output.playbackContext = alcCreateContext(output.playback, nullptr);
    if (output.playbackContext == nullptr)
    {
        alcCloseDevice(output.playback);
        output.playback = nullptr;
        return;
    }
    ALCcontext* previous = alcGetThreadContext();
    alcSetThreadContext(output.playbackContext);
    alGenSources(1, &output.playbackSource);
    alSourcei(output.playbackSource, AL_SOURCE_RELATIVE, AL_TRUE);
    alcSetThreadContext(previous);
}

void ClosePlayback(Output& output)
{
    if (output.playbackContext != nullptr)
    {
        ALCcontext* previous = alcGetThreadContext();
        alcSetThreadContext(output.playbackContext);
        alSourceStop(output.playbackSource);
        alSourcei(output.playbackSource, AL_BUFFER, 0);
        alDeleteSources(1, &output.playbackSource);
        if (!output.freeBuffers.empty())
            alDeleteBuffers(static_cast<ALsizei>(output.freeBuffers.size()), output.freeBuffers.data());
        output.freeBuffers.clear();
        alcSetThreadContext(previous == output.playbackContext ? nullptr : previous);
        alcDestroyContext(output.playbackContext);
        output.playbackContext = nullptr;
    }
    if (output.playback != nullptr)
        alcCloseDevice(output.playback);
    output.playback = nullptr;
}
} // namespace

bool AudioOutputDefaultDeviceOpens()
{
    ALCdevice* device = OpenDefaultDevice();
    if (device == nullptr)
        return false;
    alcCloseDevice(device);
    return true;
}

void AudioOutputStartRealtime()
{
    Output& output = GetOutput();
    std::lock_guard<std::recursive_mutex> guard(output.lock);
    if (output.mixing.load())
        return;
    AudioKitSetRealtime(true);
    // However the process ends, the mixer stops before the output goes.
    static const bool finishedAtExit = std::atexit(&AudioOutputFinish) == 0;
    (void)finishedAtExit;
    OpenPlayback(output);
    output.mixing.store(true);
    output.mixer = std::thread([&output] {
        // Rendered 60 ms ahead of the wall clock, in steps of about 10 ms.
        const auto start = std::chrono::steady_clock::now();
        while (output.mixing.load())
        {
            const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            {
                std::lock_guard<std::recursive_mutex> guard(output.lock);
                RenderUpTo(output, now + 0.06);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        alcSetThreadContext(nullptr);
    });
}

void AudioOutputRenderTo(double seconds)
{
    Output& output = GetOutput();
    std::lock_guard<std::recursive_mutex> guard(output.lock);
    // The mixer thread renders on its own clock.
    if (output.mixing.load())
        return;
    RenderUpTo(output, seconds);
}

namespace
{
void RenderUpTo(Output& output, double seconds)
{
    // The system's output rate (48,000 Hz unless a test asks for another).
    int rate = 48000;
    if (output.system != nullptr && AudioKitOutputChannels(output.system) > 0)
        output.system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    const uint64_t target = static_cast<uint64_t>(std::floor(std::max(0.0, seconds) * rate));
    if (target <= output.rendered)
        return;
    const uint64_t frames = target - output.rendered;
    const int systemChannels = AudioKitOutputChannels(output.system);
    const int channels = systemChannels > 0 ? systemChannels : (output.wavChannels > 0 ? output.wavChannels : 2);
    output.block.assign(static_cast<size_t>(frames) * static_cast<size_t>(channels), 0.0f);
    if (systemChannels > 0)
        AudioKitRender(output.system, output.block.data(), static_cast<unsigned int>(frames));
    output.rendered = target;
    Play(output, output.block, channels, frames, rate);
    if (output.wav < 0 || !output.wavError.empty())
        return;
    if (output.wavChannels == 0)
    {
        output.wavChannels = channels;
        output.wavRate = rate;
        WriteHeader(output);
        if (!output.wavError.empty())
            return;
    }
    // A restart in another speaker mode keeps the file's layout: the first
    // channels are written, missing ones are silent.
    output.pcm.assign(static_cast<size_t>(frames) * static_cast<size_t>(output.wavChannels), 0);
    for (uint64_t frame = 0; frame < frames; ++frame)
        for (int c = 0; c < output.wavChannels && c < channels; ++c)
            output.pcm[frame * static_cast<size_t>(output.wavChannels) + static_cast<size_t>(c)] =
                ToPcm16(output.block[frame * static_cast<size_t>(channels) + static_cast<size_t>(c)]);
    const size_t frameBytes = static_cast<size_t>(output.wavChannels) * sizeof(int16_t);
    const off_t end = kWavHeaderBytes + static_cast<off_t>(output.wavFrames * frameBytes);
    const size_t written = WriteWavBytes(output, output.pcm.data(), output.pcm.size() * sizeof(int16_t), end);
    output.wavFrames += written / frameBytes;
    // A frame cut short by the failure is not kept.
    const off_t kept = kWavHeaderBytes + static_cast<off_t>(output.wavFrames * frameBytes);
    if (written % frameBytes != 0 && ftruncate(output.wav, kept) != 0)
        FailWav(output, errno);
}
} // namespace

void AudioOutputFinish()
{
    Output& output = GetOutput();
    if (output.mixing.exchange(false))
    {
        output.mixer.join();
        std::lock_guard<std::recursive_mutex> guard(output.lock);
        ClosePlayback(output);
    }
    std::lock_guard<std::recursive_mutex> guard(output.lock);
    if (output.wav < 0)
        return;
    if (output.wavChannels == 0)
        output.wavChannels = 2;
    // The header tells what the file holds, however far the writes got.
    WriteHeader(output);
    if (close(output.wav) != 0)
        FailWav(output, errno);
    output.wav = -1;
}

std::string AudioOutputError()
{
    Output& output = GetOutput();
    std::lock_guard<std::recursive_mutex> guard(output.lock);
    return output.wavError;
}

double AudioOutputWrittenSeconds()
{
    Output& output = GetOutput();
    std::lock_guard<std::recursive_mutex> guard(output.lock);
    return output.wavRate > 0 ? static_cast<double>(output.wavFrames) / output.wavRate : 0.0;
}

void AudioOutputReset()
{
    Output& output = GetOutput();
    std::lock_guard<std::recursive_mutex> guard(output.lock);
    output.rendered = 0;
    // A new run answers for its own file only.
    if (output.wav < 0)
    {
        output.wavError.clear();
        output.wavFrames = 0;
    }
}
