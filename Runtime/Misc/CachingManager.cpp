/*
 * Keeps downloaded bundles in named folders on disk, limits their size and age, and loads bundles
 * back from them. A DownloadCache tracks one named cache: a background scan enters its folders
 * into a set ordered by last use plus a map by folder, and space is freed from the oldest end.
 * CachingManager holds the current cache and a separate index of the caches found on disk, and
 * forwards calls to the current one under its own mutex. AsyncCachedZorvaWebStream registers a
 * cached folder's files with the persistent manager, then hands out an AssetBundle. A table of
 * functions at the end gives the disk decompressor the same access.
 */
#include "Runtime/Misc/CachingManager.h"

#include "PlatformDependent/CommonWebPlugin/CacheInfoFiles.h"
#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamDiskCache.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/AssetBundle.h"
#include "PlatformDependent/CommonWebPlugin/ZorvaWebFormat.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/SHA1.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <mutex>

// Bundles extracted from memory streams are read by the persistent manager
// straight out of the stream's blocks.
static_assert(zorvaweb::kMemoryBlockSize == MemoryCacherReadBlocks::kBlockSize,
              "web streams and memory-backed files share one block size");

namespace
{
const char* const kCacheRootName = "ZorvaCache";
const char* const kSharedCacheName = "Shared";
const char* const kTemporaryFolderName = "Temp";
const char* const kLockFileName = "__lock";
// The largest signed 64-bit value, so a limit or free space of this size stays positive if it is
// converted to a signed type.
const std::uint64_t kUnlimited = 0x7FFFFFFFFFFFFFFFull;
const int kExpirationCapLine = 351;
const int kCacheInUseLine = 579;

int Now()
{
    return int(std::time(nullptr));
}

// The recursive sum of the lengths of the files below a folder.
std::uint64_t FolderSize(const std::string& folder)
{
    std::set<std::string> paths;
    ListDirectoryContents(folder, paths);
    std::uint64_t size = 0;
    for (const std::string& path : paths)
    {
        if (DirectoryExists(path))
            size += FolderSize(path);
        else
        {
            // Only a positive length is added: a negative one cast to unsigned would turn into an
            // enormous size.
            const std::int64_t length = GetFileLength(path);
            if (length > 0)
                size += std::uint64_t(length);
        }
    }
    return size;
}

// The number after the last at-sign of the folder's last component, else 0.
int VersionOfFolder(const std::string& folder)
{
    const std::string name = LastPathComponent(folder);
    // Searching from the right means a name that has at-signs of its own still gives the last
    // number: "a@b@12" gives 12. With no digits after the sign, atoi gives 0.
    const size_t at = name.rfind('@');
    return at == std::string::npos ? 0 : std::atoi(name.c_str() + at + 1);
}

// The slot is a static inside a function, so it is constructed on first use and can be reached
// while other globals are still being initialised. It owns the manager. Read or change it only
// with ManagerCreationMutex held.
std::unique_ptr<CachingManager>& ManagerSlot()
{
    static std::unique_ptr<CachingManager> manager;
    return manager;
}

std::mutex& ManagerCreationMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Setup runs this once for each manager it prepares. A folder is spared only when it has a lock
// file and is also in use, so a lock file that nobody holds open does not keep its folder alive.
void CleanTemporaryFolders()
{
    const std::string temporary = GetCachePath(kTemporaryFolderName, false);
    if (temporary.empty() || !DirectoryExists(temporary))
        return;
    std::set<std::string> folders;
    ListDirectoryContents(temporary, folders);
    // A folder whose writer still holds its lock stays; the others are left-overs.
    for (const std::string& folder : folders)
        if (!(FileExists(AppendPathName(folder, kLockFileName)) && IsFileOrFolderInUse(folder)))
            DeleteFileOrDirectory(folder);
}
} // namespace

// ------------------------------------------------------------ paths

std::string GetCacheRoot()
{
    // An empty result means there is nowhere to cache. GetCachePath and GetCacheFolderName pass
    // the empty string on, and callers test for it before touching the disk.
    const std::string caches = GetDeviceCachesFolder();
    if (caches.empty())
        return std::string();
    return AppendPathName(caches, kCacheRootName);
}

