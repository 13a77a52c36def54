/*
 * Passes the bytes of a running download to a ZorvaWebStream once their header is recognised, lets
 * engine objects wait for a download to finish, and takes user names and passwords out of URLs. A
 * wait is a repeating delayed call: CallWhenDone retains the download and schedules PollDownload,
 * which runs the callback once the download is done and then cancels itself. Ending a wait goes
 * through EndWait, which drops the reference and frees the record. Downloads are made by a
 * replaceable creator function, and without one Create returns null.
 */
#include "Runtime/Audio/WWWDownload.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "PlatformDependent/CommonWebPlugin/ZorvaWebStream.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Utilities/PlatformInfo.h"

namespace
{
// Longer user names and passwords are cut.
const size_t kURLUserInformationLimit = 255;

std::atomic<WWW::Creator> gCreator(nullptr);

// After the Update pass, from the next frame on; the negative rate keeps it
// due in every pass.
const int kWaitMode = DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame;
const float kWaitRepeat = -1.0f;

// Allocated by CallWhenDone and deleted by EndWait. It owns one reference to the download for as
// long as the wait lasts.
struct WaitRecord
{
    WWW* download;
    WWW::Callback* callback;
    void* userData;
    WWW::Cleanup* cleanup;
    // Set while the callback runs: cleared when the wait ends inside it.
    bool* stillWaiting;
};

// Lives on the stack of CancelCallWhenDone, so it is valid only during that cancel call.
struct WaitMatch
{
    bool (*matches)(void* userData, void* cancelUserData);
    void* cancelUserData;
};

// Compares by identity, so one finished wait is cancelled without ending the owner's other waits.
bool IsRecord(void* callUserData, void* cancelUserData)
{
    return callUserData == cancelUserData;
}

// A null predicate matches every wait; otherwise the predicate is given the caller's own userData,
// never the record.
bool MatchesWait(void* callUserData, void* cancelUserData)
{
    const WaitMatch& match = *static_cast<WaitMatch*>(cancelUserData);
    return match.matches == nullptr ||
           match.matches(static_cast<WaitRecord*>(callUserData)->userData, match.cancelUserData);
}

void EndWait(void* data)
{
    WaitRecord* record = static_cast<WaitRecord*>(data);
    if (record->stillWaiting != nullptr)
        *record->stillWaiting = false;
    // The reference goes before the cleanup runs, so a cleanup that needs the download must hold
    // its own.
    record->download->Release();
    if (record->cleanup != nullptr)
        record->cleanup(record->userData);
    delete record;
}

void PollDownload(Object* owner, void* data)
{
    WaitRecord* record = static_cast<WaitRecord*>(data);
    if (!record->download->IsDone())
        return;
    // Read before the callback, because the owner pointer may dangle afterwards.
    const int ownerID = owner->GetInstanceID();
    // The callback may end the wait itself (the owner destroyed, the
    // coroutine stopped): then the record is gone when it returns.
    bool stillWaiting = true;
    // The flag sits on this stack frame, so it can still be read after EndWait has deleted the
    // record.
    record->stillWaiting = &stillWaiting;
    record->callback(owner, record->userData);
    if (!stillWaiting)
        return;
    // The flag is about to go out of scope, and the record may outlive this call if the owner is
    // not found below.
    record->stillWaiting = nullptr;
    if (Object* alive = Object::FindInstanceInMemory(ownerID))
        GetDelayedCallManager().CancelCallDelayed(alive, &PollDownload, &IsRecord, record);
}
} // namespace

WWW::WWW(bool useCache, int cacheVersion)
    : m_WebStream(nullptr)
    , m_StreamRecognised(false)
    , m_BytesFed(0)
    , m_UseCache(useCache)
    , m_CacheVersion(cacheVersion)
    , m_ThreadPriority(kWWWDefaultThreadPriority)
    , m_References(0)
    , m_AudioClip(nullptr)
{
}

// Gives back the reference that FeedZorvaWebStream took with Retain.
WWW::~WWW()
{
    if (m_WebStream != nullptr)
        m_WebStream->Release();
}

void WWW::SetThreadPriority(int priority)
{
    // Stored even when there is no stream yet, since FeedZorvaWebStream applies it to the stream
    // it creates.
    m_ThreadPriority.store(priority);
    if (m_WebStream != nullptr)
        m_WebStream->SetDecompressionPriority(priority);
}

WWW* WWW::Create(const std::string& url, const uint8_t* postData, int postLength, const WWWHeaders& headers,
                 bool useCache, int cacheVersion)
{
    // Loaded once, so the null test and the call use the same pointer even if SetCreator runs in
    // between.
    Creator creator = gCreator.load();
    return creator != nullptr ? creator(url, postData, postLength, headers, useCache, cacheVersion) : nullptr;
}

// Returns the previous creator, so a caller can put it back later.
WWW::Creator WWW::SetCreator(Creator creator)
{
    return gCreator.exchange(creator);
}

