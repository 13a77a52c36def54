/*
 * Decodes sound data to float frames with libsndfile, whose byte access goes through Decoder::Io
 * so that memory, a range of a file and user callbacks look alike. Decoder::Open starts the
 * source, lets libsndfile read the header through the callbacks, and hands out a decoder only when
 * type, channels and rate are acceptable. Read and Seek then work in frames, and libsndfile turns
 * them into calls of ReadBytes and SeekTo as it needs bytes. The Io has to live as long as the
 * libsndfile handle, which holds a pointer to it.
 */
#include "Platform/Audio/AudioDecoder.h"

#include <sndfile.h>

#include <cstdio>
#include <cstring>

namespace audiokit
{
// The byte source as libsndfile's virtual file: a position over memory, a
// range of a file or the user's callbacks.
struct Decoder::Io
{
    ByteSource source;
    // The next byte to hand out, counted from the start of the range, not of the file.
    uint64_t position = 0;
    uint64_t size = 0;
    FILE* file = nullptr;
    void* userHandle = nullptr;
    bool userOpen = false;
    // The first bytes read through user callbacks are kept, so that going
    // back over a stream's header needs no seek the source may refuse.
    std::vector<uint8_t> head;
    // Where the user's handle really stands; it can differ from position after a SeekTo or a read
    // from the head.
    uint64_t userPosition = 0;
    static const size_t kHeadBytes = 65536;

    ~Io()
    {
        if (file != nullptr)
            std::fclose(file);
        if (userOpen && source.close != nullptr)
            source.close(userHandle, source.userData);
    }

    FMOD_RESULT Start()
    {
        switch (source.kind)
        {
        case ByteSource::kMemory:
            // Missing bytes count as size 0, and ReadBytes then returns before it touches them.
            size = source.bytes ? source.bytes->size() : 0;
            return FMOD_OK;
        case ByteSource::kFileRange:
        {
            file = std::fopen(source.path.c_str(), "rb");
            if (file == nullptr)
                return FMOD_ERR_FILE_NOTFOUND;
            if (std::fseek(file, 0, SEEK_END) != 0)
                return FMOD_ERR_FILE_COULDNOTSEEK;
            const long end = std::ftell(file);
            if (end < 0 || source.offset > static_cast<uint64_t>(end))
                return FMOD_ERR_FILE_EOF;
            // An offset equal to the end is accepted and gives size 0. With a file of 1000 bytes,
            // offset 200 and length 900, rest is 800 and so is size; length 0 also means the rest.
            const uint64_t rest = static_cast<uint64_t>(end) - source.offset;
            // A range that runs past the file is the file's rest.
            size = source.length == 0 || source.length > rest ? rest : source.length;
            return FMOD_OK;
        }
        case ByteSource::kUser:
        {
            if (source.open == nullptr || source.read == nullptr)
                return FMOD_ERR_INVALID_PARAM;
            unsigned int fileSize = 0;
            void* userData = source.userData;
            const FMOD_RESULT opened = source.open(source.userName, 0, &fileSize, &userHandle, &userData);
            if (opened != FMOD_OK)
                return opened;
            // The open callback may have replaced the user data; the later callbacks get the new
            // value.
            source.userData = userData;
            userOpen = true;
            size = fileSize;
            return FMOD_OK;
        }
        }
        return FMOD_ERR_INVALID_PARAM;
    }

    static sf_count_t Length(void* self)
    {
        return static_cast<sf_count_t>(static_cast<Io*>(self)->size);
    }

    // Only moves the position; the source itself is moved at the next read that needs it. With
    // size 1000, an offset of -128 from the end gives 872. A target past the end is accepted, and
    // a negative one leaves the position as it was.
    static sf_count_t SeekTo(sf_count_t offset, int whence, void* user)
    {
        Io* io = static_cast<Io*>(user);
        int64_t target = offset;
        if (whence == SEEK_CUR)
            target += static_cast<int64_t>(io->position);
        else if (whence == SEEK_END)
            target += static_cast<int64_t>(io->size);
        if (target < 0)
            return -1;
        io->position = static_cast<uint64_t>(target);
        return target;
    }