// Gives an empty string both when there is no cache root and when create is set and the folder
// cannot be made. With create false the path may name something that does not exist.
std::string GetCachePath(const std::string& relative, bool create)
{
    const std::string root = GetCacheRoot();
    if (root.empty())
        return std::string();
    const std::string path = AppendPathName(root, relative);
    if (create && !CreateDirectoryRecursive(path))
        return std::string();
    return path;
}

// Only the last component of the URL and the version count: "pack.bundle?x=1" with version 3 gives
// "pack.bundle@3", and version 0 gives plain "pack.bundle". The same file name under another
// directory therefore maps to the same key. Changing this format orphans the folders already on
// disk, because their names are hashes of it.
std::string GetCacheKey(const std::string& url, int version)
{
    std::string key = LastPathComponent(url);
    const size_t query = key.find('?');
    if (query != std::string::npos)
        key.erase(query);
    if (version != 0)
        key += "@" + std::to_string(version);
    return key;
}

std::string GetCacheFolderName(const std::string& cache, const std::string& url, int version)
{
    // Hashing gives a folder name of fixed length made of hex digits only, whatever characters the
    // URL holds. The folder is not created here.
    const std::string key = GetCacheKey(url, version);
    return GetCachePath(AppendPathName(cache, ComputeSHA1Hex(key.data(), key.size())), false);
}

// ------------------------------------------------------------ DownloadCache

DownloadCache::DownloadCache()
    : m_ExpirationTime(0)
    , m_BytesUsed(0)
    , m_MaximumAvailableDiskSpace(kUnlimited)
    , m_ExpirationDelay(kMaximumExpirationDelay)
    , m_Ready(true)
{
}

DownloadCache::~DownloadCache()
{
    // Raising the flag is how a running scan is told to stop: Scan tests it before each folder.
    // The thread works on this object, so it must have ended before the members are destroyed.
    m_Ready.store(true, std::memory_order_release);
    m_ScanThread.WaitForExit(true);
}

std::string DownloadCache::GetFolder() const
{
    return GetCachePath(m_Name, false);
}

void DownloadCache::Init(const std::string& name, bool scan)
{
    // Wait before taking the mutex. A running scan needs that mutex for each folder it registers,
    // so waiting for it with the lock held would deadlock.
    WaitForScan();
    Mutex::AutoLock lock(m_Mutex);
    m_Name = name;
    // A cache without a readable info file counts as fresh and expires one full delay from now. A
    // stored expiration replaces this value.
    m_ExpirationTime = Now() + m_ExpirationDelay;
    CacheInfo info;
    if (ReadCacheInfo(GetFolder(), info))
        m_ExpirationTime = int(info.expiration);
    if (!scan)
    {
        m_Ready.store(true, std::memory_order_release);
        return;
    }
    m_Entries.clear();
    m_ByFolder.clear();
    m_BytesUsed = 0;
    // The flag must be false before the thread starts, or Scan would take it for a request to stop
    // and leave at once. The new thread can list folders right away, but blocks at its first
    // registration until this lock is released.
    m_Ready.store(false, std::memory_order_release);
    // If no thread can be started, the cache is reported ready with no entries, so that nothing
    // waits for a scan that will not come.
    if (!m_ScanThread.Run(&DownloadCache::ScanThreadEntry, this, 0, -1))
        m_Ready.store(true, std::memory_order_release);
}

void DownloadCache::WaitForScan()
{
    m_ScanThread.WaitForExit(false);
}

void* DownloadCache::ScanThreadEntry(void* self)
{
    static_cast<DownloadCache*>(self)->Scan();
    return nullptr;
}

// Runs on the scan thread and takes the mutex only while registering a folder and at the end, so
// other calls get their turn during a long scan. Until it finishes, the byte count covers only the
// folders reached so far.
void DownloadCache::Scan()
{
    std::set<std::string> paths;
    ListDirectoryContents(GetFolder(), paths);
    for (const std::string& path : paths)
    {
        // Init cleared the flag before starting this thread, so finding it set means the
        // destructor wants the scan to end. The info file is then left as it was.
        if (IsReady())
            return;
        if (DirectoryExists(path))
            RegisterDownload(path, FolderSize(path));
    }
    Mutex::AutoLock lock(m_Mutex);
    // Written after every folder is registered, so that the oldest last use is taken from the full
    // set. The expiration is kept: merely scanning a cache does not prolong its life.
    WriteInfoLocked(false);
    m_Ready.store(true, std::memory_order_release);
}

