/*
 * Carries out one HTTP request and gathers its body in memory. The constructor builds the request
 * and a ConnectionDelegate shared with the connection; the delegate's callbacks store each chunk,
 * feed the web stream and finally set the finished flag, while the iPhoneWWW methods mostly just
 * read the delegate's state. Flags and counters are atomics, the body block changes under the
 * partial-data lock and the error text has its own mutex. A cancel is a request that the next data
 * callback carries out.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneWWW.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/URLConnection.h"
#include "Platform/Shell/RunLoop.h"
#include "PlatformDependent/CommonWebPlugin/ZorvaWebStream.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PlatformInfo.h"

namespace
{
const size_t kDefaultMaximumBodySize = 512u << 20;
const char* const kOutOfMemory = "WWW: out of memory";
const int kOutOfMemoryLine = 118;
const char* const kCancelled = "cancelled";

// Read again for each chunk, so a new limit also applies to downloads already under way.
std::atomic<size_t> gMaximumBodySize(kDefaultMaximumBodySize);
// A replacement must keep realloc's contract: a null block allocates, a null result leaves the old
// block intact, and the result can be released with std::free, as the delegate's destructor does.
std::atomic<WWWReallocate> gReallocate(&std::realloc);

// Slices of the wait for a download's callbacks; a web stream decodes on
// its own thread meanwhile.
const double kBlockingWaitSlice = 0.05;

WWW* CreateIPhoneWWW(const std::string& url, const uint8_t* postData, int postLength, const WWWHeaders& headers,
                     bool useCache, int cacheVersion)
{
    return new iPhoneWWW(url, postData, postLength, headers, useCache, cacheVersion);
}
} // namespace

// ---------------------------------------------------------------- the user information

void SetWWWMaximumBodySize(size_t bytes)
{
    gMaximumBodySize.store(bytes);
}

size_t GetWWWMaximumBodySize()
{
    return gMaximumBodySize.load();
}

void SetWWWReallocateForTests(WWWReallocate reallocate)
{
    gReallocate.store(reallocate != nullptr ? reallocate : &std::realloc);
}

bool AppendToWWWBody(WWWBodyBuffer& buffer, const uint8_t* chunk, size_t length, uint64_t announced, size_t maximum)
{
    // Testing length first keeps the subtraction from wrapping, and no sum is formed that could
    // overflow. With a maximum of 100, a size of 60 and a chunk of 50, 60 > 50 refuses the chunk.
    if (length > maximum || buffer.size > maximum - length)
        return false;
    const size_t needed = buffer.size + length;
    if (needed > buffer.capacity)
    {
        // Half as much again plus the chunk, so growth stays geometric; the
        // announced size only caps it, so a server's word alone never
        // reserves more than this step.
        const double step = static_cast<double>(length) + 1.5 * static_cast<double>(buffer.capacity);
        // Compared as doubles before the cast, so a huge step is never converted out of range.
        // Capacity 100, full, plus a chunk of 20 gives a step of 170.
        size_t grown = step >= static_cast<double>(maximum) ? maximum : static_cast<size_t>(step);
        // In that example an announced 130 trims the growth to 130, while 5000 leaves it at 170.
        // An announcement below what is already needed is disregarded.
        if (announced >= needed && announced < grown)
            grown = static_cast<size_t>(announced);
        grown = std::max(grown, needed);
        // Kept apart from buffer.data until it is known to be good: on failure the old block is
        // still owned by the buffer and its bytes remain readable.
        void* moved = gReallocate.load()(buffer.data, grown);
        if (moved == nullptr)
            return false;
        buffer.data = static_cast<uint8_t*>(moved);
        buffer.capacity = grown;
    }
    // An empty chunk may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (length > 0)
        std::memcpy(buffer.data + buffer.size, chunk, length);
    buffer.size = needed;
    return true;
}

// ---------------------------------------------------------------- the delegate

class ConnectionDelegate : public URLConnectionDelegate
{
public:
    ConnectionDelegate(iPhoneWWW* www, const std::string& user, const std::string& password, const std::string& url)
        : www(www), user(user), password(password), startTime(GetMonotonicSeconds())
    {
        // Two zeroed bytes at first, so the data is never null.
        body.data = static_cast<uint8_t*>(std::calloc(2, 1));
        // A failed calloc leaves capacity 0, so the first chunk allocates the block through the
        // normal growth path.
        body.capacity = body.data != nullptr ? 2 : 0;
        URL parsed;
        if (URL::FromString(url, &parsed))
        {
            originHost = parsed.GetHost();
            originPort = parsed.GetPort();
        }
    }
    ~ConnectionDelegate() override
    {
        std::free(body.data);
    }

    void ConnectionDidReceiveResponse(URLConnection&, const URLResponse& response) override
    {
        // An unknown length leaves the estimate at 0, which GetProgress and GetEstimatedSize take
        // to mean "not announced".
        if (response.expectedContentLength > 0)
            estimatedSize.store(static_cast<uint64_t>(response.expectedContentLength));
        uploadFinished.store(true);
    }

    void ConnectionDidReceiveData(URLConnection& connection, const uint8_t* data, size_t length) override
    {
        if (length == 0)
            return;
        if (www == nullptr)
        {
            connection.Cancel();
            return;
        }
        bool appended;
        {
            // Growing may move the block, so the lock covers the move, the copy and the new size
            // together; a reader holding it sees a matching pointer and size.
            std::lock_guard<std::mutex> lock(Lock());
            appended = AppendToWWWBody(body, data, length, www->GetEstimatedSize(), GetWWWMaximumBodySize());
            size.store(body.size);
        }
        // A body past the maximum and a failed allocation both end here, with the same error text.
        if (!appended)
        {
            ErrorStringAtLine(kOutOfMemory, kOutOfMemoryLine);
            connection.Cancel();
            End(kOutOfMemory);
            return;
        }
        eta.store(WWW::EstimateRemainingTime(size.load(), estimatedSize.load(), startTime));
        www->Feed(false);
        // Looked at after the chunk was stored and fed, so the chunk that notices a cancel is
        // still part of the body.
        if (aborted.load())
        {
            connection.Cancel();
            End(kCancelled);
        }
    }

    void ConnectionDidFinishLoading(URLConnection&) override
    {
        finished.store(true);
        if (www != nullptr)
            www->Feed(true);
    }

    void ConnectionDidFailWithError(URLConnection&, const std::string& text) override
    {
        End(text);
    }

    bool ConnectionCanAuthenticateAgainstProtectionSpace(URLConnection&, const URLProtectionSpace&) override
    {
        // Accepts every kind of space so that the decision falls in the challenge handler below.
        return true;
    }

    void ConnectionDidReceiveAuthenticationChallenge(URLConnection&,
                                                     const std::shared_ptr<URLAuthenticationChallenge>& challenge) override
    {
        const URLProtectionSpace& space = challenge->GetProtectionSpace();
        if (space.authenticationMethod == kURLAuthenticationMethodServerTrust)
        {
            if (challenge->IsServerTrusted())
                challenge->UseServerTrust();
            else
                challenge->Cancel();
            return;
        }
        // The URL's credentials are for its own host and port, and are
        // offered once: a second challenge means they were refused.
        const bool ours = space.host == originHost && space.port == originPort;
        // For an origin on port 443, a challenge from port 8080 of the same host is cancelled, as
        // is one after a redirect to another host.
        if (ours && !credentialsOffered && challenge->GetPreviousFailureCount() == 0 && !(user.empty() && password.empty()))
        {
            credentialsOffered = true;
            challenge->UseCredential(user, password);
        }
        else
            challenge->Cancel();
    }

    // A failure, or an end of this side's making: the stream, if any, hears
    // the data is over, so that the request is done.
    void End(const std::string& text)
    {
        // The first end wins: a later failure neither replaces the error text nor ends the stream
        // a second time.
        if (finished.load())
            return;
        {
            std::lock_guard<std::mutex> lock(errorMutex);
            error = text;
        }
        // Set after the text, so a thread that sees the request finished also finds its error.
        finished.store(true);
        if (www != nullptr)
            www->Feed(true);
    }

    std::mutex& Lock() { return www->m_PartialDataLock; }

    // Cleared when the download goes; the connection is cancelled then, so
    // no callback comes after.
    iPhoneWWW* www;

    std::atomic<bool> finished{ false };
    std::atomic<bool> uploadFinished{ false };
    std::atomic<bool> aborted{ false };
    WWWBodyBuffer body;
    std::atomic<size_t> size{ 0 };
    mutable std::mutex errorMutex;
    std::string error;
    std::string user;
    std::string password;
    // Infinite until the first chunk gives an estimate.
    std::atomic<double> eta{ std::numeric_limits<double>::infinity() };
    std::atomic<uint64_t> estimatedSize{ 0 };
    double startTime;
    std::string originHost;
    int originPort = 0;
    bool credentialsOffered = false;
};

// ---------------------------------------------------------------- the download

iPhoneWWW::iPhoneWWW(const std::string& url, const uint8_t* postData, int postLength, const WWWHeaders& headers,
                     bool useCache, int cacheVersion)
    : WWW(useCache, cacheVersion)
{
    std::string user, password;
    // Fills m_URL before the delegate is made, which takes the origin host and port from it.
    SplitURLUserInformation(url, &m_URL, &user, &password);
    m_Delegate = std::make_shared<ConnectionDelegate>(this, user, password, m_URL);

    URLRequest request;
    request.url = m_URL;
    if (postData != nullptr && postLength > 0)
    {
        request.method = "POST";
        request.body.assign(postData, postData + postLength);
        request.SetValueForHTTPHeaderField(std::to_string(postLength), "Content-Length");
        for (const auto& field : headers)
            request.SetValueForHTTPHeaderField(field.second, field.first);
    }
    m_Connection = URLConnection::Create(request, m_Delegate);
    // Ending through the delegate makes IsDone true with an error text, so a caller polling or
    // blocking does not wait for callbacks that will not come.
    if (!m_Connection->Start())
        m_Delegate->End("The download cannot start on a thread without a run loop.");
}

iPhoneWWW::~iPhoneWWW()
{
    // Destroy the download on the thread that runs its callbacks: www is a plain pointer which
    // they read without a lock.
    m_Connection->Cancel();
    m_Delegate->www = nullptr;
}

const uint8_t* iPhoneWWW::GetData()
{
    return m_Delegate->body.data;
}

size_t iPhoneWWW::GetSize()
{
    return m_Delegate->size.load();
}

const uint8_t* iPhoneWWW::GetPartialData() const
{
    // Takes no lock itself. The caller holds the partial-data lock over this call, GetPartialSize
    // and the use of the bytes, since the next chunk may move the block.
    return m_Delegate->body.data;
}

size_t iPhoneWWW::GetPartialSize() const
{
    return m_Delegate->body.size;
}

size_t iPhoneWWW::GetCapacity() const
{
    // Not to be called with the partial-data lock already held: the mutex is not recursive.
    std::lock_guard<std::mutex> lock(const_cast<iPhoneWWW*>(this)->m_PartialDataLock);
    return m_Delegate->body.capacity;
}

double iPhoneWWW::GetETA() const
{
    return m_Delegate->finished.load() ? 0.0 : m_Delegate->eta.load();
}

void iPhoneWWW::Cancel()
{
    if (!m_Delegate->finished.load())
        m_Delegate->aborted.store(true);
}

bool iPhoneWWW::IsDone() const
{
    if (!m_Delegate->finished.load())
        return false;
    const ZorvaWebStream* stream = GetZorvaWebStream();
    // A stream error counts as done too; otherwise a body that cannot be decoded would keep
    // BlockUntilDone waiting forever.
    return stream == nullptr || stream->IsDecompressionFinished() || stream->GetError() != nullptr;
}

float iPhoneWWW::GetProgress() const
{
    const uint64_t expected = m_Delegate->estimatedSize.load();
    if (expected == 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(m_Delegate->size.load()) / static_cast<double>(expected));
}

float iPhoneWWW::GetUploadProgress() const
{
    return m_Delegate->uploadFinished.load() ? 1.0f : 0.0f;
}

std::string iPhoneWWW::GetError() const
{
    std::lock_guard<std::mutex> lock(m_Delegate->errorMutex);
    return m_Delegate->error;
}

bool iPhoneWWW::HasDownloadedOK()
{
    // Also true when the transfer ended in an error; GetError tells the two apart.
    return m_Delegate->finished.load();
}

void iPhoneWWW::BlockUntilDone()
{
    // Call this on the thread that made the download, whose run loop delivers the callbacks; on
    // another thread the loop would not see them.
    RunLoop& loop = RunLoop::Current();
    while (!IsDone())
    {
        // The wait is cut into slices because the stream may finish on its own thread without
        // waking this loop; IsDone is then tested again after at most about 0.05 s.
        if (loop.GetPendingSourceCount(kRunLoopDefaultMode) > 0)
            loop.RunInMode(kRunLoopDefaultMode, 0.0, true);
        else
            loop.WaitForSource(kRunLoopDefaultMode, kBlockingWaitSlice);
    }
}

uint64_t iPhoneWWW::GetEstimatedSize() const
{
    const uint64_t announced = m_Delegate->estimatedSize.load();
    return announced != 0 ? announced : StreamSize();
}

void InstallIPhoneWWW()
{
    WWW::SetCreator(&CreateIPhoneWWW);
}
