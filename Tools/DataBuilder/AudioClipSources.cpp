/*
 * Turns the "source" field of an object description into encoded audio for an AudioClip. The
 * tuple's shape and ranges are checked first, because the generators size buffers and divide by
 * the given numbers without checks of their own. Generate or GenerateTune then builds interleaved
 * float samples, and Encode writes them through libsndfile into a growing memory buffer. A
 * description without the field succeeds and leaves the clip alone.
 */
#include "Tools/DataBuilder/AudioClipSources.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Audio/AudioClip.h"

namespace
{
// The first match wins. The line is written only on a match, and the returned pointer points into
// the description, so it must not outlive it.
const DescribedValue* FindSource(const ObjectDescription& description, int* line)
{
    for (const FieldAssignment& field : description.fields)
        if (field.pathText == "source")
        {
            *line = field.line;
            return &field.value;
        }
    return nullptr;
}

// Both bounds are inclusive, and trailing text fails: for "12x" the parse stops at the x. The
// output may be overwritten even when the result is false.
bool ReadNumber(const DescribedValue& value, double low, double high, double& out)
{
    if (value.kind != DescribedValue::kNumber)
        return false;
    char* end = nullptr;
    out = std::strtod(value.text.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite(out) && out >= low && out <= high;
}

// The level of a tone's sample at t seconds: full, falling linearly to 0
// over its last `fade` seconds (none when fade is 0).
double FadeOut(double t, double seconds, double fade)
{
    // With 2 seconds and a fade of 0.5, t = 1.75 gives (2 - 1.75) / 0.5 = 0.5.
    return fade > 0.0 && t > seconds - fade ? std::max(0.0, (seconds - t) / fade) : 1.0;
}

// The generated samples, interleaved. A sine or a chirp sweeps from the
// frequency to the end frequency over the clip.
std::vector<float> Generate(const std::string& kind, double frequency, double endFrequency, double seconds, int rate,
                            int channels, double level, double fade)
{
    // A partial last frame is dropped: 0.0015 s at 11025 Hz is 16.5 frames and gives 16.
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<float> samples(frames * static_cast<size_t>(channels));
    // A fixed seed makes the noise the same on every build. It must not be 0, since the xorshift
    // steps below would then stay at 0.
    uint32_t seed = 0x2545f491u;
    double phase = 0.0;
    for (size_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        // The shapes below read phase as the fraction of the current cycle, in [0, 1). For a
        // click, phase * rate / f is the number of samples since the cycle began, so just the
        // first sample of a cycle is 1: at 100 Hz and 8000 samples a second, one in 80.
        double value = 0.0;
        const double f = kind == "chirp" || kind == "sine" ? frequency + (endFrequency - frequency) * t / seconds : frequency;
        if (kind == "sine" || kind == "chirp")
            value = std::sin(2.0 * M_PI * phase);
        else if (kind == "square")
            value = phase < 0.5 ? 1.0 : -1.0;
        else if (kind == "saw")
            value = 2.0 * phase - 1.0;
        else if (kind == "click")
            value = phase * rate / std::max(f, 1e-9) < 1.0 ? 1.0 : 0.0;
        else if (kind == "noise")
        {
            // The state never reaches 0, so dividing by 2^31 and subtracting 1 gives values
            // strictly between -1 and 1.
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            value = static_cast<double>(seed) / 2147483648.0 - 1.0;
        }
        // Summing f / rate per sample keeps the wave continuous while f sweeps; multiplying the
        // momentary f by t would bend the pitch too far.
        phase += f / rate;
        // Floor, not a single subtraction of 1, because a step can span several cycles: 24000 Hz
        // at a rate of 8000 adds 3.
        phase -= std::floor(phase);
        value *= FadeOut(t, seconds, fade);
        for (int c = 0; c < channels; ++c)
            samples[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] = static_cast<float>(level * value);
    }
    return samples;
}

// A tune: one sine note of `noteSeconds` per frequency (0 rests), each
// rising over its first 5 ms and dying away over its second half, so that
// notes neither click nor run into one another.
std::vector<float> GenerateTune(const std::vector<double>& notes, double noteSeconds, int rate, int channels, double level)
{
    const size_t noteFrames = static_cast<size_t>(noteSeconds * rate);
    std::vector<float> samples(noteFrames * notes.size() * static_cast<size_t>(channels));
    // The cap keeps the rise inside the first half of very short notes: a 4 ms note rises over 2
    // ms.
    const double rise = std::min(0.005, noteSeconds / 2.0);
    for (size_t n = 0; n < notes.size(); ++n)
        for (size_t i = 0; i < noteFrames; ++i)
        {
            const double t = static_cast<double>(i) / rate;
            // For a 0.4 s note at t = 0.3 the rise is complete and the fade gives (0.4 - 0.3) /
            // 0.2 = 0.5.
            const double envelope = std::min(1.0, t / rise) * FadeOut(t, noteSeconds, noteSeconds / 2.0);
            // Time restarts with each note, so each sine begins at phase 0. A rest needs no
            // special case: frequency 0 makes the sine 0.
            const float value = static_cast<float>(level * envelope * std::sin(2.0 * M_PI * notes[n] * t));
            for (int c = 0; c < channels; ++c)
                samples[((n * noteFrames) + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)] = value;
        }
    return samples;
}

// The in-memory target of the encoder. The position may lie past the end of the bytes; Write fills
// such a gap with zeros.
struct MemoryFile
{
    std::vector<uint8_t> bytes;
    sf_count_t position = 0;
};

// This and the four functions after it are libsndfile's virtual I/O callbacks; user is the
// MemoryFile that Encode passes to sf_open_virtual.
sf_count_t Length(void* user)
{
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}
sf_count_t Seek(sf_count_t offset, int whence, void* user)
{
    MemoryFile* file = static_cast<MemoryFile*>(user);
    sf_count_t target = offset;
    if (whence == SEEK_CUR)
        target += file->position;
    else if (whence == SEEK_END)
        target += static_cast<sf_count_t>(file->bytes.size());
    // A target before the start is refused and the position stays as it was.
    if (target < 0)
        return -1;
    file->position = target;
    return target;
}
sf_count_t Read(void* out, sf_count_t count, void* user)
{
    MemoryFile* file = static_cast<MemoryFile*>(user);
    const sf_count_t available = static_cast<sf_count_t>(file->bytes.size()) - file->position;
    // After a seek past the end, available is negative; the clamp turns that into a read of 0
    // bytes.
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, available));
    std::memcpy(out, file->bytes.data() + file->position, static_cast<size_t>(n));
    file->position += n;
    return n;
}
sf_count_t Write(const void* data, sf_count_t count, void* user)
{
    MemoryFile* file = static_cast<MemoryFile*>(user);
    // The buffer grows only when the write ends beyond it. Writing 4 bytes at position 4 of 100
    // keeps the size at 100, so an encoder can go back and patch its header.
    const size_t end = static_cast<size_t>(file->position + count);
    if (file->bytes.size() < end)
        file->bytes.resize(end);
    std::memcpy(file->bytes.data() + file->position, data, static_cast<size_t>(count));
    file->position += count;
    return count;
}
sf_count_t Tell(void* user)
{
    return static_cast<MemoryFile*>(user)->position;
}

