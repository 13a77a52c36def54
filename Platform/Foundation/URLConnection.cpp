/*
 * Loads http, https and file URLs with libcurl on one shared transfer thread and reports to a
 * delegate on the queue taken at Start. Commands (start, cancel, resume) travel to the transfer
 * thread; events (trust, response, data, end) travel back through a per-connection queue that
 * Drain empties. One request may take several attempts, as followed redirects and answered
 * credential challenges start a new easy handle. Fields of Transfer belong to one side at a time
 * or sit under its mutex, apart from the atomic cancel flag. A challenge that waits for its answer
 * holds back the later events.
 */
#include "Platform/Foundation/URLConnection.h"

#include "Platform/Foundation/URL.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

const char* const kURLAuthenticationMethodServerTrust = "NSURLAuthenticationMethodServerTrust";
const char* const kURLAuthenticationMethodHTTPBasic = "NSURLAuthenticationMethodHTTPBasic";
const char* const kURLAuthenticationMethodHTTPDigest = "NSURLAuthenticationMethodHTTPDigest";

namespace
{
// The system's texts for what ends a request.
const char* const kErrorCannotConnect = "Could not connect to the server.";
const char* const kErrorTimedOut = "The request timed out.";
const char* const kErrorHostNotFound = "A server with the specified hostname could not be found.";
const char* const kErrorConnectionLost = "The network connection was lost.";
const char* const kErrorUnsupportedURL = "unsupported URL";
const char* const kErrorTooManyRedirects = "too many HTTP redirects";
const char* const kErrorSecureConnection =
    "An SSL error has occurred and a secure connection to the server cannot be made.";
const char* const kErrorServerCertificate = "The certificate for this server is invalid.";
const char* const kErrorFileNotFound = "The requested URL was not found on this server.";
const char* const kErrorCancelled = "cancelled";
const char* const kErrorCancelledAuthentication =
    "The connection failed because the user cancelled required authentication.";
const char* const kErrorOutOfMemory = "The operation couldn't be completed: out of memory.";

// Body bytes the delegate's thread has not taken yet: above the first the
// transfer pauses, at or below the second it goes on. Chunks coalesce up to
// the third.
const size_t kPauseAbove = 8u << 20;
// The gap between the two marks, 8 MiB and 2 MiB, keeps a transfer from pausing and resuming at
// every chunk.
const size_t kResumeAtOrBelow = 2u << 20;
const size_t kCoalescedChunk = 1u << 20;
// The body of a 401 is kept, up to this, for a delegate that goes on
// without a credential.
const size_t kChallengeBodyLimit = 1u << 20;
// libcurl's receive buffer: fewer, larger chunks.
const long kReceiveBuffer = 256 * 1024;

std::mutex gSettingsMutex;
URLConnectionSettings gSettings;
// Start calls the hook on its own thread to get the callback queue; while it is null, Start
// returns false.
std::atomic<URLConnectionCurrentThreadQueue> gCurrentThreadQueue(nullptr);
std::mutex gActiveMutex;
std::condition_variable gActiveChanged;
size_t gActiveTransfers = 0;

// The count changes under the mutex so that a waiter cannot test the old value and then miss the
// notification.
void SetActiveTransferCount(size_t count)
{
    {
        std::lock_guard<std::mutex> lock(gActiveMutex);
        gActiveTransfers = count;
    }
    gActiveChanged.notify_all();
}
// Set once the transfer thread is gone at exit: later calls do nothing.
std::atomic<bool> gTransferThreadGone(false);

// Passed to AnswerChallenge as an int. For a server-trust challenge only cancel differs from the
// rest; for a credential challenge the server-trust answer acts like going on without a
// credential.
enum ChallengeAnswer
{
    kAnswerCredential,
    kAnswerServerTrust,
    kAnswerContinue,
    kAnswerCancel,
};

bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    const size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool HoldsLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// These are worked out by libcurl or set by Configure. A caller's Content-Length, for one, would
// be wrong once a redirect has turned a POST into a GET with no body.
bool IsConnectionsOwnField(const std::string& name)
{
    static const char* const kOwn[] = { "Content-Length", "Transfer-Encoding", "Host", "Expect" };
    for (const char* own : kOwn)
    {
        if (EqualsIgnoringCase(name, own))
            return true;
    }
    return false;
}

// Header lines arrive with their line ending, so CR and LF are stripped at the end as well as
// blanks; text of blanks only gives an empty string.
std::string Trimmed(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' || text[end - 1] == '\n'))
        --end;
    return text.substr(begin, end - begin);
}

std::string LowerCase(std::string text)
{
    for (char& c : text)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Scheme, host and port of a URL as libcurl reads it (the port the scheme
// implies when none is written).
bool SplitOrigin(const std::string& url, std::string* scheme, std::string* host, int* port)
{
    CURLU* handle = curl_url();
    if (handle == nullptr)
        return false;
    // Scheme and host must both be there or the call fails, perhaps with some outputs already
    // written; a missing port only gives 0. Both names are lowered so that origins can be compared
    // as text.
    bool ok = curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    char* part = nullptr;
    if (ok && curl_url_get(handle, CURLUPART_SCHEME, &part, 0) == CURLUE_OK)
    {
        *scheme = LowerCase(part);
        curl_free(part);
    }
    else
        ok = false;
    if (ok && curl_url_get(handle, CURLUPART_HOST, &part, 0) == CURLUE_OK)
    {
        *host = LowerCase(part);
        curl_free(part);
    }
    else
        ok = false;
    if (ok && curl_url_get(handle, CURLUPART_PORT, &part, CURLU_DEFAULT_PORT) == CURLUE_OK)
    {
        *port = std::atoi(part);
        curl_free(part);
    }
    else if (ok)
        *port = 0;
    curl_url_cleanup(handle);
    return ok;
}

// Turns a libcurl result into the text the delegate gets. Codes without a text here, such as a
// failed write, fall to libcurl's own wording. A stall is not seen here: Complete checks its flag
// first, since an abort by callback has its own code.
std::string ErrorText(CURLcode result)
{
    switch (result)
    {
    case CURLE_COULDNT_CONNECT: return kErrorCannotConnect;
    case CURLE_OPERATION_TIMEDOUT: return kErrorTimedOut;
    case CURLE_COULDNT_RESOLVE_HOST: return kErrorHostNotFound;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
        return kErrorConnectionLost;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return kErrorUnsupportedURL;
    case CURLE_PEER_FAILED_VERIFICATION: return kErrorServerCertificate;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CACERT_BADFILE:
        return kErrorSecureConnection;
    case CURLE_FILE_COULDNT_READ_FILE: return kErrorFileNotFound;
    case CURLE_OUT_OF_MEMORY: return kErrorOutOfMemory;
    default: return curl_easy_strerror(result);
    }
}

// One step of a request on its way from the transfer thread to the delegate; kind tells which
// fields count. In a credential challenge, text holds the key of the protection space, which comes
// back as credentialSpace when the delegate answers with a credential.
struct Event
{
    enum Kind
    {
        kServerTrust,
        kResponse,
        kData,
        kFinish,
        kFailure,
        kCredentialChallenge,
    };
    Kind kind = kFinish;
    // The response, also the 401 of a credential challenge.
    URLResponse response;
    // Body bytes, also the 401's body of a credential challenge.
    std::vector<uint8_t> data;
    // A failure's text, or why the server was not trusted.
    std::string text;
    URLProtectionSpace space;
    int previousFailureCount = 0;
    bool trusted = false;
};

// OnHeader decides this at the blank line that ends the headers; OnWrite and Complete act on it.
enum Mode
{
    // Headers not complete yet.
    kModeUndecided,
    // The response and its body go to the delegate.
    kModeDeliver,
    // A redirect: the body is dropped and the next URL requested.
    kModeRedirect,
    // A 401 challenge: the body is kept for the delegate's answer.
    kModeChallenge,
};
} // namespace

// The state of one request across its attempts, grouped by the thread that may touch it. Start
// fills the request fields before it sends the command, and an answered challenge writes the
// credentials while no attempt runs; the command queue's mutex makes both visible to the transfer
// thread.
struct URLConnection::Transfer
{
    // The delegate's thread only.
    std::shared_ptr<URLConnectionDelegate> delegate;
    bool started = false;
    // Set just before the delegate's last call, or on Cancel; Drain then delivers nothing more.
    bool ended = false;
    // The serial of the challenge waiting for its answer, or 0.
    int awaitingSerial = 0;
    int nextSerial = 1;
    Event awaiting;

    // Set by Start, then only read.
    URLConnectionCallbackQueue queue;
    URLConnectionSettings settings;

    // Shared with the transfer thread.
    std::mutex mutex;
    std::deque<Event> events;
    // Counts the bytes in queued kData events only. Emit and AnswerChallenge add, Drain subtracts,
    // and OnWrite compares it with the pause mark.
    size_t pendingBytes = 0;
    // True from the posting of a Drain until that Drain finds nothing to deliver, so two are not
    // under way at once.
    bool drainScheduled = false;
    bool paused = false;
    std::atomic<bool> cancelled{ false };

    // The transfer thread only.
    CURL* easy = nullptr;
    // libcurl does not copy this list, so it must live until the easy handle is gone.
    curl_slist* headerList = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    URLRequest attempt;
    std::string user, password;
    long authScheme = 0;
    // The space the credentials of this attempt answer, if any.
    std::string credentialSpace;
    std::map<std::string, int> failures;
    // Counts over the whole request, not per attempt, so that a redirect loop ends.
    int redirects = 0;
    Mode mode = kModeUndecided;
    bool isHTTP = false;
    long status = 0;
    bool hasLocation = false;
    std::string challengeMethod, challengeRealm;
    bool responseSent = false;
    bool trustSent = false;
    std::vector<uint8_t> challengeBody;
    // Bytes moved either way so far, when they last moved (steady-clock
    // seconds), and whether the stall time-out ended the attempt.
    curl_off_t movedDown = 0, movedUp = 0;
    double lastMoved = 0.0;
    bool stalled = false;
};

// ---------------------------------------------------------------- the transfer thread

class URLTransferThread
{
public:
    enum CommandKind
    {
        kStart,
        kCancel,
        kResume,
    };

    // Built on first use and destroyed at exit; the thread itself starts with the first command.
    static URLTransferThread& Get()
    {
        static URLTransferThread thread;
        return thread;
    }
    static void Send(CommandKind kind, const std::shared_ptr<URLConnection>& connection)
    {
        if (!gTransferThreadGone.load())
            Get().Submit(kind, connection);
    }

    // The flag goes up first so that new commands are turned away, then the thread is woken from
    // its poll and joined. The multi handle goes last, because the thread uses it until it ends.
    ~URLTransferThread()
    {
        gTransferThreadGone.store(true);
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stop = true;
        }
        if (m_Multi != nullptr)
            curl_multi_wakeup(m_Multi);
        if (m_Thread.joinable())
            m_Thread.join();
        if (m_Multi != nullptr)
            curl_multi_cleanup(m_Multi);
    }

    // Starts the thread at the first command. The mutex keeps two callers from both starting it,
    // and m_Multi is set before the thread that uses it exists. The wakeup ends a poll that could
    // otherwise wait up to a second; it is the one multi call libcurl allows from another thread.
    void Submit(CommandKind kind, const std::shared_ptr<URLConnection>& connection)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (!m_Thread.joinable())
            {
                m_Multi = curl_multi_init();
                m_Thread = std::thread([this] { Run(); });
            }
            m_Commands.push_back(Command{ kind, connection });
        }
        curl_multi_wakeup(m_Multi);
    }

