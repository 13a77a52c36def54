/*
 * Turns a clip's settings and encoded bytes into FMOD sounds, and those sounds into paused
 * channels for playback. The bytes come from one of three places: memory, a byte range of a
 * resource image, or a web download. LoadSound is the centre: it releases what exists, lets
 * CreateSound pick the source with the flags of GetMode, then reads the format back. CreateChannel
 * later shares a single sample between playbacks, but gives streams a sound per playback. The
 * callbacks at the end let FMOD read a download while it is still arriving.
 */
#include "Runtime/Audio/AudioClip.h"

#include <cstring>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/WWWDownload.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(AudioClip, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

namespace
{
// Loop normal, software, MPEG search and custom roll-off.
const FMOD_MODE kBaseMode = FMOD_LOOP_NORMAL | FMOD_SOFTWARE | FMOD_MPEGSEARCH | FMOD_3D_CUSTOMROLLOFF;

// Consulted by GetMode only when m_Stream is 1: in-memory bytes of these types become a compressed
// sample, the others a stream over the same bytes.
bool KeptCompressed(int type)
{
    switch (type)
    {
    case FMOD_SOUND_TYPE_XMA:
    case FMOD_SOUND_TYPE_MPEG:
    case FMOD_SOUND_TYPE_GCADPCM:
    case FMOD_SOUND_TYPE_WAV:
    case FMOD_SOUND_TYPE_AIFF:
    case FMOD_SOUND_TYPE_IT:
    case FMOD_SOUND_TYPE_XM:
    case FMOD_SOUND_TYPE_S3M:
    case FMOD_SOUND_TYPE_MOD:
        return true;
    default:
        return false;
    }
}

AudioManager* Manager()
{
    return GetAudioManagerPtr();
}
} // namespace

// The comparison is case-sensitive, so a caller must lower the extension first, as InitWWW does:
// "MP3" would give 0.
int SoundTypeFromExtension(const std::string& extension)
{
    if (extension == "mp2" || extension == "mp3")
        return FMOD_SOUND_TYPE_MPEG;
    if (extension == "wav")
        return FMOD_SOUND_TYPE_WAV;
    if (extension == "it")
        return FMOD_SOUND_TYPE_IT;
    if (extension == "xm")
        return FMOD_SOUND_TYPE_XM;
    if (extension == "s3m")
        return FMOD_SOUND_TYPE_S3M;
    if (extension == "mod")
        return FMOD_SOUND_TYPE_MOD;
    return 0;
}

// Ready state 3 means no sound has been made yet; LoadSound sets it to 0 on success.
AudioClip::AudioClip(BaseAllocator* allocator, int mode)
    : NamedObject(allocator, mode)
    , m_Format(0)
    , m_Type(0)
    , m_3D(true)
    , m_UseHardware(false)
    , m_Stream(0)
    , m_Frequency(0)
    , m_Channels(0)
    , m_BitsPerSample(0)
    , m_Sound(nullptr)
    , m_ReadyState(3)
    , m_WebRequest(nullptr)
    , m_WebBacked(false)
    , m_Streaming(false)
{
}

// The sounds go first, because an open web stream reads through the request without holding a
// reference of its own. The request's back pointer is cleared before the reference is dropped,
// since WWWStreamSeek follows it to the clip.
AudioClip::~AudioClip()
{
    ReleaseSounds();
    if (m_WebRequest != nullptr)
    {
        m_WebRequest->SetAudioClip(nullptr);
        m_WebRequest->Release();
        m_WebRequest = nullptr;
    }
    m_AudioData.Free();
}

// True means the type is supported, not that a sound exists: the result of LoadSound is ignored,
// as the data may not have arrived, and IsReady tries again. The reference taken here is given
// back in the destructor.
bool AudioClip::InitWWW(WWW& request, bool streaming)
{
    m_WebRequest = &request;
    std::string extension = ToLowerString(GetPathNameExtension(request.GetUrl()));
    m_Type = SoundTypeFromExtension(extension);
    if (m_Type == 0)
    {
        ErrorStringAtLine(FormatString("Streaming of '%s' on this platform is not supported", extension.c_str()), 84);
        m_WebRequest = nullptr;
        return false;
    }
    request.SetAudioClip(this);
    request.Retain();
    // Both flags must be set before LoadSound, because CreateSound and GetMode choose the web path
    // by them.
    m_Streaming = streaming;
    m_WebBacked = true;
    LoadSound();
    return true;
}

