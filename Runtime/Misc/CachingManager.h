#pragma once
// The download cache: downloaded "ZorvaWeb" files kept unpacked under the
// device's Caches folder ("ZorvaCache"), one folder per download named by
// the SHA-1 of its file name and version, with the accounting of the space
// they take, eviction of the least recently used, expiry, a scan thread that
// rebuilds a cache's index at start, and the loading-thread operation that
// reads a cached bundle back.
//
// The manager is made on first use only: a run that never asks for it
// makes no cache folder and prints nothing.
//
// Locks: the manager's mutex (the current cache, the index of named caches)
// before a cache's own mutex (its entries and bytes used).
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

class AssetBundle;

class DownloadCache
{
public:
    enum { kMaximumExpirationDelay = 12960000 }; // 150 days
    struct Entry
    {
        std::string folder;
        std::uint64_t size;
        int version;
        // Seconds since 1970.
        int lastUsed;
    };
    struct OlderFirst
    {
        bool operator()(const Entry& a, const Entry& b) const { return a.lastUsed < b.lastUsed; }
    };
    typedef std::multiset<Entry, OlderFirst> Entries;

    DownloadCache();
    // Stops the scan (ready is its stop signal) and joins it.
    ~DownloadCache();
    DownloadCache(const DownloadCache&) = delete;
    DownloadCache& operator=(const DownloadCache&) = delete;

    // The expiration time becomes now + delay, or what the cache's "__info"
    // says when it reads. With scan the entries are rebuilt on the scan thread.
    void Init(const std::string& name, bool scan);
    // Evicts least recently used downloads that are not in use until bytes
    // fit; false when they still do not.
    bool EnsureSpace(std::uint64_t bytes);
    // Accounts a download folder (an expired one is deleted instead). A
    // folder already accounted is replaced, not counted twice.
    void RegisterDownload(const std::string& folder, std::uint64_t size);
    // Writes the cache's "__info" when its folder exists.
    void WriteInfo(bool renewExpiration);
    // Moves the folder's entry to that last-used time.
    void TouchDownload(const std::string& folder, int time);
    // Deletes the cache's folder unless it is in use; empties the entries on success.
    bool Clean();

    const std::string& GetName() const { return m_Name; }
    // The cache's folder under the cache root.
    std::string GetFolder() const;
    int GetExpirationTime() const;
    std::uint64_t GetBytesUsed() const;
    std::uint64_t GetFreeSpace() const;
    std::uint64_t GetMaximumAvailableDiskSpace() const;
    void SetMaximumAvailableDiskSpace(std::uint64_t bytes);
    int GetExpirationDelay() const;
    // Above 150 days logs and takes 150 days; renews the expiration.
    void SetExpirationDelay(int seconds);
    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }
    // Blocks until the scan has ended.
    void WaitForScan();
    size_t GetEntryCount() const;
    // A copy of the entries, oldest first.
    std::vector<Entry> GetEntries() const;

private:
    static void* ScanThreadEntry(void* self);
    void Scan();
    void WriteInfoLocked(bool renewExpiration);
    void EraseLocked(Entries::iterator entry);

    std::string m_Name;
    int m_ExpirationTime;
    std::uint64_t m_BytesUsed;
    std::uint64_t m_MaximumAvailableDiskSpace;
    int m_ExpirationDelay;
    Thread m_ScanThread;
    mutable Mutex m_Mutex;
    std::atomic<bool> m_Ready;
    Entries m_Entries;
    // Each entry by its folder, so that touching one is no search.
    std::unordered_map<std::string, Entries::iterator> m_ByFolder;
};

// The loading-thread operation that reads a cached download back into an
// asset bundle: the folder's files are registered with the persistent
// manager under their names, and the bundle object (local ID 1 of the first
// file, or a new one) is integrated on the main thread.
class AsyncCachedZorvaWebStream : public PreloadManagerOperation
{
public:
    AsyncCachedZorvaWebStream(const std::string& url, int version);

    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return true; }

    const std::string& GetURL() const { return m_URL; }
    int GetVersion() const { return m_Version; }
    // Empty when it succeeded.
    const std::string& GetError() const { return m_Error; }
    // A file of the download was already loaded from another bundle.
    bool HasNameConflict() const { return m_NameConflict; }
    // The bundle's instance ID once integrated; 0 on failure.
    int GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID; }
    AssetBundle* GetAssetBundle() const;