// On failure the reason is set and bytes is left untouched, though type may already have been
// assigned.
bool Encode(const std::vector<float>& samples, int rate, int channels, const std::string& format,
            std::vector<uint8_t>& bytes, int& type, std::string& reason)
{
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.samplerate = rate;
    info.channels = channels;
    if (format == "wav")
    {
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        type = FMOD_SOUND_TYPE_WAV;
    }
    else if (format == "aiff")
    {
        info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
        type = FMOD_SOUND_TYPE_AIFF;
    }
    else if (format == "ogg")
    {
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        type = FMOD_SOUND_TYPE_OGGVORBIS;
    }
    else if (format == "mp3")
    {
        info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        type = FMOD_SOUND_TYPE_MPEG;
    }
    else
    {
        reason = "an audio format is \"wav\", \"aiff\", \"ogg\" or \"mp3\"";
        return false;
    }
    MemoryFile file;
    // Positional initialisation: the order must match the members of SF_VIRTUAL_IO.
    SF_VIRTUAL_IO io = { &Length, &Seek, &Read, &Write, &Tell };
    SNDFILE* out = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (out == nullptr)
    {
        // There is no handle to ask after a failed open, so the null argument fetches the
        // library's error for the open itself.
        reason = std::string("the sound cannot be encoded as ") + format + ": " + sf_strerror(nullptr);
        return false;
    }
    // sf_writef_float counts frames, not single samples: 200 stereo floats are 100 frames.
    const sf_count_t frames = static_cast<sf_count_t>(samples.size() / static_cast<size_t>(channels));
    const sf_count_t written = sf_writef_float(out, samples.data(), frames);
    // Closing flushes what the codec still holds and completes the header, so it has to come
    // before the bytes are taken; it also frees the handle on the failure path.
    sf_close(out);
    if (written != frames)
    {
        reason = "the sound could not be encoded completely";
        return false;
    }
    bytes = std::move(file.bytes);
    return true;
}
} // namespace