// Puts back only the settings; the sounds, the bytes and the web state stay as they are.
void AudioClip::Reset()
{
    Super::Reset();
    m_Format = 0;
    m_Type = 0;
    m_3D = true;
    m_UseHardware = false;
    m_Stream = 0;
}

// Copies the bytes but makes no sound; that waits for the next LoadSound.
void AudioClip::SetAudioData(const std::vector<uint8_t>& bytes, int type)
{
    m_AudioData.Assign(bytes.data(), bytes.data() + bytes.size());
    m_Type = type;
}

void AudioClip::ReadStreamRange(BinaryStreamReader& transfer)
{
    ResourceImage* image = transfer.GetResourceImage(kResourceImageCount - 1);
    transfer.SetPendingResourceImage(image);
    uint32_t offset = 0, size = 0;
    std::string path;
    transfer.ReadStreamingInfo(offset, size, path);
    transfer.SetPendingResourceImage(nullptr);
    // The old bytes and range are dropped before the check, so a rejected range leaves the clip
    // with no source and CreateSound returns null.
    m_AudioData.Free();
    m_StreamSource = StreamSource();
    // A range past the end of its image is no sound.
    const int64_t length = GetFileLength(path);
    // The sum is taken in 64 bits so that it can't wrap: offset 4000000000 plus size 400000000 is
    // 4400000000, which in 32 bits would become 105032704 and could pass the test. A negative
    // length is rejected as well.
    if (length < 0 || static_cast<uint64_t>(offset) + size > static_cast<uint64_t>(length))
    {
        ErrorStringObject(FormatString("The audio clip '%s' lies past the end of its resource image (%u + %u of %lld "
                                       "bytes); it has no sound.",
                                       GetName(), offset, size, static_cast<long long>(length)),
                          this);
        return;
    }
    m_StreamSource.offset = offset;
    m_StreamSource.size = size;
    m_StreamSource.path = path;
}

void AudioClip::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // With bit 2 set no sound is made here; PostLoadOnLoadingThread is the other hook that makes
    // it.
    if ((mode & 2) == 0)
        LoadSound();
}

void AudioClip::PostLoadOnLoadingThread()
{
    LoadSound();
}

int AudioClip::GetRuntimeMemorySize() const
{
    return m_Stream == 1 ? static_cast<int>(m_AudioData.capacity()) : 0;
}

// Web and file-range clips are always streams. For bytes in memory m_Stream decides: any value but
// 1 gives a plain sample, while 1 gives a compressed sample or a stream, depending on the type.
// LoadSound, CreateSound and CreateChannel all branch on the stream flag returned here, so a
// changed setting affects how an existing sound is handled.
FMOD_MODE AudioClip::GetMode() const
{
    FMOD_MODE mode = kBaseMode | (m_3D ? FMOD_3D : FMOD_2D);
    if (m_WebBacked || !m_StreamSource.path.empty())
        mode |= FMOD_CREATESTREAM;
    else if (m_Stream != 1)
        mode |= FMOD_OPENMEMORY;
    else if (KeptCompressed(m_Type))
        mode |= FMOD_CREATECOMPRESSEDSAMPLE | FMOD_OPENMEMORY;
    else
        mode |= FMOD_CREATESTREAM | FMOD_OPENMEMORY;
    return mode;
}

// Zeroing first leaves every field not set here at the kit's default. For a range, length and
// fileoffset select the clip's part of the shared file; otherwise length is the byte count, which
// FMOD needs to open memory.
FMOD_CREATESOUNDEXINFO AudioClip::FillCreateInfo() const
{
    FMOD_CREATESOUNDEXINFO info;
    std::memset(&info, 0, sizeof info);
    info.cbsize = FMOD_CREATESOUNDEXINFO_SIZE;
    info.suggestedsoundtype = m_Type;
    info.format = m_Format;
    info.defaultfrequency = m_Frequency;
    info.numchannels = m_Channels;
    if (!m_StreamSource.path.empty())
    {
        info.length = m_StreamSource.size;
        info.fileoffset = m_StreamSource.offset;
    }
    else
        info.length = m_AudioData.size();
    return info;
}