    static sf_count_t ReadBytes(void* out, sf_count_t count, void* user)
    {
        Io* io = static_cast<Io*>(user);
        if (count <= 0)
            return 0;
        uint64_t wanted = static_cast<uint64_t>(count);
        switch (io->source.kind)
        {
        case ByteSource::kMemory:
        {
            if (io->position >= io->size)
                return 0;
            wanted = std::min<uint64_t>(wanted, io->size - io->position);
            std::memcpy(out, io->source.bytes->data() + io->position, wanted);
            io->position += wanted;
            return static_cast<sf_count_t>(wanted);
        }
        case ByteSource::kFileRange:
        {
            if (io->position >= io->size)
                return 0;
            wanted = std::min<uint64_t>(wanted, io->size - io->position);
            // Done at each read, because SeekTo never moves the file itself.
            if (std::fseek(io->file, static_cast<long>(io->source.offset + io->position), SEEK_SET) != 0)
                return 0;
            const size_t got = std::fread(out, 1, wanted, io->file);
            io->position += got;
            return static_cast<sf_count_t>(got);
        }
        case ByteSource::kUser:
            return io->ReadUser(static_cast<uint8_t*>(out), wanted);
        }
        return 0;
    }

    // From the kept head where it covers the position, else from the source
    // (the head grows while reads run on from its end).
    sf_count_t ReadUser(uint8_t* out, uint64_t wanted)
    {
        // For example, after a first read of 100 bytes and a seek to 0, a read of 300 takes 100
        // from the head; position is then 100 again, where the handle stands, so the other 200
        // need no seek.
        uint64_t done = 0;
        if (position < head.size())
        {
            done = std::min<uint64_t>(wanted, head.size() - position);
            std::memcpy(out, head.data() + position, done);
            position += done;
        }
        while (done < wanted)
        {
            if (userPosition != position)
            {
                // Without a working seek the read ends with what the head gave.
                if (source.seek == nullptr ||
                    source.seek(userHandle, static_cast<unsigned int>(position), source.userData) != FMOD_OK)
                    break;
                userPosition = position;
            }
            unsigned int got = 0;
            const unsigned int ask = static_cast<unsigned int>(std::min<uint64_t>(wanted - done, 0x7fffffffu));
            const FMOD_RESULT result = source.read(userHandle, out + done, ask, &got, source.userData);
            // End of file is not a failure here: bytes that came with it still count.
            if (result != FMOD_OK && result != FMOD_ERR_FILE_EOF)
                break;
            // A callback that reports more than was asked must not push position past the bytes
            // there was room for.
            got = std::min(got, ask);
            // Appending only at the head's own end keeps it free of gaps. With 65000 bytes kept, a
            // read of 4096 adds 536 and fills it.
            if (position == head.size() && head.size() < kHeadBytes)
            {
                const size_t keep = std::min<size_t>(got, kHeadBytes - head.size());
                head.insert(head.end(), out + done, out + done + keep);
            }
            position += got;
            userPosition += got;
            done += got;
            if (got == 0 || result == FMOD_ERR_FILE_EOF)
                break;
        }
        return static_cast<sf_count_t>(done);
    }

    static sf_count_t WriteBytes(const void*, sf_count_t, void*)
    {
        return 0;
    }