// The caller holds the mutex. The iterator is passed by value on purpose: RegisterDownload passes
// the one stored in the map, and the map node holding it is destroyed here before the entry itself
// is erased.
void DownloadCache::EraseLocked(Entries::iterator entry)
{
    // Clamped so that the unsigned count cannot wrap: with 10 bytes used, removing an entry of 15
    // leaves 0.
    m_BytesUsed -= std::min(m_BytesUsed, entry->size);
    m_ByFolder.erase(entry->folder);
    m_Entries.erase(entry);
}

void DownloadCache::RegisterDownload(const std::string& folder, std::uint64_t size)
{
    DownloadInfo info;
    // A folder without a readable info file gets time 0, which exempts it from the age check below
    // and places it among the first to go when space is needed.
    const int lastUsed = ReadDownloadInfo(folder, info) ? info.lastUsed : 0;
    Mutex::AutoLock lock(m_Mutex);
    // The arithmetic is in 64 bits so that subtracting the delay cannot overflow an int. With a
    // delay of 100 at time 1000, a folder last used at 899 is deleted and one last used at 900 is
    // kept.
    if (lastUsed > 0 && std::int64_t(lastUsed) < std::int64_t(Now()) - m_ExpirationDelay)
    {
        DeleteFileOrDirectory(folder);
        return;
    }
    auto known = m_ByFolder.find(folder);
    // A folder registered a second time replaces its old entry, so its size is not counted twice.
    if (known != m_ByFolder.end())
        EraseLocked(known->second);
    m_BytesUsed += size;
    m_ByFolder[folder] = m_Entries.insert(Entry{ folder, size, VersionOfFolder(folder), lastUsed });
}

// Deletes from the oldest entry on until enough is free. With a limit of 100, 90 used and 30
// wanted, removing an oldest entry of 25 leaves 35 free and the loop stops. The mutex has to be
// recursive, since GetFreeSpace locks it again.
bool DownloadCache::EnsureSpace(std::uint64_t bytes)
{
    Mutex::AutoLock lock(m_Mutex);
    Entries::iterator entry = m_Entries.begin();
    while (GetFreeSpace() < bytes && entry != m_Entries.end())
    {
        // Step on before erasing, because erasing invalidates the iterator of the erased entry. A
        // folder that is in use or cannot be deleted keeps its entry and its bytes; one already
        // gone from disk just loses its entry.
        Entries::iterator current = entry++;
        const std::string& folder = current->folder;
        if (!DirectoryExists(folder) || (!IsFileOrFolderInUse(folder) && DeleteFileOrDirectory(folder)))
            EraseLocked(current);
    }
    return GetFreeSpace() >= bytes;
}

void DownloadCache::TouchDownload(const std::string& folder, int time)
{
    Mutex::AutoLock lock(m_Mutex);
    auto known = m_ByFolder.find(folder);
    // A folder the scan has not reached yet is not known here. Callers write the new time to the
    // info file first, so a scan that comes to the folder later reads it from there.
    if (known == m_ByFolder.end())
        return;
    // The node moves to its new place without being copied or reallocated.
    Entries::node_type node = m_Entries.extract(known->second);
    // The time decides the entry's place in the set, so it may change only while the node is
    // outside it. Inserting gives the new place, which the map must remember.
    node.value().lastUsed = time;
    known->second = m_Entries.insert(std::move(node));
}

void DownloadCache::WriteInfo(bool renewExpiration)
{
    Mutex::AutoLock lock(m_Mutex);
    WriteInfoLocked(renewExpiration);
}

void DownloadCache::WriteInfoLocked(bool renewExpiration)
{
    const std::string folder = GetFolder();
    // Without a name the path would be the cache root itself, so nothing is written. A missing
    // folder is not created either, and the expiration then stays unrenewed even when renewal was
    // asked for.
    if (m_Name.empty() || folder.empty() || !DirectoryExists(folder))
        return;
    if (renewExpiration)
        m_ExpirationTime = Now() + m_ExpirationDelay;
    CacheInfo info;
    // Negative times become 0 before the cast, which would otherwise make them huge.
    info.expiration = std::uint64_t(std::max(m_ExpirationTime, 0));
    info.oldestLastUsed = m_Entries.empty() ? 0 : std::uint64_t(std::max(m_Entries.begin()->lastUsed, 0));
    const std::string text = FormatCacheInfo(info);
    File file;
    if (file.Open(AppendPathName(folder, kCacheInfoFileName), kWritePermission, kSilentReturnOnOpenFail | kRetryOnOpenFail))
    {
        file.Write(text.data(), text.size());
        file.Close();
    }
}