// Null means no sound can be made now: no manager, no source, or a failed creation. The caller
// owns the result.
FMOD::Sound* AudioClip::CreateSound()
{
    AudioManager* manager = Manager();
    if (manager == nullptr)
        return nullptr;
    if (m_WebBacked && m_WebRequest != nullptr)
    {
        // A clip that isn't streamed waits for the whole download, so at progress 0.99 there is
        // still no sound.
        if (!m_Streaming && m_WebRequest->GetProgress() != 1.0f)
            return nullptr;
        return manager->CreateFMODStreamFromWWW(*m_WebRequest, m_3D, m_Type, m_Format, m_Frequency, m_Channels);
    }
    if (!m_StreamSource.path.empty())
        return manager->CreateFMODSound(m_StreamSource.path.c_str(), FillCreateInfo(), GetMode(), m_UseHardware);
    if (m_AudioData.empty())
        return nullptr;
    const FMOD_MODE mode = GetMode();
    // A stream's bytes must stay, because GetFreeStreamChannel makes further sounds from them. A
    // sample's bytes are freed below, so making it again needs them read anew, as
    // ReloadAfterKitRestart does for persistent clips.
    FMOD::Sound* sound = manager->CreateFMODSound(m_AudioData.data(), FillCreateInfo(), mode, m_UseHardware);
    // The kit holds its own copy of a sample.
    if ((mode & FMOD_CREATESTREAM) == 0)
        m_AudioData.Free();
    return sound;
}

bool AudioClip::LoadSound()
{
    ReleaseSounds();
    m_Sound = CreateSound();
    if (m_Sound == nullptr)
        return false;
    m_ReadyState = 0;
    const bool stream = (GetMode() & FMOD_CREATESTREAM) != 0;
    // The first stream is listed without a channel, which makes it free for the first playback.
    if (stream && !m_UseHardware)
        m_StreamInstances.push_back(StreamInstance{ m_Sound, nullptr });
    // This must come before the hardware branch, which lets go of the sound the format is read
    // from.
    UpdateFormatInfo();
    if (stream && m_UseHardware)
    {
        // Hardware-decoded streams are made for each playback.
        if (m_StreamInstances.empty())
            m_Sound->release();
        m_Sound = nullptr;
    }
    return true;
}

// The frequency and channel count found here also go into the next FillCreateInfo, so later sounds
// of the clip are created with them.
void AudioClip::UpdateFormatInfo()
{
    if (m_Sound == nullptr)
        return;
    m_Sound->getFormat(nullptr, nullptr, &m_Channels, &m_BitsPerSample);
    float frequency = 0.0f;
    m_Sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
    m_Frequency = static_cast<int>(frequency);
}

// With streams, m_Sound is only an alias of a listed sound, so either the list or m_Sound is
// released, never both; doing both would release one sound twice.
void AudioClip::ReleaseSounds()
{
    if (m_StreamInstances.empty())
    {
        if (m_Sound != nullptr)
            m_Sound->release();
    }
    else
    {
        for (StreamInstance& instance : m_StreamInstances)
        {
            if (instance.channel != nullptr)
                instance.channel->stop();
            if (instance.sound != nullptr)
                instance.sound->release();
        }
        m_StreamInstances.clear();
    }
    m_Sound = nullptr;
}

FMOD::Channel* AudioClip::CreateChannel()
{
    AudioManager* manager = Manager();
    if (manager == nullptr)
        return nullptr;
    FMOD::Channel* channel = nullptr;
    // One sample can play on many channels at once, so no new sound is needed.
    if ((GetMode() & FMOD_CREATESTREAM) == 0)
        channel = manager->PlaySound(m_Sound, true);
    else if (m_WebBacked && m_Streaming)
    {
        // The download is opened again from its first byte.
        if (m_Sound != nullptr)
        {
            // The list may hold this same sound; it is emptied so that no released pointer stays
            // behind. Reopening replaces a rewind, which WWWStreamSeek refuses for streaming
            // clips.
            m_StreamInstances.clear();
            m_Sound->release();
        }
        m_Sound = CreateSound();
        channel = manager->PlaySound(m_Sound, true);
    }
    else
        channel = CreateStreamChannel();
    if (channel != nullptr)
        channel->setMode(m_3D ? FMOD_3D : FMOD_2D);
    return channel;
}

