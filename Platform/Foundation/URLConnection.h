#pragma once
// The device's asynchronous URL connection: one request (URL, method, body,
// header fields) whose response, body chunks, finish or failure and
// authentication challenges reach a delegate on the run loop of the thread
// that started it, as on the handheld.
//
// Behind it one thread of this layer drives every transfer over libcurl.
// The callbacks cross to the starting thread through a hook that the run
// loop's owner (Platform/Shell) installs, since the run loop stands above
// this layer.
//
// What a request may do:
// - http, https and file URLs; redirects are followed, only to http and
//   https, at most GetURLConnectionSettings().maximumRedirects times (301,
//   302 and 303 turn a POST into a GET without its body, 307 and 308 keep
//   them);
// - certificates and host names are always verified; a server-trust
//   challenge tells the delegate how the evaluation went, and a connection
//   never goes on over a certificate that failed it;
// - no proxy, whatever the environment says;
// - a connect time-out, and a stall time-out: no byte for that long ends
//   the request;
// - an HTTP status is a response like any other (the body of a 404 is
//   data); a 401 with a challenge the connection knows (Basic, Digest) is
//   first offered to the delegate as a credential challenge for its
//   protection space;
// - header fields whose name or value holds CR or LF are not sent, and the
//   framing fields (Content-Length, Host, Transfer-Encoding, Connection,
//   Expect) are the connection's own: Content-Length is the body's length.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The hook: a way to queue work on the calling thread's run loop, or an
// empty function when the thread has none.
typedef std::function<void(std::function<void()>)> URLConnectionCallbackQueue;
typedef URLConnectionCallbackQueue (*URLConnectionCurrentThreadQueue)();
void SetURLConnectionCurrentThreadQueue(URLConnectionCurrentThreadQueue hook);

struct URLConnectionSettings
{
    // Seconds to open the connection.
    double connectTimeout = 60.0;
    // Whole seconds (at least 1) without a received byte after which the
    // request fails.
    int stallTimeout = 60;
    int maximumRedirects = 16;
    // A PEM file of trusted certificates in place of the system's; empty
    // for the system's store.
    std::string trustedCertificatesFile;
};
// Read by each request when it starts.
URLConnectionSettings GetURLConnectionSettings();
void SetURLConnectionSettings(const URLConnectionSettings& settings);

struct URLRequest
{
    std::string url;
    std::string method = "GET";
    std::vector<uint8_t> body;
    // In the order set; names compare without regard to case.
    std::vector<std::pair<std::string, std::string> > headerFields;

    // Replaces the value of a field of that name, or adds the field.
    void SetValueForHTTPHeaderField(const std::string& value, const std::string& field);
    // The value of the field of that name, or empty.
    std::string ValueForHTTPHeaderField(const std::string& field) const;
};

struct URLResponse
{
    // The URL that gave the response (after redirects).
    std::string url;
    // 0 for a file URL.
    int statusCode = 0;
    // -1 when the length was not announced.
    int64_t expectedContentLength = -1;
};

extern const char* const kURLAuthenticationMethodServerTrust;
extern const char* const kURLAuthenticationMethodHTTPBasic;
extern const char* const kURLAuthenticationMethodHTTPDigest;

struct URLProtectionSpace
{
    std::string protocol;
    std::string host;
    int port = 0;
    std::string realm;
    std::string authenticationMethod;
};

class URLConnection;

// A challenge waits for exactly one answer, given on the connection's
// thread, during the delegate's call or later; nothing more of the request
// reaches the delegate until then.
class URLAuthenticationChallenge
{
public:
    URLAuthenticationChallenge(std::weak_ptr<URLConnection> connection, int serial, URLProtectionSpace space,
                               int previousFailureCount, bool serverTrusted, std::string trustError);

    const URLProtectionSpace& GetProtectionSpace() const { return m_Space; }
    // Answers with credentials that this space has already refused.
    int GetPreviousFailureCount() const { return m_PreviousFailureCount; }
    // Server trust: whether the system's evaluation of the presented
    // certificates succeeded, and what failed otherwise.
    bool IsServerTrusted() const { return m_ServerTrusted; }
    const std::string& GetTrustError() const { return m_TrustError; }

    // A credential challenge: the request is sent again with these.
    void UseCredential(const std::string& user, const std::string& password);
    // A server-trust challenge: go on over the evaluated certificates.
    void UseServerTrust();
    // The 401 response becomes the request's response; a trust challenge
    // takes the system's answer.
    void ContinueWithoutCredential();
    // The request fails.
    void Cancel();

private:
    std::weak_ptr<URLConnection> m_Connection;
    int m_Serial;
    URLProtectionSpace m_Space;
    int m_PreviousFailureCount;
    bool m_ServerTrusted;
    std::string m_TrustError;
};

// Every call on the thread that started the connection. After the finish,
// a failure or a cancel nothing more is called, and the connection lets go
// of its delegate.
class URLConnectionDelegate
{
public:
    virtual ~URLConnectionDelegate() {}
    virtual void ConnectionDidReceiveResponse(URLConnection&, const URLResponse&) {}
    virtual void ConnectionDidReceiveData(URLConnection&, const uint8_t*, size_t) {}
    virtual void ConnectionDidFinishLoading(URLConnection&) {}
    virtual void ConnectionDidFailWithError(URLConnection&, const std::string&) {}
    // Whether the delegate answers challenges of this space; when it does
    // not, a trust challenge takes the system's answer and a credential
    // challenge goes on without a credential.
    virtual bool ConnectionCanAuthenticateAgainstProtectionSpace(URLConnection&, const URLProtectionSpace&) { return false; }
    virtual void ConnectionDidReceiveAuthenticationChallenge(URLConnection&,
                                                             const std::shared_ptr<URLAuthenticationChallenge>& challenge)
    {
        challenge->ContinueWithoutCredential();
    }
};

class URLConnection : public std::enable_shared_from_this<URLConnection>
{
public:
    // Not started yet. The connection keeps the delegate until it is done.
    static std::shared_ptr<URLConnection> Create(const URLRequest& request,
                                                 std::shared_ptr<URLConnectionDelegate> delegate);
    ~URLConnection();
    URLConnection(const URLConnection&) = delete;
    URLConnection& operator=(const URLConnection&) = delete;

    // Callbacks come on the calling thread's run loop; false (and nothing
    // happens) on a thread without one, or when already started.
    bool Start();
    // On the starting thread: no callback comes after it.
    void Cancel();

    const URLRequest& GetOriginalRequest() const { return m_OriginalRequest; }

    struct Transfer;

private:
    friend class URLAuthenticationChallenge;
    friend class URLTransferThread;
    URLConnection(const URLRequest& request, std::shared_ptr<URLConnectionDelegate> delegate);
    void AnswerChallenge(int serial, int answer, const std::string& user, const std::string& password);
    void Drain();
    void ScheduleDrain();

    URLRequest m_OriginalRequest;
    std::unique_ptr<Transfer> m_Transfer;
};

// The number of requests whose transfer is running or waiting for an
// answer (tests check that none is left behind).
size_t GetURLConnectionActiveTransferCount();
// Waits on the wall clock up to `seconds` for that number to be 0.
bool WaitForURLConnectionTransfersToEnd(double seconds);