bool DownloadCache::Clean()
{
    Mutex::AutoLock lock(m_Mutex);
    const std::string folder = GetFolder();
    if (folder.empty())
        return false;
    if (IsFileOrFolderInUse(folder))
    {
        ErrorStringAtLine("Cannot delete cache folder, because it is in use.", kCacheInUseLine);
        return false;
    }
    // The records are dropped only once the folder is gone, so after a failed delete they still
    // describe what is on disk. A folder that does not exist counts as cleaned.
    if (DirectoryExists(folder) && !DeleteFileOrDirectory(folder))
        return false;
    m_Entries.clear();
    m_ByFolder.clear();
    m_BytesUsed = 0;
    return true;
}

int DownloadCache::GetExpirationTime() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_ExpirationTime;
}

std::uint64_t DownloadCache::GetBytesUsed() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_BytesUsed;
}

std::uint64_t DownloadCache::GetFreeSpace() const
{
    Mutex::AutoLock lock(m_Mutex);
    // Usage can exceed the limit, for instance after the limit is lowered, and the plain
    // subtraction would then wrap around.
    return m_BytesUsed >= m_MaximumAvailableDiskSpace ? 0 : m_MaximumAvailableDiskSpace - m_BytesUsed;
}

std::uint64_t DownloadCache::GetMaximumAvailableDiskSpace() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_MaximumAvailableDiskSpace;
}

void DownloadCache::SetMaximumAvailableDiskSpace(std::uint64_t bytes)
{
    Mutex::AutoLock lock(m_Mutex);
    // Only the number changes. Folders over a lowered limit stay until the next EnsureSpace call.
    m_MaximumAvailableDiskSpace = bytes;
}

int DownloadCache::GetExpirationDelay() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_ExpirationDelay;
}

void DownloadCache::SetExpirationDelay(int seconds)
{
    if (seconds > kMaximumExpirationDelay)
    {
        ErrorStringAtLine(FormatString("Cache expiration may not be higher then %d", int(kMaximumExpirationDelay)),
                          kExpirationCapLine);
        seconds = kMaximumExpirationDelay;
    }
    Mutex::AutoLock lock(m_Mutex);
    m_ExpirationDelay = seconds;
    // The expiration is counted afresh from now with the new delay, and saved if the cache folder
    // exists.
    WriteInfoLocked(true);
}

size_t DownloadCache::GetEntryCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Entries.size();
}

std::vector<DownloadCache::Entry> DownloadCache::GetEntries() const
{
    Mutex::AutoLock lock(m_Mutex);
    return std::vector<Entry>(m_Entries.begin(), m_Entries.end());
}

// ------------------------------------------------------------ AsyncCachedZorvaWebStream

AsyncCachedZorvaWebStream::AsyncCachedZorvaWebStream(const std::string& url, int version)
    : m_URL(url)
    , m_Version(version)
    , m_NameConflict(false)
    , m_BundleInFile(false)
    , m_AssetBundleInstanceID(0)
{
}