private:
    struct Command
    {
        CommandKind kind;
        std::shared_ptr<URLConnection> connection;
    };

    URLTransferThread()
    {
        static std::once_flag initialized;
        std::call_once(initialized, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }

    void Run();
    void StartAttempt(const std::shared_ptr<URLConnection>& connection);
    void Configure(URLConnection::Transfer& t);
    void EndAttempt(URLConnection::Transfer& t);
    void Complete(CURL* easy, CURLcode result);
    void Drop(URLConnection* connection);
    static void Emit(URLConnection& connection, Event event);
    static void SendResponse(URLConnection& connection);
    static void SendServerTrust(URLConnection& connection, bool trusted, const std::string& why);
    static size_t OnHeader(char* buffer, size_t size, size_t count, void* user);
    static size_t OnWrite(char* buffer, size_t size, size_t count, void* user);
    static int OnProgress(void* user, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal, curl_off_t upNow);

    std::mutex m_Mutex;
    std::deque<Command> m_Commands;
    bool m_Stop = false;
    CURLM* m_Multi = nullptr;
    std::thread m_Thread;
    // The transfer thread only: connections with a running attempt.
    std::map<URLConnection*, std::shared_ptr<URLConnection> > m_Active;
};

// Queues an event for the delegate's thread and posts a Drain unless one is already due. New data
// joins the last queued chunk while that chunk is under 1 MiB, so a merged chunk may pass 1 MiB by
// the length of one write. Only the last event is considered, which keeps data in order with the
// other kinds.
void URLTransferThread::Emit(URLConnection& connection, Event event)
{
    URLConnection::Transfer& t = *connection.m_Transfer;
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        t.pendingBytes += event.kind == Event::kData ? event.data.size() : 0;
        if (event.kind == Event::kData && !t.events.empty() && t.events.back().kind == Event::kData &&
            t.events.back().data.size() < kCoalescedChunk)
        {
            std::vector<uint8_t>& last = t.events.back().data;
            last.insert(last.end(), event.data.begin(), event.data.end());
        }
        else
            t.events.push_back(std::move(event));
        if (!t.drainScheduled)
        {
            t.drainScheduled = true;
            post = true;
        }
    }
    // Posted after the lock is released: Drain takes the same mutex, so a queue that ran it at
    // once would deadlock. The captured pointer keeps the connection alive until then.
    if (post)
    {
        std::shared_ptr<URLConnection> self = connection.shared_from_this();
        t.queue([self] { self->Drain(); });
    }
}

