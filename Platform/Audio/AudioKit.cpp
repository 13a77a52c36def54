/*
 * Plays sounds behind FMOD-named calls by mixing them in an OpenAL Soft loopback device and
 * handing the float frames to whoever asks for a render. A System owns a SystemState holding the
 * channel slots, sounds, groups, effect units and reverbs, and public methods work on it under its
 * lock. Setters mostly store values; update turns them into source gain, pitch, direction, filters
 * and sends. Render starts due channels, mixes in slices, advances the clock and frees channels
 * that ended. Decoding channels get their blocks from a stream thread. The seams inject faults,
 * record calls and capture output.
 */
#include "Platform/Audio/AudioKit.h"
#include "Platform/Audio/AudioDecoder.h"
#include "Platform/Audio/AudioKitSeams.h"
#include "Platform/Audio/AudioOutput.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <array>
#include <complex>
#include <condition_variable>
#include <thread>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using audiokit::ByteSource;
using audiokit::Decoder;
using audiokit::RawFormat;

namespace
{
// --- Seams
struct Seams
{
    // Not recursive. Enter holds it while it formats a call's arguments, so an argument expression
    // must not take it again, and AudioKitResetSeams has to clear the faults before locking.
    std::mutex lock;
    // Keyed by the exact text given to KIT_ENTER, such as "Channel::stop". A key that matches no
    // call simply has no effect.
    std::map<std::string, FMOD_RESULT> faults;
    int drivers = 1;
    FMOD_CAPS caps = FMOD_CAPS_NONE;
    FMOD_SPEAKERMODE controlPanelMode = FMOD_SPEAKERMODE_STEREO;
    int outputRate = 48000;
    std::vector<std::string> calls;
    bool capture = false;
    // Interleaved output values, appended by Render while capture is on and emptied by
    // AudioKitTakeCapturedSamples.
    std::vector<float> captured;
    // Under the wall clock the kit reports the default device (one driver)
    // when it opens, none otherwise.
    bool realtime = false;
    // Cached answer of the device probe: -1 means not asked yet, otherwise 0 or 1.
    // AudioKitSetRealtime and AudioKitResetSeams put it back to -1 so that the next getNumDrivers
    // probes again.
    int realtimeDrivers = -1;
};
// One set of seams for the whole process, shared by the systems in it. The function-local static
// is built on first use, so no global has to be constructed before it.
Seams& GetSeams()
{
    static Seams seams;
    return seams;
}
// True once a fault has been set and until the faults are cleared. With gRecording it lets Enter
// answer without the lock or a map lookup when neither feature is in use.
std::atomic<bool> gAnyFault{ false };
std::atomic<bool> gRecording{ false };

// The attribute makes the compiler check the arguments against the format string. Text is cut at
// 511 characters plus the terminator, so a long file name in a trace line can lose its end.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Every call starts here: it is recorded while the trace is on, and a fault
// set for it is its answer.
template <typename Args>
FMOD_RESULT Enter(const char* call, Args args)
{
    // The common path: with no faults and no trace a call costs two atomic loads, and args is not
    // run, so no text is formatted.
    if (!gAnyFault.load(std::memory_order_relaxed) && !gRecording.load(std::memory_order_relaxed))
        return FMOD_OK;
    Seams& seams = GetSeams();
    std::lock_guard<std::mutex> guard(seams.lock);
    if (gRecording.load())
    {
        std::string line = call;
        // The text is built here, under the seams' lock, just for a recorded call. An empty text
        // leaves the line as the bare call name without a trailing space.
        const std::string text = args();
        if (!text.empty())
            line += " " + text;
        seams.calls.push_back(line);
    }
    // The lookup comes after the recording, so a call that is made to fail still shows up in the
    // trace. A fault is not used up: it answers the same call again until it is cleared or
    // replaced.
    auto fault = seams.faults.find(call);
    return fault == seams.faults.end() ? FMOD_OK : fault->second;
}
// Stands for a call without arguments, or one whose arguments are not worth a trace; Enter then
// records the name alone.
inline std::string NoArgs()
{
    return std::string();
}
// Goes first in a public method, before parameter checks and locks, so a fault returns with
// nothing changed and with output parameters untouched. The arguments are wrapped in a lambda,
// which is why they may be costly to format: Enter runs it while recording and not otherwise.
#define KIT_ENTER(call, ...)                                                                                           \
    do                                                                                                                 \
    {                                                                                                                  \
        const FMOD_RESULT entered = Enter(call, [&] { return __VA_ARGS__; });                                          \
        if (entered != FMOD_OK)                                                                                        \
            return entered;                                                                                            \
    } while (0)

bool Finite(float value)
{
    return std::isfinite(value);
}
// A null vector passes, because the 3D setters read null as "leave this value alone". Callers that
// need a vector test for null themselves.
bool Finite(const FMOD_VECTOR* v)
{
    return v == nullptr || (std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
}

// Millibels are hundredths of a decibel, so the divisor is 100 x 20. For example 0 gives 1, -2000
// gives 0.1 and -10000 gives 0.00001, which is very quiet but not zero.
float MillibelsToGain(float millibels)
{
    return std::pow(10.0f, millibels / 2000.0f);
}

FMOD_VECTOR Sub(const FMOD_VECTOR& a, const FMOD_VECTOR& b)
{
    return FMOD_VECTOR{ a.x - b.x, a.y - b.y, a.z - b.z };
}
float Dot(const FMOD_VECTOR& a, const FMOD_VECTOR& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The order matters to Apply, which takes right as up x forward: up (0,1,0) and forward (0,0,1)
// give (1,0,0). Swapped operands would mirror left and right.
FMOD_VECTOR Cross(const FMOD_VECTOR& a, const FMOD_VECTOR& b)
{
    return FMOD_VECTOR{ a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}
float Length(const FMOD_VECTOR& a)
{
    return std::sqrt(Dot(a, a));
}
FMOD_VECTOR Scale(const FMOD_VECTOR& a, float s)
{
    return FMOD_VECTOR{ a.x * s, a.y * s, a.z * s };
}

// Magnitude of a second-order low-pass or high-pass response at `frequency`.
float SecondOrderGain(bool highPass, float cutoff, float resonance, float frequency)
{
    // The floors keep the two divisions below defined when a unit is given a zero or negative
    // cutoff or resonance.
    cutoff = std::max(cutoff, 1.0f);
    resonance = std::max(resonance, 0.01f);
    // At the cutoff x is 1 and the gain equals the resonance. With cutoff 5000 and resonance 1, a
    // high-pass at 250 Hz has x = 0.05 and a gain of about 0.0025, while a low-pass there is about
    // 1.
    const double x = frequency / cutoff;
    const double denominator = std::sqrt((1.0 - x * x) * (1.0 - x * x) + (x / resonance) * (x / resonance));
    // A resonance above 1 would lift the response over unity near the cutoff. The next line caps
    // it at 1, so a unit can cut a band but not boost it.
    double gain = (highPass ? x * x : 1.0) / std::max(denominator, 1e-9);
    return static_cast<float>(std::min(1.0, std::max(0.0, gain)));
}

// Frames in one decoded block. Four blocks queued on a source make 8192 frames, about 171 ms at
// 48000 Hz, and the stream thread keeps up to as many again decoded ahead.
const int kStreamBlockFrames = 2048;
const int kStreamBlocksQueued = 4;
// Longest stretch mixed between two rounds of Sync and CollectEnded. At equal rates and pitch 1 a
// slice uses 1024 of a source's 8192 queued frames; it would use up the whole queue at pitch 8.
const int kRenderSliceFrames = 1024;
// Enough output for the largest request on a group: getSpectrum with 8192 bins looks at the last
// 16384 samples of a channel. getWaveData takes this as its limit too.
const size_t kHistoryFrames = 16384;
} // namespace

// --- Error texts
const char* FMOD_ErrorString(FMOD_RESULT result)
{
    switch (result)
    {
    case FMOD_OK:
        return "No errors.";
    case FMOD_ERR_FILE_COULDNOTSEEK:
        return "The file could not be repositioned.";
    case FMOD_ERR_FILE_EOF:
        return "The end of the file was reached before the data asked for.";
    case FMOD_ERR_FILE_NOTFOUND:
        return "The file was not found.";
    case FMOD_ERR_FORMAT:
        return "The sound's format is not supported or its data does not decode.";
    case FMOD_ERR_INITIALIZATION:
        return "The audio system has not been initialised.";
    case FMOD_ERR_INITIALIZED:
        return "This can only be done before the audio system is initialised.";
    case FMOD_ERR_INVALID_HANDLE:
        return "The handle no longer names a live object (it was stopped, ended or taken).";
    case FMOD_ERR_INVALID_PARAM:
        return "A parameter is out of range or not a finite number.";
    case FMOD_ERR_MEMORY:
        return "Not enough memory or resources.";
    case FMOD_ERR_NOTREADY:
        return "The data is not ready yet.";
    case FMOD_ERR_OUTPUT_INIT:
        return "The output device could not be opened.";
    case FMOD_ERR_UNSUPPORTED:
        return "This operation is not supported here.";
    case FMOD_ERR_TOOMANYSENDS:
        return "A channel's path needs more effect sends than the device grants.";
    default:
        return "Unknown error.";
    }
}

// Also sizes the interleaved output, and System::init picks the OpenAL layout from this number, so
// a new count here needs a case there. Modes without a case of their own, stereo among them, give
// 2.
int FMOD_SpeakerModeChannels(FMOD_SPEAKERMODE mode)
{
    switch (mode)
    {
    case FMOD_SPEAKERMODE_MONO:
        return 1;
    case FMOD_SPEAKERMODE_QUAD:
        return 4;
    case FMOD_SPEAKERMODE_SURROUND:
    case FMOD_SPEAKERMODE_5POINT1:
        return 6;
    case FMOD_SPEAKERMODE_7POINT1:
        return 8;
    default:
        return 2;
    }
}

namespace FMOD
{
struct GroupImpl;
struct DSPImpl;
struct SoundImpl;
struct ReverbImpl;

// A channel that decodes as it plays gets its blocks from the kit's stream
// thread, which decodes ahead of the render; the render takes them in
// order, waiting for one it needs, so a run renders the same samples
// however the threads are timed. Guarded by the system's stream lock.
struct StreamFeed
{
    // Not owned: it belongs to the channel or to the stream's sound. DropFeed sets it to null
    // under the stream lock before the owner may delete it.
    Decoder* decoder = nullptr;
    bool loops = false;
    // Set by DecodeBlock when the decoder could not fill a block. Blocks may still be waiting in
    // ready, so a reader has to empty ready before it takes this as the end.
    bool end = false;
    // Cleared by DropFeed. The stream thread then removes the feed from its list on its next
    // round, so a channel does not have to search the list itself.
    bool active = true;
    std::deque<std::vector<float>> ready;
};

// One playing slot. The OpenAL source, the filters and the spare buffers belong to the slot and
// outlive a play; the rest describes the current play and is set afresh by playSound.
struct ChannelRecord
{
    bool inUse = false;
    // Raised each time the slot is freed. A Channel handle carries the number it was made with, so
    // a handle from an earlier play no longer matches and is refused by Resolve.
    uint32_t generation = 1;
    Channel* handle = nullptr;
    ALuint source = 0;
    ALuint directFilter = 0;
    std::vector<ALuint> sendFilters;
    SoundImpl* sound = nullptr;
    GroupImpl* group = nullptr;
    bool paused = true;
    // Output clock, in frames, at which the channel may sound. 0 means at once, since the clock is
    // never below it.
    uint64_t startClock = 0;
    float volume = 1.0f;
    float frequency = 48000.0f;
    float pan = 0.0f;
    bool mute = false;
    int priority = 128;
    FMOD_MODE mode = 0;
    FMOD_VECTOR position{ 0, 0, 0 };
    FMOD_VECTOR velocity{ 0, 0, 0 };
    FMOD_VECTOR coneOrientation{ 0, 0, 1 };
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
    float coneInside = 360.0f;
    float coneOutside = 360.0f;
    float coneOutsideVolume = 1.0f;
    float panLevel = 1.0f;
    float spread = 0.0f;
    float dopplerLevel = 1.0f;
    void* userData = nullptr;
    uint64_t playOrder = 0;
    // Channels that decode as they play (compressed samples and streams).
    std::unique_ptr<Decoder> ownDecoder;
    // The decoder in use, or null for a sample that plays from one OpenAL buffer. It points at
    // ownDecoder for a compressed sample and at the sound's streamDecoder for a stream. Much of
    // the code tells the two kinds of channel apart by this pointer.
    Decoder* decoder = nullptr;
    std::shared_ptr<StreamFeed> feed;
    // Frame in the sound at which the oldest queued block starts. OpenAL counts its offset from
    // the start of the queue, so the position is this base plus that offset.
    uint64_t positionBase = 0;
    // Where a sample's channel starts: OpenAL keeps an offset given before
    // the first play without reporting it.
    uint64_t startOffset = 0;
    // The feed has ended and its last block has been queued. The channel itself ends later, once
    // those blocks have been played.
    bool decodeEnd = false;
    // Buffers on the source, oldest first. queuedPcm holds the same blocks as samples in the same
    // order, so both must be pushed and popped together; the samples serve getWaveData,
    // getSpectrum and the position count.
    std::deque<ALuint> queued;
    std::deque<std::vector<float>> queuedPcm;
    // OpenAL buffers free for reuse. They stay with the slot between plays and are deleted by
    // CloseDevice.
    std::vector<ALuint> spareBuffers;
    // True once the source has been told to play in this play or since the last seek. CollectEnded
    // needs it to tell a channel that ran out from one that has not begun.
    bool alStarted = false;
    // What the source was last given: unchanged values are not sent again.
    struct Sent
    {
        // The negative starting values, like the 2s of the direction, cannot come out of Apply:
        // gain is not negative, a pitch is sent only when positive and a direction has length 1.
        // The first Apply of a play therefore sends these values.
        float gain = -1.0f, pitch = -1.0f, radius = -1.0f;
        FMOD_VECTOR direction{ 2.0f, 2.0f, 2.0f };
        int looping = -1;
        float direct[3] = { -1.0f, -1.0f, -1.0f };
        std::vector<std::array<float, 5>> sends;
    } sent;
};

// What a Sound pointer really points at. A plain sample keeps its decoded pcm and shares one
// OpenAL buffer among its channels; a compressed sample keeps its source and opens a decoder for
// each play; a stream has a single decoder and thus a single channel.
struct SoundImpl : Sound
{
    SystemState* system = nullptr;
    FMOD_MODE mode = 0;
    int type = 0;
    int channels = 1;
    int rate = 48000;
    int bits = 16;
    uint64_t frames = 0;
    bool decodes = false; // a stream or a compressed sample
    bool stream = false;
    // Made at the first play rather than at loading, because createSound does not need a context.
    // CloseDevice deletes it and puts 0 back, so a later init can build it again from pcm.
    ALuint buffer = 0;
    std::vector<float> pcm;
    ByteSource source;
    int suggestedType = 0;
    RawFormat raw;
    std::unique_ptr<Decoder> streamDecoder;
    // Slot that currently plays this stream, or -1. playSound frees that slot before it starts the
    // stream again, since two channels cannot share one decoder's read position.
    int streamSlot = -1;
};

// A node in the mixing tree. Volumes multiply and units chain along the parent links up to a node
// without a parent, so those links must not form a ring.
struct GroupImpl : ChannelGroup
{
    SystemState* system = nullptr;
    std::string name;
    GroupImpl* parent = nullptr;
    std::vector<GroupImpl*> children;
    // In processing order. A filter here shapes the effect sends that come after it, as well as
    // the direct sound.
    std::vector<DSPImpl*> dsps;
    float volume = 1.0f;
    bool master = false;
};

// An effect or filter unit. A low-pass or high-pass keeps effect and slot at 0 and is folded into
// the filters of each channel; the others own an OpenAL effect and the slot that channels send to.
struct DSPImpl : DSP
{
    SystemState* system = nullptr;
    FMOD_DSP_TYPE type = FMOD_DSP_TYPE_UNKNOWN;
    // Room for 16 values where the largest unit in createDSPByType uses 15. parameterCount is the
    // limit that setParameter and getParameter check.
    float parameters[16] = {};
    int parameterCount = 0;
    bool bypass = false;
    GroupImpl* group = nullptr;
    ALuint effect = 0;
    ALuint slot = 0;
};

// A reverb with a place in the world. It reaches 3D channels by an effect send whose level depends
// on how far the listener is from its position.
struct ReverbImpl : Reverb
{
    SystemState* system = nullptr;
    FMOD_VECTOR position{ 0, 0, 0 };
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    FMOD_REVERB_PROPERTIES properties{};
    bool active = false;
    ALuint effect = 0;
    ALuint slot = 0;
};

// Everything behind one System. The methods here expect the caller to hold lock, except for the
// stream thread, which works under streamLock alone.
struct SystemState
{
    // Recursive because lockDSP leaves it held while the same thread goes on calling methods, and
    // because a rolloff callback runs under it and may ask its channel for values. Where
    // streamLock or the seams' lock is also needed, this one is taken first.
    std::recursive_mutex lock;
    System* owner = nullptr;
    bool initialised = false;
    int output = FMOD_OUTPUTTYPE_AUTODETECT;
    int driver = 0;
    FMOD_SPEAKERMODE speakerMode = FMOD_SPEAKERMODE_STEREO;
    unsigned int dspBufferLength = 1024;
    int dspBuffers = 4;
    unsigned int streamBufferSize = 16384;
    FMOD_SYSTEM_CALLBACK callback = nullptr;
    FMOD_3D_ROLLOFFCALLBACK rolloff = nullptr;
    float dopplerScale = 1.0f;
    float distanceFactor = 1.0f;
    float rolloffScale = 1.0f;
    FMOD_VECTOR listenerPosition{ 0, 0, 0 };
    FMOD_VECTOR listenerVelocity{ 0, 0, 0 };
    FMOD_VECTOR listenerForward{ 0, 0, 1 };
    FMOD_VECTOR listenerUp{ 0, 1, 0 };
    // Frames rendered since init. It moves only in Render, so starts set with setDelay follow the
    // output and not wall time.
    uint64_t clock = 0;
    uint64_t plays = 0;
    int rate = 48000;
    int outputChannels = 2;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    int maxSends = 0;
    bool efx = false;
    std::vector<ChannelRecord> channels;
    // Handles given out by playSound. A deque does not move its elements when it grows at the end,
    // so a Channel pointer held by the caller stays readable after its play is over and can be
    // answered with an invalid-handle error.
    std::deque<Channel> handles;
    GroupImpl* masterGroup = nullptr;
    std::vector<GroupImpl*> groups;
    std::vector<SoundImpl*> sounds;
    std::vector<DSPImpl*> dsps;
    std::vector<ReverbImpl*> reverbs;
    std::vector<float> history; // the last kHistoryFrames frames of output
    // The stream thread and the feeds it decodes for.
    std::mutex streamLock;
    // Wakes the stream thread when there may be something to decode: a new feed, a block taken, a
    // seek or a stop. streamReady goes the other way, from the thread to a render that waits for a
    // block.
    std::condition_variable streamWork;
    std::condition_variable streamReady;
    std::thread streamThread;
    bool streamStop = false;
    std::vector<std::shared_ptr<StreamFeed>> feeds;
    // Scratch of Apply, kept so an update allocates nothing.
    std::vector<const DSPImpl*> m_Units;
    std::vector<std::array<float, 5>> m_Sends;
    std::vector<uint8_t> extraDriverData;

    void Bind()
    {
        // OpenAL calls act on the context current on the calling thread, and this sets it for that
        // thread alone. Code that may be entered from any thread has to do this before its first
        // al call.
        if (context != nullptr)
            alcSetThreadContext(context);
    }

    ChannelRecord* Resolve(const Channel* channel)
    {
        // Null stands for a handle that no longer names a play. The slot range is checked as well
        // because CloseDevice empties the channel table, leaving old handles with slots that do
        // not exist.
        if (channel == nullptr || channel->m_Slot < 0 || channel->m_Slot >= static_cast<int>(channels.size()))
            return nullptr;
        ChannelRecord& record = channels[channel->m_Slot];
        if (!record.inUse || record.generation != channel->m_Generation)
            return nullptr;
        return &record;
    }

    Channel* NewHandle(int slot)
    {
        // The generation is copied at this moment, so the slot must already have been freed and
        // claimed for the new play; a handle made earlier would be stale at once.
        handles.push_back(Channel(this, slot, channels[slot].generation));
        return &handles.back();
    }

    // --- Channels
    void ReleaseBuffers(ChannelRecord& record)
    {
        if (record.source != 0)
        {
            // The order is needed: OpenAL refuses to change the buffer of a source that is playing
            // or paused. Setting buffer 0 on the stopped source detaches its whole queue, after
            // which the buffers can be filled again.
            alSourceStop(record.source);
            alSourcei(record.source, AL_BUFFER, 0);
        }
        // The buffers are kept as spares instead of being deleted, so a seek or the next play in
        // this slot need not create new ones.
        for (ALuint buffer : record.queued)
            record.spareBuffers.push_back(buffer);
        record.queued.clear();
        record.queuedPcm.clear();
    }

    void FreeChannel(ChannelRecord& record)
    {
        // Lets callers free a slot without asking first, and keeps the generation from rising for
        // a slot that is already free.
        if (!record.inUse)
            return;
        ReleaseBuffers(record);
        // The slot number is found from the record's place in the table. The test guards a stream
        // whose streamSlot names another channel, which must not be reset from here.
        if (record.sound != nullptr && record.sound->streamSlot == static_cast<int>(&record - channels.data()))
            record.sound->streamSlot = -1;
        // Has to come before the decoder is deleted. DropFeed waits for the stream lock, so when
        // it returns the stream thread is not inside this decoder and will not use it again.
        DropFeed(record);
        record.ownDecoder.reset();
        record.decoder = nullptr;
        record.inUse = false;
        record.sound = nullptr;
        record.group = nullptr;
        record.userData = nullptr;
        // From here on handles to the ended play fail in Resolve, even after the slot has been
        // given to another sound.
        ++record.generation;
    }

    bool Loops(const ChannelRecord& record) const
    {
        return (record.mode & FMOD_LOOP_NORMAL) != 0;
    }

    // Keeps a decoding channel's source supplied: takes back the blocks that were played, then
    // queues new ones up to four. It can block until the stream thread has decoded, which makes
    // the rendered samples independent of thread timing.
    void Feed(ChannelRecord& record)
    {
        if (record.decoder == nullptr)
            return;
        ALint processed = 0;
        alGetSourcei(record.source, AL_BUFFERS_PROCESSED, &processed);
        // Played blocks leave the source, queued and queuedPcm together. The size test keeps
        // front() from being used on an empty queue.
        while (processed-- > 0 && !record.queued.empty())
        {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(record.source, 1, &buffer);
            // A played block moves the base on by its frames. For instance a stereo block of 4096
            // values adds 2048, while OpenAL's own offset falls by the same amount on the unqueue,
            // so the reported position does not jump.
            record.positionBase += record.queuedPcm.front().size() / std::max(1, record.decoder->Channels());
            record.queued.pop_front();
            record.queuedPcm.pop_front();
            record.spareBuffers.push_back(buffer);
        }
        const int decoderChannels = record.decoder->Channels();
        if (record.feed == nullptr)
            return;
        StreamFeed& feed = *record.feed;
        // Held from here to the end of the method, apart from the wait, which lets go of it so
        // that the stream thread can decode. The thread does not take the system lock, so waiting
        // here while holding that lock cannot block it.
        std::unique_lock<std::mutex> streamGuard(streamLock);
        while (record.queued.size() < static_cast<size_t>(kStreamBlocksQueued) && !record.decodeEnd)
        {
            if (feed.ready.empty())
            {
                // The end counts only when ready is empty, so the last, shorter block is queued
                // before the channel is marked as finished.
                if (feed.end)
                {
                    record.decodeEnd = true;
                    break;
                }
                streamWork.notify_one();
                // The predicate also accepts end: a decoder with nothing more to give adds no
                // block, and waiting for one alone would hang the render.
                streamReady.wait(streamGuard, [&feed] { return !feed.ready.empty() || feed.end; });
                continue;
            }
            std::vector<float> pcm = std::move(feed.ready.front());
            feed.ready.pop_front();
            ALuint buffer = 0;
            if (!record.spareBuffers.empty())
            {
                buffer = record.spareBuffers.back();
                record.spareBuffers.pop_back();
            }
            else
                alGenBuffers(1, &buffer);
            // Mono and stereo are the two layouts handled here, which is why createSound turns
            // away sounds with more channels. The size is in bytes; alBufferData copies the
            // samples, so pcm can then be moved into queuedPcm.
            alBufferData(buffer, decoderChannels == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32, pcm.data(),
                         static_cast<ALsizei>(pcm.size() * sizeof(float)), record.decoder->Rate());
            alSourceQueueBuffers(record.source, 1, &buffer);
            record.queued.push_back(buffer);
            record.queuedPcm.push_back(std::move(pcm));
        }
        // What was taken is decoded again ahead.
        streamWork.notify_one();
    }

    // --- The stream thread
    void AddFeed(ChannelRecord& record)
    {
        // Shared between the channel and the thread's list, so the feed stays valid in the list
        // after the channel has let go of it.
        std::shared_ptr<StreamFeed> feed = std::make_shared<StreamFeed>();
        feed->decoder = record.decoder;
        feed->loops = Loops(record);
        {
            std::lock_guard<std::mutex> streamGuard(streamLock);
            feeds.push_back(feed);
        }
        record.feed = feed;
        streamWork.notify_one();
    }

    // The thread lets go of the feed's decoder before it may go.
    void DropFeed(ChannelRecord& record)
    {
        if (record.feed == nullptr)
            return;
        // The stream thread decodes while holding this lock, so getting it means that no decode is
        // under way.
        std::lock_guard<std::mutex> streamGuard(streamLock);
        record.feed->active = false;
        record.feed->decoder = nullptr;
        record.feed.reset();
    }

    void SeekFeed(ChannelRecord& record, uint64_t frame)
    {
        // The decoder is also used by the stream thread, so the seek needs the lock. Blocks
        // decoded ahead belong to the old position and are thrown away, and end is cleared because
        // the new position may have data again.
        std::lock_guard<std::mutex> streamGuard(streamLock);
        record.decoder->Seek(frame);
        if (record.feed != nullptr)
        {
            record.feed->ready.clear();
            record.feed->end = false;
        }
        streamWork.notify_one();
    }

    // The stream thread reads a copy of the loop flag, because the record is guarded by another
    // lock. Blocks already decoded ahead keep the samples they have.
    void SetFeedLooping(ChannelRecord& record)
    {
        if (record.feed == nullptr)
            return;
        std::lock_guard<std::mutex> streamGuard(streamLock);
        record.feed->loops = Loops(record);
    }

    // One block of a feed: its decoder's next frames, from the start again when it loops.
    static void DecodeBlock(StreamFeed& feed)
    {
        const int decoderChannels = feed.decoder->Channels();
        std::vector<float> pcm(static_cast<size_t>(kStreamBlockFrames) * static_cast<size_t>(decoderChannels));
        uint64_t got = feed.decoder->Read(pcm.data(), kStreamBlockFrames);
        // Starts over as often as it takes to fill the block, so a loop has no gap. A looping
        // sound of 500 frames gives 500, then 1000, 1500, 2000 and a last part of 48 to reach
        // 2048.
        while (got < static_cast<uint64_t>(kStreamBlockFrames) && feed.loops && feed.decoder->Seek(0))
        {
            const uint64_t more = feed.decoder->Read(pcm.data() + got * static_cast<uint64_t>(decoderChannels),
                                                     kStreamBlockFrames - got);
            // A decoder that gives nothing right after a seek to the start would otherwise keep
            // this loop running for ever.
            if (more == 0)
                break;
            got += more;
        }
        // A short block means the end. A non-looping sound of 5000 frames gives blocks of 2048,
        // 2048 and 904, and the third sets end. With exactly 4096 frames a third read gives 0,
        // which sets end without adding a block.
        if (got < static_cast<uint64_t>(kStreamBlockFrames))
            feed.end = true;
        if (got == 0)
            return;
        pcm.resize(static_cast<size_t>(got) * static_cast<size_t>(decoderChannels));
        feed.ready.push_back(std::move(pcm));
    }

    void StreamThread()
    {
        // Held for the thread's whole life except while it waits. Feeds therefore cannot be added,
        // seeked or dropped while a block is being decoded.
        std::unique_lock<std::mutex> streamGuard(streamLock);
        while (!streamStop)
        {
            bool decoded = false;
            // Dropped feeds go before the loop below, whose calls use feed->decoder, a null
            // pointer in a dropped feed.
            feeds.erase(std::remove_if(feeds.begin(), feeds.end(),
                                       [](const std::shared_ptr<StreamFeed>& feed) { return !feed->active; }),
                        feeds.end());
            // One block per feed and round, so a feed that needs several blocks does not hold up
            // the others. A feed with four blocks ready is left alone until Feed takes one.
            for (const std::shared_ptr<StreamFeed>& feed : feeds)
                if (feed->active && !feed->end && feed->ready.size() < static_cast<size_t>(kStreamBlocksQueued))
                {
                    DecodeBlock(*feed);
                    decoded = true;
                }
            // After work the thread goes round again and sleeps only when no feed wanted a block.
            // The checks and the start of the wait happen under the same lock, so a notify given
            // after a change made under that lock is not missed.
            if (decoded)
                streamReady.notify_all();
            else
                streamWork.wait(streamGuard);
        }
    }

    void StartStreamThread()
    {
        streamStop = false;
        streamThread = std::thread([this] { StreamThread(); });
    }

    void StopStreamThread()
    {
        // CloseDevice also runs when init failed before the thread was started, and again for a
        // system that is already closed; there is nothing to join then.
        if (!streamThread.joinable())
            return;
        {
            std::lock_guard<std::mutex> streamGuard(streamLock);
            // Set under the lock so that the change cannot fall between the thread's test of
            // streamStop and its wait, where the wake-up would be lost.
            streamStop = true;
        }
        streamWork.notify_all();
        streamThread.join();
    }

    bool WantsToSound(const ChannelRecord& record) const
    {
        // The one rule for whether a source should be running now. A frequency of 0 or below holds
        // the channel in place, as a pause does, since OpenAL has no pitch of 0 or less.
        return record.inUse && !record.paused && clock >= record.startClock && record.frequency > 0.0f;
    }

    // Brings the source's state in line with WantsToSound: starts or resumes it, or pauses it. It
    // is called after a change of pause, delay, frequency or position and before each rendered
    // slice.
    void Sync(ChannelRecord& record)
    {
        if (!record.inUse)
            return;
        ALint state = AL_INITIAL;
        alGetSourcei(record.source, AL_SOURCE_STATE, &state);
        if (WantsToSound(record))
        {
            Feed(record);
            // A decoding channel with nothing queued is not started, as its source would stop at
            // once. A source that was stopped would begin again here, so Render runs CollectEnded
            // after each slice to free ended channels before the next Sync.
            if (state != AL_PLAYING && (record.decoder == nullptr || !record.queued.empty()))
            {
                alSourcePlay(record.source);
                record.alStarted = true;
            }
        }
        else if (state == AL_PLAYING)
            alSourcePause(record.source);
    }

    // A channel that played to its end is free, its handles invalid.
    void CollectEnded()
    {
        for (ChannelRecord& record : channels)
        {
            // Channels that are paused, delayed or not yet started are skipped. For them a source
            // that does not run is the wanted state and not an end.
            if (!record.inUse || !record.alStarted || !WantsToSound(record))
                continue;
            ALint state = AL_INITIAL;
            alGetSourcei(record.source, AL_SOURCE_STATE, &state);
            if (state != AL_STOPPED)
                continue;
            if (record.decoder != nullptr)
            {
                // A decoding source also stops when it runs out of queued blocks. Feed takes those
                // back and queues what has been decoded since; the channel is over only if the
                // decoder has ended and nothing is queued.
                Feed(record);
                if (!record.decodeEnd || !record.queued.empty())
                {
                    // Caught up with the decoder: go on.
                    if (!record.queued.empty())
                        alSourcePlay(record.source);
                    continue;
                }
            }
            FreeChannel(record);
        }
    }

    uint64_t PositionFrames(ChannelRecord& record)
    {
        // A sample that has not been started answers with the offset it was told to start from.
        if (record.decoder == nullptr && !record.alStarted)
            return record.startOffset;
        ALint offset = 0;
        alGetSourcei(record.source, AL_SAMPLE_OFFSET, &offset);
        uint64_t position = static_cast<uint64_t>(std::max(0, offset));
        if (record.decoder != nullptr)
            position += record.positionBase;
        const uint64_t frames = record.sound != nullptr ? record.sound->frames : 0;
        // The base of a looping stream keeps growing with each pass, so it is folded back into the
        // sound: frame 25000 of a 10000-frame loop reads as 5000. An unknown length of 0 is left
        // unfolded, which also avoids a division by zero.
        if (frames > 0 && Loops(record))
            position %= frames;
        return position;
    }

    void SetPositionFrames(ChannelRecord& record, uint64_t frame)
    {
        if (record.decoder == nullptr)
        {
            // Remembered for PositionFrames, because the source does not report an offset that was
            // set before its first play.
            record.startOffset = frame;
            alSourcei(record.source, AL_SAMPLE_OFFSET, static_cast<ALint>(frame));
            return;
        }
        // A decoding channel starts afresh at the new frame: old blocks leave the source first,
        // then the feed is seeked, then the base is set so that an offset of 0 means this frame.
        // Sync fills the queue again and plays if the channel should sound.
        ReleaseBuffers(record);
        SeekFeed(record, frame);
        record.positionBase = frame;
        record.decodeEnd = false;
        record.alStarted = false;
        Sync(record);
    }

    // --- The mix parameters of one channel
    float GroupVolume(const GroupImpl* group) const
    {
        // Product of the volumes up the tree: a group at 0.5 under a parent at 0.8 gives 0.4. The
        // walk ends at a group without a parent, which need not be the master group.
        float volume = 1.0f;
        for (; group != nullptr; group = group->parent)
            volume *= group->volume;
        return volume;
    }

    // The units on a channel's path in processing order: its group's chain,
    // then each parent's, up to the group at the top of its tree.
    void PathUnits(const GroupImpl* group, std::vector<const DSPImpl*>* units) const
    {
        // The vector is the caller's scratch space; clearing keeps its capacity. Bypassed units
        // are left out, so they affect neither the filters nor the sends.
        units->clear();
        for (; group != nullptr; group = group->parent)
            for (const DSPImpl* dsp : group->dsps)
                if (!dsp->bypass)
                    units->push_back(dsp);
    }

    static bool IsFilter(FMOD_DSP_TYPE type)
    {
        return type == FMOD_DSP_TYPE_LOWPASS || type == FMOD_DSP_TYPE_HIGHPASS;
    }

    // Approximates a filter by its gain at two frequencies, 250 Hz for the low band and 5000 Hz
    // for the high, the form an OpenAL band-pass filter takes. The gains multiply into low and
    // high, so several filters on one path add up.
    static void FilterGains(const DSPImpl* dsp, float* low, float* high)
    {
        const bool highPass = dsp->type == FMOD_DSP_TYPE_HIGHPASS;
        *low *= SecondOrderGain(highPass, dsp->parameters[0], dsp->parameters[1], 250.0f);
        *high *= SecondOrderGain(highPass, dsp->parameters[0], dsp->parameters[1], 5000.0f);
    }

    // How much of the unfiltered path remains beside an effect; Apply multiplies these along the
    // path. Distortion gives 0, so a distorted channel is heard through its send alone, while
    // types without a case leave the direct sound as it is.
    static float DryLevel(const DSPImpl* dsp)
    {
        switch (dsp->type)
        {
        case FMOD_DSP_TYPE_ECHO:
            return dsp->parameters[3];
        case FMOD_DSP_TYPE_DISTORTION:
            return 0.0f;
        case FMOD_DSP_TYPE_CHORUS:
            return dsp->parameters[0];
        case FMOD_DSP_TYPE_SFXREVERB:
            return MillibelsToGain(dsp->parameters[0]);
        default:
            return 1.0f;
        }
    }

    // Level of the send into the effect. The chorus unit has three wet parameters but a single
    // send, so their average is used: the defaults of 0.5 each give 0.5.
    static float WetLevel(const DSPImpl* dsp)
    {
        switch (dsp->type)
        {
        case FMOD_DSP_TYPE_ECHO:
            return dsp->parameters[4];
        case FMOD_DSP_TYPE_CHORUS:
            return (dsp->parameters[1] + dsp->parameters[2] + dsp->parameters[3]) / 3.0f;
        default:
            return 1.0f;
        }
    }

    void SetBandPass(ALuint filter, float gain, float low, float high)
    {
        // The type is set first because it decides which parameters the filter accepts. The clamps
        // to 0..1 keep the values inside the range OpenAL allows for these gains.
        alFilteri(filter, AL_FILTER_TYPE, AL_FILTER_BANDPASS);
        alFilterf(filter, AL_BANDPASS_GAIN, std::min(1.0f, std::max(0.0f, gain)));
        alFilterf(filter, AL_BANDPASS_GAINLF, std::min(1.0f, std::max(0.0f, low)));
        alFilterf(filter, AL_BANDPASS_GAINHF, std::min(1.0f, std::max(0.0f, high)));
    }

    // Works out the channel's gain, pitch, direction, spread, filters and sends from the stored
    // values and gives the source what has changed since last time. update runs it for the whole
    // table; playSound and setPaused(false) run it for one channel, so that it does not start with
    // old values.
    void Apply(ChannelRecord& record)
    {
        if (!record.inUse || record.sound == nullptr)
            return;
        const bool is3D = (record.mode & FMOD_3D) != 0;
        // The channel's own volume stays stored while muted, so getVolume still reports it and
        // unmuting brings it back.
        float gain = record.mute ? 0.0f : record.volume * GroupVolume(record.group);
        // OpenAL plays a buffer at its own rate times the pitch, so a 44100 Hz sound set to 22050
        // gets 0.5.
        float pitch = record.frequency / static_cast<float>(std::max(1, record.sound->rate));
        // Pan turns into an angle from -90 to 90 degrees. 0.5 gives 45 degrees and the direction
        // (0.707, 0, 0.707), ahead to the right; a pan of 1 lies fully to the right.
        const float panAngle = std::max(-1.0f, std::min(1.0f, record.pan)) * static_cast<float>(M_PI) * 0.5f;
        // Listener space: x right, y up, z ahead.
        FMOD_VECTOR direction{ std::sin(panAngle), 0.0f, std::cos(panAngle) };
        if (is3D)
        {
            const FMOD_VECTOR offset = Sub(record.position, listenerPosition);
            const float distance = Length(offset);
            float factor = 1.0f;
            // The callback decides the attenuation alone when there is one. Otherwise the gain
            // falls as minimum distance over distance: with a minimum of 2, a channel 10 away gets
            // 0.2 and one closer than 2 gets 1. A callback result that is negative or not finite
            // counts as silence.
            if (rolloff != nullptr)
                factor = rolloff(record.handle, distance);
            else
                factor = record.minDistance / std::max(distance, std::max(record.minDistance, 1e-6f));
            if (!std::isfinite(factor) || factor < 0.0f)
                factor = 0.0f;
            gain *= factor;
            const FMOD_VECTOR forward = listenerForward;
            const FMOD_VECTOR up = listenerUp;
            // The offset is projected on the listener's three axes to get a direction in listener
            // space. It has to be worked out here because the sources are listener-relative and
            // OpenAL's own listener stays at the origin.
            const FMOD_VECTOR right = Cross(up, forward);
            FMOD_VECTOR local{ Dot(offset, right), Dot(offset, up), Dot(offset, forward) };
            const float localLength = Length(local);
            // Blends from the 2D pan direction at 0 to the true direction at 1. With pan 0 and a
            // source straight to the right, 0.5 gives (0.5, 0, 0.5), which is scaled back to
            // length 1 and is heard at 45 degrees.
            const float level = std::max(0.0f, std::min(1.0f, record.panLevel));
            if (localLength > 1e-6f)
            {
                local = Scale(local, 1.0f / localLength);
                FMOD_VECTOR blended{ direction.x + (local.x - direction.x) * level,
                                     direction.y + (local.y - direction.y) * level,
                                     direction.z + (local.z - direction.z) * level };
                const float blendedLength = Length(blended);
                // Opposite directions cancel at a level of 0.5, leaving nothing to normalise; the
                // 2D direction is kept then.
                if (blendedLength > 1e-6f)
                    direction = Scale(blended, 1.0f / blendedLength);
            }
            // Doppler along the line from the channel to the listener.
            if (localLength > 1e-6f)
            {
                // Unit vector towards the listener. The division needs distance above 0, which the
                // test on localLength ensures, as a zero offset has no length in listener space
                // either.
                const FMOD_VECTOR toListener = Scale(offset, -1.0f / distance);
                const float scale = dopplerScale * record.dopplerLevel;
                const float listenerSpeed = Dot(listenerVelocity, toListener);
                const float sourceSpeed = Dot(record.velocity, toListener);
                // 343 is the speed of sound in metres per second. A source coming closer at 34.3
                // with scale 1 gives 343 / 308.7, about 1.11 times the pitch. The floor of 1 keeps
                // the quotient finite when the source moves at the speed of sound or faster.
                const float denominator = std::max(1.0f, 343.0f - scale * sourceSpeed);
                const float numerator = std::max(0.0f, 343.0f - scale * listenerSpeed);
                pitch *= numerator / denominator;
            }
        }
        ChannelRecord::Sent& sent = record.sent;
        if (gain != sent.gain)
            alSourcef(record.source, AL_GAIN, sent.gain = gain);
        // A pitch that is zero, negative or not finite is not sent, and the source keeps its last
        // one; WantsToSound already holds back channels with such a frequency. The upper limit
        // applies to the compared value too, so a capped pitch is not sent again on each update.
        if (pitch > 0.0f && std::isfinite(pitch) && std::min(pitch, 255.0f) != sent.pitch)
            alSourcef(record.source, AL_PITCH, sent.pitch = std::min(pitch, 255.0f));
        // OpenAL looks down its negative z.
        if (direction.x != sent.direction.x || direction.y != sent.direction.y || direction.z != sent.direction.z)
        {
            sent.direction = direction;
            alSource3f(record.source, AL_POSITION, direction.x, direction.y, -direction.z);
        }
        // The spread angle becomes a source radius: 90 degrees give 0.25, the full 360 give 1.
        // Positions lie at distance 1 from the listener, so a radius of 1 reaches the listener.
        const float radius = std::max(0.0f, std::min(1.0f, record.spread / 360.0f));
        if (radius != sent.radius)
            alSourcef(record.source, AL_SOURCE_RADIUS, sent.radius = radius);
        // OpenAL may loop a single buffer by itself. On a decoding channel it would repeat the few
        // queued blocks, so there the stream thread does the looping and this stays off.
        const int looping = record.decoder == nullptr && Loops(record) ? AL_TRUE : AL_FALSE;
        if (looping != sent.looping)
            alSourcei(record.source, AL_LOOPING, sent.looping = looping);
        // Without the effects extension there are no filters or slots to set: directFilter is 0
        // and sendFilters is empty.
        if (!efx)
            return;

        std::vector<const DSPImpl*>& units = m_Units;
        PathUnits(record.group, &units);
        float low = 1.0f, high = 1.0f, dry = 1.0f;
        // (slot, wet, low, high) of each send in order.
        std::vector<std::array<float, 5>>& sends = m_Sends;
        sends.clear();
        // The order of the chain matters. In low-pass, echo, high-pass the echo's send is shaped
        // by the low-pass only, since low and high are copied when the echo is met, while the
        // direct path ends up with both filters.
        for (const DSPImpl* dsp : units)
        {
            if (IsFilter(dsp->type))
            {
                FilterGains(dsp, &low, &high);
                continue;
            }
            // Such a unit has no OpenAL effect, for example because MakeSlot failed. It is passed
            // over entirely, so its dry level does not lower the direct sound either.
            if (dsp->slot == 0)
                continue;
            dry *= DryLevel(dsp);
            // The slot number is stored as a float beside the levels so that a whole send can be
            // compared at once; floats hold whole numbers exactly up to 16777216.
            if (static_cast<int>(sends.size()) < maxSends)
                sends.push_back({ static_cast<float>(dsp->slot), WetLevel(dsp), low, high, 0.0f });
        }
        if (is3D)
        {
            // Reverbs take the sends that the group units have left over, in the order they were
            // created. They are not filtered, and 2D channels do not get them.
            for (const ReverbImpl* reverb : reverbs)
            {
                if (!reverb->active || reverb->slot == 0 || static_cast<int>(sends.size()) >= maxSends)
                    continue;
                // Measured from the listener, not from the channel, so a reverb has the same
                // weight for the 3D channels that reach it. With a minimum of 5 and a maximum of
                // 15, a listener 10 away gets (15 - 10) / 10 = 0.5. Equal distances cannot divide
                // by zero, because one of the two tests then settles the case.
                const float distance = Length(Sub(listenerPosition, reverb->position));
                float weight = 0.0f;
                if (distance <= reverb->minDistance)
                    weight = 1.0f;
                else if (distance < reverb->maxDistance)
                    weight = (reverb->maxDistance - distance) / (reverb->maxDistance - reverb->minDistance);
                sends.push_back({ static_cast<float>(reverb->slot), weight, 1.0f, 1.0f, 0.0f });
            }
        }
        if (sends != sent.sends)
        {
            // Goes over the sends the device grants and not just those in use, so a send left from
            // a longer list is unplugged.
            for (int send = 0; send < maxSends; ++send)
            {
                if (send < static_cast<int>(sends.size()))
                {
                    const std::array<float, 5>& s = sends[static_cast<size_t>(send)];
                    SetBandPass(record.sendFilters[static_cast<size_t>(send)], s[1], s[2], s[3]);
                    // The filter is attached again after a change because a source copies the
                    // filter's values when it is set; altering the filter object alone would not
                    // be heard.
                    alSource3i(record.source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(s[0]), send,
                               static_cast<ALint>(record.sendFilters[static_cast<size_t>(send)]));
                }
                else
                    alSource3i(record.source, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, send, AL_FILTER_NULL);
            }
            sent.sends = sends;
        }
        // The direct path carries the product of the dry levels and the filters of the whole
        // chain. When the three are 1 the filter is taken off instead of being set to a neutral
        // one.
        if (dry != sent.direct[0] || low != sent.direct[1] || high != sent.direct[2])
        {
            sent.direct[0] = dry;
            sent.direct[1] = low;
            sent.direct[2] = high;
            if (low == 1.0f && high == 1.0f && dry == 1.0f)
                alSourcei(record.source, AL_DIRECT_FILTER, AL_FILTER_NULL);
            else
            {
                SetBandPass(record.directFilter, dry, low, high);
                alSourcei(record.source, AL_DIRECT_FILTER, static_cast<ALint>(record.directFilter));
            }
        }
    }

    // --- Effects
    void ApplyEffect(DSPImpl* dsp)
    {
        // Filters have no effect object, nor does a unit whose slot could not be made. Their
        // parameters are read by FilterGains or not at all.
        if (dsp->effect == 0)
            return;
        // Parameters sit at fixed positions for each type, matching the defaults in
        // createDSPByType. They are clamped to OpenAL's ranges only here, so getParameter still
        // returns what the caller set.
        const float* p = dsp->parameters;
        auto clamp = [](float v, float lo, float hi) { return std::max(lo, std::min(hi, v)); };
        switch (dsp->type)
        {
        case FMOD_DSP_TYPE_ECHO:
            // Milliseconds to seconds, limited to OpenAL's longest echo delay. The default of 500
            // ms would be 0.5 s and is cut to 0.207 s.
            alEffectf(dsp->effect, AL_ECHO_DELAY, clamp(p[0] / 1000.0f, 0.0f, 0.207f));
            alEffectf(dsp->effect, AL_ECHO_LRDELAY, 0.0f);
            alEffectf(dsp->effect, AL_ECHO_DAMPING, 0.0f);
            alEffectf(dsp->effect, AL_ECHO_FEEDBACK, clamp(p[1], 0.0f, 1.0f));
            alEffectf(dsp->effect, AL_ECHO_SPREAD, 0.0f);
            break;
        case FMOD_DSP_TYPE_DISTORTION:
            alEffectf(dsp->effect, AL_DISTORTION_EDGE, clamp(p[0], 0.0f, 1.0f));
            alEffectf(dsp->effect, AL_DISTORTION_GAIN, 1.0f);
            alEffectf(dsp->effect, AL_DISTORTION_LOWPASS_CUTOFF, 24000.0f);
            break;
        case FMOD_DSP_TYPE_CHORUS:
            alEffecti(dsp->effect, AL_CHORUS_WAVEFORM, AL_CHORUS_WAVEFORM_SINUSOID);
            alEffectf(dsp->effect, AL_CHORUS_DELAY, clamp(p[4] / 1000.0f, 0.0f, 0.016f));
            alEffectf(dsp->effect, AL_CHORUS_RATE, clamp(p[5], 0.0f, 10.0f));
            alEffectf(dsp->effect, AL_CHORUS_DEPTH, clamp(p[6], 0.0f, 1.0f));
            alEffectf(dsp->effect, AL_CHORUS_FEEDBACK, clamp(p[7], -1.0f, 1.0f));
            break;
        case FMOD_DSP_TYPE_SFXREVERB:
            // Levels given in millibels become linear gains, and the percentages for diffusion and
            // density are divided by 100. Parameter 0 is missing here because it is the dry level,
            // which DryLevel reads.
            alEffectf(dsp->effect, AL_EAXREVERB_GAIN, clamp(MillibelsToGain(p[1]), 0.0f, 1.0f));
            alEffectf(dsp->effect, AL_EAXREVERB_GAINHF, clamp(MillibelsToGain(p[2]), 0.0f, 1.0f));
            alEffectf(dsp->effect, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, clamp(p[3], 0.0f, 10.0f));
            alEffectf(dsp->effect, AL_EAXREVERB_DECAY_TIME, clamp(p[4], 0.1f, 20.0f));
            alEffectf(dsp->effect, AL_EAXREVERB_DECAY_HFRATIO, clamp(p[5], 0.1f, 2.0f));
            alEffectf(dsp->effect, AL_EAXREVERB_REFLECTIONS_GAIN, clamp(MillibelsToGain(p[6]), 0.0f, 3.16f));
            alEffectf(dsp->effect, AL_EAXREVERB_REFLECTIONS_DELAY, clamp(p[7], 0.0f, 0.3f));
            alEffectf(dsp->effect, AL_EAXREVERB_LATE_REVERB_GAIN, clamp(MillibelsToGain(p[8]), 0.0f, 10.0f));
            alEffectf(dsp->effect, AL_EAXREVERB_LATE_REVERB_DELAY, clamp(p[9], 0.0f, 0.1f));
            alEffectf(dsp->effect, AL_EAXREVERB_DIFFUSION, clamp(p[10] / 100.0f, 0.0f, 1.0f));
            alEffectf(dsp->effect, AL_EAXREVERB_DENSITY, clamp(p[11] / 100.0f, 0.0f, 1.0f));
            alEffectf(dsp->effect, AL_EAXREVERB_HFREFERENCE, clamp(p[12], 1000.0f, 20000.0f));
            alEffectf(dsp->effect, AL_EAXREVERB_GAINLF, clamp(MillibelsToGain(p[13]), 0.0f, 1.0f));
            alEffectf(dsp->effect, AL_EAXREVERB_LFREFERENCE, clamp(p[14], 20.0f, 1000.0f));
            break;
        default:
            return;
        }
        // A slot takes a copy of the effect when it is attached, so this has to follow the
        // parameter calls and be repeated after each change.
        alAuxiliaryEffectSloti(dsp->slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(dsp->effect));
    }

    void ApplyReverb(ReverbImpl* reverb)
    {
        // Without the effects extension, or when MakeSlot failed, the reverb has no effect object
        // and its properties are just stored.
        if (reverb->effect == 0)
            return;
        // The same conversions as for the reverb unit, from a structure that also covers echo,
        // modulation and air absorption. The structure itself is not altered, so getProperties
        // returns the values as they were given.
        const FMOD_REVERB_PROPERTIES& r = reverb->properties;
        auto clamp = [](float v, float lo, float hi) { return std::max(lo, std::min(hi, v)); };
        const ALuint e = reverb->effect;
        alEffectf(e, AL_EAXREVERB_DENSITY, clamp(r.Density / 100.0f, 0.0f, 1.0f));
        alEffectf(e, AL_EAXREVERB_DIFFUSION, clamp(r.Diffusion / 100.0f, 0.0f, 1.0f));
        alEffectf(e, AL_EAXREVERB_GAIN, clamp(MillibelsToGain(static_cast<float>(r.Room)), 0.0f, 1.0f));
        alEffectf(e, AL_EAXREVERB_GAINHF, clamp(MillibelsToGain(static_cast<float>(r.RoomHF)), 0.0f, 1.0f));
        alEffectf(e, AL_EAXREVERB_GAINLF, clamp(MillibelsToGain(static_cast<float>(r.RoomLF)), 0.0f, 1.0f));
        alEffectf(e, AL_EAXREVERB_DECAY_TIME, clamp(r.DecayTime, 0.1f, 20.0f));
        alEffectf(e, AL_EAXREVERB_DECAY_HFRATIO, clamp(r.DecayHFRatio, 0.1f, 2.0f));
        alEffectf(e, AL_EAXREVERB_DECAY_LFRATIO, clamp(r.DecayLFRatio, 0.1f, 2.0f));
        // The upper limits are OpenAL's: 1000 millibels give about 3.16 here, and 2000 give the 10
        // allowed for the late reverb below.
        alEffectf(e, AL_EAXREVERB_REFLECTIONS_GAIN,
                  clamp(MillibelsToGain(static_cast<float>(r.Reflections)), 0.0f, 3.16f));
        alEffectf(e, AL_EAXREVERB_REFLECTIONS_DELAY, clamp(r.ReflectionsDelay, 0.0f, 0.3f));
        alEffectf(e, AL_EAXREVERB_LATE_REVERB_GAIN, clamp(MillibelsToGain(static_cast<float>(r.Reverb)), 0.0f, 10.0f));
        alEffectf(e, AL_EAXREVERB_LATE_REVERB_DELAY, clamp(r.ReverbDelay, 0.0f, 0.1f));
        alEffectf(e, AL_EAXREVERB_ECHO_TIME, clamp(r.EchoTime, 0.075f, 0.25f));
        alEffectf(e, AL_EAXREVERB_ECHO_DEPTH, clamp(r.EchoDepth, 0.0f, 1.0f));
        alEffectf(e, AL_EAXREVERB_MODULATION_TIME, clamp(r.ModulationTime, 0.04f, 4.0f));
        alEffectf(e, AL_EAXREVERB_MODULATION_DEPTH, clamp(r.ModulationDepth, 0.0f, 1.0f));
        // The allowed range is narrow: -5 millibels give about 0.994, and anything under roughly
        // -99 ends up at 0.892.
        alEffectf(e, AL_EAXREVERB_AIR_ABSORPTION_GAINHF,
                  clamp(MillibelsToGain(r.AirAbsorptionHF), 0.892f, 1.0f));
        alEffectf(e, AL_EAXREVERB_HFREFERENCE, clamp(r.HFReference, 1000.0f, 20000.0f));
        alEffectf(e, AL_EAXREVERB_LFREFERENCE, clamp(r.LFReference, 20.0f, 1000.0f));
        alEffectf(e, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, clamp(r.RoomRolloffFactor, 0.0f, 10.0f));
        alAuxiliaryEffectSloti(reverb->slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(e));
    }

    // Makes an effect and a slot, or neither. On false both numbers are 0, which the rest of the
    // code reads as "no effect here", so a caller may carry on without testing the result.
    bool MakeSlot(ALenum effectType, ALuint* effect, ALuint* slot)
    {
        *effect = 0;
        *slot = 0;
        if (!efx)
            return false;
        // Clears an error left by earlier calls, which the check below would otherwise blame on
        // this slot.
        alGetError();
        alGenEffects(1, effect);
        alEffecti(*effect, AL_EFFECT_TYPE, effectType);
        alGenAuxiliaryEffectSlots(1, slot);
        // One check covers the three calls, as OpenAL keeps the first error until it is read.
        // Whichever of the two objects was made is deleted again.
        if (alGetError() != AL_NO_ERROR)
        {
            if (*effect != 0)
                alDeleteEffects(1, effect);
            if (*slot != 0)
                alDeleteAuxiliaryEffectSlots(1, slot);
            *effect = *slot = 0;
            return false;
        }
        return true;
    }

    void FreeSlot(ALuint* effect, ALuint* slot)
    {
        // The effect is detached and the slot deleted first. Callers must have unplugged the sends
        // to this slot, because OpenAL refuses to delete a slot that a source still uses. Both
        // numbers return to 0, so a second call does nothing.
        if (*slot != 0)
        {
            alAuxiliaryEffectSloti(*slot, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
            alDeleteAuxiliaryEffectSlots(1, slot);
        }
        if (*effect != 0)
            alDeleteEffects(1, effect);
        *effect = *slot = 0;
    }

    // --- Rendering
    void Render(float* out, unsigned int frames)
    {
        // Before init and after close the caller still gets a full block, of silence, and the
        // clock moves on by its length.
        if (!initialised || device == nullptr)
        {
            std::fill(out, out + static_cast<size_t>(frames) * outputChannels, 0.0f);
            clock += frames;
            return;
        }
        // Rendering may happen on a thread that has not used this context yet.
        Bind();
        unsigned int done = 0;
        while (done < frames)
        {
            // Done for each slice and not once per call, so that streams are topped up and
            // channels whose start has come begin between slices.
            for (ChannelRecord& record : channels)
                Sync(record);
            // With the clock at 10000, 4096 frames to go and a channel due at 10500, the slice
            // that would end at 11024 ends at 10500. The next round's Sync finds that the start
            // has come, and the channel's first sample is exactly frame 10500.
            uint64_t end = clock + std::min<unsigned int>(frames - done, kRenderSliceFrames);
            // A start inside the slice splits it on its sample.
            for (const ChannelRecord& record : channels)
                if (record.inUse && !record.paused && record.startClock > clock && record.startClock < end)
                    end = record.startClock;
            const unsigned int count = static_cast<unsigned int>(end - clock);
            // Writes interleaved floats for count frames. The length is at least 1, because a
            // start only shortens the slice when it lies after the current clock.
            alcRenderSamplesSOFT(device, out + static_cast<size_t>(done) * outputChannels, static_cast<ALCsizei>(count));
            clock = end;
            done += count;
            // Must run before the next Sync, which would take a source that has stopped at its end
            // for one to be started.
            CollectEnded();
        }
        const size_t values = static_cast<size_t>(frames) * outputChannels;
        const size_t keep = kHistoryFrames * outputChannels;
        // A block as long as the history replaces it. A shorter one is added at the end, and the
        // oldest values go from the front, so the history stays a whole number of frames.
        if (values >= keep)
            history.assign(out + values - keep, out + values);
        else
        {
            history.insert(history.end(), out, out + values);
            if (history.size() > keep)
                history.erase(history.begin(), history.begin() + static_cast<long>(history.size() - keep));
        }
        // Taken while the system lock is held. The copy covers the entire block, so what is
        // captured is what the caller received.
        Seams& seams = GetSeams();
        std::lock_guard<std::mutex> guard(seams.lock);
        if (seams.capture)
            seams.captured.insert(seams.captured.end(), out, out + values);
    }

    // Takes OpenAL down and leaves the system ready for another init. Groups, units, reverbs and
    // sounds survive with their OpenAL numbers back at 0; the channels are gone. It copes with a
    // half-finished init and with being called twice.
    void CloseDevice()
    {
        if (context != nullptr)
        {
            Bind();
            // Feeds are dropped before the thread is stopped, so that it holds no decoder by the
            // time the channels free theirs.
            for (ChannelRecord& record : channels)
                DropFeed(record);
            StopStreamThread();
            for (ChannelRecord& record : channels)
            {
                // Puts the queued buffers among the spares, which are deleted just below. The
                // source has to go before them and before the filters and slots, since OpenAL will
                // not delete a buffer or a slot that a source still uses.
                FreeChannel(record);
                if (record.source != 0)
                    alDeleteSources(1, &record.source);
                if (!record.spareBuffers.empty())
                    alDeleteBuffers(static_cast<ALsizei>(record.spareBuffers.size()), record.spareBuffers.data());
                if (record.directFilter != 0)
                    alDeleteFilters(1, &record.directFilter);
                if (!record.sendFilters.empty())
                    alDeleteFilters(static_cast<ALsizei>(record.sendFilters.size()), record.sendFilters.data());
            }
            for (DSPImpl* dsp : dsps)
                FreeSlot(&dsp->effect, &dsp->slot);
            for (ReverbImpl* reverb : reverbs)
                FreeSlot(&reverb->effect, &reverb->slot);
            for (SoundImpl* sound : sounds)
                if (sound->buffer != 0)
                {
                    alDeleteBuffers(1, &sound->buffer);
                    sound->buffer = 0;
                }
            // The context is taken off this thread before it is destroyed, and the device is
            // closed last because the context belongs to it.
            alcSetThreadContext(nullptr);
            alcDestroyContext(context);
            context = nullptr;
        }
        // With an empty table Resolve refuses the handles given out so far.
        channels.clear();
        if (device != nullptr)
        {
            alcCloseDevice(device);
            device = nullptr;
        }
        initialised = false;
    }
};

// --- System
System::System() : m_State(new SystemState())
{
    m_State->owner = this;
    // The master group exists from the start, has no parent and is the group new channels join. It
    // stands in the groups list as well, so the destructor deletes it with the others.
    GroupImpl* master = new GroupImpl();
    master->system = m_State;
    master->name = "FMOD master group";
    master->master = true;
    m_State->masterGroup = master;
    m_State->groups.push_back(master);
}

System::~System()
{
    // Comes first, because closing still reaches into the sounds, units and reverbs that are
    // deleted below.
    m_State->CloseDevice();
    for (SoundImpl* sound : m_State->sounds)
        delete sound;
    for (GroupImpl* group : m_State->groups)
        delete group;
    for (DSPImpl* dsp : m_State->dsps)
        delete dsp;
    for (ReverbImpl* reverb : m_State->reverbs)
        delete reverb;
    delete m_State;
}

// The system is taken off the output before it is deleted, so the output does not render from it
// afterwards. Sounds, groups, units, reverbs and channel handles still held by the caller become
// invalid with it.
FMOD_RESULT System::release()
{
    KIT_ENTER("System::release", NoArgs());
    if (AudioOutputGetSystem() == this)
        AudioOutputSetSystem(nullptr);
    delete this;
    return FMOD_OK;
}

FMOD_RESULT System::setOutput(int output)
{
    KIT_ENTER("System::setOutput", Format("%d", output));
    std::lock_guard<std::recursive_mutex> guard(m_State->lock);
    if (m_State->initialised)
        return FMOD_ERR_INITIALIZED;
    m_State->output = output;
    return FMOD_OK;
}

FMOD_RESULT System::getOutput(int* output)
{
    KIT_ENTER("System::getOutput", NoArgs());
    if (output != nullptr)
        *output = m_State->output;
    return FMOD_OK;
}

FMOD_RESULT System::getNumDrivers(int* numdrivers)
{
    KIT_ENTER("System::getNumDrivers", NoArgs());
    if (numdrivers == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Seams& seams = GetSeams();
    std::lock_guard<std::mutex> guard(seams.lock);
    int drivers = seams.drivers;
    if (seams.realtime)
    {
        // Opening the device to see whether it works is done once and remembered, as the program
        // may ask often.
        if (seams.realtimeDrivers < 0)
            seams.realtimeDrivers = AudioOutputDefaultDeviceOpens() ? 1 : 0;
        drivers = seams.realtimeDrivers;
    }
    *numdrivers = m_State->output == FMOD_OUTPUTTYPE_NOSOUND ? 1 : drivers;
    return FMOD_OK;
}

FMOD_RESULT System::getDriver(int* driver)
{
    KIT_ENTER("System::getDriver", NoArgs());
    if (driver != nullptr)
        *driver = m_State->driver;
    return FMOD_OK;
}

FMOD_RESULT System::setDriver(int driver)
{
    KIT_ENTER("System::setDriver", Format("%d", driver));
    if (driver < 0)
        return FMOD_ERR_INVALID_PARAM;
    m_State->driver = driver;
    return FMOD_OK;
}

FMOD_RESULT System::getDriverCaps(int id, FMOD_CAPS* caps, int* minfrequency, int* maxfrequency,
                                  FMOD_SPEAKERMODE* controlpanelspeakermode)
{
    KIT_ENTER("System::getDriverCaps", Format("%d", id));
    Seams& seams = GetSeams();
    std::lock_guard<std::mutex> guard(seams.lock);
    // Without sound output any id from 0 up is accepted. Otherwise it must be below the number of
    // drivers, with driver 0 accepted even when that number is 0.
    if (id < 0 || (m_State->output != FMOD_OUTPUTTYPE_NOSOUND && id >= std::max(seams.drivers, 1)))
        return FMOD_ERR_INVALID_PARAM;
    if (caps != nullptr)
        *caps = m_State->output == FMOD_OUTPUTTYPE_NOSOUND ? FMOD_CAPS_NONE : seams.caps;
    // The mixer runs at one fixed rate, so the lowest and highest frequencies are the same.
    if (minfrequency != nullptr)
        *minfrequency = seams.outputRate;
    if (maxfrequency != nullptr)
        *maxfrequency = seams.outputRate;
    if (controlpanelspeakermode != nullptr)
        *controlpanelspeakermode =
            m_State->output == FMOD_OUTPUTTYPE_NOSOUND ? FMOD_SPEAKERMODE_STEREO : seams.controlPanelMode;
    return FMOD_OK;
}

// Changes the number of output channels, which init fixes when it creates the device; hence the
// refusal once the system is initialised.
FMOD_RESULT System::setSpeakerMode(FMOD_SPEAKERMODE mode)
{
    KIT_ENTER("System::setSpeakerMode", Format("%d", mode));
    std::lock_guard<std::recursive_mutex> guard(m_State->lock);
    if (m_State->initialised)
        return FMOD_ERR_INITIALIZED;
    if (mode < FMOD_SPEAKERMODE_RAW || mode > FMOD_SPEAKERMODE_PROLOGIC)
        return FMOD_ERR_INVALID_PARAM;
    m_State->speakerMode = mode;
    return FMOD_OK;
}

FMOD_RESULT System::getSpeakerMode(FMOD_SPEAKERMODE* mode)
{
    KIT_ENTER("System::getSpeakerMode", NoArgs());
    if (mode != nullptr)
        *mode = m_State->speakerMode;
    return FMOD_OK;
}

FMOD_RESULT System::setDSPBufferSize(unsigned int bufferlength, int numbuffers)
{
    KIT_ENTER("System::setDSPBufferSize", Format("%u %d", bufferlength, numbuffers));
    std::lock_guard<std::recursive_mutex> guard(m_State->lock);
    if (m_State->initialised)
        return FMOD_ERR_INITIALIZED;
    if (bufferlength == 0 || numbuffers < 2)
        return FMOD_ERR_INVALID_PARAM;
    m_State->dspBufferLength = bufferlength;
    m_State->dspBuffers = numbuffers;
    return FMOD_OK;
}

FMOD_RESULT System::setStreamBufferSize(unsigned int filebuffersize, FMOD_TIMEUNIT unit)
{
    KIT_ENTER("System::setStreamBufferSize", Format("%u %u", filebuffersize, unit));
    if (unit != FMOD_TIMEUNIT_MS && unit != FMOD_TIMEUNIT_PCM && unit != FMOD_TIMEUNIT_PCMBYTES &&
        unit != FMOD_TIMEUNIT_RAWBYTES)
        return FMOD_ERR_INVALID_PARAM;
    m_State->streamBufferSize = filebuffersize;
    return FMOD_OK;
}

namespace
{
// The kit renders through the loopback device only: OpenAL's playback
// backends are never opened, so no sound server is reached and nothing is
// written outside the device's folders.
void UseNoPlaybackBackend()
{
    static std::once_flag once;
    // Runs once per process, so the wall-clock setting at the first init decides. It has to come
    // before the first device is opened, as OpenAL Soft reads the variable while it loads its
    // configuration.
    std::call_once(once, [] {
        // Under the wall clock the default device may play the mix.
        if (!GetSeams().realtime)
            setenv("ALSOFT_DRIVERS", "null", 1);
    });
}
} // namespace

// Opens the loopback device, creates a source with its filters for each channel, gives the
// existing units their effect slots and starts the stream thread. Up to the creation of the
// context a failure closes what was opened; after that CloseDevice undoes it, so init can be tried
// again.
FMOD_RESULT System::init(int maxchannels, FMOD_INITFLAGS flags, void* extradriverdata)
{
    KIT_ENTER("System::init", [&] {
        std::string text = Format("%d %u", maxchannels, flags);
        if (extradriverdata != nullptr)
        {
            text += " extra";
            for (int i = 0; i < 8; ++i)
                text += Format(" %02x", static_cast<const uint8_t*>(extradriverdata)[i]);
        }
        return text;
    }());
    SystemState& s = *m_State;
    std::unique_lock<std::recursive_mutex> guard(s.lock);
    if (s.initialised)
        return FMOD_ERR_INITIALIZED;
    if (maxchannels <= 0 || maxchannels > 4093)
        return FMOD_ERR_INVALID_PARAM;
    // Exactly 8 bytes are read from the pointer, here and in the trace above, so a caller that
    // passes one must have that many behind it.
    s.extraDriverData.clear();
    if (extradriverdata != nullptr)
        s.extraDriverData.assign(static_cast<const uint8_t*>(extradriverdata),
                                 static_cast<const uint8_t*>(extradriverdata) + 8);
    {
        Seams& seams = GetSeams();
        std::lock_guard<std::mutex> seamGuard(seams.lock);
        // Read once: a later change of the seam's rate affects the next init and not a running
        // system.
        s.rate = seams.outputRate;
    }
    s.outputChannels = FMOD_SpeakerModeChannels(s.speakerMode);
    ALCenum layout = ALC_STEREO_SOFT;
    switch (s.outputChannels)
    {
    case 1:
        layout = ALC_MONO_SOFT;
        break;
    case 4:
        layout = ALC_QUAD_SOFT;
        break;
    case 6:
        layout = ALC_5POINT1_SOFT;
        break;
    case 8:
        layout = ALC_7POINT1_SOFT;
        break;
    default:
        break;
    }
    UseNoPlaybackBackend();
    s.device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (s.device == nullptr)
        return FMOD_ERR_OUTPUT_INIT;
    // Asked beforehand because the loopback device must accept this mix of rate, layout and sample
    // type, or the context below could not be made.
    if (!alcIsRenderFormatSupportedSOFT(s.device, s.rate, layout, ALC_FLOAT_SOFT))
    {
        alcCloseDevice(s.device);
        s.device = nullptr;
        return FMOD_ERR_OUTPUT_INIT;
    }
    s.efx = alcIsExtensionPresent(s.device, "ALC_EXT_EFX") == ALC_TRUE;
    // Pairs of name and value, ended by 0. HRTF and the limiter are turned off, so the output is
    // the plain mix for the chosen layout. The 8 sends are a request; what was granted is read
    // back below.
    const ALCint attributes[] = { ALC_FORMAT_CHANNELS_SOFT,
                                  static_cast<ALCint>(layout),
                                  ALC_FORMAT_TYPE_SOFT,
                                  ALC_FLOAT_SOFT,
                                  ALC_FREQUENCY,
                                  s.rate,
                                  ALC_HRTF_SOFT,
                                  ALC_FALSE,
                                  ALC_OUTPUT_LIMITER_SOFT,
                                  ALC_FALSE,
                                  ALC_MONO_SOURCES,
                                  maxchannels,
                                  ALC_STEREO_SOURCES,
                                  maxchannels,
                                  ALC_MAX_AUXILIARY_SENDS,
                                  8,
                                  0 };
    s.context = alcCreateContext(s.device, attributes);
    if (s.context == nullptr)
    {
        alcCloseDevice(s.device);
        s.device = nullptr;
        return FMOD_ERR_OUTPUT_INIT;
    }
    s.Bind();
    ALCint sends = 0;
    if (s.efx)
        alcGetIntegerv(s.device, ALC_MAX_AUXILIARY_SENDS, 1, &sends);
    // 0 without the effects extension. This is the limit for the sends in Apply and for the effect
    // units that addDSP lets onto a path.
    s.maxSends = sends;
    // The kit computes attenuation itself: OpenAL's model is off.
    alDistanceModel(AL_NONE);
    alListener3f(AL_POSITION, 0, 0, 0);
    // Old errors are cleared so that the single check after the loop speaks for the sources and
    // filters created in it.
    alGetError();
    s.channels.clear();
    s.channels.resize(static_cast<size_t>(maxchannels));
    for (ChannelRecord& record : s.channels)
    {
        // Made ahead for the whole table, so that playSound does not fail for lack of a source. If
        // the device cannot supply them all, init reports FMOD_ERR_MEMORY.
        alGenSources(1, &record.source);
        if (s.efx)
        {
            alGenFilters(1, &record.directFilter);
            record.sendFilters.resize(static_cast<size_t>(s.maxSends));
            if (s.maxSends > 0)
                alGenFilters(s.maxSends, record.sendFilters.data());
        }
        // The linear resampler whatever a configuration file asks for.
        if (alIsExtensionPresent("AL_SOFT_source_resampler"))
            alSourcei(record.source, AL_SOURCE_RESAMPLER_SOFT, 1);
        // OpenAL limits a source's gain to its AL_MAX_GAIN, which is 1 by default. Without this,
        // volumes above 1 would have no effect.
        alSourcef(record.source, AL_MAX_GAIN, 1000.0f);
        // Positions are read relative to the listener, which fits the listener-space directions
        // that Apply sends.
        alSourcei(record.source, AL_SOURCE_RELATIVE, AL_TRUE);
    }
    if (alGetError() != AL_NO_ERROR)
    {
        s.CloseDevice();
        return FMOD_ERR_MEMORY;
    }
    // Units made before this init, or left over from before a close, have no OpenAL objects yet.
    // Filters are skipped, as they work without a slot.
    for (DSPImpl* dsp : s.dsps)
    {
        if (dsp->type != FMOD_DSP_TYPE_LOWPASS && dsp->type != FMOD_DSP_TYPE_HIGHPASS)
        {
            const ALenum type = dsp->type == FMOD_DSP_TYPE_ECHO         ? AL_EFFECT_ECHO
                                : dsp->type == FMOD_DSP_TYPE_DISTORTION ? AL_EFFECT_DISTORTION
                                : dsp->type == FMOD_DSP_TYPE_CHORUS     ? AL_EFFECT_CHORUS
                                                                        : AL_EFFECT_EAXREVERB;
            s.MakeSlot(type, &dsp->effect, &dsp->slot);
            s.ApplyEffect(dsp);
        }
    }
    // Started once nothing in init can fail any more, so the error paths above have no running
    // thread to stop.
    s.StartStreamThread();
    s.initialised = true;
    s.clock = 0;
    s.history.clear();
    // The output's lock is taken before a system's (its mixer thread renders
    // holding it), so the system's own is let go first.
    guard.unlock();
    AudioOutputSetSystem(this);
    return FMOD_OK;
}

FMOD_RESULT System::close()
{
    KIT_ENTER("System::close", NoArgs());
    // Taken off the output before this system's lock: the wall-clock mixer
    // renders holding the output's lock and then asks for the system's.
    if (AudioOutputGetSystem() == this)
        AudioOutputSetSystem(nullptr);
    std::lock_guard<std::recursive_mutex> guard(m_State->lock);
    m_State->CloseDevice();
    return FMOD_OK;
}

// Makes the stored settings audible: volume, pan, positions, groups and units set since the last
// call reach the sources here. Call it regularly; it does not move the clock or render.
FMOD_RESULT System::update()
{
    KIT_ENTER("System::update", NoArgs());
    SystemState& s = *m_State;
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (!s.initialised)
        return FMOD_ERR_INITIALIZATION;
    s.Bind();
    for (ChannelRecord& record : s.channels)
        s.Apply(record);
    return FMOD_OK;
}

FMOD_RESULT System::setCallback(FMOD_SYSTEM_CALLBACK callback)
{
    KIT_ENTER("System::setCallback", NoArgs());
    m_State->callback = callback;
    return FMOD_OK;
}

FMOD_RESULT System::set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback)
{
    KIT_ENTER("System::set3DRolloffCallback", NoArgs());
    std::lock_guard<std::recursive_mutex> guard(m_State->lock);
    m_State->rolloff = callback;
    return FMOD_OK;
}

FMOD_RESULT System::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    KIT_ENTER("System::set3DSettings", Format("%g %g %g", dopplerscale, distancefactor, rolloffscale));
    if (!Finite(dopplerscale) || !Finite(distancefactor) || !Finite(rolloffscale) || distancefactor <= 0.0f)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> guard(m_State->lock);
    m_State->dopplerScale = dopplerscale;
    m_State->distanceFactor = distancefactor;
    m_State->rolloffScale = rolloffscale;
    return FMOD_OK;
}

FMOD_RESULT System::get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale)
{
    KIT_ENTER("System::get3DSettings", NoArgs());
    if (dopplerscale != nullptr)
        *dopplerscale = m_State->dopplerScale;
    if (distancefactor != nullptr)
        *distancefactor = m_State->distanceFactor;
    if (rolloffscale != nullptr)
        *rolloffscale = m_State->rolloffScale;
    return FMOD_OK;
}

// Null leaves a value as it is. The vectors are checked before any is stored, so a refused call
// changes nothing. Just listener 0 exists.
FMOD_RESULT System::set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel,
                                            const FMOD_VECTOR* forward, const FMOD_VECTOR* up)
{
    KIT_ENTER("System::set3DListenerAttributes", [&] {
        std::string text = Format("%d", listener);
        for (const FMOD_VECTOR* v : { pos, vel, forward, up })
            text += v != nullptr ? Format(" (%g,%g,%g)", v->x, v->y, v->z) : std::string(" -");
        return text;
    }());
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    if (!Finite(pos) || !Finite(vel) || !Finite(forward) || !Finite(up))
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> guard(m_State->lock);
    if (pos != nullptr)
        m_State->listenerPosition = *pos;
    if (vel != nullptr)
        m_State->listenerVelocity = *vel;
    // Kept at length 1, because Apply projects on these axes and a longer one would bend
    // directions. A vector of almost no length has no direction, so the previous one stays.
    if (forward != nullptr && Length(*forward) > 1e-6f)
        m_State->listenerForward = Scale(*forward, 1.0f / Length(*forward));
    if (up != nullptr && Length(*up) > 1e-6f)
        m_State->listenerUp = Scale(*up, 1.0f / Length(*up));
    return FMOD_OK;
}

FMOD_RESULT System::get3DListenerAttributes(int listener, FMOD_VECTOR* pos, FMOD_VECTOR* vel, FMOD_VECTOR* forward,
                                            FMOD_VECTOR* up)
{
    KIT_ENTER("System::get3DListenerAttributes", NoArgs());
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> guard(m_State->lock);
    if (pos != nullptr)
        *pos = m_State->listenerPosition;
    if (vel != nullptr)
        *vel = m_State->listenerVelocity;
    if (forward != nullptr)
        *forward = m_State->listenerForward;
    if (up != nullptr)
        *up = m_State->listenerUp;
    return FMOD_OK;
}

// Returns with the system's lock held, so several changes can be made without a render in between.
// The same thread can go on calling methods, as the lock is recursive; other threads wait until
// unlockDSP.
FMOD_RESULT System::lockDSP()
{
    KIT_ENTER("System::lockDSP", NoArgs());
    m_State->lock.lock();
    return FMOD_OK;
}

// Must be called once for each lockDSP and on the same thread, as a mutex may be unlocked only by
// the thread that holds it.
FMOD_RESULT System::unlockDSP()
{
    KIT_ENTER("System::unlockDSP", NoArgs());
    m_State->lock.unlock();
    return FMOD_OK;
}

// Splits the 64-bit frame count into two halves: a clock of 4294967396 gives hi 1 and lo 100.
// setDelay takes a start in the same form, so a caller can add frames to this and pass it on.
FMOD_RESULT System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    KIT_ENTER("System::getDSPClock", NoArgs());
    std::lock_guard<std::recursive_mutex> guard(m_State->lock);
    if (hi != nullptr)
        *hi = static_cast<unsigned int>(m_State->clock >> 32);
    if (lo != nullptr)
        *lo = static_cast<unsigned int>(m_State->clock & 0xffffffffu);
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareFormat(int* samplerate, int* format, int* numoutputchannels, int* maxinputchannels,
                                      int* resamplemethod, int* bits)
{
    KIT_ENTER("System::getSoftwareFormat", NoArgs());
    std::lock_guard<std::recursive_mutex> guard(m_State->lock);
    if (samplerate != nullptr)
    {
        // Before init the rate that init would use is reported, so a caller can plan its formats
        // ahead.
        if (m_State->initialised)
            *samplerate = m_State->rate;
        else
        {
            Seams& seams = GetSeams();
            std::lock_guard<std::mutex> seamGuard(seams.lock);
            *samplerate = seams.outputRate;
        }
    }
    if (format != nullptr)
        *format = FMOD_SOUND_FORMAT_PCMFLOAT;
    if (numoutputchannels != nullptr)
        *numoutputchannels = FMOD_SpeakerModeChannels(m_State->speakerMode);
    if (maxinputchannels != nullptr)
        *maxinputchannels = 8;
    if (resamplemethod != nullptr)
        *resamplemethod = 1;
    if (bits != nullptr)
        *bits = 32;
    return FMOD_OK;
}

FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** group)
{
    KIT_ENTER("System::getMasterChannelGroup", NoArgs());
    if (group == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *group = m_State->masterGroup;
    return FMOD_OK;
}

FMOD_RESULT System::createChannelGroup(const char* name, ChannelGroup** group)
{
    KIT_ENTER("System::createChannelGroup", std::string(name != nullptr ? name : "(null)"));
    if (group == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> guard(m_State->lock);
    GroupImpl* made = new GroupImpl();
    made->system = m_State;
    made->name = name != nullptr ? name : "";
    // A new group mixes straight into the output beside the master group,
    // so the master group's volume and units reach only what is added under it.
    m_State->groups.push_back(made);
    *group = made;
    return FMOD_OK;
}

// Describes where the bytes come from, opens a decoder on them and, for a plain sample, decodes
// the whole sound at once. Streams keep the decoder; compressed samples keep the source and open a
// decoder at each play. The sound's pointer is null after a failure that comes past the first
// checks.
FMOD_RESULT System::createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                Sound** sound)
{
    KIT_ENTER("System::createSound", [&] {
        std::string text = Format("0x%x", mode);
        if (exinfo != nullptr)
            text += Format(" size %d length %u offset %u channels %d frequency %d format %d type %d decode %u%s",
                           exinfo->cbsize, exinfo->length, exinfo->fileoffset, exinfo->numchannels,
                           exinfo->defaultfrequency, exinfo->format, exinfo->suggestedsoundtype,
                           exinfo->decodebuffersize, exinfo->useropen != nullptr ? " user" : "");
        if (exinfo != nullptr && exinfo->audioqueuepolicy != nullptr)
            text += Format(" policy %u", *exinfo->audioqueuepolicy);
        if ((mode & FMOD_OPENMEMORY) == 0 && name_or_data != nullptr &&
            (exinfo == nullptr || exinfo->useropen == nullptr))
            text += Format(" name %s", name_or_data);
        return text;
    }());
    if (sound == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *sound = nullptr;
    // The size field must match the structure exactly, so a caller built against another layout is
    // refused before other fields are read.
    if (exinfo != nullptr && exinfo->cbsize != FMOD_CREATESOUNDEXINFO_SIZE)
        return FMOD_ERR_INVALID_PARAM;
    const int suggested = exinfo != nullptr ? exinfo->suggestedsoundtype : 0;
    if (suggested == FMOD_SOUND_TYPE_AUDIOQUEUE)
        return FMOD_ERR_FORMAT;

    ByteSource source;
    const bool user = exinfo != nullptr && exinfo->useropen != nullptr;
    if (user)
    {
        source.kind = ByteSource::kUser;
        source.open = exinfo->useropen;
        source.close = exinfo->userclose;
        source.read = exinfo->userread;
        source.seek = exinfo->userseek;
        // This pointer and userData are kept as they are, not copied. For a compressed sample they
        // are handed over again at each play, so they must stay valid as long as the sound.
        source.userName = name_or_data;
        source.userData = exinfo->userdata;
    }
    else if ((mode & FMOD_OPENMEMORY) != 0)
    {
        // In memory the length can come from nowhere else, so it must be given and not be 0.
        if (name_or_data == nullptr || exinfo == nullptr || exinfo->length == 0)
            return FMOD_ERR_INVALID_PARAM;
        source.kind = ByteSource::kMemory;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(name_or_data);
        // A copy of the caller's bytes, who may free theirs after the call. It is shared, so
        // copying the source into the sound does not copy the bytes again.
        source.bytes = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + exinfo->length);
    }
    else
    {
        if (name_or_data == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        source.kind = ByteSource::kFileRange;
        source.path = name_or_data;
        source.offset = exinfo != nullptr ? exinfo->fileoffset : 0;
        source.length = exinfo != nullptr ? exinfo->length : 0;
    }
    RawFormat raw;
    // Raw data has no header, so the format, channels and rate have to come from the caller's
    // structure; without one the call is refused.
    raw.raw = (mode & FMOD_OPENRAW) != 0 || suggested == FMOD_SOUND_TYPE_RAW;
    if (raw.raw)
    {
        if (exinfo == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        raw.format = exinfo->format;
        raw.channels = exinfo->numchannels;
        raw.rate = exinfo->defaultfrequency;
    }

    // Decoding happens outside the tables' lock: the loading thread creates
    // sounds while the main thread plays.
    std::unique_ptr<Decoder> decoder;
    const FMOD_RESULT opened = Decoder::Open(source, suggested, raw, &decoder);
    if (opened != FMOD_OK)
        return opened;
    // Buffers are uploaded as mono or stereo floats, with no mixing down of further channels.
    if (decoder->Channels() > 2)
        return FMOD_ERR_FORMAT;
    std::unique_ptr<SoundImpl> made(new SoundImpl());
    made->system = m_State;
    made->mode = mode;
    made->type = decoder->Type();
    made->channels = decoder->Channels();
    made->rate = decoder->Rate();
    made->bits = decoder->Bits();
    made->frames = decoder->Frames();
    made->source = source;
    made->suggestedType = suggested;
    made->raw = raw;
    made->stream = (mode & FMOD_CREATESTREAM) != 0;
    // For a compressed sample the decoder opened above has served to check the data and read its
    // format; it goes when the method returns.
    made->decodes = made->stream || (mode & FMOD_CREATECOMPRESSEDSAMPLE) != 0;
    if (made->stream)
        made->streamDecoder = std::move(decoder);
    else if (!made->decodes)
    {
        // Straight into the sample, in as few reads as the length allows.
        const size_t channels = static_cast<size_t>(made->channels);
        // The spare 4096 frames let a sound whose length is known fit without growing: the first
        // read can take it whole, and the next finds room left, gets 0 and ends the loop.
        std::vector<float> pcm((static_cast<size_t>(decoder->Frames()) + 4096) * channels);
        size_t frames = 0;
        for (;;)
        {
            // Needed when the length is unknown or too low. From 0 the room starts at 4096 frames
            // and doubles to 8192, 16384 and so on as it fills.
            if ((pcm.size() / channels) - frames < 4096)
                pcm.resize(pcm.size() * 2);
            const uint64_t got = decoder->Read(pcm.data() + frames * channels, pcm.size() / channels - frames);
            if (got == 0)
                break;
            frames += static_cast<size_t>(got);
        }
        pcm.resize(frames * channels);
        // The count that was really decoded replaces the decoder's figure, so length and position
        // checks match the samples at hand.
        made->frames = frames;
        made->pcm = std::move(pcm);
        // The encoded bytes are of no more use once the sample is decoded, and this drops the
        // sound's hold on them.
        made->source.bytes.reset();
    }
    std::lock_guard<std::recursive_mutex> guard(m_State->lock);
    // Only now does the system know the sound and own it; until here a failure frees it through
    // the unique_ptr.
    m_State->sounds.push_back(made.get());
    *sound = made.release();
    return FMOD_OK;
}

// Picks a slot, resets it, connects it to the sound and applies the settings before the source
// starts. The channel begins with default settings in the master group, and a paused start lets
// the caller change them before a sample is heard.
FMOD_RESULT System::playSound(int channelid, Sound* soundBase, bool paused, Channel** channel)
{
    KIT_ENTER("System::playSound", Format("%d %s", channelid, paused ? "paused" : "playing"));
    SystemState& s = *m_State;
    if (channel != nullptr)
        *channel = nullptr;
    if (soundBase == nullptr || channel == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (!s.initialised)
        return FMOD_ERR_INITIALIZATION;
    SoundImpl* sound = static_cast<SoundImpl*>(soundBase);
    s.Bind();
    // A stream plays once at a time: a new play takes its channel.
    if (sound->stream && sound->streamSlot >= 0)
        s.FreeChannel(s.channels[static_cast<size_t>(sound->streamSlot)]);
    int slot = -1;
    // A number inside the table asks for that very slot, even if it is playing; its old channel is
    // ended below. Any other number leaves the choice to the search.
    if (channelid >= 0 && channelid < static_cast<int>(s.channels.size()))
        slot = channelid;
    for (size_t i = 0; slot < 0 && i < s.channels.size(); ++i)
        if (!s.channels[i].inUse)
            slot = static_cast<int>(i);
    if (slot < 0)
    {
        // All taken: the lowest priority (highest number), the oldest among equals.
        for (size_t i = 0; i < s.channels.size(); ++i)
        {
            // With priorities 128, 200 and 200 and play orders 5, 3 and 9 the second slot is
            // taken: the number is highest and it started first. The new sound's own priority is
            // not compared, so some channel always gives way.
            const ChannelRecord& candidate = s.channels[i];
            if (slot < 0 || candidate.priority > s.channels[static_cast<size_t>(slot)].priority ||
                (candidate.priority == s.channels[static_cast<size_t>(slot)].priority &&
                 candidate.playOrder < s.channels[static_cast<size_t>(slot)].playOrder))
                slot = static_cast<int>(i);
        }
    }
    if (slot < 0)
        return FMOD_ERR_MEMORY;
    ChannelRecord& record = s.channels[static_cast<size_t>(slot)];
    // Ends the play that held the slot, whether chosen by number or taken, and does nothing for a
    // free one. Raising the generation here makes the old handles invalid.
    s.FreeChannel(record);
    record.inUse = true;
    record.sound = sound;
    record.group = s.masterGroup;
    record.paused = paused;
    record.startClock = 0;
    record.volume = 1.0f;
    record.frequency = static_cast<float>(sound->rate);
    record.pan = 0.0f;
    record.mute = false;
    record.priority = 128;
    record.mode = sound->mode;
    record.position = record.velocity = FMOD_VECTOR{ 0, 0, 0 };
    record.coneOrientation = FMOD_VECTOR{ 0, 0, 1 };
    record.minDistance = 1.0f;
    record.maxDistance = 10000.0f;
    record.coneInside = record.coneOutside = 360.0f;
    record.coneOutsideVolume = 1.0f;
    record.panLevel = 1.0f;
    record.spread = 0.0f;
    record.dopplerLevel = 1.0f;
    record.userData = nullptr;
    // A running number, so a smaller value means an older play when channels of equal priority
    // compete.
    record.playOrder = ++s.plays;
    record.positionBase = 0;
    record.startOffset = 0;
    record.decodeEnd = false;
    record.alStarted = false;
    record.ownDecoder.reset();
    record.decoder = nullptr;
    // Brings the source back to its initial state, as the buffer cannot be changed on one that
    // plays or is paused. Sync also looks at this state to decide whether to start it.
    alSourceRewind(record.source);
    alSourcei(record.source, AL_BUFFER, 0);
    // Forgets what the last play sent, so that gain, pitch, direction, radius, looping and the
    // direct filter are given to the source again.
    record.sent = ChannelRecord::Sent();
    alSourcei(record.source, AL_SAMPLE_OFFSET, 0);
    if (sound->stream)
    {
        record.decoder = sound->streamDecoder.get();
        {
            std::lock_guard<std::mutex> streamGuard(s.streamLock);
            // A stream starts from its beginning at each play. The lock is the one under which the
            // stream thread uses decoders.
            record.decoder->Seek(0);
        }
        sound->streamSlot = slot;
    }
    else if (sound->decodes)
    {
        // Each channel of a compressed sample reads at its own pace, so it needs a decoder of its
        // own. If that fails the slot is freed again and no handle is given out.
        const FMOD_RESULT opened = Decoder::Open(sound->source, sound->suggestedType, sound->raw, &record.ownDecoder);
        if (opened != FMOD_OK)
        {
            s.FreeChannel(record);
            return opened;
        }
        record.decoder = record.ownDecoder.get();
    }
    else
    {
        // Uploaded at the first play and then shared by the sound's channels. OpenAL keeps its own
        // copy; pcm stays for getWaveData, getSpectrum and an upload after another init.
        if (sound->buffer == 0)
        {
            alGenBuffers(1, &sound->buffer);
            alBufferData(sound->buffer, sound->channels == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32,
                         sound->pcm.data(), static_cast<ALsizei>(sound->pcm.size() * sizeof(float)), sound->rate);
        }
        alSourcei(record.source, AL_BUFFER, static_cast<ALint>(sound->buffer));
    }
    if (record.decoder != nullptr)
        s.AddFeed(record);
    // Before Apply, which passes the handle to a rolloff callback. Apply in turn comes before
    // Sync, so the first sample already has the right gain and direction.
    record.handle = s.NewHandle(slot);
    s.Apply(record);
    s.Sync(record);
    *channel = record.handle;
    return FMOD_OK;
}

// Makes a unit with its default parameters, not yet part of a group. Types missing from the table
// are refused as unsupported. The unit is created even if the device has no free slot; it then has
// no effect on the sound.
FMOD_RESULT System::createDSPByType(FMOD_DSP_TYPE type, DSP** dsp)
{
    KIT_ENTER("System::createDSPByType", Format("%d", type));
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = nullptr;
    // The order of the defaults is the parameter numbering used by setParameter, DryLevel,
    // WetLevel, FilterGains and ApplyEffect, so a change here has to be made there too.
    static const struct
    {
        FMOD_DSP_TYPE type;
        int count;
        float defaults[15];
    } kUnits[] = {
        { FMOD_DSP_TYPE_LOWPASS, 2, { 5000.0f, 1.0f } },
        { FMOD_DSP_TYPE_HIGHPASS, 2, { 5000.0f, 1.0f } },
        { FMOD_DSP_TYPE_ECHO, 5, { 500.0f, 0.5f, 0.0f, 1.0f, 1.0f } },
        { FMOD_DSP_TYPE_DISTORTION, 1, { 0.5f } },
        { FMOD_DSP_TYPE_CHORUS, 8, { 0.5f, 0.5f, 0.5f, 0.5f, 40.0f, 0.8f, 0.03f, 0.0f } },
        { FMOD_DSP_TYPE_SFXREVERB,
          15,
          { 0.0f, -10000.0f, 0.0f, 0.0f, 1.0f, 0.5f, -10000.0f, 0.02f, 0.0f, 0.04f, 100.0f, 100.0f, 5000.0f, 0.0f,
            250.0f } },
    };
    const auto* unit = std::find_if(std::begin(kUnits), std::end(kUnits), [type](const auto& u) { return u.type == type; });
    if (unit == std::end(kUnits))
        return FMOD_ERR_UNSUPPORTED;
    SystemState& s = *m_State;
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    DSPImpl* made = new DSPImpl();
    made->system = m_State;
    made->type = type;
    made->parameterCount = unit->count;
    std::copy(unit->defaults, unit->defaults + unit->count, made->parameters);
    // Before init there is no context to create effects in; init does it for the units it finds.
    if (s.initialised && !SystemState::IsFilter(type))
    {
        s.Bind();
        const ALenum effectType = type == FMOD_DSP_TYPE_ECHO         ? AL_EFFECT_ECHO
                                  : type == FMOD_DSP_TYPE_DISTORTION ? AL_EFFECT_DISTORTION
                                  : type == FMOD_DSP_TYPE_CHORUS     ? AL_EFFECT_CHORUS
                                                                     : AL_EFFECT_EAXREVERB;
        s.MakeSlot(effectType, &made->effect, &made->slot);
        s.ApplyEffect(made);
    }
    s.dsps.push_back(made);
    *dsp = made;
    return FMOD_OK;
}

// Unlike a unit, a reverb needs an initialised system. It starts inactive and with both distances
// 0, so it stays unheard until it has been switched on with setActive.
FMOD_RESULT System::createReverb(Reverb** reverb)
{
    KIT_ENTER("System::createReverb", NoArgs());
    if (reverb == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *reverb = nullptr;
    SystemState& s = *m_State;
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (!s.initialised)
        return FMOD_ERR_INITIALIZATION;
    ReverbImpl* made = new ReverbImpl();
    made->system = m_State;
    // The zeroed structure would mean full room level and decay values below the allowed range.
    // These values give an almost silent room, a gain of 0.00001, with a plain one-second decay.
    made->properties.Room = -10000;
    made->properties.DecayTime = 1.0f;
    made->properties.DecayHFRatio = 1.0f;
    made->properties.DecayLFRatio = 1.0f;
    made->properties.HFReference = 5000.0f;
    made->properties.LFReference = 250.0f;
    s.Bind();
    s.MakeSlot(AL_EFFECT_EAXREVERB, &made->effect, &made->slot);
    s.ApplyReverb(made);
    s.reverbs.push_back(made);
    *reverb = made;
    return FMOD_OK;
}

// Counts the slots in use, so paused channels and those waiting for their start time are included.
FMOD_RESULT System::getChannelsPlaying(int* count)
{
    KIT_ENTER("System::getChannelsPlaying", NoArgs());
    if (count == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> guard(m_State->lock);
    *count = static_cast<int>(std::count_if(m_State->channels.begin(), m_State->channels.end(),
                                            [](const ChannelRecord& record) { return record.inUse; }));
    return FMOD_OK;
}

// --- Sound
namespace
{
SoundImpl* Impl(Sound* sound)
{
    return static_cast<SoundImpl*>(sound);
}
} // namespace

// Channels playing the sound are ended first, since they point at it, at its decoder or at its
// buffer. That also detaches the buffer, which OpenAL would otherwise refuse to delete.
FMOD_RESULT Sound::release()
{
    KIT_ENTER("Sound::release", NoArgs());
    SoundImpl* sound = Impl(this);
    SystemState& s = *sound->system;
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    s.Bind();
    for (ChannelRecord& record : s.channels)
        if (record.inUse && record.sound == sound)
            s.FreeChannel(record);
    // Without a context the buffer went with CloseDevice, which also set the number to 0.
    if (sound->buffer != 0 && s.context != nullptr)
        alDeleteBuffers(1, &sound->buffer);
    s.sounds.erase(std::remove(s.sounds.begin(), s.sounds.end(), sound), s.sounds.end());
    delete sound;
    return FMOD_OK;
}

// Changes the loop and the 2D/3D choice, each only if the call names it, and leaves the other
// flags. Channels took a copy of the mode when they started, so this affects later plays.
FMOD_RESULT Sound::setMode(FMOD_MODE mode)
{
    KIT_ENTER("Sound::setMode", Format("0x%x", mode));
    SoundImpl* sound = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(sound->system->lock);
    if (mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL))
        sound->mode = (sound->mode & ~(FMOD_LOOP_OFF | FMOD_LOOP_NORMAL)) | (mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL));
    if (mode & (FMOD_2D | FMOD_3D))
        sound->mode = (sound->mode & ~(FMOD_2D | FMOD_3D)) | (mode & (FMOD_2D | FMOD_3D));
    return FMOD_OK;
}

FMOD_RESULT Sound::getMode(FMOD_MODE* mode)
{
    KIT_ENTER("Sound::getMode", NoArgs());
    if (mode != nullptr)
        *mode = Impl(this)->mode;
    return FMOD_OK;
}

FMOD_RESULT Sound::getLength(unsigned int* length, FMOD_TIMEUNIT unit)
{
    KIT_ENTER("Sound::getLength", Format("%u", unit));
    if (length == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    const SoundImpl* sound = Impl(this);
    switch (unit)
    {
    // 66150 frames at 44100 Hz give 1500 ms. The multiplication is done in 64 bits and before the
    // division, so long sounds do not overflow and the fraction is cut just once. An unknown
    // length reads as 0.
    case FMOD_TIMEUNIT_MS:
        *length = static_cast<unsigned int>(sound->frames * 1000 / static_cast<uint64_t>(std::max(1, sound->rate)));
        return FMOD_OK;
    case FMOD_TIMEUNIT_PCM:
        *length = static_cast<unsigned int>(sound->frames);
        return FMOD_OK;
    // Counted as 16-bit samples, two bytes each, to agree with the format that getFormat reports;
    // inside the kit the samples are floats.
    case FMOD_TIMEUNIT_PCMBYTES:
        *length = static_cast<unsigned int>(sound->frames * static_cast<uint64_t>(sound->channels) * 2);
        return FMOD_OK;
    default:
        return FMOD_ERR_INVALID_PARAM;
    }
}

FMOD_RESULT Sound::getFormat(int* type, int* format, int* channels, int* bits)
{
    KIT_ENTER("Sound::getFormat", NoArgs());
    const SoundImpl* sound = Impl(this);
    if (type != nullptr)
        *type = sound->type;
    if (format != nullptr)
        *format = FMOD_SOUND_FORMAT_PCM16;
    if (channels != nullptr)
        *channels = sound->channels;
    if (bits != nullptr)
        *bits = sound->bits;
    return FMOD_OK;
}

FMOD_RESULT Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    KIT_ENTER("Sound::getDefaults", NoArgs());
    const SoundImpl* sound = Impl(this);
    if (frequency != nullptr)
        *frequency = static_cast<float>(sound->rate);
    if (volume != nullptr)
        *volume = 1.0f;
    if (pan != nullptr)
        *pan = 0.0f;
    if (priority != nullptr)
        *priority = 128;
    return FMOD_OK;
}

// --- Channel
#define CHANNEL_RECORD()                                                                                               \
    std::lock_guard<std::recursive_mutex> guard(m_System->lock);                                                       \
    ChannelRecord* record = m_System->Resolve(this);                                                                   \
    if (record == nullptr)                                                                                             \
        return FMOD_ERR_INVALID_HANDLE;                                                                                \
    m_System->Bind()

FMOD_RESULT Channel::stop()
{
    KIT_ENTER("Channel::stop", NoArgs());
    // Locks the system, finds the slot and binds the context. The lock lasts to the end of the
    // method, and a handle whose play is over returns FMOD_ERR_INVALID_HANDLE here. Methods on a
    // channel use this after their parameter checks or, in some cases, before them.
    CHANNEL_RECORD();
    m_System->FreeChannel(*record);
    return FMOD_OK;
}

FMOD_RESULT Channel::setPaused(bool paused)
{
    KIT_ENTER("Channel::setPaused", std::string(paused ? "true" : "false"));
    CHANNEL_RECORD();
    record->paused = paused;
    // Settings changed while the channel was paused may not have reached the source, so they are
    // applied before it sounds. Pausing needs no such step; Sync just halts the source and keeps
    // its place.
    if (!paused)
        m_System->Apply(*record);
    m_System->Sync(*record);
    return FMOD_OK;
}

FMOD_RESULT Channel::getPaused(bool* paused)
{
    KIT_ENTER("Channel::getPaused", NoArgs());
    CHANNEL_RECORD();
    if (paused != nullptr)
        *paused = record->paused;
    return FMOD_OK;
}

FMOD_RESULT Channel::isPlaying(bool* isplaying)
{
    KIT_ENTER("Channel::isPlaying", NoArgs());
    // Does without the shared macro because it has to write false for a dead handle before it
    // returns the error. A paused or delayed channel counts as playing.
    std::lock_guard<std::recursive_mutex> guard(m_System->lock);
    ChannelRecord* record = m_System->Resolve(this);
    if (isplaying != nullptr)
        *isplaying = record != nullptr;
    return record == nullptr ? FMOD_ERR_INVALID_HANDLE : FMOD_OK;
}

// Negative values become 0, and values above 1 amplify. Like pan, mute, group and the 3D settings
// it is stored here and heard after the next Apply.
FMOD_RESULT Channel::setVolume(float volume)
{
    KIT_ENTER("Channel::setVolume", Format("%g", volume));
    if (!Finite(volume))
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_RECORD();
    record->volume = std::max(0.0f, volume);
    return FMOD_OK;
}

FMOD_RESULT Channel::getVolume(float* volume)
{
    KIT_ENTER("Channel::getVolume", NoArgs());
    CHANNEL_RECORD();
    if (volume != nullptr)
        *volume = record->volume;
    return FMOD_OK;
}

// Sync runs at once because a value of 0 or less halts the channel and a positive one lets it go
// on. The new pitch itself follows at the next Apply.
FMOD_RESULT Channel::setFrequency(float frequency)
{
    KIT_ENTER("Channel::setFrequency", Format("%g", frequency));
    if (!Finite(frequency))
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_RECORD();
    record->frequency = frequency;
    m_System->Sync(*record);
    return FMOD_OK;
}

FMOD_RESULT Channel::getFrequency(float* frequency)
{
    KIT_ENTER("Channel::getFrequency", NoArgs());
    CHANNEL_RECORD();
    if (frequency != nullptr)
        *frequency = record->frequency;
    return FMOD_OK;
}

FMOD_RESULT Channel::setPan(float pan)
{
    KIT_ENTER("Channel::setPan", Format("%g", pan));
    if (!Finite(pan))
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_RECORD();
    record->pan = std::max(-1.0f, std::min(1.0f, pan));
    return FMOD_OK;
}

FMOD_RESULT Channel::getPan(float* pan)
{
    KIT_ENTER("Channel::getPan", NoArgs());
    CHANNEL_RECORD();
    if (pan != nullptr)
        *pan = record->pan;
    return FMOD_OK;
}

FMOD_RESULT Channel::setMute(bool mute)
{
    KIT_ENTER("Channel::setMute", std::string(mute ? "true" : "false"));
    CHANNEL_RECORD();
    record->mute = mute;
    return FMOD_OK;
}

FMOD_RESULT Channel::getMute(bool* mute)
{
    KIT_ENTER("Channel::getMute", NoArgs());
    CHANNEL_RECORD();
    if (mute != nullptr)
        *mute = record->mute;
    return FMOD_OK;
}

// 0 is the most important and 256 the least. playSound takes a channel with the highest number
// first when the table is full.
FMOD_RESULT Channel::setPriority(int priority)
{
    KIT_ENTER("Channel::setPriority", Format("%d", priority));
    CHANNEL_RECORD();
    record->priority = std::max(0, std::min(256, priority));
    return FMOD_OK;
}

FMOD_RESULT Channel::getPriority(int* priority)
{
    KIT_ENTER("Channel::getPriority", NoArgs());
    CHANNEL_RECORD();
    if (priority != nullptr)
        *priority = record->priority;
    return FMOD_OK;
}

// Affects this channel and not its sound. The loop and the 2D/3D flags are replaced separately, so
// a call naming one leaves the other alone.
FMOD_RESULT Channel::setMode(FMOD_MODE mode)
{
    KIT_ENTER("Channel::setMode", Format("0x%x", mode));
    CHANNEL_RECORD();
    if (mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL))
        record->mode =
            (record->mode & ~(FMOD_LOOP_OFF | FMOD_LOOP_NORMAL)) | (mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL));
    if (mode & (FMOD_2D | FMOD_3D))
        record->mode = (record->mode & ~(FMOD_2D | FMOD_3D)) | (mode & (FMOD_2D | FMOD_3D));
    // Looping takes effect at once: on the source for a plain sample, in the feed for a decoding
    // channel, whose source must not loop its queue.
    if (record->decoder == nullptr)
        alSourcei(record->source, AL_LOOPING, m_System->Loops(*record) ? AL_TRUE : AL_FALSE);
    else
        m_System->SetFeedLooping(*record);
    return FMOD_OK;
}

FMOD_RESULT Channel::getMode(FMOD_MODE* mode)
{
    KIT_ENTER("Channel::getMode", NoArgs());
    CHANNEL_RECORD();
    if (mode != nullptr)
        *mode = record->mode;
    return FMOD_OK;
}

// Null puts the channel back into the master group, so a channel in use has a group at all times.
FMOD_RESULT Channel::setChannelGroup(ChannelGroup* group)
{
    KIT_ENTER("Channel::setChannelGroup",
              std::string(group != nullptr ? static_cast<GroupImpl*>(group)->name : std::string("(null)")));
    CHANNEL_RECORD();
    record->group = group != nullptr ? static_cast<GroupImpl*>(group) : m_System->masterGroup;
    return FMOD_OK;
}

FMOD_RESULT Channel::getChannelGroup(ChannelGroup** group)
{
    KIT_ENTER("Channel::getChannelGroup", NoArgs());
    CHANNEL_RECORD();
    if (group != nullptr)
        *group = record->group;
    return FMOD_OK;
}

// Sets an absolute start on the output clock, not a time to wait. A playing channel whose start is
// moved into the future is halted until the clock gets there.
FMOD_RESULT Channel::setDelay(int delaytype, unsigned int delayhi, unsigned int delaylo)
{
    KIT_ENTER("Channel::setDelay", Format("%d %u %u", delaytype, delayhi, delaylo));
    CHANNEL_RECORD();
    if (delaytype != FMOD_DELAYTYPE_DSPCLOCK_START)
        return FMOD_ERR_UNSUPPORTED;
    // The reverse of the split in getDSPClock: hi 1 and lo 100 make 4294967396. The cast has to
    // come before the shift, which would otherwise be done in 32 bits.
    record->startClock = (static_cast<uint64_t>(delayhi) << 32) | delaylo;
    m_System->Sync(*record);
    return FMOD_OK;
}

FMOD_RESULT Channel::getDelay(int delaytype, unsigned int* delayhi, unsigned int* delaylo)
{
    KIT_ENTER("Channel::getDelay", Format("%d", delaytype));
    CHANNEL_RECORD();
    if (delaytype != FMOD_DELAYTYPE_DSPCLOCK_START)
        return FMOD_ERR_UNSUPPORTED;
    if (delayhi != nullptr)
        *delayhi = static_cast<unsigned int>(record->startClock >> 32);
    if (delaylo != nullptr)
        *delaylo = static_cast<unsigned int>(record->startClock & 0xffffffffu);
    return FMOD_OK;
}

// Takes milliseconds or frames. On a decoding channel this discards what was decoded ahead and, if
// the channel is sounding, waits for new blocks before it returns.
FMOD_RESULT Channel::setPosition(unsigned int position, FMOD_TIMEUNIT unit)
{
    KIT_ENTER("Channel::setPosition", Format("%u %u", position, unit));
    CHANNEL_RECORD();
    uint64_t frame = position;
    // 1500 ms at 44100 Hz become frame 66150, worked out in 64 bits because the product soon
    // exceeds 32.
    if (unit == FMOD_TIMEUNIT_MS)
        frame = static_cast<uint64_t>(position) * static_cast<uint64_t>(record->sound->rate) / 1000;
    else if (unit != FMOD_TIMEUNIT_PCM)
        return FMOD_ERR_INVALID_PARAM;
    // The last valid position is one frame before the end. With an unknown length the check is
    // skipped and the seek is left to the decoder.
    if (record->sound->frames > 0 && frame >= record->sound->frames)
        return FMOD_ERR_INVALID_PARAM;
    m_System->SetPositionFrames(*record, frame);
    return FMOD_OK;
}

// Milliseconds are cut down, so a position set in milliseconds can read back one lower when it
// does not fall on a whole frame.
FMOD_RESULT Channel::getPosition(unsigned int* position, FMOD_TIMEUNIT unit)
{
    KIT_ENTER("Channel::getPosition", Format("%u", unit));
    CHANNEL_RECORD();
    if (position == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    const uint64_t frame = m_System->PositionFrames(*record);
    if (unit == FMOD_TIMEUNIT_MS)
        *position = static_cast<unsigned int>(frame * 1000 / static_cast<uint64_t>(std::max(1, record->sound->rate)));
    else if (unit == FMOD_TIMEUNIT_PCM)
        *position = static_cast<unsigned int>(frame);
    else
        return FMOD_ERR_INVALID_PARAM;
    return FMOD_OK;
}

// The position and velocity are checked together before either is stored; null leaves that one
// unchanged. They take effect at the next Apply, in the gain, the direction and the pitch.
FMOD_RESULT Channel::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    KIT_ENTER("Channel::set3DAttributes", [&] {
        std::string text;
        for (const FMOD_VECTOR* v : { pos, vel })
            text += v != nullptr ? Format("(%g,%g,%g) ", v->x, v->y, v->z) : std::string("- ");
        // Each part was written with a space after it, so the last character is cut off. There are
        // two parts in every case, so the text is not empty.
        return text.substr(0, text.size() - 1);
    }());
    if (!Finite(pos) || !Finite(vel))
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_RECORD();
    if (pos != nullptr)
        record->position = *pos;
    if (vel != nullptr)
        record->velocity = *vel;
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel)
{
    KIT_ENTER("Channel::get3DAttributes", NoArgs());
    CHANNEL_RECORD();
    if (pos != nullptr)
        *pos = record->position;
    if (vel != nullptr)
        *vel = record->velocity;
    return FMOD_OK;
}

// The smaller distance is the one up to which the built-in rolloff leaves the gain at 1; beyond it
// the gain falls in proportion to the distance.
FMOD_RESULT Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    KIT_ENTER("Channel::set3DMinMaxDistance", Format("%g %g", mindistance, maxdistance));
    if (!Finite(mindistance) || !Finite(maxdistance) || mindistance < 0.0f || maxdistance < mindistance)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_RECORD();
    record->minDistance = mindistance;
    record->maxDistance = maxdistance;
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DMinMaxDistance(float* mindistance, float* maxdistance)
{
    KIT_ENTER("Channel::get3DMinMaxDistance", NoArgs());
    CHANNEL_RECORD();
    if (mindistance != nullptr)
        *mindistance = record->minDistance;
    if (maxdistance != nullptr)
        *maxdistance = record->maxDistance;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume)
{
    KIT_ENTER("Channel::set3DConeSettings", Format("%g %g %g", insideconeangle, outsideconeangle, outsidevolume));
    if (!Finite(insideconeangle) || !Finite(outsideconeangle) || !Finite(outsidevolume) ||
        insideconeangle > outsideconeangle)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_RECORD();
    record->coneInside = insideconeangle;
    record->coneOutside = outsideconeangle;
    record->coneOutsideVolume = outsidevolume;
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DConeSettings(float* insideconeangle, float* outsideconeangle, float* outsidevolume)
{
    KIT_ENTER("Channel::get3DConeSettings", NoArgs());
    CHANNEL_RECORD();
    if (insideconeangle != nullptr)
        *insideconeangle = record->coneInside;
    if (outsideconeangle != nullptr)
        *outsideconeangle = record->coneOutside;
    if (outsidevolume != nullptr)
        *outsidevolume = record->coneOutsideVolume;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DConeOrientation(FMOD_VECTOR* orientation)
{
    KIT_ENTER("Channel::set3DConeOrientation", orientation != nullptr
                                                   ? Format("(%g,%g,%g)", orientation->x, orientation->y, orientation->z)
                                                   : std::string("-"));
    if (orientation == nullptr || !Finite(orientation))
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_RECORD();
    record->coneOrientation = *orientation;
    return FMOD_OK;
}

// Values outside 0..1 are refused here rather than clamped. The level steers direction only;
// attenuation by distance stays in force at 0.
FMOD_RESULT Channel::set3DPanLevel(float level)
{
    KIT_ENTER("Channel::set3DPanLevel", Format("%g", level));
    if (!Finite(level) || level < 0.0f || level > 1.0f)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_RECORD();
    record->panLevel = level;
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DPanLevel(float* level)
{
    KIT_ENTER("Channel::get3DPanLevel", NoArgs());
    CHANNEL_RECORD();
    if (level != nullptr)
        *level = record->panLevel;
    return FMOD_OK;
}

// An angle in degrees that Apply turns into the radius of the source, from a point at 0 to one
// that surrounds the listener at 360.
FMOD_RESULT Channel::set3DSpread(float angle)
{
    KIT_ENTER("Channel::set3DSpread", Format("%g", angle));
    if (!Finite(angle) || angle < 0.0f || angle > 360.0f)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_RECORD();
    record->spread = angle;
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DSpread(float* angle)
{
    KIT_ENTER("Channel::get3DSpread", NoArgs());
    CHANNEL_RECORD();
    if (angle != nullptr)
        *angle = record->spread;
    return FMOD_OK;
}

// Multiplied with the system's doppler scale. 0 switches the pitch change off for this channel,
// and 2 doubles the speeds it is worked out from.
FMOD_RESULT Channel::set3DDopplerLevel(float level)
{
    KIT_ENTER("Channel::set3DDopplerLevel", Format("%g", level));
    if (!Finite(level) || level < 0.0f || level > 5.0f)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_RECORD();
    record->dopplerLevel = level;
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DDopplerLevel(float* level)
{
    KIT_ENTER("Channel::get3DDopplerLevel", NoArgs());
    CHANNEL_RECORD();
    if (level != nullptr)
        *level = record->dopplerLevel;
    return FMOD_OK;
}

FMOD_RESULT Channel::setUserData(void* userdata)
{
    KIT_ENTER("Channel::setUserData", NoArgs());
    CHANNEL_RECORD();
    record->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT Channel::getUserData(void** userdata)
{
    KIT_ENTER("Channel::getUserData", NoArgs());
    CHANNEL_RECORD();
    if (userdata != nullptr)
        *userdata = record->userData;
    return FMOD_OK;
}

FMOD_RESULT Channel::getCurrentSound(Sound** sound)
{
    KIT_ENTER("Channel::getCurrentSound", NoArgs());
    CHANNEL_RECORD();
    if (sound != nullptr)
        *sound = record->sound;
    return FMOD_OK;
}

namespace
{
// The transform in Spectrum needs a power of two. Such a number has one bit set, so 1024 & 1023 is
// 0, while 1000 & 999 is not.
bool ValidSpectrumLength(int values)
{
    return values >= 64 && values <= 8192 && (values & (values - 1)) == 0;
}

float WindowWeight(int window, int i, int n)
{
    // Runs from 0 at the first sample to 1 at the last. n must be above 1, which holds because the
    // smallest spectrum uses 128 samples. An unknown window weighs each sample as 1.
    const double x = static_cast<double>(i) / (n - 1);
    switch (window)
    {
    case FMOD_DSP_FFT_WINDOW_TRIANGLE:
        return static_cast<float>(1.0 - std::fabs(2.0 * x - 1.0));
    case FMOD_DSP_FFT_WINDOW_HAMMING:
        return static_cast<float>(0.54 - 0.46 * std::cos(2.0 * M_PI * x));
    case FMOD_DSP_FFT_WINDOW_HANNING:
        return static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * x));
    case FMOD_DSP_FFT_WINDOW_BLACKMAN:
        return static_cast<float>(0.42 - 0.5 * std::cos(2.0 * M_PI * x) + 0.08 * std::cos(4.0 * M_PI * x));
    case FMOD_DSP_FFT_WINDOW_BLACKMANHARRIS:
        return static_cast<float>(0.35875 - 0.48829 * std::cos(2.0 * M_PI * x) + 0.14128 * std::cos(4.0 * M_PI * x) -
                                  0.01168 * std::cos(6.0 * M_PI * x));
    default:
        return 1.0f;
    }
}

// Magnitudes of `values` bins from 0 Hz to half the rate, from the last
// 2 x values samples, normalised so a full-scale sine reads 1 in its bin.
void Spectrum(const std::vector<float>& samples, int values, int window, float* out)
{
    // A real signal of n samples has n / 2 useful bins, hence twice as many samples as values.
    // With 1024 values at 48000 Hz a bin is 48000 / 2048, about 23.4 Hz wide.
    const int n = values * 2;
    std::vector<std::complex<double>> data(static_cast<size_t>(n));
    const int start = static_cast<int>(samples.size()) - n;
    double weightSum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // If there are fewer samples than needed, start is negative and the missing ones count as
        // silence before the first.
        const float sample = start + i >= 0 ? samples[static_cast<size_t>(start + i)] : 0.0f;
        const float weight = WindowWeight(window, i, n);
        weightSum += weight;
        data[static_cast<size_t>(i)] = sample * weight;
    }
    // Puts the samples into bit-reversed order, which the in-place transform below needs. j counts
    // upwards with its bits mirrored: for n = 8, index 1 (001) changes places with 4 (100). The
    // test i < j makes each pair swap once and not back again.
    for (int i = 1, j = 0; i < n; ++i)
    {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(data[static_cast<size_t>(i)], data[static_cast<size_t>(j)]);
    }
    // Joins transforms of half the length into one of the full length, going through 2, 4, 8 up to
    // n. Each inner step takes two values, turns the second by w and stores their sum and
    // difference, so no second array is needed.
    for (int length = 2; length <= n; length <<= 1)
    {
        const std::complex<double> step = std::polar(1.0, -2.0 * M_PI / length);
        for (int i = 0; i < n; i += length)
        {
            std::complex<double> w(1.0);
            for (int k = 0; k < length / 2; ++k)
            {
                const std::complex<double> a = data[static_cast<size_t>(i + k)];
                const std::complex<double> b = data[static_cast<size_t>(i + k + length / 2)] * w;
                data[static_cast<size_t>(i + k)] = a + b;
                data[static_cast<size_t>(i + k + length / 2)] = a - b;
                w *= step;
            }
        }
    }
    // A sine splits into a positive and a negative frequency, each with half its strength; the
    // factor 2 makes up for that. Dividing by the sum of the weights takes out the window's own
    // gain, and the floor prevents a division by zero.
    for (int i = 0; i < values; ++i)
        out[i] = static_cast<float>(2.0 * std::abs(data[static_cast<size_t>(i)]) / std::max(weightSum, 1e-9));
}

// Picks one channel out of interleaved samples: for stereo and channel 1 the values 1, 3, 5 and so
// on. The caller must have checked that channel is not negative.
void ChannelOf(const std::vector<float>& interleaved, int channels, int channel, std::vector<float>* out)
{
    out->clear();
    if (channels <= 0)
        return;
    for (size_t i = static_cast<size_t>(channel); i < interleaved.size(); i += static_cast<size_t>(channels))
        out->push_back(interleaved[i]);
}
} // namespace

namespace
{
// A channel's decoded samples from its position on, times its volume.
void ChannelSamples(SystemState& s, ChannelRecord& record, int channeloffset, size_t count, std::vector<float>* out)
{
    // Starts as silence, so whatever lies past the end of the sound or of the queue stays 0. A
    // looping sample is not wrapped round to its start.
    out->assign(count, 0.0f);
    const int channels = record.sound->channels;
    const size_t position = static_cast<size_t>(s.PositionFrames(record));
    if (record.decoder == nullptr)
    {
        const size_t frames = record.sound->pcm.size() / static_cast<size_t>(channels);
        for (size_t i = 0; i < count && position + i < frames; ++i)
            (*out)[i] = record.sound->pcm[(position + i) * static_cast<size_t>(channels) + static_cast<size_t>(channeloffset)];
    }
    else
    {
        ALint offset = 0;
        // Counted from the first queued block, including blocks that were played but not yet taken
        // back. queuedPcm still holds those too, so the two line up.
        alGetSourcei(record.source, AL_SAMPLE_OFFSET, &offset);
        size_t skip = static_cast<size_t>(std::max(0, offset));
        size_t written = 0;
        for (const std::vector<float>& block : record.queuedPcm)
        {
            const size_t frames = block.size() / static_cast<size_t>(channels);
            for (size_t i = skip; i < frames && written < count; ++i)
                (*out)[written++] = block[i * static_cast<size_t>(channels) + static_cast<size_t>(channeloffset)];
            // With an offset of 3000 and blocks of 2048 frames the first block is passed over and
            // leaves 952 to skip, so copying starts at frame 952 of the second block.
            skip = skip > frames ? skip - frames : 0;
        }
    }
    for (float& value : *out)
        value *= record.volume;
}
} // namespace

// Shows the channel's own samples before pitch, filters and attenuation by distance. The channel
// offset counts the sound's channels, not those of the output.
FMOD_RESULT Channel::getWaveData(float* wavearray, int numvalues, int channeloffset)
{
    KIT_ENTER("Channel::getWaveData", Format("%d %d", numvalues, channeloffset));
    if (wavearray == nullptr || numvalues <= 0 || numvalues > 16384)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_RECORD();
    if (channeloffset < 0 || channeloffset >= record->sound->channels)
        return FMOD_ERR_INVALID_PARAM;
    std::vector<float> samples;
    ChannelSamples(*m_System, *record, channeloffset, static_cast<size_t>(numvalues), &samples);
    std::copy(samples.begin(), samples.end(), wavearray);
    return FMOD_OK;
}

// Looks forward from the play position at twice as many samples as bins. A decoding channel can
// offer no more than its queue holds, at most 8192 frames, and the rest counts as silence.
FMOD_RESULT Channel::getSpectrum(float* spectrumarray, int numvalues, int channeloffset, int windowtype)
{
    KIT_ENTER("Channel::getSpectrum", Format("%d %d %d", numvalues, channeloffset, windowtype));
    if (spectrumarray == nullptr || !ValidSpectrumLength(numvalues))
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_RECORD();
    if (channeloffset < 0 || channeloffset >= record->sound->channels)
        return FMOD_ERR_INVALID_PARAM;
    std::vector<float> samples;
    ChannelSamples(*m_System, *record, channeloffset, static_cast<size_t>(numvalues) * 2, &samples);
    Spectrum(samples, numvalues, windowtype, spectrumarray);
    return FMOD_OK;
}

// --- Channel groups
namespace
{
GroupImpl* Impl(ChannelGroup* group)
{
    return static_cast<GroupImpl*>(group);
}
} // namespace

// Nothing that hung on the group is lost: its channels and child groups move to the master group,
// and its units are detached but live on. Releasing the master group succeeds and does nothing.
FMOD_RESULT ChannelGroup::release()
{
    GroupImpl* group = Impl(this);
    KIT_ENTER("ChannelGroup::release", std::string(group->name));
    SystemState& s = *group->system;
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (group->master)
    {
        // The master group lives as long as the system.
        return FMOD_OK;
    }
    for (ChannelRecord& record : s.channels)
        if (record.inUse && record.group == group)
            record.group = s.masterGroup;
    // The children go to the master group and not to this group's parent, so the volumes and units
    // they pass through can change.
    for (GroupImpl* child : group->children)
    {
        child->parent = s.masterGroup;
        s.masterGroup->children.push_back(child);
    }
    // Allows the unit to be added to another group; addDSP refuses one that still has a group.
    for (DSPImpl* dsp : group->dsps)
        dsp->group = nullptr;
    if (group->parent != nullptr)
    {
        auto& siblings = group->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), group), siblings.end());
    }
    s.groups.erase(std::remove(s.groups.begin(), s.groups.end(), group), s.groups.end());
    delete group;
    return FMOD_OK;
}

// Scales the channels of this group and of the groups below it, through GroupVolume at the next
// Apply.
FMOD_RESULT ChannelGroup::setVolume(float volume)
{
    KIT_ENTER("ChannelGroup::setVolume", Format("%s %g", Impl(this)->name.c_str(), volume));
    if (!Finite(volume))
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> guard(Impl(this)->system->lock);
    Impl(this)->volume = std::max(0.0f, volume);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getVolume(float* volume)
{
    KIT_ENTER("ChannelGroup::getVolume", NoArgs());
    if (volume != nullptr)
        *volume = Impl(this)->volume;
    return FMOD_OK;
}

// Moves a group, with all that is under it, below this one. A group has a single parent, so it
// leaves its old one first. The master group cannot be a child.
FMOD_RESULT ChannelGroup::addGroup(ChannelGroup* childBase)
{
    KIT_ENTER("ChannelGroup::addGroup", Format("%s %s", Impl(this)->name.c_str(),
                                                childBase != nullptr ? Impl(childBase)->name.c_str() : "(null)"));
    GroupImpl* child = Impl(childBase);
    GroupImpl* group = Impl(this);
    if (child == nullptr || child == group || child->master)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> guard(group->system->lock);
    // Walks up from the new parent. Finding the child there would close a ring, and the walks in
    // GroupVolume and PathUnits, which stop at a null parent, would not end.
    for (GroupImpl* up = group; up != nullptr; up = up->parent)
        if (up == child)
            return FMOD_ERR_INVALID_PARAM;
    if (child->parent != nullptr)
    {
        auto& siblings = child->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
    }
    child->parent = group;
    group->children.push_back(child);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getParentGroup(ChannelGroup** group)
{
    KIT_ENTER("ChannelGroup::getParentGroup", NoArgs());
    if (group != nullptr)
        *group = Impl(this)->parent;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::addDSP(DSP* dspBase, void* connection)
{
    (void)connection;
    KIT_ENTER("ChannelGroup::addDSP", std::string(Impl(this)->name));
    if (dspBase == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* group = Impl(this);
    DSPImpl* dsp = static_cast<DSPImpl*>(dspBase);
    SystemState& s = *group->system;
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // A unit sits in one group at a time; it has to be taken out with DSP::remove before it can be
    // added elsewhere.
    if (dsp->group != nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (!SystemState::IsFilter(dsp->type))
    {
        // Counts the new effect and those from this group up to the top, because a channel needs a
        // send for each. With four sends granted, a group with two effects under a parent with two
        // more takes no fifth. Filters use no send and are not counted.
        int effects = 1;
        for (const GroupImpl* up = group; up != nullptr; up = up->parent)
            for (const DSPImpl* unit : up->dsps)
                if (!SystemState::IsFilter(unit->type))
                    ++effects;
        if (effects > s.maxSends)
            return FMOD_ERR_TOOMANYSENDS;
    }
    group->dsps.push_back(dsp);
    dsp->group = group;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getNumDSPs(int* count)
{
    KIT_ENTER("ChannelGroup::getNumDSPs", NoArgs());
    if (count == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *count = static_cast<int>(Impl(this)->dsps.size());
    return FMOD_OK;
}

// Gives the latest samples of the finished output, the same for whichever group is asked, as the
// kit keeps one history for the whole mix. The channel offset counts output channels.
FMOD_RESULT ChannelGroup::getWaveData(float* wavearray, int numvalues, int channeloffset)
{
    KIT_ENTER("ChannelGroup::getWaveData", Format("%d %d", numvalues, channeloffset));
    SystemState& s = *Impl(this)->system;
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (wavearray == nullptr || numvalues <= 0 || numvalues > static_cast<int>(kHistoryFrames) || channeloffset < 0 ||
        channeloffset >= s.outputChannels)
        return FMOD_ERR_INVALID_PARAM;
    std::vector<float> samples;
    ChannelOf(s.history, s.outputChannels, channeloffset, &samples);
    const int have = static_cast<int>(samples.size());
    for (int i = 0; i < numvalues; ++i)
    {
        // Lines the samples up so that the newest comes last. With 100 in the history and 256
        // asked for, the first 156 values are 0.
        const int index = have - numvalues + i;
        wavearray[i] = index >= 0 ? samples[static_cast<size_t>(index)] : 0.0f;
    }
    return FMOD_OK;
}

// The spectrum of the latest output, from the same shared history as getWaveData. Spectrum itself
// takes the last samples and fills up with silence if there are too few.
FMOD_RESULT ChannelGroup::getSpectrum(float* spectrumarray, int numvalues, int channeloffset, int windowtype)
{
    KIT_ENTER("ChannelGroup::getSpectrum", Format("%d %d %d", numvalues, channeloffset, windowtype));
    SystemState& s = *Impl(this)->system;
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (spectrumarray == nullptr || !ValidSpectrumLength(numvalues) || channeloffset < 0 ||
        channeloffset >= s.outputChannels)
        return FMOD_ERR_INVALID_PARAM;
    std::vector<float> samples;
    ChannelOf(s.history, s.outputChannels, channeloffset, &samples);
    Spectrum(samples, numvalues, windowtype, spectrumarray);
    return FMOD_OK;
}

// --- DSP units
namespace
{
DSPImpl* Impl(DSP* dsp)
{
    return static_cast<DSPImpl*>(dsp);
}
} // namespace

// Takes the unit out of its group first, so that the Apply calls further down no longer see it,
// then unplugs the sends, frees the slot and connects the remaining effects again.
FMOD_RESULT DSP::release()
{
    KIT_ENTER("DSP::release", Format("%d", Impl(this)->type));
    DSPImpl* dsp = Impl(this);
    SystemState& s = *dsp->system;
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (dsp->group != nullptr)
    {
        auto& units = dsp->group->dsps;
        units.erase(std::remove(units.begin(), units.end(), dsp), units.end());
    }
    if (s.context != nullptr)
    {
        s.Bind();
        // No channel may send to a slot that goes.
        for (ChannelRecord& record : s.channels)
            if (record.inUse)
            {
                for (int send = 0; send < s.maxSends; ++send)
                    alSource3i(record.source, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, send, AL_FILTER_NULL);
                // Matches the memory of what was sent to the sends just unplugged. Apply skips a
                // list that has not changed, and without this it would leave a remaining effect
                // disconnected.
                record.sent.sends.clear();
            }
        s.FreeSlot(&dsp->effect, &dsp->slot);
        for (ChannelRecord& record : s.channels)
            s.Apply(record);
    }
    s.dsps.erase(std::remove(s.dsps.begin(), s.dsps.end(), dsp), s.dsps.end());
    delete dsp;
    return FMOD_OK;
}

// Leaves the unit and its slot alive, ready to be added to a group again. Channels stop sending to
// it at the next update.
FMOD_RESULT DSP::remove()
{
    KIT_ENTER("DSP::remove", Format("%d", Impl(this)->type));
    DSPImpl* dsp = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(dsp->system->lock);
    if (dsp->group != nullptr)
    {
        auto& units = dsp->group->dsps;
        units.erase(std::remove(units.begin(), units.end(), dsp), units.end());
        dsp->group = nullptr;
    }
    return FMOD_OK;
}

// A bypassed unit keeps its place and its parameters but is left out by PathUnits, which takes
// effect at the next update. It still counts towards the sends in addDSP.
FMOD_RESULT DSP::setBypass(bool bypass)
{
    KIT_ENTER("DSP::setBypass", Format("%d %s", Impl(this)->type, bypass ? "true" : "false"));
    std::lock_guard<std::recursive_mutex> guard(Impl(this)->system->lock);
    Impl(this)->bypass = bypass;
    return FMOD_OK;
}

FMOD_RESULT DSP::getBypass(bool* bypass)
{
    KIT_ENTER("DSP::getBypass", NoArgs());
    if (bypass != nullptr)
        *bypass = Impl(this)->bypass;
    return FMOD_OK;
}

FMOD_RESULT DSP::setParameter(int index, float value)
{
    KIT_ENTER("DSP::setParameter", Format("%d %d %g", Impl(this)->type, index, value));
    DSPImpl* dsp = Impl(this);
    if (index < 0 || index >= dsp->parameterCount || !Finite(value))
        return FMOD_ERR_INVALID_PARAM;
    SystemState& s = *dsp->system;
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    dsp->parameters[index] = value;
    // An effect hears its new value at once through its slot. A filter has no effect object, so
    // its parameters come into play when the next Apply works out the band gains; so do the dry
    // and wet levels.
    if (s.context != nullptr)
    {
        s.Bind();
        s.ApplyEffect(dsp);
    }
    return FMOD_OK;
}

FMOD_RESULT DSP::getParameter(int index, float* value)
{
    KIT_ENTER("DSP::getParameter", Format("%d", index));
    DSPImpl* dsp = Impl(this);
    if (index < 0 || index >= dsp->parameterCount || value == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *value = dsp->parameters[index];
    return FMOD_OK;
}

FMOD_RESULT DSP::getType(FMOD_DSP_TYPE* type)
{
    KIT_ENTER("DSP::getType", NoArgs());
    if (type != nullptr)
        *type = Impl(this)->type;
    return FMOD_OK;
}

// --- 3D reverbs
namespace
{
ReverbImpl* Impl(Reverb* reverb)
{
    return static_cast<ReverbImpl*>(reverb);
}
} // namespace

// The reverb leaves the list before the channels are applied again, so they drop its send and
// connect the remaining ones.
FMOD_RESULT Reverb::release()
{
    KIT_ENTER("Reverb::release", NoArgs());
    ReverbImpl* reverb = Impl(this);
    SystemState& s = *reverb->system;
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (s.context != nullptr)
    {
        s.Bind();
        for (ChannelRecord& record : s.channels)
            if (record.inUse)
            {
                for (int send = 0; send < s.maxSends; ++send)
                    alSource3i(record.source, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, send, AL_FILTER_NULL);
                record.sent.sends.clear();
            }
        s.FreeSlot(&reverb->effect, &reverb->slot);
    }
    s.reverbs.erase(std::remove(s.reverbs.begin(), s.reverbs.end(), reverb), s.reverbs.end());
    delete reverb;
    for (ChannelRecord& record : s.channels)
        s.Apply(record);
    return FMOD_OK;
}

// Inside the smaller distance the reverb is at full weight, outside the larger one at none, with a
// straight line between. The maximum may equal the minimum, which gives a hard edge.
FMOD_RESULT Reverb::set3DAttributes(const FMOD_VECTOR* position, float mindistance, float maxdistance)
{
    KIT_ENTER("Reverb::set3DAttributes",
              position != nullptr ? Format("(%g,%g,%g) %g %g", position->x, position->y, position->z, mindistance,
                                           maxdistance)
                                  : Format("- %g %g", mindistance, maxdistance));
    if (!Finite(position) || !Finite(mindistance) || !Finite(maxdistance) || mindistance < 0.0f ||
        maxdistance < mindistance)
        return FMOD_ERR_INVALID_PARAM;
    ReverbImpl* reverb = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(reverb->system->lock);
    if (position != nullptr)
        reverb->position = *position;
    reverb->minDistance = mindistance;
    reverb->maxDistance = maxdistance;
    return FMOD_OK;
}

FMOD_RESULT Reverb::get3DAttributes(FMOD_VECTOR* position, float* mindistance, float* maxdistance)
{
    KIT_ENTER("Reverb::get3DAttributes", NoArgs());
    const ReverbImpl* reverb = Impl(this);
    if (position != nullptr)
        *position = reverb->position;
    if (mindistance != nullptr)
        *mindistance = reverb->minDistance;
    if (maxdistance != nullptr)
        *maxdistance = reverb->maxDistance;
    return FMOD_OK;
}

FMOD_RESULT Reverb::setProperties(const FMOD_REVERB_PROPERTIES* properties)
{
    KIT_ENTER("Reverb::setProperties",
              properties != nullptr ? Format("env %d room %d roomHF %d decay %g reflections %d reverb %d diffusion %g "
                                             "density %g flags 0x%x",
                                             properties->Environment, properties->Room, properties->RoomHF,
                                             properties->DecayTime, properties->Reflections, properties->Reverb,
                                             properties->Diffusion, properties->Density, properties->Flags)
                                    : std::string("-"));
    if (properties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    ReverbImpl* reverb = Impl(this);
    SystemState& s = *reverb->system;
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // The structure is copied whole and stored unclamped; ApplyReverb limits the values on their
    // way to OpenAL.
    reverb->properties = *properties;
    if (s.context != nullptr)
    {
        s.Bind();
        s.ApplyReverb(reverb);
    }
    return FMOD_OK;
}

FMOD_RESULT Reverb::getProperties(FMOD_REVERB_PROPERTIES* properties)
{
    KIT_ENTER("Reverb::getProperties", NoArgs());
    if (properties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *properties = Impl(this)->properties;
    return FMOD_OK;
}

// Switches the send that channels make to this reverb, from the next update on. The slot stays, so
// switching back needs no new objects.
FMOD_RESULT Reverb::setActive(bool active)
{
    KIT_ENTER("Reverb::setActive", std::string(active ? "true" : "false"));
    std::lock_guard<std::recursive_mutex> guard(Impl(this)->system->lock);
    Impl(this)->active = active;
    return FMOD_OK;
}

FMOD_RESULT Reverb::getActive(bool* active)
{
    KIT_ENTER("Reverb::getActive", NoArgs());
    if (active != nullptr)
        *active = Impl(this)->active;
    return FMOD_OK;
}
} // namespace FMOD

// Accepts any level and changes nothing; it exists for the trace and for faults like the other
// calls.
FMOD_RESULT FMOD_Debug_SetLevel(unsigned int level)
{
    KIT_ENTER("FMOD_Debug_SetLevel", Format("%u", level));
    return FMOD_OK;
}

// The new system still has to be initialised with System::init before it can play. It belongs to
// the caller, who gives it back with System::release.
FMOD_RESULT FMOD_System_Create(FMOD::System** system)
{
    KIT_ENTER("FMOD_System_Create", NoArgs());
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = new FMOD::System();
    return FMOD_OK;
}

// --- Seams
void AudioKitSetFault(const std::string& call, FMOD_RESULT result)
{
    Seams& seams = GetSeams();
    std::lock_guard<std::mutex> guard(seams.lock);
    // Replaces an earlier fault for the same call. FMOD_OK as the result makes the call work
    // normally again while other faults stay.
    seams.faults[call] = result;
    gAnyFault.store(true);
}

// The flag is lowered too, so calls return to the path that takes no lock.
void AudioKitClearFaults()
{
    Seams& seams = GetSeams();
    std::lock_guard<std::mutex> guard(seams.lock);
    seams.faults.clear();
    gAnyFault.store(false);
}

// Read when the program asks for drivers and their abilities. It does not affect the mixer, which
// renders through the loopback device in any case.
void AudioKitSetDrivers(int count, FMOD_CAPS caps, FMOD_SPEAKERMODE controlPanelMode)
{
    Seams& seams = GetSeams();
    std::lock_guard<std::mutex> guard(seams.lock);
    seams.drivers = count;
    seams.caps = caps;
    seams.controlPanelMode = controlPanelMode;
}

// Used by the next init. A system that is already running keeps its rate, though getDriverCaps
// reports the new one.
void AudioKitSetOutputRate(int rate)
{
    Seams& seams = GetSeams();
    std::lock_guard<std::mutex> guard(seams.lock);
    seams.outputRate = rate;
}

void AudioKitResetSeams()
{
    // Has to stand before the lock is taken, because it takes the same lock and that lock is not
    // recursive.
    AudioKitClearFaults();
    Seams& seams = GetSeams();
    std::lock_guard<std::mutex> guard(seams.lock);
    seams.drivers = 1;
    seams.caps = FMOD_CAPS_NONE;
    seams.controlPanelMode = FMOD_SPEAKERMODE_STEREO;
    seams.outputRate = 48000;
    seams.realtime = false;
    seams.realtimeDrivers = -1;
    seams.calls.clear();
    seams.capture = false;
    seams.captured.clear();
    gRecording.store(false);
}

// Forgets the last probe, so the number of drivers is asked again under the new setting.
void AudioKitSetRealtime(bool realtime)
{
    Seams& seams = GetSeams();
    std::lock_guard<std::mutex> guard(seams.lock);
    seams.realtime = realtime;
    seams.realtimeDrivers = -1;
}

// Turning the trace off keeps the lines recorded so far until AudioKitTakeCalls fetches them.
void AudioKitRecordCalls(bool record)
{
    gRecording.store(record);
}

// The swap hands over the lines and leaves an empty list, so each recorded call is returned once,
// in the order the calls were made.
std::vector<std::string> AudioKitTakeCalls()
{
    Seams& seams = GetSeams();
    std::lock_guard<std::mutex> guard(seams.lock);
    std::vector<std::string> calls;
    calls.swap(seams.calls);
    return calls;
}

// Stopping keeps what was captured; AudioKitTakeCapturedSamples returns it and empties the store.
void AudioKitCaptureBlocks(bool capture)
{
    Seams& seams = GetSeams();
    std::lock_guard<std::mutex> guard(seams.lock);
    seams.capture = capture;
}

std::vector<float> AudioKitTakeCapturedSamples()
{
    Seams& seams = GetSeams();
    std::lock_guard<std::mutex> guard(seams.lock);
    std::vector<float> samples;
    samples.swap(seams.captured);
    return samples;
}

// Renders frames into out, which must have room for frames times the number of output channels. It
// works without init too, giving silence. The system's lock is held throughout, so API calls from
// other threads wait until the block is done.
FMOD_RESULT AudioKitRender(FMOD::System* system, float* out, unsigned int frames)
{
    if (system == nullptr || out == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> guard(system->state()->lock);
    // The caller's thread gets its own context back: a context left current
    // on a thread that ends is never freed, even once the kit destroys it.
    ALCcontext* previous = alcGetThreadContext();
    system->state()->Render(out, frames);
    alcSetThreadContext(previous);
    return FMOD_OK;
}

// Tells a caller how wide a frame is when it sizes a render buffer. 0 means there is no system or
// it is not initialised.
int AudioKitOutputChannels(FMOD::System* system)
{
    if (system == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(system->state()->lock);
    return system->state()->initialised ? system->state()->outputChannels : 0;
}