// Does the disk work of the load: finds the folder, marks it as used, registers its files and
// reads the bundle object. A failure is left in m_Error for IntegrateMainThread, which still marks
// the operation done.
void AsyncCachedZorvaWebStream::Perform()
{
    CachingManager& manager = GetCachingManager();
    const std::string folder = GetCacheFolderName(manager.GetCurrentCacheName(), m_URL, m_Version);
    if (folder.empty() || !DirectoryExists(folder))
    {
        m_Error = "Cannot find cache folder for " + m_URL;
        SetProgress(1.0f);
        return;
    }
    DownloadInfo info;
    if (!ReadDownloadInfo(folder, info))
    {
        m_Error = "Could not read __info file.";
        SetProgress(1.0f);
        return;
    }
    info.lastUsed = Now();
    WriteDownloadInfo(folder, info);
    manager.TouchDownload(folder, info.lastUsed);

    PersistentManager& persistent = GetPersistentManager();
    for (const std::string& name : info.files)
    {
        // Streams are registered by bare file name, not by path, so two bundles that contain a
        // file of the same name cannot be open together.
        if (persistent.IsStreamOpen(name))
        {
            m_Error = "Cannot load cached AssetBundle. A file of the same name is already loaded from another AssetBundle.";
            m_NameConflict = true;
        }
        else if (!persistent.AddFileStream(name, AppendPathName(folder, name)))
            m_Error = "Cannot load cached AssetBundle.";
        else
        {
            // Only names added by this load are recorded, so undoing it cannot unload another
            // bundle's stream. If the files are A, B and C and C is already open, A and B are
            // unloaded and C is left alone.
            m_Files.push_back(name);
            continue;
        }
        // What this load registered goes again, so that a later load of the
        // same names is not refused for the rest of the run.
        for (const std::string& registered : m_Files)
            persistent.UnloadStream(registered);
        m_Files.clear();
        SetProgress(1.0f);
        return;
    }

    // The bundle object, if there is one, is the object with local ID 1 in the first file. An info
    // file that lists no files is not an error; a new bundle is made later.
    if (!m_Files.empty() && persistent.GetSerializedClassID(m_Files[0], 1) == ClassID(AssetBundle))
    {
        const int bundleID = persistent.PathAndLocalIDToInstanceID(m_Files[0], 1);
        Object* bundle;
        {
            Object::AutoLockInstanceIDMap mapLock;
            bundle = Object::FindInstanceInMemory(bundleID);
        }
        if (bundle == nullptr)
            bundle = persistent.ReadObject(bundleID);
        // Only the fact that the object was found is kept, not the pointer. IntegrateMainThread
        // looks it up again by its ID.
        m_BundleInFile = bundle != nullptr;
    }
    SetProgress(1.0f);
}

void AsyncCachedZorvaWebStream::IntegrateMainThread()
{
    if (m_Error.empty())
    {
        PersistentManager& persistent = GetPersistentManager();
        // Objects read during Perform are integrated before the lookup below asks for the bundle.
        persistent.IntegrateAllThreadedObjects();
        AssetBundle* bundle = nullptr;
        if (m_BundleInFile)
        {
            const int bundleID = persistent.PathAndLocalIDToInstanceID(m_Files[0], 1);
            Object* object = Object::FindOrLoadObject(bundleID);
            if (object != nullptr && object->IsDerivedFrom<AssetBundle>())
                bundle = static_cast<AssetBundle*>(object);
        }
        // Reached when the files hold no bundle object or it turns out to be of another type. An
        // empty bundle then stands for the files, so that unloading it still releases their
        // streams.
        if (bundle == nullptr)
        {
            bundle = Object::Produce<AssetBundle>();
            bundle->Reset();
            bundle->SetHideFlags(4);
            bundle->PostLoad(2);
        }
        bundle->m_CachedFiles.reset(new AssetBundle::CachedFiles());
        bundle->m_CachedFiles->files = m_Files;
        bundle->m_CachedFiles->version = m_Version;
        // Unloading the bundle unregisters them, so that the cache folder
        // is no longer in use.
        bundle->SetFileNames(m_Files);
        m_AssetBundleInstanceID = bundle->GetInstanceID();
    }
    SetProgress(1.0f);
    SetDone();
}

// The bundle is held by instance ID, so the result does not depend on a pointer that may have gone
// stale. Null before integration and after a failed load, when the ID is still 0.
AssetBundle* AsyncCachedZorvaWebStream::GetAssetBundle() const
{
    Object* object = m_AssetBundleInstanceID != 0 ? Object::FindOrLoadObject(m_AssetBundleInstanceID) : nullptr;
    return object != nullptr && object->IsDerivedFrom<AssetBundle>() ? static_cast<AssetBundle*>(object) : nullptr;
}

// ------------------------------------------------------------ CachingManager

CachingManager::CachingManager()
    : m_Enabled(false)
    , m_IndexBuilt(false)
{
}

CachingManager::~CachingManager()
{
    Mutex::AutoLock lock(m_Mutex);
    m_Index.clear();
    m_Current.reset();
}

void CachingManager::Setup()
{
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Current.reset(new DownloadCache());
        m_Current->SetMaximumAvailableDiskSpace(kUnlimited);
        m_Current->Init(kSharedCacheName, true);
    }
    CleanTemporaryFolders();
    m_Enabled.store(true);
}

