/*
 * Builds test sound, stores it as WAV bytes, reads WAV files back and measures the samples.
 * MakeWav and ReadWav agree on one fixed layout: a 44-byte header, then interleaved 16-bit
 * samples. The measuring functions do not separate channels, so interleaved sound goes through
 * Channel first. DominantFrequency searches by calling ToneLevel again and again, so its cost
 * grows with both the sample count and the width of the range.
 */
#include "Tests/Support/AudioAnalysis.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace audiotest
{
namespace
{
// WAV numbers are little-endian; shifting writes the low byte first whatever the byte order of the
// machine.
void Put32(std::vector<uint8_t>* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void Put16(std::vector<uint8_t>* out, uint16_t value)
{
    out->push_back(static_cast<uint8_t>(value));
    out->push_back(static_cast<uint8_t>(value >> 8));
}
uint32_t Get32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}
uint16_t Get16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}
} // namespace

std::vector<uint8_t> MakeWav(const std::vector<float>& samples, int channels, int rate)
{
    std::vector<uint8_t> out;
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    for (char c : std::string("RIFF"))
        out.push_back(static_cast<uint8_t>(c));
    // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36, plus the
    // data.
    Put32(&out, 36 + data);
    for (char c : std::string("WAVEfmt "))
        out.push_back(static_cast<uint8_t>(c));
    Put32(&out, 16);
    Put16(&out, 1);
    Put16(&out, static_cast<uint16_t>(channels));
    Put32(&out, static_cast<uint32_t>(rate));
    Put32(&out, static_cast<uint32_t>(rate * channels * 2));
    Put16(&out, static_cast<uint16_t>(channels * 2));
    Put16(&out, 16);
    for (char c : std::string("data"))
        out.push_back(static_cast<uint8_t>(c));
    Put32(&out, data);
    for (float sample : samples)
    {
        // Clipping comes before the conversion, since a value beyond full scale would not fit in
        // 16 bits and would wrap to the opposite sign.
        const float clipped = std::max(-1.0f, std::min(1.0f, sample));
        Put16(&out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(clipped * 32767.0f))));
    }
    return out;
}

std::vector<float> Sine(double frequency, double seconds, int channels, int rate, float level)
{
    // A fraction of a frame is dropped: 0.0001 seconds at 44100 Hz is 4.41, so 4 frames.
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<float> samples(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                static_cast<float>(level * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate));
    return samples;
}

bool ReadWav(const std::string& path, Wav* wav, std::string* error)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that cannot be opened yields no bytes and is turned away here too. The length test
    // must come first, because the checks below read at fixed offsets up to byte 43.
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    {
        *error = "not a WAV file: " + path;
        return false;
    }
    if (Get32(bytes.data() + 4) != bytes.size() - 8)
    {
        *error = "RIFF size does not match the file";
        return false;
    }
    // Requires "data" at byte 36, so a file with a longer format chunk or another chunk in between
    // is refused rather than misread.
    if (std::memcmp(bytes.data() + 12, "fmt ", 4) != 0 || Get16(bytes.data() + 20) != 1 ||
        std::memcmp(bytes.data() + 36, "data", 4) != 0)
    {
        *error = "not a plain PCM WAV layout";
        return false;
    }
    wav->channels = Get16(bytes.data() + 22);
    wav->rate = static_cast<int>(Get32(bytes.data() + 24));
    wav->bits = Get16(bytes.data() + 34);
    const uint32_t data = Get32(bytes.data() + 40);
    if (wav->bits != 16 || data != bytes.size() - 44 || wav->channels <= 0)
    {
        *error = "data size or sample size wrong";
        return false;
    }
    wav->samples.resize(data / 2);
    // Divides by the factor MakeWav multiplies with, so a full-scale 32767 reads back as exactly
    // 1.
    for (size_t i = 0; i < wav->samples.size(); ++i)
        wav->samples[i] = static_cast<int16_t>(Get16(bytes.data() + 44 + 2 * i)) / 32767.0f;
    return true;
}

std::vector<float> Channel(const std::vector<float>& interleaved, int channels, int channel, size_t begin, size_t end)
{
    std::vector<float> out;
    const size_t frames = interleaved.size() / static_cast<size_t>(channels);
    // The default end is the largest size_t and is cut to the frame count here; a begin at or past
    // the end gives an empty result.
    end = std::min(end, frames);
    for (size_t i = begin; i < end; ++i)
        out.push_back(interleaved[i * static_cast<size_t>(channels) + static_cast<size_t>(channel)]);
    return out;
}

double Rms(const std::vector<float>& samples)
{
    if (samples.empty())
        return 0.0;
    double sum = 0.0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

double Decibels(double ratio)
{
    // Expects a ratio of amplitudes, not of powers: 10 gives 20 dB, 0.5 about -6 dB, and 0 minus
    // infinity.
    return 20.0 * std::log10(ratio);
}

double ToneLevel(const std::vector<float>& samples, double frequency, int rate)
{
    if (samples.empty())
        return 0.0;
    // Correlates the samples with a cosine and a sine, so the phase of the tone does not matter. A
    // sine of amplitude 0.5 over whole cycles sums to about 0.25 per sample, which the factor 2
    // brings back to 0.5.
    const double w = 2.0 * M_PI * frequency / rate;
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        re += samples[i] * std::cos(w * static_cast<double>(i));
        im -= samples[i] * std::sin(w * static_cast<double>(i));
    }
    return 2.0 * std::sqrt(re * re + im * im) / static_cast<double>(samples.size());
}

double DominantFrequency(const std::vector<float>& samples, int rate, double low, double high)
{
    double best = low, bestLevel = -1.0;
    // Each pass searches ten of its own steps either side of the previous best. A tone at 440.37
    // Hz is found as 440, then 440.4, then 440.37.
    for (double step : { 1.0, 0.1, 0.01 })
    {
        const double from = step == 1.0 ? low : best - step * 10.0;
        const double to = step == 1.0 ? high : best + step * 10.0;
        for (double f = from; f <= to; f += step)
        {
            const double level = ToneLevel(samples, f, rate);
            if (level > bestLevel)
            {
                bestLevel = level;
                best = f;
            }
        }
    }
    return best;
}

long FirstAbove(const std::vector<float>& samples, float threshold)
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > threshold)
            return static_cast<long>(i);
    return -1;
}

std::vector<long> JumpOnsets(const std::vector<float>& samples, float jump, long quiet)
{
    std::vector<long> onsets;
    // Far enough back that the first jump counts as an onset, even at index 1.
    long lastJump = -quiet - 1;
    for (size_t i = 1; i < samples.size(); ++i)
        if (std::fabs(samples[i] - samples[i - 1]) > jump)
        {
            if (static_cast<long>(i) - lastJump > quiet)
                onsets.push_back(static_cast<long>(i));
            // Moved on by every jump, not just by onsets, so a long train stays one event. With
            // quiet at 100, jumps at 100, 150 and 300 give the onsets 100 and 300.
            lastJump = static_cast<long>(i);
        }
    return onsets;
}
} // namespace audiotest