    static sf_count_t Tell(void* user)
    {
        return static_cast<sf_count_t>(static_cast<Io*>(user)->position);
    }
};

namespace
{
// UNKNOWN passes because it leaves the type to detection; Open checks afterwards what was found.
bool HasDecoder(int type)
{
    switch (type)
    {
    case FMOD_SOUND_TYPE_UNKNOWN:
    case FMOD_SOUND_TYPE_AIFF:
    case FMOD_SOUND_TYPE_MPEG:
    case FMOD_SOUND_TYPE_OGGVORBIS:
    case FMOD_SOUND_TYPE_RAW:
    case FMOD_SOUND_TYPE_WAV:
        return true;
    default:
        return false;
    }
}

// 0 means the format cannot be read as raw samples, and Open refuses it.
int RawSubtype(int format)
{
    switch (format)
    {
    case FMOD_SOUND_FORMAT_PCM8:
        return SF_FORMAT_PCM_S8;
    case FMOD_SOUND_FORMAT_PCM24:
        return SF_FORMAT_PCM_24;
    case FMOD_SOUND_FORMAT_PCM32:
        return SF_FORMAT_PCM_32;
    case FMOD_SOUND_FORMAT_PCMFLOAT:
        return SF_FORMAT_FLOAT;
    case FMOD_SOUND_FORMAT_PCM16:
        return SF_FORMAT_PCM_16;
    default:
        return 0;
    }
}

// The kit's type of what libsndfile found, and whether it is the type asked for.
int TypeOfFormat(int format)
{
    switch (format & SF_FORMAT_TYPEMASK)
    {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
        return FMOD_SOUND_TYPE_WAV;
    case SF_FORMAT_AIFF:
        return FMOD_SOUND_TYPE_AIFF;
    case SF_FORMAT_OGG:
        return FMOD_SOUND_TYPE_OGGVORBIS;
    case SF_FORMAT_MPEG:
        return FMOD_SOUND_TYPE_MPEG;
    case SF_FORMAT_RAW:
        return FMOD_SOUND_TYPE_RAW;
    default:
        return FMOD_SOUND_TYPE_UNKNOWN;
    }
}

// Compressed data such as Vorbis has no sample width of its own and is reported as 16.
int BitsOfFormat(int format)
{
    switch (format & SF_FORMAT_SUBMASK)
    {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 8;
    case SF_FORMAT_PCM_24:
        return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 32;
    default:
        return 16;
    }
}
} // namespace

FMOD_RESULT Decoder::Open(const ByteSource& source, int suggestedType, const RawFormat& raw,
                          std::unique_ptr<Decoder>* decoder)
{
    decoder->reset();
    const bool rawBytes = raw.raw || suggestedType == FMOD_SOUND_TYPE_RAW;
    if (!rawBytes && !HasDecoder(suggestedType))
        return FMOD_ERR_FORMAT;
    // From here on made owns everything, so an early return closes the source and the file through
    // the destructors.
    std::unique_ptr<Decoder> made(new Decoder());
    made->m_Io.reset(new Io());
    made->m_Io->source = source;
    const FMOD_RESULT started = made->m_Io->Start();
    if (started != FMOD_OK)
        return started;

    SF_INFO info;
    // libsndfile wants the format zero when it has to detect it; headerless bytes need format,
    // channels and rate filled in instead.
    std::memset(&info, 0, sizeof info);
    if (rawBytes)
    {
        const int subtype = RawSubtype(raw.format);
        if (subtype == 0 || raw.channels < 1 || raw.channels > 8 || raw.rate <= 0)
            return FMOD_ERR_FORMAT;
        info.format = SF_FORMAT_RAW | subtype;
        info.channels = raw.channels;
        info.samplerate = raw.rate;
    }
    // The order of the callbacks is set by libsndfile: length, seek, read, write, tell.
    SF_VIRTUAL_IO io = { &Io::Length, &Io::SeekTo, &Io::ReadBytes, &Io::WriteBytes, &Io::Tell };
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, made->m_Io.get());
    if (file == nullptr)
        return FMOD_ERR_FORMAT;
    made->m_File = file;
    const int found = rawBytes ? FMOD_SOUND_TYPE_RAW : TypeOfFormat(info.format);
    // Bytes of another type than the one asked for do not decode as it.
    if (found == FMOD_SOUND_TYPE_UNKNOWN ||
        (suggestedType != FMOD_SOUND_TYPE_UNKNOWN && !rawBytes && found != suggestedType) || info.channels < 1 ||
        info.channels > 8 || info.samplerate <= 0)
        return FMOD_ERR_FORMAT;
    made->m_Channels = info.channels;
    made->m_Rate = info.samplerate;
    made->m_Frames = info.frames > 0 ? static_cast<uint64_t>(info.frames) : 0;
    made->m_Type = found;
    made->m_Bits = BitsOfFormat(info.format);
    *decoder = std::move(made);
    return FMOD_OK;
}

Decoder::~Decoder()
{
    // The handle is closed in the destructor's body, before the members go, so the Io is still
    // there while libsndfile closes.
    if (m_File != nullptr)
        sf_close(static_cast<SNDFILE*>(m_File));
}

// out has to hold frames times channels floats: 256 stereo frames need 512. Fewer frames than
// asked come back near the end of the data, and 0 at the end or on an error.
uint64_t Decoder::Read(float* out, uint64_t frames)
{
    if (m_File == nullptr || frames == 0)
        return 0;
    const sf_count_t got = sf_readf_float(static_cast<SNDFILE*>(m_File), out, static_cast<sf_count_t>(frames));
    return got > 0 ? static_cast<uint64_t>(got) : 0;
}

bool Decoder::Seek(uint64_t frame)
{
    if (m_File == nullptr)
        return false;
    return sf_seek(static_cast<SNDFILE*>(m_File), static_cast<sf_count_t>(frame), SEEK_SET) >= 0;
}
} // namespace audiokit