FMOD::Channel* AudioClip::CreateStreamChannel()
{
    if (!m_UseHardware)
        return GetFreeStreamChannel();
    // A hardware stream has one sound at a time: a new playback releases the sound of the one
    // before.
    if (m_Sound != nullptr)
        m_Sound->release();
    m_Sound = CreateSound();
    return Manager()->PlaySound(m_Sound, true);
}

// An FMOD stream can play only once at a time, so each simultaneous playback needs its own sound.
// Idle ones are reused first: with two sources playing the list grows to two, and once the first
// has finished, a third playback takes its entry.
FMOD::Channel* AudioClip::GetFreeStreamChannel()
{
    AudioManager* manager = Manager();
    for (StreamInstance& instance : m_StreamInstances)
    {
        m_Sound = instance.sound;
        if (instance.channel != nullptr)
        {
            bool playing = false, paused = false;
            instance.channel->isPlaying(&playing);
            // A paused channel still belongs to its source and counts as busy, but only if the
            // query succeeded; a handle that is no longer valid must not block the entry.
            const bool pausedKnown = instance.channel->getPaused(&paused) == FMOD_OK;
            if (playing || (pausedKnown && paused))
                continue;
            // The source still attached to the finished channel is stopped before the sound goes
            // to another playback.
            void* userData = nullptr;
            if (instance.channel->getUserData(&userData) == FMOD_OK)
                if (AudioSource* owner = AudioSource::ChannelOwnerFromUserData(userData))
                    owner->Stop();
        }
        // When playSound fails the entry is left without a channel and the search moves on to the
        // next one.
        FMOD::Channel* channel = nullptr;
        manager->GetFMODSystem()->playSound(-1, instance.sound, true, &channel);
        instance.channel = channel;
        if (channel != nullptr)
            return channel;
    }
    FMOD::Sound* sound = CreateSound();
    if (sound == nullptr)
        return nullptr;
    m_Sound = sound;
    FMOD::Channel* channel = manager->PlaySound(sound, true);
    if (channel != nullptr)
        m_StreamInstances.push_back(StreamInstance{ sound, channel });
    else
        sound->release();
    return channel;
}

// Polling drives the load: each call on a web clip without a sound tries LoadSound again. Clips
// without a request always answer true, which doesn't prove that a sound exists.
bool AudioClip::IsReady()
{
    if (!m_WebBacked || m_WebRequest == nullptr || m_ReadyState == 0)
        return true;
    LoadSound();
    if (m_Sound == nullptr && m_StreamInstances.empty())
    {
        m_ReadyState = 3;
        return false;
    }
    m_ReadyState = 0;
    return true;
}

// A sample has no bytes left after creation, so a persistent clip reads them from disk first; a
// clip that still has bytes or a range goes straight to LoadSound.
void AudioClip::ReloadAfterKitRestart()
{
    // A clip made at run time has no file to be read from again.
    if (m_AudioData.empty() && m_StreamSource.path.empty() && IsPersistent())
        if (PersistentManager* persistent = GetPersistentManagerPtr())
            persistent->ReloadFromDisk(this);
    LoadSound();
}

// The settings are stored before LoadSound because it derives the mode and create info from them.
// The bytes are copied, so the caller keeps its buffer.
bool AudioClip::InitFromMemory(const uint8_t* bytes, uint32_t length, bool is3D, bool useHardware, int stream,
                               bool webBacked, int type, int format)
{
    m_WebBacked = webBacked;
    m_3D = is3D;
    m_UseHardware = useHardware;
    m_Stream = stream;
    m_Type = type;
    m_Format = format;
    m_AudioData.Assign(bytes, bytes + length);
    return LoadSound();
}

// The first listed stream stands in when m_Sound is null. The kit reports whole milliseconds: 1500
// gives 1.5 seconds.
float AudioClip::GetLength() const
{
    FMOD::Sound* sound = m_Sound != nullptr ? m_Sound : (m_StreamInstances.empty() ? nullptr : m_StreamInstances[0].sound);
    if (sound == nullptr)
        return 0.0f;
    unsigned int ms = 0;
    sound->getLength(&ms, FMOD_TIMEUNIT_MS);
    return static_cast<float>(ms / 1000.0);
}