// Reads the easy handle, so it has to run before Drop frees it. A file URL reports status 0, and
// the length stays -1 when none is announced.
void URLTransferThread::SendResponse(URLConnection& connection)
{
    URLConnection::Transfer& t = *connection.m_Transfer;
    t.responseSent = true;
    Event response;
    response.kind = Event::kResponse;
    char* effective = nullptr;
    curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective);
    response.response.url = effective != nullptr ? effective : t.attempt.url;
    response.response.statusCode = t.isHTTP ? static_cast<int>(t.status) : 0;
    curl_off_t announced = -1;
    curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    response.response.expectedContentLength = announced;
    Emit(connection, std::move(response));
}

// Serves both outcomes: OnHeader reports a handshake that passed, Complete one that failed its
// certificate check. Both test trustSent first, which limits this to one event per attempt.
void URLTransferThread::SendServerTrust(URLConnection& connection, bool trusted, const std::string& why)
{
    URLConnection::Transfer& t = *connection.m_Transfer;
    t.trustSent = true;
    Event trust;
    trust.kind = Event::kServerTrust;
    SplitOrigin(t.attempt.url, &trust.space.protocol, &trust.space.host, &trust.space.port);
    trust.space.authenticationMethod = kURLAuthenticationMethodServerTrust;
    trust.trusted = trusted;
    trust.text = why;
    Emit(connection, std::move(trust));
}