bool CachingManager::SetCache(const std::string& name, std::uint64_t maximumBytes)
{
    // The name becomes part of a path, so it is checked first. The temporary folder is refused
    // because its contents are cleared at setup.
    if (!IsSafeCacheFileName(name) || name == kTemporaryFolderName)
        return false;
    std::unique_ptr<DownloadCache> cache(new DownloadCache());
    cache->SetMaximumAvailableDiskSpace(maximumBytes);
    // The name comes first, so that the renewed "__info" lands in the
    // cache's own folder and not in the root.
    cache->Init(name, true);
    cache->WriteInfo(true);
    Mutex::AutoLock lock(m_Mutex);
    // The scan thread holds the address of the cache, which stays the same when the owning pointer
    // moves. The previous cache is destroyed here, which stops its scan and waits for it while the
    // manager's mutex is held.
    m_Current = std::move(cache);
    return true;
}

// Does not check whether the download is cached: a miss shows up as the operation's error once it
// has run.
AsyncCachedZorvaWebStream* CachingManager::LoadCachedDownload(const std::string& url, int version)
{
    AsyncCachedZorvaWebStream* operation = new AsyncCachedZorvaWebStream(url, version);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

// The folder exists when its "__info" reads: no separate look at the folder.
bool CachingManager::IsVersionCached(const std::string& url, int version)
{
    const std::string folder = GetCacheFolderName(GetCurrentCacheName(), url, version);
    DownloadInfo info;
    return !folder.empty() && ReadDownloadInfo(folder, info);
}

bool CachingManager::MarkAsUsed(const std::string& url, int version)
{
    const std::string folder = GetCacheFolderName(GetCurrentCacheName(), url, version);
    DownloadInfo info;
    if (folder.empty() || !ReadDownloadInfo(folder, info))
        return false;
    info.lastUsed = Now();
    // When the info file cannot be written, the entry in memory is left alone too, so the two keep
    // the same time.
    if (!WriteDownloadInfo(folder, info))
        return false;
    TouchDownload(folder, info.lastUsed);
    return true;
}

bool CachingManager::CleanCache()
{
    Mutex::AutoLock lock(m_Mutex);
    DropIndexLocked();
    return m_Current != nullptr && m_Current->Clean();
}

bool CachingManager::CleanNamedCache(const std::string& name)
{
    if (!IsSafeCacheFileName(name))
        return false;
    const std::string folder = GetCachePath(name, false);
    if (folder.empty())
        return false;
    if (IsFileOrFolderInUse(folder))
    {
        ErrorStringAtLine("Cannot delete cache folder, because it is in use.", kCacheInUseLine);
        return false;
    }
    Mutex::AutoLock lock(m_Mutex);
    // Dropping the index also ends any scans its caches are running, so none is still reading the
    // folder when it is deleted.
    DropIndexLocked();
    return !DirectoryExists(folder) || DeleteFileOrDirectory(folder);
}

void CachingManager::DropIndexLocked()
{
    m_Index.clear();
    m_IndexBuilt = false;
}

// Builds the index on the first call and serves it from memory until it is dropped. The caches in
// it are objects separate from the current one, even for the same folder, and each starts its own
// scan.
std::vector<std::string> CachingManager::GetIndex()
{
    Mutex::AutoLock lock(m_Mutex);
    if (!m_IndexBuilt)
    {
        m_IndexBuilt = true;
        std::set<std::string> folders;
        const std::string root = GetCacheRoot();
        if (!root.empty())
            ListDirectoryContents(root, folders);
        const int now = Now();
        for (const std::string& folder : folders)
        {
            const std::string name = LastPathComponent(folder);
            if (name == kTemporaryFolderName || !DirectoryExists(folder))
                continue;
            std::unique_ptr<DownloadCache> cache(new DownloadCache());
            cache->Init(name, true);
            if (cache->GetExpirationTime() < now)
            {
                // The expiration is known as soon as Init returns, without waiting for the scan.
                // Destroying the cache first stops that scan before its folder is removed.
                cache.reset();
                DeleteFileOrDirectory(folder);
                continue;
            }
            m_Index.push_back(std::move(cache));
        }
    }
    std::vector<std::string> names;
    for (const std::unique_ptr<DownloadCache>& cache : m_Index)
        names.push_back(cache->GetName());
    return names;
}

std::vector<CachingManager::IndexRecord> CachingManager::GetFreshIndex()
{
    {
        Mutex::AutoLock lock(m_Mutex);
        DropIndexLocked();
    }
    GetIndex();
    Mutex::AutoLock lock(m_Mutex);
    std::vector<IndexRecord> records;
    for (const std::unique_ptr<DownloadCache>& cache : m_Index)
    {
        // Sizes are complete only after the scan. Waiting with the manager's mutex held is
        // possible because the scan locks the cache's own mutex and not this one.
        cache->WaitForScan();
        records.push_back(IndexRecord{ cache->GetName(), cache->GetBytesUsed(), cache->GetExpirationTime() });
    }
    return records;
}

bool CachingManager::GetReady()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Current != nullptr && m_Current->IsReady();
}

