/*
 * Runs one usage session at a time on a single process-wide client, which holds a mutex, the
 * record store and the current session's id. Starting a session opens the store on first use and
 * sets the id; closing, resuming and uploading do nothing while that id is 0, so a start must have
 * succeeded before them. Uploading reads the pending records, posts them as compressed JSON and
 * then marks the same records as sent. Failures are logged and not returned to the caller.
 */
#include "Platform/Analytics/Analytics.h"

#include "Platform/Analytics/AnalyticsSettings.h"
#include "Platform/Analytics/AnalyticsStore.h"
#include "Platform/Analytics/AnalyticsUpload.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Shell/DeviceClock.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

#include <mutex>

namespace
{
struct AnalyticsClient
{
    // Guards both fields below. It is not recursive, so helpers called with it held, such as
    // OpenStore, must not lock it again.
    std::mutex mutex;
    AnalyticsStore store;
    // The session of this run; 0 before one is started.
    int64_t session = 0;
};

AnalyticsClient& Client()
{
    // Never destroyed: the shell may close the session during exit.
    static AnalyticsClient* client = new AnalyticsClient();
    return *client;
}
} // namespace

std::string AnalyticsApplicationKey()
{
    return ReadAnalyticsSettings().applicationKey;
}

std::string AnalyticsStorePath()
{
    std::vector<std::string> caches = SearchPathForDirectoriesInDomains(kCachesDirectory, kUserDomainMask, true);
    if (caches.empty())
        return std::string();
    return caches[0] + "/Analytics/analytics.sqlite3";
}

// Expects the caller to hold the client's mutex. A store that is already open is kept, so a second
// session start in one run skips the path and folder work. After a failure the store is tried
// again at the next session start.
static bool OpenStore(AnalyticsClient& client)
{
    if (client.store.IsOpen())
        return true;
    std::string path = AnalyticsStorePath();
    if (path.empty())
    {
        ErrorString("Analytics store cannot be opened: the device has no Caches folder; no session is started.");
        return false;
    }
    // The path always holds a slash, since AnalyticsStorePath appends
    // "/Analytics/analytics.sqlite3"; cutting at the last one leaves the "Analytics" folder, which
    // must exist before the database can be created in it.
    std::string folder = path.substr(0, path.rfind('/'));
    if (!CreateDirectoryRecursive(folder))
    {
        ErrorString(FormatString("Analytics store cannot be opened: the folder %s cannot be made; no session is started.",
                                 folder.c_str()));
        return false;
    }
    if (!client.store.Open(path))
    {
        ErrorString("Analytics store cannot be opened (" + client.store.LastError() + "); no session is started.");
        return false;
    }
    return true;
}

void AnalyticsStartSession(const std::string& applicationKey)
{
    AnalyticsClient& client = Client();
    std::lock_guard<std::mutex> lock(client.mutex);
    // No key configured: analytics is off.
    if (applicationKey.empty())
        return;
    // The key itself is not repeated in the log.
    if (!IsAnalyticsApplicationKey(applicationKey))
    {
        ErrorString("Analytics application key is refused: it must be 60 characters, lower-case hexadecimal groups of "
                    "23, 8, 4, 4, 4 and 12 characters joined by hyphens; no session is started.");
        return;
    }
    if (!OpenStore(client))
        return;

    // One reading of the clock serves both calls, so a session left from before ends at the very
    // time the new one starts.
    double now = DeviceClock::Get().Now();
    if (client.session != 0)
    {
        bool changed = false;
        if (!client.store.CloseSession(client.session, now, &changed))
            ErrorString("Analytics session cannot be closed: " + client.store.LastError());
        // Cleared even when the close failed: if the start below fails too, later close, resume
        // and upload calls find 0 and do nothing instead of acting on the old session.
        client.session = 0;
    }
    int64_t session;
    if (!client.store.StartSession(applicationKey, now, &session))
    {
        ErrorString("Analytics session cannot be started: " + client.store.LastError());
        return;
    }
    client.session = session;
}

typedef bool (AnalyticsStore::*SessionChange)(int64_t id, double time, bool* changed);

// Shared body of close and resume, with the store method passed as a member pointer. The id stays
// set after a close, which is what lets a later resume find the same session and an upload still
// run.
static void ChangeCurrentSession(SessionChange change, const char* failure)
{
    AnalyticsClient& client = Client();
    std::lock_guard<std::mutex> lock(client.mutex);
    if (client.session == 0)
        return;
    bool changed = false;
    if (!(client.store.*change)(client.session, DeviceClock::Get().Now(), &changed))
        ErrorString(std::string(failure) + client.store.LastError());
}

void AnalyticsCloseSession()
{
    ChangeCurrentSession(&AnalyticsStore::CloseSession, "Analytics session cannot be closed: ");
}

void AnalyticsResumeSession()
{
    ChangeCurrentSession(&AnalyticsStore::ResumeSession, "Analytics session cannot be resumed: ");
}

void AnalyticsUpload()
{
    AnalyticsClient& client = Client();
    // Held until the function returns, the POST included, so session calls from other threads wait
    // for the answer and cannot alter the store between ReadPending and MarkSent.
    std::lock_guard<std::mutex> lock(client.mutex);
    // Without a session in this run the client is off, and so are uploads.
    if (client.session == 0 || !client.store.IsOpen())
        return;
    std::string endpoint = ReadAnalyticsSettings().uploadURL;
    // No endpoint (the default): nothing leaves the device.
    if (endpoint.empty())
        return;
    if (!IsAnalyticsUploadURL(endpoint))
    {
        ErrorString("Analytics upload URL is refused: it must be an http or https URL; nothing is sent.");
        return;
    }

    AnalyticsRecords pending;
    if (!client.store.ReadPending(&pending))
    {
        ErrorString("Analytics upload failed: " + client.store.LastError());
        return;
    }
    if (pending.Empty())
        return;

    AnalyticsPostRequest request;
    request.url = endpoint;
    request.headers.push_back("Content-Type: application/json");
    request.headers.push_back("Content-Encoding: gzip");
    std::string error;
    if (!GzipCompress(EncodeAnalyticsRecords(pending), &request.body, &error))
    {
        ErrorString("Analytics upload failed: " + error);
        return;
    }

    AnalyticsPostResult result = GetAnalyticsPostFunction()(request);
    if (!result.answered)
    {
        ErrorString("Analytics upload failed: " + result.error + "; the records are kept.");
        return;
    }
    // Only 200 to 299 goes on to MarkSent; a redirect such as 302 counts as a failure.
    if (result.status < 200 || result.status > 299)
    {
        ErrorString(FormatString("Analytics upload failed: the endpoint answered HTTP %ld; the records are kept.", result.status));
        return;
    }
    // Passes the very records that were posted. If marking fails, the endpoint already has them
    // although the store did not record that.
    if (!client.store.MarkSent(pending))
        ErrorString("Analytics upload was received but cannot be marked as sent: " + client.store.LastError());
}

void ResetAnalyticsForTests()
{
    AnalyticsClient& client = Client();
    std::lock_guard<std::mutex> lock(client.mutex);
    client.store.Close();
    client.session = 0;
}
