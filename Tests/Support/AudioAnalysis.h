#pragma once
// What the audio tests measure in rendered or written sound: hand-made WAV
// bytes to feed the kit, a reader of the player's 16-bit WAV output, and
// levels (RMS, a Goertzel tone detector, a frequency estimate).
#include <cstdint>
#include <string>
#include <vector>

namespace audiotest
{
// A 16-bit PCM WAV file of the interleaved samples.
std::vector<uint8_t> MakeWav(const std::vector<float>& samples, int channels, int rate);
// A sine of `frequency` Hz, `seconds` long, at `level`, on every channel.
std::vector<float> Sine(double frequency, double seconds, int channels, int rate, float level = 0.5f);

struct Wav
{
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::vector<float> samples; // interleaved, -1 ... 1
    size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};
// False with a reason when the file is not a complete 16-bit PCM WAV.
bool ReadWav(const std::string& path, Wav* wav, std::string* error);

// One channel of interleaved samples, frames [begin, end).
std::vector<float> Channel(const std::vector<float>& interleaved, int channels, int channel, size_t begin = 0,
                           size_t end = static_cast<size_t>(-1));
double Rms(const std::vector<float>& samples);
double Decibels(double ratio);
// The amplitude of the `frequency` component (a full-scale sine reads 1).
double ToneLevel(const std::vector<float>& samples, double frequency, int rate);
// The frequency of the strongest tone, refined to a fraction of a hertz
// between `low` and `high`.
double DominantFrequency(const std::vector<float>& samples, int rate, double low, double high);
// Index of the first sample whose magnitude exceeds `threshold`, or -1.
long FirstAbove(const std::vector<float>& samples, float threshold);
// Where trains of sharp pulses (a click's) begin: the indexes of samples
// that differ from the one before by more than `jump`, each the first after
// at least `quiet` samples without such a jump.
std::vector<long> JumpOnsets(const std::vector<float>& samples, float jump, long quiet);
} // namespace audiotest