unsigned int AudioClip::GetSampleCount() const
{
    FMOD::Sound* sound = m_Sound != nullptr ? m_Sound : (m_StreamInstances.empty() ? nullptr : m_StreamInstances[0].sound);
    if (sound == nullptr)
        return 0;
    unsigned int samples = 0;
    sound->getLength(&samples, FMOD_TIMEUNIT_PCM);
    return samples;
}

// --- The kit's reads of a download

namespace
{
// One open download: made by WWWStreamOpen, passed back by the kit as userdata and deleted by
// WWWStreamClose. It doesn't own the request.
struct WWWStreamState
{
    WWW* request;
    unsigned int position;
    unsigned int estimatedSize;
};

// Received bytes over progress; without an expected size (progress 0) the
// estimate is the largest size, held there explicitly rather than left to
// an out-of-range conversion.
unsigned int EstimatedSize(double progress, size_t received)
{
    // At progress 0.25 with 1000 bytes received the estimate is 4000. The negated comparison below
    // also catches NaN, which an ordinary "greater or equal" test would let through.
    const double estimate = (1.0 / progress) * static_cast<double>(received);
    if (!(estimate < 4294967295.0))
        return 4294967295u;
    return static_cast<unsigned int>(estimate);
}
} // namespace

FMOD_RESULT WWWStreamOpen(const char* name, int, unsigned int* filesize, void** handle, void** userdata)
{
    if (name == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // The name is no string here: it carries the address of the request.
    WWW* request = reinterpret_cast<WWW*>(const_cast<char*>(name));
    request->LockPartialData();
    const size_t received = request->GetPartialSize();
    const float progress = request->GetProgress();
    request->UnlockPartialData();
    // An open before the first byte is refused, which also keeps a received count of 0 out of the
    // estimate.
    if (received == 0)
        return FMOD_ERR_NOTREADY;
    WWWStreamState* state = new WWWStreamState{ request, 0, EstimatedSize(progress, received) };
    if (filesize != nullptr)
        *filesize = state->estimatedSize;
    if (handle != nullptr)
        *handle = request;
    if (userdata != nullptr)
        *userdata = state;
    return FMOD_OK;
}

FMOD_RESULT WWWStreamClose(void* handle, void* userdata)
{
    if (handle == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    delete static_cast<WWWStreamState*>(userdata);
    return FMOD_OK;
}

// Copies what has arrived from the current position. With 1000 bytes received, position 900 and
// 300 requested, it copies 100, moves to 1000 and returns FMOD_ERR_FILE_EOF, the result of every
// short read.
FMOD_RESULT WWWStreamRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata)
{
    if (handle == nullptr || userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    WWWStreamState* state = static_cast<WWWStreamState*>(userdata);
    WWW* request = static_cast<WWW*>(handle);
    // The data pointer and its count are used only under the lock, so the copy has to stay inside
    // it.
    request->LockPartialData();
    const uint8_t* data = request->GetPartialData();
    const size_t count = request->GetPartialSize();
    // A seek may go as far as the estimated size and so past the bytes received; this test keeps
    // the unsigned subtraction below from wrapping.
    if (count < state->position)
    {
        request->UnlockPartialData();
        if (bytesread != nullptr)
            *bytesread = 0;
        return FMOD_ERR_NOTREADY;
    }
    const size_t copied = std::min<size_t>(count - state->position, sizebytes);
    if (copied > 0)
        std::memcpy(buffer, data + state->position, copied);
    request->UnlockPartialData();
    state->position += static_cast<unsigned int>(copied);
    if (bytesread != nullptr)
        *bytesread = static_cast<unsigned int>(copied);
    return copied < sizebytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT WWWStreamSeek(void* handle, unsigned int pos, void* userdata)
{
    if (handle == nullptr || userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    WWWStreamState* state = static_cast<WWWStreamState*>(userdata);
    AudioClip* clip = state->request->GetAudioClip();
    // The limit is the estimate made at opening, not the count received so far; a position equal
    // to it is still accepted.
    if ((clip != nullptr && clip->IsWebStreaming()) || pos > state->estimatedSize)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    state->position = pos;
    return FMOD_OK;
}
