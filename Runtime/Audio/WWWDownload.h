#pragma once
// The web download that an audio clip can stream from, in the shape of the
// engine's download base: its URL and progress, the bytes received so far
// behind their lock, and a reference count. The web-request code derives
// its downloads from it; the audio code only reads one.
//
// The partial-data lock is a real mutex: whoever appends to the received
// bytes (and may move them) holds it, as does every reader, so that the
// address and the count a reader takes stay valid until it unlocks.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "Platform/Audio/AudioKit.h"

class AudioClip;

class WWW
{
public:
    WWW() : m_References(0), m_AudioClip(nullptr) {}
    virtual ~WWW() {}
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    // The count starts at 0; the creator retains. The last release deletes.
    void Retain() { m_References.fetch_add(1); }
    void Release()
    {
        if (m_References.fetch_sub(1) == 1)
            delete this;
    }
    int GetReferenceCount() const { return m_References.load(); }

    virtual std::string GetUrl() const = 0;
    // Received bytes over the expected size; 0 when the server gave no size.
    virtual float GetProgress() const = 0;
    // Only between LockPartialData and UnlockPartialData.
    virtual const uint8_t* GetPartialData() const = 0;
    virtual size_t GetPartialSize() const = 0;

    void LockPartialData() { m_PartialDataLock.lock(); }
    void UnlockPartialData() { m_PartialDataLock.unlock(); }

    AudioClip* GetAudioClip() const { return m_AudioClip.load(); }
    void SetAudioClip(AudioClip* clip) { m_AudioClip.store(clip); }

protected:
    std::mutex m_PartialDataLock;

private:
    std::atomic<int> m_References;
    std::atomic<AudioClip*> m_AudioClip;
};

// The kit's user file callbacks over a download: the name the kit is given
// is the download itself. They run on the kit's stream reads, never call
// the kit or wait for the main thread while they hold the partial-data lock.
FMOD_RESULT WWWStreamOpen(const char* name, int unicode, unsigned int* filesize, void** handle, void** userdata);
FMOD_RESULT WWWStreamClose(void* handle, void* userdata);
FMOD_RESULT WWWStreamRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata);
FMOD_RESULT WWWStreamSeek(void* handle, unsigned int pos, void* userdata);