// libcurl calls this once per complete header line. A status line resets what was learnt, the
// fields after it fill in Location and the challenge, and the blank line turns that into a mode.
size_t URLTransferThread::OnHeader(char* buffer, size_t size, size_t count, void* user)
{
    URLConnection& connection = *static_cast<URLConnection*>(user);
    URLConnection::Transfer& t = *connection.m_Transfer;
    const size_t length = size * count;
    const std::string line(buffer, length);
    if (line.compare(0, 5, "HTTP/") == 0)
    {
        // Every response of the attempt starts afresh (interim responses,
        // the library's own authentication rounds).
        const size_t space = line.find(' ');
        // In "HTTP/1.1 404 Not Found" the first blank is at index 8, and atol reads 404 from index
        // 9 up to the next non-digit.
        t.status = space == std::string::npos ? 0 : std::atol(line.c_str() + space + 1);
        t.mode = kModeUndecided;
        t.hasLocation = false;
        t.challengeMethod.clear();
        t.challengeRealm.clear();
        t.challengeBody.clear();
        if (!t.trustSent && EqualsIgnoringCase(t.attempt.url.substr(0, 6), "https:"))
        {
            // The handshake is done, so the certificates passed.
            SendServerTrust(connection, true, std::string());
        }
        return length;
    }
    if (line == "\r\n" || line == "\n")
    {
        // An interim 1xx response ends here with the mode undecided; the final response follows
        // with its own status line.
        if (t.status >= 100 && t.status < 200)
            return length;
        // 304 is no redirect, and a 3xx without a Location has nowhere to go; both are delivered.
        // So is a 401 that offers neither Digest nor Basic, since challengeMethod stays empty.
        if (t.status >= 300 && t.status < 400 && t.status != 304 && t.hasLocation)
            t.mode = kModeRedirect;
        else if (t.status == 401 && !t.challengeMethod.empty())
            t.mode = kModeChallenge;
        else
            t.mode = kModeDeliver;
        return length;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return length;
    const std::string name = line.substr(0, colon);
    const std::string value = Trimmed(line.substr(colon + 1));
    if (EqualsIgnoringCase(name, "Location"))
        t.hasLocation = !value.empty();
    else if (EqualsIgnoringCase(name, "WWW-Authenticate"))
    {
        // Digest before Basic, whatever order the server gives them in.
        const std::string scheme = LowerCase(value.substr(0, value.find(' ')));
        const char* method = scheme == "digest" ? kURLAuthenticationMethodHTTPDigest
                           : scheme == "basic"  ? kURLAuthenticationMethodHTTPBasic
                                                : nullptr;
        if (method != nullptr && (t.challengeMethod.empty() || method == kURLAuthenticationMethodHTTPDigest))
        {
            t.challengeMethod = method;
            t.challengeRealm.clear();
            // Lowering keeps the length, so the index found also fits value. For Basic
            // realm="Site" the match is at 6, the name begins at 6 + 7 = 13 and the closing quote
            // is at 17, giving four characters; with no closing quote the rest of the line is
            // taken.
            const size_t realm = LowerCase(value).find("realm=\"");
            if (realm != std::string::npos)
            {
                const size_t begin = realm + 7, end = value.find('"', begin);
                t.challengeRealm = value.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
            }
        }
    }
    return length;
}

// Sorts body bytes by mode: dropped for a redirect, kept for a challenge, otherwise queued. Apart
// from the pause value, libcurl goes on only if the return value equals length.
size_t URLTransferThread::OnWrite(char* buffer, size_t size, size_t count, void* user)
{
    URLConnection& connection = *static_cast<URLConnection*>(user);
    URLConnection::Transfer& t = *connection.m_Transfer;
    const size_t length = size * count;
    // Taking 0 bytes of a chunk makes libcurl end the transfer with an error; Complete then sees
    // the cancel flag and reports nothing.
    if (t.cancelled.load())
        return 0;
    // A file URL has no status line and may reach its body with the mode still open.
    if (!t.isHTTP && t.mode == kModeUndecided)
        t.mode = kModeDeliver;
    switch (t.mode)
    {
    case kModeRedirect:
        return length;
    case kModeChallenge:
    {
        // With 1,048,000 bytes held, a chunk of 16,384 adds 576 to reach the limit of 1,048,576;
        // once there, nothing is added. The full length is still returned so that the transfer is
        // not aborted.
        const size_t kept = std::min(length, kChallengeBodyLimit - std::min(kChallengeBodyLimit, t.challengeBody.size()));
        t.challengeBody.insert(t.challengeBody.end(), buffer, buffer + kept);
        return length;
    }
    default:
        break;
    }
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        // The test comes before the bytes are queued, so the total may pass 8 MiB by one chunk.
        // paused is set under the lock that Drain uses to clear it, and bytes above the mark mean
        // a Drain still has data to take, so the resume is not lost.
        if (t.pendingBytes > kPauseAbove)
        {
            // The library keeps these bytes and hands them again on resume.
            t.paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
    }
    if (!t.responseSent)
        SendResponse(connection);
    Event data;
    data.kind = Event::kData;
    data.data.assign(buffer, buffer + length);
    Emit(connection, std::move(data));
    return length;
}

static double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Called about once a second even when nothing moves: a request that has
// sent its head and then sees no byte either way for the stall time-out
// ends. A transfer this layer paused is not stalled.
int URLTransferThread::OnProgress(void* user, curl_off_t, curl_off_t downNow, curl_off_t, curl_off_t upNow)
{
    URLConnection::Transfer& t = *static_cast<URLConnection*>(user)->m_Transfer;
    const double now = SteadySeconds();
    bool paused;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        paused = t.paused;
    }
    curl_off_t sent = 0;
    curl_easy_getinfo(t.easy, CURLINFO_PRETRANSFER_TIME_T, &sent);
    // sent is 0 until the transfer proper is about to begin, and connecting has its own time-out.
    // Each of these cases moves lastMoved forward, so the stall time counts from the last byte,
    // the resume or the end of connecting.
    if (downNow != t.movedDown || upNow != t.movedUp || paused || sent == 0)
    {
        t.movedDown = downNow;
        t.movedUp = upNow;
        t.lastMoved = now;
        return 0;
    }
    // A limit below one second counts as one. Returning non-zero aborts the transfer, and the flag
    // lets Complete report a time-out instead of an abort.
    if (now - t.lastMoved >= std::max(1, t.settings.stallTimeout))
    {
        t.stalled = true;
        return 1;
    }
    return 0;
}