private:
    std::string m_URL;
    int m_Version;
    std::string m_Error;
    bool m_NameConflict;
    // The files registered by this load, in order; the first is the bundle's.
    std::vector<std::string> m_Files;
    bool m_BundleInFile;
    int m_AssetBundleInstanceID;
};

class CachingManager
{
public:
    CachingManager();
    ~CachingManager();
    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    // The "Shared" cache without a limit, the Temp folders cleaned, enabled.
    void Setup();
    // Replaces the current cache by the named one and scans it. A name that
    // is not a plain folder name is refused (false).
    bool SetCache(const std::string& name, std::uint64_t maximumBytes);

    // Queued on the preload manager; the caller holds the returned reference.
    AsyncCachedZorvaWebStream* LoadCachedDownload(const std::string& url, int version);
    bool IsVersionCached(const std::string& url, int version);
    // As IsVersionCached, and stamps the download with the current time.
    bool MarkAsUsed(const std::string& url, int version);
    bool CleanCache();
    // Deletes a cache's folder unless it is in use; a name that is not a
    // plain folder name is refused.
    bool CleanNamedCache(const std::string& name);
    // The named caches under the root (except "Temp"), built on first
    // request; expired ones are deleted and left out.
    std::vector<std::string> GetIndex();
    // The named caches read afresh from the root, as GetIndex lists them,
    // with the bytes each uses once its scan has ended and its expiration.
    struct IndexRecord
    {
        std::string name;
        std::uint64_t bytesUsed;
        // Seconds since 1970.
        int expirationTime;
    };
    std::vector<IndexRecord> GetFreshIndex();

    bool GetEnabled() const { return m_Enabled.load(); }
    void SetEnabled(bool enabled) { m_Enabled.store(enabled); }

    // --- The current cache, under the manager's mutex
    bool GetReady();
    int GetExpirationDelay();
    void SetExpirationDelay(int seconds);
    std::uint64_t GetSpaceUsed();
    std::uint64_t GetSpaceFree();
    std::uint64_t GetMaximumAvailableDiskSpace();
    void SetMaximumAvailableDiskSpace(std::uint64_t bytes);
    std::string GetCurrentCacheName();
    bool EnsureSpace(std::uint64_t bytes);
    void RegisterDownload(const std::string& folder, std::uint64_t size);
    void TouchDownload(const std::string& folder, int time);
    // Blocks until the current cache's scan has ended.
    void WaitForScan();
    // Copies of the current cache's entries, oldest first.
    std::vector<DownloadCache::Entry> GetEntries();

    // Scripts can ask for them; the cache keeps one version per download.
    bool DeleteFromCache(const std::string&) { return false; }
    int GetVersionFromCache(const std::string&) { return -1; }

private:
    void DropIndexLocked();

    Mutex m_Mutex;
    std::unique_ptr<DownloadCache> m_Current;
    std::atomic<bool> m_Enabled;
    bool m_IndexBuilt;
    std::vector<std::unique_ptr<DownloadCache> > m_Index;
};

// Made and set up on first use.
CachingManager& GetCachingManager();
// Null until first use.
CachingManager* GetCachingManagerPtr();
// Destroys the manager (its scan threads joined); the next use makes a new one.
void DestroyCachingManager();

// "ZorvaCache" under the device's Caches folder; empty without one.
std::string GetCacheRoot();
// The root joined to a relative path; with create the folder is made and
// the empty string answers when that fails (or when there is no root).
std::string GetCachePath(const std::string& relative, bool create);
// root/cache/<SHA-1 of the URL's last path component, cut at "?", with
// "@<version>" for a version other than 0>.
std::string GetCacheFolderName(const std::string& cache, const std::string& url, int version);
// The text that is hashed.
std::string GetCacheKey(const std::string& url, int version);

// Gives the web streams' disk decompressor the cache's accounting; the
// manager itself is still made only when a decompressor first asks.
void InstallDownloadCacheAccess();
