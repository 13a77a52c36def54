#pragma once
// The device's download: one HTTP or HTTPS request over the device's URL
// connection (Platform/Foundation/URLConnection.h), with an optional POST
// body, request headers and the user name and password of the URL's user
// information, collecting the body in memory while it reports progress,
// upload progress, an estimated time of arrival and an error text. A
// "ZorvaWeb" body feeds its web stream as it arrives (the WWW base).
//
// The connection's callbacks come on the run loop of the thread that made
// the download (the main thread for scripts); the received bytes grow only
// under the partial-data lock, so the audio kit's stream thread may read them.
//
// Credentials from the URL answer only a challenge of the URL's own host and
// port, only the first time; the URL kept and printed never holds them.
#include <memory>
#include <string>

#include "Runtime/Audio/WWWDownload.h"

class ConnectionDelegate;
class URLConnection;

class iPhoneWWW : public WWW
{
public:
    // Starts the request at once.
    iPhoneWWW(const std::string& url, const uint8_t* postData, int postLength, const WWWHeaders& headers,
              bool useCache, int cacheVersion);
    ~iPhoneWWW() override;

    const uint8_t* GetData() override;
    size_t GetSize() override;
    const uint8_t* GetPartialData() const override;
    size_t GetPartialSize() const override;
    double GetETA() const override;
    // Stops the transfer at the next chunk that arrives; the request then
    // ends with the error "cancelled".
    void Cancel() override;
    // With a web stream: once the stream has finished decompressing.
    bool IsDone() const override;
    float GetProgress() const override;
    float GetUploadProgress() const override;
    std::string GetError() const override;
    std::string GetUrl() const override { return m_URL; }
    bool HasDownloadedOK() override;
    // Handles the calling thread's run-loop sources until done.
    void BlockUntilDone() override;
    int GetType() const override { return kWWWTypePlatform; }

    // The announced body length, else the size the web stream's header
    // announces, else 0.
    uint64_t GetEstimatedSize() const;
    // Bytes the body buffer holds room for.
    size_t GetCapacity() const;

private:
    friend class ConnectionDelegate;
    void Feed(bool finished) { FeedZorvaWebStream(finished); }
    uint32_t StreamSize() const { return GetZorvaWebStreamSize(); }

    std::shared_ptr<ConnectionDelegate> m_Delegate;
    std::shared_ptr<URLConnection> m_Connection;
    std::string m_URL;
};

// The largest body a download may hold; one that grows past it ends with an
// error. A default of 512 MiB.
void SetWWWMaximumBodySize(size_t bytes);
size_t GetWWWMaximumBodySize();

// How the body buffer grows: realloc unless a test puts another in place.
typedef void* (*WWWReallocate)(void* block, size_t bytes);
void SetWWWReallocateForTests(WWWReallocate reallocate);

// Makes iPhoneWWW the engine's platform download (WWW::Create).
void InstallIPhoneWWW();

// The delegate's buffer in isolation, as the connection feeds it: the body's
// growth rule, the limits and the failures (the fuzz target drives it with
// no connection behind it).
struct WWWBodyBuffer
{
    uint8_t* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
};
// Appends the chunk, growing the buffer geometrically but never past the
// announced size on the server's word alone nor past the maximum; false
// (and the buffer as it was) when the chunk does not fit or memory runs out.
bool AppendToWWWBody(WWWBodyBuffer& buffer, const uint8_t* chunk, size_t length, uint64_t announced, size_t maximum);