void URLTransferThread::Configure(URLConnection::Transfer& t)
{
    CURL* easy = t.easy;
    curl_easy_setopt(easy, CURLOPT_URL, t.attempt.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Redirects are followed here, to check each one.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // An empty proxy is no proxy, whatever the environment names.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    // Zero would select libcurl's own default, so the least value sent is 0.001 * 1000 = 1 ms.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(0.001, t.settings.connectTimeout) * 1000.0));
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    // The chain must verify and the certificate must match the host name. No answer to a
    // server-trust challenge relaxes either.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!t.settings.trustedCertificatesFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, t.settings.trustedCertificatesFile.c_str());
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnWrite);
    if (!t.isHTTP)
        return;

    // HEAD has its own option so that libcurl does not wait for a body. Another method with a
    // body, such as PUT, is set up as a POST and then renamed; without a body, as in a plain
    // DELETE, it is a GET under another name.
    if (t.attempt.method == "GET")
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    else if (t.attempt.method == "HEAD")
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    else
    {
        if (t.attempt.method == "POST" || !t.attempt.body.empty())
        {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.attempt.body.size()));
            // With a null pointer libcurl would ask a read callback for the body, so an empty POST
            // passes an empty string.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.attempt.body.empty() ? "" : reinterpret_cast<const char*>(t.attempt.body.data()));
        }
        if (t.attempt.method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, t.attempt.method.c_str());
    }

    curl_slist* list = nullptr;
    for (const auto& field : t.attempt.headerFields)
    {
        if (field.first.empty() || HoldsLineBreak(field.first) || HoldsLineBreak(field.second) ||
            IsConnectionsOwnField(field.first))
            continue;
        // "Name;" is the library's way to send a field with an empty value.
        const std::string line = field.second.empty() ? field.first + ";" : field.first + ": " + field.second;
        list = curl_slist_append(list, line.c_str());
    }
    // No "Expect: 100-continue" round before a body.
    list = curl_slist_append(list, "Expect:");
    t.headerList = list;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    // Filled only after the delegate has answered a credential challenge; a redirect clears both.
    if (!t.user.empty() || !t.password.empty())
    {
        curl_easy_setopt(easy, CURLOPT_USERNAME, t.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, t.password.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, t.authScheme);
    }
}

// Runs for a new request, after each followed redirect and after a credential answer. Per-attempt
// state is reset here, while the redirect count, the failure counts and the credentials carry
// over.
void URLTransferThread::StartAttempt(const std::shared_ptr<URLConnection>& connection)
{
    URLConnection::Transfer& t = *connection->m_Transfer;
    t.mode = kModeUndecided;
    t.status = 0;
    t.hasLocation = false;
    t.challengeMethod.clear();
    t.challengeRealm.clear();
    t.challengeBody.clear();
    t.responseSent = false;
    t.trustSent = false;
    t.errorBuffer[0] = '\0';

    URL parsed;
    std::string scheme, host;
    int port = 0;
    const bool wellFormed = URL::FromString(t.attempt.url, &parsed);
    const std::string lowerScheme = LowerCase(parsed.GetScheme());
    // Refused before a handle exists, so m_Active stays as it was and only the failure event goes
    // out. A file URL skips SplitOrigin since it needs no host.
    if (!wellFormed || (lowerScheme != "http" && lowerScheme != "https" && lowerScheme != "file") ||
        (lowerScheme != "file" && !SplitOrigin(t.attempt.url, &scheme, &host, &port)))
    {
        Event failure;
        failure.kind = Event::kFailure;
        failure.text = kErrorUnsupportedURL;
        Emit(*connection, std::move(failure));
        return;
    }
    t.isHTTP = lowerScheme != "file";
    t.easy = curl_easy_init();
    if (t.easy == nullptr)
    {
        Event failure;
        failure.kind = Event::kFailure;
        failure.text = kErrorOutOfMemory;
        Emit(*connection, std::move(failure));
        return;
    }
    // libcurl hands these raw pointers back to the callbacks and to Complete. The entry in
    // m_Active owns the connection for as long as the handle can use them.
    curl_easy_setopt(t.easy, CURLOPT_PRIVATE, connection.get());
    curl_easy_setopt(t.easy, CURLOPT_HEADERDATA, connection.get());
    curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, connection.get());
    curl_easy_setopt(t.easy, CURLOPT_XFERINFODATA, connection.get());
    t.movedDown = t.movedUp = 0;
    t.lastMoved = SteadySeconds();
    t.stalled = false;
    Configure(t);
    m_Active[connection.get()] = connection;
    SetActiveTransferCount(m_Active.size());
    curl_multi_add_handle(m_Multi, t.easy);
}

