#include "Platform/Audio/AudioOutput.h"
#include "Platform/Audio/AudioKit.h"
#include "Platform/Audio/AudioKitSeams.h"

#include <algorithm>
#include <cmath>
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
    FILE* wav = nullptr;
    int wavChannels = 0;
    uint64_t wavFrames = 0;
    std::vector<float> block;
    std::vector<int16_t> pcm;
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

void WriteHeader(Output& output)
{
    const int rate = 48000;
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
    std::fseek(output.wav, 0, SEEK_SET);
    std::fwrite(header, 1, sizeof header, output.wav);
    std::fseek(output.wav, 0, SEEK_END);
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
    output.wav = std::fopen(path.c_str(), "wb");
    if (output.wav == nullptr)
    {
        if (error != nullptr)
            *error = "cannot write the audio file " + path;
        return false;
    }
    output.wavChannels = 0;
    output.wavFrames = 0;
    return true;
}

void AudioOutputRenderTo(double seconds)
{
    Output& output = GetOutput();
    std::lock_guard<std::recursive_mutex> guard(output.lock);
    const uint64_t target = static_cast<uint64_t>(std::floor(std::max(0.0, seconds) * 48000.0));
    if (target <= output.rendered)
        return;
    const uint64_t frames = target - output.rendered;
    const int systemChannels = AudioKitOutputChannels(output.system);
    const int channels = systemChannels > 0 ? systemChannels : (output.wavChannels > 0 ? output.wavChannels : 2);
    output.block.assign(static_cast<size_t>(frames) * static_cast<size_t>(channels), 0.0f);
    if (systemChannels > 0)
        AudioKitRender(output.system, output.block.data(), static_cast<unsigned int>(frames));
    output.rendered = target;
    if (output.wav == nullptr)
        return;
    if (output.wavChannels == 0)
    {
        output.wavChannels = channels;
        WriteHeader(output);
    }
    // A restart in another speaker mode keeps the file's layout: the first
    // channels are written, missing ones are silent.
    output.pcm.assign(static_cast<size_t>(frames) * static_cast<size_t>(output.wavChannels), 0);
    for (uint64_t frame = 0; frame < frames; ++frame)
        for (int c = 0; c < output.wavChannels && c < channels; ++c)
            output.pcm[frame * static_cast<size_t>(output.wavChannels) + static_cast<size_t>(c)] =
                ToPcm16(output.block[frame * static_cast<size_t>(channels) + static_cast<size_t>(c)]);
    std::fwrite(output.pcm.data(), sizeof(int16_t), output.pcm.size(), output.wav);
    output.wavFrames += frames;
}

void AudioOutputFinish()
{
    Output& output = GetOutput();
    std::lock_guard<std::recursive_mutex> guard(output.lock);
    if (output.wav == nullptr)
        return;
    if (output.wavChannels == 0)
        output.wavChannels = 2;
    WriteHeader(output);
    std::fclose(output.wav);
    output.wav = nullptr;
}

void AudioOutputReset()
{
    Output& output = GetOutput();
    std::lock_guard<std::recursive_mutex> guard(output.lock);
    output.rendered = 0;
}