int CachingManager::GetExpirationDelay()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Current != nullptr ? m_Current->GetExpirationDelay() : 0;
}

void CachingManager::SetExpirationDelay(int seconds)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Current != nullptr)
        m_Current->SetExpirationDelay(seconds);
}

std::uint64_t CachingManager::GetSpaceUsed()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Current != nullptr ? m_Current->GetBytesUsed() : 0;
}

std::uint64_t CachingManager::GetSpaceFree()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Current != nullptr ? m_Current->GetFreeSpace() : 0;
}

std::uint64_t CachingManager::GetMaximumAvailableDiskSpace()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Current != nullptr ? m_Current->GetMaximumAvailableDiskSpace() : 0;
}

void CachingManager::SetMaximumAvailableDiskSpace(std::uint64_t bytes)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Current != nullptr)
        m_Current->SetMaximumAvailableDiskSpace(bytes);
}

std::string CachingManager::GetCurrentCacheName()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Current != nullptr ? m_Current->GetName() : std::string(kSharedCacheName);
}

bool CachingManager::EnsureSpace(std::uint64_t bytes)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Current != nullptr && m_Current->EnsureSpace(bytes);
}

void CachingManager::RegisterDownload(const std::string& folder, std::uint64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Current != nullptr)
        m_Current->RegisterDownload(folder, size);
}

void CachingManager::TouchDownload(const std::string& folder, int time)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Current != nullptr)
        m_Current->TouchDownload(folder, time);
}

void CachingManager::WaitForScan()
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Current != nullptr)
        m_Current->WaitForScan();
}

std::vector<DownloadCache::Entry> CachingManager::GetEntries()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Current != nullptr ? m_Current->GetEntries() : std::vector<DownloadCache::Entry>();
}

CachingManager& GetCachingManager()
{
    std::lock_guard<std::mutex> lock(ManagerCreationMutex());
    std::unique_ptr<CachingManager>& slot = ManagerSlot();
    if (!slot)
    {
        slot.reset(new CachingManager());
        // Setup runs with the creation mutex held, and std::mutex is not recursive, so nothing
        // Setup calls on this thread may call GetCachingManager.
        slot->Setup();
    }
    return *slot;
}

// Unlike GetCachingManager this does not create the manager: it gives null before the first use
// and after destruction.
CachingManager* GetCachingManagerPtr()
{
    std::lock_guard<std::mutex> lock(ManagerCreationMutex());
    return ManagerSlot().get();
}

void DestroyCachingManager()
{
    std::unique_ptr<CachingManager> manager;
    {
        std::lock_guard<std::mutex> lock(ManagerCreationMutex());
        // The manager is only moved out under the lock and is destroyed when the function returns,
        // so the wait for its scan threads does not block the creation mutex. A later
        // GetCachingManager call would create a new one.
        manager = std::move(ManagerSlot());
    }
}

// ------------------------------------------------------------ the disk decompressor's access

namespace
{
std::uint64_t AccessFreeSpace()
{
    return GetCachingManager().GetSpaceFree();
}

bool AccessEnsureSpace(std::uint64_t bytes)
{
    return GetCachingManager().EnsureSpace(bytes);
}

void AccessRegisterDownload(const std::string& folder, std::uint64_t size)
{
    GetCachingManager().RegisterDownload(folder, size);
}

// Uses whichever cache is current at the time of the call, so the same URL and version give
// another folder after SetCache.
std::string AccessDownloadFolder(const std::string& url, int version)
{
    return GetCacheFolderName(GetCachingManager().GetCurrentCacheName(), url, version);
}

// The table's address is handed over, so it must live as long as the program. The entries that go
// through GetCachingManager create the manager if it does not exist yet.
const DownloadCacheAccess kAccess = { &AccessFreeSpace, &AccessEnsureSpace, &AccessRegisterDownload, &GetCachePath,
                                      &AccessDownloadFolder };
} // namespace

void InstallDownloadCacheAccess()
{
    SetDownloadCacheAccess(&kAccess);
}
