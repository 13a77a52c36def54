#pragma once
// The abstract base of every web download the engine runs for scripts: the
// interface through which the script bindings, a streaming audio clip, asset
// bundles and the coroutine scheduler read a download, and the part that is
// the same for every download: recognising a downloaded "ZorvaWeb" stream
// and feeding it as data arrives, the thread priority of its decompression,
// the response-header text, and a coroutine's wait for completion. The
// platform download and the cached download derive from it; Create makes
// the platform download through the creator the engine's platform layer
// installs.
//
// The partial-data lock is a real mutex: whoever appends to the received
// bytes (and may move them) holds it, as does every reader, so that the
// address and the count a reader takes stay valid until it unlocks. Holding
// it, nobody calls into a kit or waits for the main thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "Platform/Audio/AudioKit.h"

class AudioClip;
class Object;
class ZorvaWebStream;

// Request header fields, applied in key order.
typedef std::map<std::string, std::string> WWWHeaders;

enum WWWType
{
    kWWWTypePlatform = 1,
    // Served by the download cache: its data is read only as an asset bundle.
    kWWWTypeCached = 2,
};

// The priority classes of Runtime/Threads/Thread.h; normal at construction.
const int kWWWDefaultThreadPriority = 2;

class WWW
{
public:
    WWW(bool useCache = false, int cacheVersion = 0);
    // Releases the web stream when one was made.
    virtual ~WWW();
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

    // The complete data; only once HasDownloadedOK.
    virtual const uint8_t* GetData() = 0;
    virtual size_t GetSize() = 0;
    // Only between LockPartialData and UnlockPartialData.
    virtual const uint8_t* GetPartialData() const = 0;
    virtual size_t GetPartialSize() const = 0;
    // Estimated seconds to completion; 0 when finished.
    virtual double GetETA() const = 0;

    void LockPartialData() { m_PartialDataLock.lock(); }
    void UnlockPartialData() { m_PartialDataLock.unlock(); }

    // Asks the transfer to stop; it ends done, with or without an error.
    virtual void Cancel() = 0;
    // Finished, successfully or not.
    virtual bool IsDone() const = 0;
    // Received bytes over the expected size; 0 when the server gave no size.
    virtual float GetProgress() const = 0;
    virtual float GetUploadProgress() const = 0;
    // Empty without an error.
    virtual std::string GetError() const = 0;
    virtual std::string GetUrl() const = 0;
    virtual std::string GetResponseHeaders() const { return m_ResponseHeaders; }
    // Finished and its data may be read.
    virtual bool HasDownloadedOK() = 0;
    // Waits on the calling thread until done.
    virtual void BlockUntilDone() = 0;
    // 1: the data may be read. Any other answer makes the script bindings
    // refuse access.
    virtual int GetSecurityPolicy() const { return 1; }
    virtual int GetType() const = 0;
    virtual ZorvaWebStream* GetZorvaWebStream() const { return m_WebStream; }
    // Stored; applied to the web stream's decompression thread when there
    // is one, now or when it is made.
    virtual void SetThreadPriority(int priority);
    int GetThreadPriority() const { return m_ThreadPriority.load(); }

    AudioClip* GetAudioClip() const { return m_AudioClip.load(); }
    void SetAudioClip(AudioClip* clip) { m_AudioClip.store(clip); }

    // A new platform download for the request, not yet retained (postData
    // null and postLength -1 for none). With useCache, a web stream found
    // in its data is written into the download cache for that URL and
    // version. Null when no creator is installed.
    static WWW* Create(const std::string& url, const uint8_t* postData, int postLength, const WWWHeaders& headers,
                       bool useCache = false, int cacheVersion = 0);
    typedef WWW* (*Creator)(const std::string& url, const uint8_t* postData, int postLength, const WWWHeaders& headers,
                            bool useCache, int cacheVersion);
    // Returns the creator it replaces.
    static Creator SetCreator(Creator creator);

    // For the coroutine scheduler: from the next frame on, after each
    // Update pass of the owner's delayed calls, checks the download; once it
    // is done, calls callback(owner, userData) and stops. The download is
    // retained until then; cleanup(userData) runs when the wait ends in any
    // way.
    typedef void Callback(Object* owner, void* userData);
    typedef void Cleanup(void* userData);
    static void CallWhenDone(WWW* download, Callback* callback, Object* owner, void* userData, Cleanup* cleanup);
    // Ends the owner's waits whose user data matches (all of them without
    // a compare function), running their cleanups.
    static void CancelCallWhenDone(Object* owner, bool (*matches)(void* userData, void* cancelUserData),
                                   void* cancelUserData);

    // remaining / (received / elapsed) with remaining at least 0 and the
    // seconds since `startTime` (monotonic) at least 0.1; infinite when
    // nothing was received.
    static float EstimateRemainingTime(uint64_t received, uint64_t expected, double startTime);

protected:
    // The derived download calls it whenever data arrives and once more
    // with finished set: until the data is recognised the received bytes
    // are tried as a "ZorvaWeb" header; once a stream exists it is handed
    // the bytes it has not had yet.
    void FeedZorvaWebStream(bool finished);
    // The complete size the web stream's header announces, once parsed; else 0.
    uint32_t GetZorvaWebStreamSize() const;

    std::mutex m_PartialDataLock;
    std::string m_ResponseHeaders;

private:
    ZorvaWebStream* m_WebStream;
    bool m_StreamRecognised;
    uint32_t m_BytesFed;
    bool m_UseCache;
    int m_CacheVersion;
    std::atomic<int> m_ThreadPriority;
    std::atomic<int> m_References;
    std::atomic<AudioClip*> m_AudioClip;
};

// The user information of a URL: only between "://" (or the start) and the
// first "/", "?" or "#", up to the last "@" there. Without it the URL comes
// back as it is and false; with it, the URL without it, the user name (up
// to the first ':') and the password (after it), each cut to 255 bytes.
bool SplitURLUserInformation(const std::string& url, std::string* stripped, std::string* user, std::string* password);

// The URL with its user information removed (for printing, or handing on).
std::string RemoveURLUserInformation(const std::string& url);

// The kit's user file callbacks over a download: the name the kit is given
// is the download itself. They run on the kit's stream reads, never call
// the kit or wait for the main thread while they hold the partial-data lock.
FMOD_RESULT WWWStreamOpen(const char* name, int unicode, unsigned int* filesize, void** handle, void** userdata);
FMOD_RESULT WWWStreamClose(void* handle, void* userdata);
FMOD_RESULT WWWStreamRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata);
FMOD_RESULT WWWStreamSeek(void* handle, unsigned int pos, void* userdata);