bool IsAudioClipSourceField(const FieldAssignment& field)
{
    // Must stay the same test as in FindSource, or a field would be recognised here and not read
    // there.
    return field.pathText == "source";
}

bool FillAudioClipFromSource(AudioClip& clip, const ObjectDescription& description, std::string& reason, int& line)
{
    int sourceLine = description.line;
    const DescribedValue* source = FindSource(description, &sourceLine);
    if (source == nullptr)
        return true;
    line = sourceLine;
    static const char kForm[] =
        "an audio clip source is (kind, frequency, seconds, rate, channels, level, format [, end frequency [, fade "
        "seconds]]) with the fade no longer than the clip, or (\"tune\", (note frequency, ...), note seconds, rate, "
        "channels, level, format) with 1 to 256 notes";
    const std::vector<DescribedValue>& items = source->items;
    // Decided before the size check because the upper limit depends on it: a tune has exactly 7
    // items, other kinds 7 to 9. The checks short-circuit, so no item is read before the size is
    // known to cover it.
    const bool tune = source->kind == DescribedValue::kTuple && !items.empty() && items[0].kind == DescribedValue::kString &&
                      items[0].text == "tune";
    if (source->kind != DescribedValue::kTuple || items.size() < 7 || items.size() > (tune ? 7u : 9u) ||
        items[0].kind != DescribedValue::kString || items[6].kind != DescribedValue::kString)
    {
        reason = kForm;
        return false;
    }
    const std::string kind = items[0].text;
    double frequency = 0, seconds = 0, rate = 0, channels = 0, level = 0, endFrequency = 0, fade = 0;
    std::vector<double> notes;
    if (tune)
    {
        if (items[1].kind != DescribedValue::kTuple || items[1].items.empty() || items[1].items.size() > 256)
        {
            reason = kForm;
            return false;
        }
        for (const DescribedValue& note : items[1].items)
        {
            notes.push_back(0.0);
            if (!ReadNumber(note, 0.0, 24000.0, notes.back()))
            {
                reason = kForm;
                return false;
            }
        }
    }
    // The order matters: seconds must be read before it serves as the upper limit of the fade. A
    // tune is also limited as a whole, so 200 notes of 4 s fail at 800 s although each note is in
    // range.
    if ((!tune && !ReadNumber(items[1], 0.0, 24000.0, frequency)) || !ReadNumber(items[2], 0.001, 600.0, seconds) ||
        !ReadNumber(items[3], 8000.0, 96000.0, rate) || !ReadNumber(items[4], 1.0, 2.0, channels) ||
        !ReadNumber(items[5], 0.0, 1.0, level) ||
        (items.size() >= 8 && !ReadNumber(items[7], 0.0, 24000.0, endFrequency)) ||
        (items.size() == 9 && !ReadNumber(items[8], 0.0, seconds, fade)) ||
        (tune && seconds * static_cast<double>(notes.size()) > 600.0))
    {
        reason = kForm;
        return false;
    }
    if (!tune && kind != "sine" && kind != "square" && kind != "saw" && kind != "chirp" && kind != "click" && kind != "noise")
    {
        reason = "an audio clip's kind is \"sine\", \"square\", \"saw\", \"chirp\", \"click\", \"noise\" or \"tune\"";
        return false;
    }
    // A missing end frequency becomes the start frequency, which holds the pitch steady instead of
    // sweeping it down to 0.
    const std::vector<float> samples =
        tune ? GenerateTune(notes, seconds, static_cast<int>(rate), static_cast<int>(channels), level)
             : Generate(kind, frequency, items.size() >= 8 ? endFrequency : frequency, seconds, static_cast<int>(rate),
                        static_cast<int>(channels), level, fade);
    std::vector<uint8_t> bytes;
    int type = 0;
    if (!Encode(samples, static_cast<int>(rate), static_cast<int>(channels), items[6].text, bytes, type, reason))
        return false;
    // Reached only after a complete encode, so a failed source leaves the clip's audio as it was.
    clip.SetAudioData(bytes, type);
    return true;
}
