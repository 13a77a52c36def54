#pragma once
// Decoding of encoded sound bytes into float frames, for the kit's sounds
// and channels. Private to Platform/Audio.
#include "Platform/Audio/AudioKit.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace audiokit
{
// Where the encoded bytes come from.
struct ByteSource
{
    enum Kind
    {
        kMemory,
        kFileRange,
        kUser,
    };
    Kind kind = kMemory;
    // kMemory: shared so that every channel of a compressed sample decodes its own copy.
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    // kFileRange: the path, the start and the length (0: to the end of the file).
    std::string path;
    uint64_t offset = 0;
    uint64_t length = 0;
    // kUser: the callbacks and the name and user data handed to them.
    FMOD_FILE_OPENCALLBACK open = nullptr;
    FMOD_FILE_CLOSECALLBACK close = nullptr;
    FMOD_FILE_READCALLBACK read = nullptr;
    FMOD_FILE_SEEKCALLBACK seek = nullptr;
    const char* userName = nullptr;
    void* userData = nullptr;
    bool seekable = true;
};

struct RawFormat
{
    bool raw = false;
    int format = FMOD_SOUND_FORMAT_PCM16;
    int channels = 1;
    int rate = 44100;
};

class Decoder
{
public:
    // suggestedType 0 finds the type from the bytes. FMOD_ERR_FORMAT for a
    // type without a decoder here or bytes that do not decode.
    static FMOD_RESULT Open(const ByteSource& source, int suggestedType, const RawFormat& raw,
                            std::unique_ptr<Decoder>* decoder);
    ~Decoder();

    int Channels() const { return m_Channels; }
    int Rate() const { return m_Rate; }
    // Frames in the sound (0 when not known).
    uint64_t Frames() const { return m_Frames; }
    int Type() const { return m_Type; }
    int Bits() const { return m_Bits; }
    // Up to `frames` interleaved frames; fewer at the end.
    uint64_t Read(float* out, uint64_t frames);
    bool Seek(uint64_t frame);

private:
    Decoder() = default;
    struct Io;
    std::unique_ptr<Io> m_Io;
    void* m_File = nullptr;
    int m_Channels = 0;
    int m_Rate = 0;
    uint64_t m_Frames = 0;
    int m_Type = 0;
    int m_Bits = 16;
};
} // namespace audiokit