// The order matters: the handle leaves the multi handle, then is freed, and only then the header
// list it pointed to. A second call does nothing, as both pointers are null by then.
void URLTransferThread::EndAttempt(URLConnection::Transfer& t)
{
    if (t.easy != nullptr)
    {
        curl_multi_remove_handle(m_Multi, t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
    }
    curl_slist_free_all(t.headerList);
    t.headerList = nullptr;
}

// Erasing the entry may release the last owner of the connection, so it comes after EndAttempt,
// and the pointer must not be used afterwards unless the caller holds its own reference.
void URLTransferThread::Drop(URLConnection* connection)
{
    EndAttempt(*connection->m_Transfer);
    m_Active.erase(connection);
    SetActiveTransferCount(m_Active.size());
}

// Decides what a finished attempt leads to: silence if cancelled, a failure, a new attempt, a
// challenge or the normal finish. Whatever is needed from the easy handle is read before Drop,
// which frees it.
void URLTransferThread::Complete(CURL* easy, CURLcode result)
{
    char* privateData = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &privateData);
    URLConnection* raw = reinterpret_cast<URLConnection*>(privateData);
    auto found = m_Active.find(raw);
    if (found == m_Active.end())
        return;
    std::shared_ptr<URLConnection> connection = found->second;
    URLConnection::Transfer& t = *connection->m_Transfer;
    if (t.cancelled.load())
    {
        Drop(raw);
        return;
    }

    if (result != CURLE_OK)
    {
        const std::string text = t.stalled ? std::string(kErrorTimedOut) : ErrorText(result);
        // A failed certificate check gives the delegate the trust question first, with the reason,
        // and the failure behind it in the queue.
        if (result == CURLE_PEER_FAILED_VERIFICATION && !t.trustSent)
            SendServerTrust(*connection, false, t.errorBuffer[0] != '\0' ? std::string(t.errorBuffer) : text);
        Drop(raw);
        Event failure;
        failure.kind = Event::kFailure;
        failure.text = text;
        Emit(*connection, std::move(failure));
        return;
    }

    if (t.mode == kModeRedirect)
    {
        char* next = nullptr;
        // libcurl has resolved a relative Location against the current URL. The text belongs to
        // the handle, so it is copied before Drop.
        curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &next);
        const std::string target = next != nullptr ? next : "";
        std::string scheme, host;
        int port = 0;
        Drop(raw);
        const bool allowed = !target.empty() && SplitOrigin(target, &scheme, &host, &port) &&
                             (scheme == "http" || scheme == "https");
        // Only http and https targets are followed, so a server cannot turn the request to a file
        // URL. With a maximum of 3, three redirects are followed and the fourth fails; a refused
        // target is not counted.
        if (!allowed || ++t.redirects > t.settings.maximumRedirects)
        {
            Event failure;
            failure.kind = Event::kFailure;
            failure.text = allowed ? kErrorTooManyRedirects : kErrorUnsupportedURL;
            Emit(*connection, std::move(failure));
            return;
        }
        // 303 turns every method but HEAD into GET, and 301 or 302 does so for POST; other
        // redirects, such as 307, repeat the method and body.
        if ((t.status == 303 && t.attempt.method != "HEAD") ||
            ((t.status == 301 || t.status == 302) && t.attempt.method == "POST"))
        {
            t.attempt.method = "GET";
            t.attempt.body.clear();
        }
        t.attempt.url = target;
        // Credentials answered one place, not wherever it sends us.
        t.user.clear();
        t.password.clear();
        t.credentialSpace.clear();
        StartAttempt(connection);
        return;
    }

    if (t.mode == kModeChallenge)
    {
        Event challenge;
        challenge.kind = Event::kCredentialChallenge;
        SplitOrigin(t.attempt.url, &challenge.space.protocol, &challenge.space.host, &challenge.space.port);
        challenge.space.realm = t.challengeRealm;
        challenge.space.authenticationMethod = t.challengeMethod;
        // The key joins protocol, host, port, realm and method, so failures are counted apart for
        // each combination. The first challenge has count 0; if credentials sent for the same key
        // meet another 401, the next has 1.
        const std::string key = challenge.space.protocol + "://" + challenge.space.host + ":" +
                                std::to_string(challenge.space.port) + "/" + challenge.space.realm + "/" +
                                challenge.space.authenticationMethod;
        // A 401 after credentials for this very space refused them.
        if (t.credentialSpace == key)
            ++t.failures[key];
        challenge.previousFailureCount = t.failures[key];
        challenge.response.url = t.attempt.url;
        challenge.response.statusCode = 401;
        curl_off_t announced = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        challenge.response.expectedContentLength = announced;
        challenge.data.swap(t.challengeBody);
        challenge.text = key;
        Drop(raw);
        Emit(*connection, std::move(challenge));
        return;
    }

    // An empty body: the response still comes, then the finish.
    if (!t.responseSent)
        SendResponse(*connection);
    Drop(raw);
    Event finish;
    finish.kind = Event::kFinish;
    Emit(*connection, std::move(finish));
}

// Each round takes the waiting commands, lets libcurl work, handles finished attempts, drops
// cancelled ones and then sleeps in the poll. Only this thread touches the easy handles, so they
// need no lock.
void URLTransferThread::Run()
{
    for (;;)
    {
        std::deque<Command> commands;
        bool stop;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Swapped out under the lock and run without it, so Submit does not wait while an
            // attempt is set up.
            commands.swap(m_Commands);
            stop = m_Stop;
        }
        for (Command& command : commands)
        {
            URLConnection* raw = command.connection.get();
            URLConnection::Transfer& t = *raw->m_Transfer;
            switch (command.kind)
            {
            case kStart:
                // The cancel flag is tested because a cancel may come while the start is still
                // queued; the count test keeps one connection from running two attempts.
                if (!t.cancelled.load() && m_Active.count(raw) == 0)
                    StartAttempt(command.connection);
                break;
            case kCancel:
                if (m_Active.count(raw) != 0)
                    Drop(raw);
                break;
            case kResume:
                // The attempt may have ended since the resume was sent. Unpausing can hand the
                // kept bytes to OnWrite before it returns.
                if (t.easy != nullptr)
                    curl_easy_pause(t.easy, CURLPAUSE_CONT);
                break;
            }
        }
        // Releases the commands' references now, so that a finished connection is not kept alive
        // through the poll.
        commands.clear();
        if (stop)
        {
            while (!m_Active.empty())
                Drop(m_Active.begin()->first);
            return;
        }

        int running = 0;
        curl_multi_perform(m_Multi, &running);
        int left = 0;
        // message is no longer valid once its handle is removed, so both values are passed by
        // value before Complete drops the attempt.
        while (CURLMsg* message = curl_multi_info_read(m_Multi, &left))
        {
            if (message->msg == CURLMSG_DONE)
                Complete(message->easy_handle, message->data.result);
        }
        // A cancel seen by no callback yet still ends the transfer.
        std::vector<URLConnection*> cancelled;
        // Collected first, because Drop erases from m_Active and would break the loop over it.
        for (const auto& entry : m_Active)
        {
            if (entry.second->m_Transfer->cancelled.load())
                cancelled.push_back(entry.first);
        }
        for (URLConnection* raw : cancelled)
            Drop(raw);
        curl_multi_poll(m_Multi, nullptr, 0, 1000, nullptr);
    }
}

// ---------------------------------------------------------------- settings and the hook

void SetURLConnectionCurrentThreadQueue(URLConnectionCurrentThreadQueue hook)
{
    gCurrentThreadQueue.store(hook);
}

URLConnectionSettings GetURLConnectionSettings()
{
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    return gSettings;
}

// Running requests keep the copy made at Start; a change counts for requests started later.
void SetURLConnectionSettings(const URLConnectionSettings& settings)
{
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    gSettings = settings;
}

