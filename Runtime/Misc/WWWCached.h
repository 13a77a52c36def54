#pragma once
// The web request a script makes for an asset bundle kept in the download
// cache: it first loads the bundle from the cache; when that fails it
// downloads the "ZorvaWeb" file with a platform download whose web stream is
// written into the cache, and then loads the bundle from there. A cache that
// is disabled, not ready or too small gives a download kept in memory
// instead. Its only result is the asset bundle: the data readers log an
// error and answer nothing.
//
// Everything runs on the main thread; the cached load runs on the loading
// thread and the waits pump the preload manager.
#include <string>

#include "Runtime/Audio/WWWDownload.h"

class AssetBundle;
class AsyncCachedZorvaWebStream;

class WWWCached : public WWW
{
public:
    // Queues the cached load when caching is enabled, else starts the
    // download at once.
    WWWCached(const std::string& url, int version);
    ~WWWCached() override;

    const uint8_t* GetData() override;
    size_t GetSize() override;
    const uint8_t* GetPartialData() const override;
    size_t GetPartialSize() const override;
    double GetETA() const override;
    // Cancels the download, waits for a pending cached load and unloads a
    // bundle it made that was not handed out; then done.
    void Cancel() override;
    // One step of the request's state: starts the download after a cache
    // miss, loads from the cache after a cached download, falls back to a
    // download in memory.
    bool IsDone() const override;
    float GetProgress() const override;
    float GetUploadProgress() const override { return 0.0f; }
    std::string GetError() const override;
    // Without its user information.
    std::string GetUrl() const override { return m_URL; }
    // False, after an error naming the download's error, when it failed.
    bool HasDownloadedOK() override;
    void BlockUntilDone() override;
    int GetType() const override { return kWWWTypeCached; }
    void SetThreadPriority(int priority) override;

    // Waits until done; then the bundle of the in-memory stream, or the one
    // the cached load made (then handed out to the caller).
    AssetBundle* GetAssetBundle();

private:
    bool Step();
    void StartDownload(bool cacheIt);
    void ReleaseDownload();
    void ReleaseCachedLoad();
    bool CachedLoadSucceeded() const;

    // As the script gave it, for the download (which answers a challenge
    // with its user information and keeps none of it).
    std::string m_RequestURL;
    std::string m_URL;
    int m_Version;
    std::string m_Error;
    bool m_LoadedAfterDownload;
    bool m_Done;
    WWW* m_Download;
    bool m_DownloadCached;
    AsyncCachedZorvaWebStream* m_CachedLoad;
    bool m_BundleHandedOut;
};

// The bundle of a finished download's web stream kept in memory (the
// stream's decoded levels published first); null, after the error that
// says why, for anything else.
AssetBundle* ExtractDownloadedAssetBundle(WWW& download);