// m_StreamRecognised means the format question is settled, not that a stream exists: it is also
// set for other formats, and when the download finishes with an incomplete header. Later calls
// then skip the parsing.
void WWW::FeedZorvaWebStream(bool finished)
{
    if (!m_StreamRecognised)
    {
        ZorvaWebHeader header;
        int result;
        LockPartialData();
        const uint8_t* data = GetPartialData();
        const size_t size = GetPartialSize();
        result = size == 0 ? kZorvaWebHeaderNeedsMoreBytes : ParseZorvaWebHeader(header, data, data + size);
        UnlockPartialData();
        if (result == kZorvaWebHeaderComplete)
        {
            const std::string url = GetUrl();
            m_WebStream = new ZorvaWebStream(m_UseCache ? url.c_str() : nullptr, m_UseCache ? m_CacheVersion : 0);
            m_WebStream->SetDecompressionPriority(m_ThreadPriority.load());
            m_WebStream->Retain();
            m_StreamRecognised = true;
        }
        else if (result == kZorvaWebHeaderNotThisFormat || finished)
            m_StreamRecognised = true;
    }
    if (m_WebStream == nullptr)
        return;
    LockPartialData();
    const uint8_t* data = GetPartialData();
    const size_t size = GetPartialSize();
    // The buffer holds everything since the start, so only the tail is passed on: with 1000 bytes
    // fed and 1500 present, 500 go in from offset 1000. A finished download is reported even with
    // no new bytes, so that the stream learns of the end.
    if (size > m_BytesFed || finished)
        m_WebStream->FeedData(data + m_BytesFed, size - m_BytesFed, finished);
    m_BytesFed = size;
    UnlockPartialData();
}

// Zero means the size is not known, either for want of a stream or because its header is not
// parsed yet.
uint32_t WWW::GetZorvaWebStreamSize() const
{
    if (m_WebStream == nullptr || !m_WebStream->IsHeaderParsed())
        return 0;
    return m_WebStream->GetHeader().completeFileSize;
}

// Uses the average rate so far: 250 of 1000 bytes in 5 seconds is 50 per second, leaving 15
// seconds. Elapsed time is at least 0.1 so the rate stays finite, and receiving more than expected
// gives 0 instead of an unsigned wrap.
float WWW::EstimateRemainingTime(uint64_t received, uint64_t expected, double startTime)
{
    const double remaining = expected > received ? static_cast<double>(expected - received) : 0.0;
    const double elapsed = std::max(0.1, GetMonotonicSeconds() - startTime);
    if (received == 0)
        return std::numeric_limits<float>::infinity();
    return static_cast<float>(remaining / (static_cast<double>(received) / elapsed));
}

void WWW::CallWhenDone(WWW* download, Callback* callback, Object* owner, void* userData, Cleanup* cleanup)
{
    download->Retain();
    WaitRecord* record = new WaitRecord{ download, callback, userData, cleanup, nullptr };
    GetDelayedCallManager().CallDelayed(&PollDownload, owner, 0.0f, record, kWaitRepeat, &EndWait, kWaitMode);
}

// A null matches ends all of this owner's download waits.
void WWW::CancelCallWhenDone(Object* owner, bool (*matches)(void* userData, void* cancelUserData), void* cancelUserData)
{
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    if (calls == nullptr)
        return;
    WaitMatch match = { matches, cancelUserData };
    calls->CancelCallDelayed(owner, &PollDownload, &MatchesWait, &match);
}

bool SplitURLUserInformation(const std::string& url, std::string* stripped, std::string* user, std::string* password)
{
    const size_t separator = url.find("://");
    // A "://" after the authority's end is no scheme's.
    const size_t firstEnd = url.find_first_of("/?#");
    const size_t start = separator != std::string::npos && (firstEnd == std::string::npos || separator < firstEnd)
                             ? separator + 3
                             : 0;
    const size_t end = std::min(url.find_first_of("/?#", start), url.size());
    // Takes the last '@' before the path, so a password may contain one. The test for end == 0
    // keeps end - 1 from wrapping round and searching the whole URL.
    const size_t at = url.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string::npos || at < start || at >= end)
    {
        *stripped = url;
        user->clear();
        password->clear();
        return false;
    }
    const std::string information = url.substr(start, at - start);
    // Only the first colon separates: "bob:x:y" yields the password "x:y", and with no colon
    // everything is the user name.
    const size_t colon = information.find(':');
    *user = information.substr(0, std::min(colon, information.size())).substr(0, kURLUserInformationLimit);
    *password = colon == std::string::npos ? std::string() : information.substr(colon + 1).substr(0, kURLUserInformationLimit);
    *stripped = url.substr(0, start) + url.substr(at + 1);
    return true;
}

std::string RemoveURLUserInformation(const std::string& url)
{
    std::string stripped, user, password;
    SplitURLUserInformation(url, &stripped, &user, &password);
    return stripped;
}