size_t GetURLConnectionActiveTransferCount()
{
    std::lock_guard<std::mutex> lock(gActiveMutex);
    return gActiveTransfers;
}

// Returns true at once when nothing runs, and false if attempts are left when the time is up. A
// request waiting for a credential answer has no running attempt, so it does not count.
bool WaitForURLConnectionTransfersToEnd(double seconds)
{
    std::unique_lock<std::mutex> lock(gActiveMutex);
    return gActiveChanged.wait_for(lock, std::chrono::duration<double>(seconds), [] { return gActiveTransfers == 0; });
}

// ---------------------------------------------------------------- requests

void URLRequest::SetValueForHTTPHeaderField(const std::string& value, const std::string& field)
{
    // The first match in either case is overwritten in place and keeps its old spelling. Sizes are
    // compared too, as the C string would end at a zero byte in field.
    for (auto& entry : headerFields)
    {
        if (entry.first.size() == field.size() && EqualsIgnoringCase(entry.first, field.c_str()))
        {
            entry.second = value;
            return;
        }
    }
    headerFields.emplace_back(field, value);
}

std::string URLRequest::ValueForHTTPHeaderField(const std::string& field) const
{
    for (const auto& entry : headerFields)
    {
        if (EqualsIgnoringCase(entry.first, field.c_str()))
            return entry.second;
    }
    return std::string();
}

// ---------------------------------------------------------------- challenges

URLAuthenticationChallenge::URLAuthenticationChallenge(std::weak_ptr<URLConnection> connection, int serial,
                                                       URLProtectionSpace space, int previousFailureCount,
                                                       bool serverTrusted, std::string trustError)
    : m_Connection(std::move(connection))
    , m_Serial(serial)
    , m_Space(std::move(space))
    , m_PreviousFailureCount(previousFailureCount)
    , m_ServerTrusted(serverTrusted)
    , m_TrustError(std::move(trustError))
{
}

// The four answers share this form: the challenge holds the connection weakly, so an answer to one
// that is gone does nothing, and the serial lets AnswerChallenge ignore an old challenge.
void URLAuthenticationChallenge::UseCredential(const std::string& user, const std::string& password)
{
    if (std::shared_ptr<URLConnection> connection = m_Connection.lock())
        connection->AnswerChallenge(m_Serial, kAnswerCredential, user, password);
}

void URLAuthenticationChallenge::UseServerTrust()
{
    if (std::shared_ptr<URLConnection> connection = m_Connection.lock())
        connection->AnswerChallenge(m_Serial, kAnswerServerTrust, std::string(), std::string());
}

void URLAuthenticationChallenge::ContinueWithoutCredential()
{
    if (std::shared_ptr<URLConnection> connection = m_Connection.lock())
        connection->AnswerChallenge(m_Serial, kAnswerContinue, std::string(), std::string());
}

void URLAuthenticationChallenge::Cancel()
{
    if (std::shared_ptr<URLConnection> connection = m_Connection.lock())
        connection->AnswerChallenge(m_Serial, kAnswerCancel, std::string(), std::string());
}

// ---------------------------------------------------------------- the connection

std::shared_ptr<URLConnection> URLConnection::Create(const URLRequest& request,
                                                     std::shared_ptr<URLConnectionDelegate> delegate)
{
    // A shared_ptr must own the connection, because Start, Cancel and Drain call shared_from_this.
    return std::shared_ptr<URLConnection>(new URLConnection(request, std::move(delegate)));
}

URLConnection::URLConnection(const URLRequest& request, std::shared_ptr<URLConnectionDelegate> delegate)
    : m_OriginalRequest(request), m_Transfer(new Transfer)
{
    m_Transfer->delegate = std::move(delegate);
}

URLConnection::~URLConnection()
{
}

// Returns false without a hook, a delegate or a queue, or when already started; started is set
// only after these checks, so a refused call may be repeated. The fields are filled before the
// command is sent, since the transfer thread may act on it at once.
bool URLConnection::Start()
{
    Transfer& t = *m_Transfer;
    URLConnectionCurrentThreadQueue hook = gCurrentThreadQueue.load();
    if (t.started || hook == nullptr || !t.delegate)
        return false;
    URLConnectionCallbackQueue queue = hook();
    if (!queue)
        return false;
    t.started = true;
    t.queue = std::move(queue);
    t.settings = GetURLConnectionSettings();
    t.attempt = m_OriginalRequest;
    URLTransferThread::Send(URLTransferThread::kStart, shared_from_this());
    return true;
}

// Ends the request with no further delegate call. ended stops Drain, while the atomic flag stops
// the transfer at its next callback or round and skips a start still queued. A call before Start
// or after the end does nothing.
void URLConnection::Cancel()
{
    Transfer& t = *m_Transfer;
    if (!t.started || t.ended)
        return;
    t.ended = true;
    t.cancelled.store(true);
    t.awaitingSerial = 0;
    URLTransferThread::Send(URLTransferThread::kCancel, shared_from_this());
    // Comes last, because the delegate may own this connection, and letting it go may destroy
    // both.
    t.delegate.reset();
}

// Restarts delivery after an answer. If the answer was given inside a delegate call, the running
// Drain still has drainScheduled set and goes on by itself; otherwise a new one is posted.
void URLConnection::ScheduleDrain()
{
    Transfer& t = *m_Transfer;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        if (t.drainScheduled)
            return;
        t.drainScheduled = true;
    }
    std::shared_ptr<URLConnection> self = shared_from_this();
    t.queue([self] { self->Drain(); });
}

// Runs on the delegate's queue and hands over events in order until none is left, a challenge
// waits or the request ends. The lock covers only the queue, so the delegate is called without it
// and may call back into the connection.
void URLConnection::Drain()
{
    std::shared_ptr<URLConnection> self = shared_from_this();
    Transfer& t = *m_Transfer;
    for (;;)
    {
        Event event;
        bool resume = false;
        {
            std::lock_guard<std::mutex> lock(t.mutex);
            // drainScheduled is cleared under the same lock that finds the queue empty, so an Emit
            // just after it posts a new Drain and its event is not stranded.
            if (t.ended || t.awaitingSerial != 0 || t.events.empty())
            {
                t.drainScheduled = false;
                return;
            }
            event = std::move(t.events.front());
            t.events.pop_front();
            if (event.kind == Event::kData)
                t.pendingBytes -= event.data.size();
            // Clearing paused together with the test means one resume is sent per pause.
            if (t.paused && t.pendingBytes <= kResumeAtOrBelow)
            {
                t.paused = false;
                resume = true;
            }
        }
        if (resume)
            URLTransferThread::Send(URLTransferThread::kResume, self);

        // The delegate may cancel, and drop its own last reference, inside a call.
        std::shared_ptr<URLConnectionDelegate> delegate = t.delegate;
        switch (event.kind)
        {
        case Event::kServerTrust:
        case Event::kCredentialChallenge:
            if (delegate->ConnectionCanAuthenticateAgainstProtectionSpace(*this, event.space))
            {
                // The question itself may have cancelled the request, and then there is no
                // challenge to give.
                if (t.ended)
                    return;
                // The serial and the event are stored before the delegate gets the challenge, so
                // an answer given inside that call already matches.
                const int serial = t.awaitingSerial = t.nextSerial++;
                auto challenge = std::make_shared<URLAuthenticationChallenge>(
                    self, serial, event.space, event.previousFailureCount, event.trusted,
                    event.kind == Event::kServerTrust ? event.text : std::string());
                t.awaiting = std::move(event);
                delegate->ConnectionDidReceiveAuthenticationChallenge(*this, challenge);
            }
            else if (event.kind == Event::kCredentialChallenge)
            {
                // A declined credential challenge takes the same path as
                // ContinueWithoutCredential, so the 401 and its body are delivered.
                t.awaitingSerial = t.nextSerial++;
                t.awaiting = std::move(event);
                AnswerChallenge(t.awaitingSerial, kAnswerContinue, std::string(), std::string());
            }
            // An untrusted server's failure follows; a trusted one's response.
            break;
        case Event::kResponse:
            delegate->ConnectionDidReceiveResponse(*this, event.response);
            break;
        case Event::kData:
            delegate->ConnectionDidReceiveData(*this, event.data.data(), event.data.size());
            break;
        case Event::kFinish:
            // Marked as ended before the last call, so a Cancel made inside it does nothing; the
            // local reference keeps the delegate alive through the call.
            t.ended = true;
            t.delegate.reset();
            delegate->ConnectionDidFinishLoading(*this);
            return;
        case Event::kFailure:
            t.ended = true;
            t.delegate.reset();
            delegate->ConnectionDidFailWithError(*this, event.text);
            return;
        }
    }
}

// Takes one answer per challenge. The first sets the awaited serial to 0, and serials start at 1,
// so a repeat finds no match; nor does a late answer to challenge 1 while 2 is waiting.
void URLConnection::AnswerChallenge(int serial, int answer, const std::string& user, const std::string& password)
{
    Transfer& t = *m_Transfer;
    if (t.ended || serial != t.awaitingSerial)
        return;
    t.awaitingSerial = 0;
    Event event = std::move(t.awaiting);
    std::shared_ptr<URLConnection> self = shared_from_this();

    // Ends the request from the delegate's side: ended blocks further events, the flag and the
    // command stop a running attempt, and the delegate gets one last call.
    auto fail = [&](const char* text) {
        t.ended = true;
        t.cancelled.store(true);
        URLTransferThread::Send(URLTransferThread::kCancel, self);
        std::shared_ptr<URLConnectionDelegate> delegate = std::move(t.delegate);
        delegate->ConnectionDidFailWithError(*this, text);
    };

    if (event.kind == Event::kServerTrust)
    {
        // Over a certificate that failed, the failure that follows ends the
        // request whatever the answer.
        if (answer == kAnswerCancel && event.trusted)
            fail(kErrorCancelled);
        else
            ScheduleDrain();
        return;
    }

    switch (answer)
    {
    case kAnswerCredential:
        // The transfer thread is idle for this request until it starts again.
        t.user = user;
        t.password = password;
        t.authScheme = event.space.authenticationMethod == kURLAuthenticationMethodHTTPDigest ? CURLAUTH_DIGEST : CURLAUTH_BASIC;
        t.credentialSpace = event.text;
        // The request is repeated at the URL reached so far, redirects included, with the
        // credentials set above.
        URLTransferThread::Send(URLTransferThread::kStart, self);
        break;
    case kAnswerCancel:
        fail(kErrorCancelledAuthentication);
        break;
    default:
    {
        // The 401 is the response.
        std::vector<Event> delivered(3);
        delivered[0].kind = Event::kResponse;
        delivered[0].response = event.response;
        delivered[1].kind = Event::kData;
        delivered[1].data = std::move(event.data);
        delivered[2].kind = Event::kFinish;
        {
            std::lock_guard<std::mutex> lock(t.mutex);
            // Pushed to the front from last to first, so the queue reads response, data, finish.
            // The byte count goes up because Drain will subtract it; an empty body gives no data
            // event.
            for (size_t i = delivered.size(); i-- > 0;)
            {
                if (delivered[i].kind == Event::kData && delivered[i].data.empty())
                    continue;
                t.pendingBytes += delivered[i].data.size();
                t.events.push_front(std::move(delivered[i]));
            }
        }
        ScheduleDrain();
        break;
    }
    }
}
