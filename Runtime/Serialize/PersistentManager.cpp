/*
 * Ties instance IDs to places in serialized files and loads the objects found there. A path
 * becomes a file index, the index leads to a stream opened on demand, and the Remapper links
 * instance IDs to a file index and local ID. Objects read on the loading thread wait in
 * m_IntegrationList until they are moved into the instance map and woken; LoadAndIntegrate can
 * also read one directly. m_Mutex guards streams and identities, m_IntegrationMutex the list, its
 * index and m_InFlight. Methods that nest locks take m_Mutex first, then m_IntegrationMutex, then
 * the instance map lock.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include <algorithm>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/PostLoadQueue.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PlatformInfo.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const size_t kFileCacheBlockSize = 16384;
const unsigned kEntryPoolBubbleSize = 16384;
const double kIntegrationPollSeconds = 0.1;
const char* const kBuiltinResourcesPath = "library/zorva default resources";

PersistentManager* gPersistentManager = nullptr;

void LogPersistentError(const char* message, int line)
{
    LogMessage(message, 0, ZORVA_SOURCE_FILE, line, kLogModeError, 0, 0);
}

// Sorted (key, value) tables searched by binary search; a key given again
// takes the new value.
typedef std::vector<std::pair<int, int> > FileTable;

void SetTableEntry(FileTable& table, int key, int value)
{
    // INT_MIN is the smallest possible value, so the search lands on the entry with this key
    // whatever value it has, or on the place where the key belongs.
    FileTable::iterator i = std::lower_bound(table.begin(), table.end(), std::make_pair(key, INT_MIN));
    if (i != table.end() && i->first == key)
        i->second = value;
    else
        table.insert(i, std::make_pair(key, value));
}

bool FindTableEntry(const FileTable& table, int key, int& value)
{
    // On a miss the caller's value is left as it was.
    FileTable::const_iterator i = std::lower_bound(table.begin(), table.end(), std::make_pair(key, INT_MIN));
    if (i == table.end() || i->first != key)
        return false;
    value = i->second;
    return true;
}

// Lookup and insertion share this order, which ignores case; a table sorted in another way would
// break the binary search.
bool RemapLess(const std::pair<std::string, std::string>& a, const std::string& b)
{
    return CompareStringsIgnoreCase(a.first.c_str(), b.c_str()) < 0;
}

const SerializedObjectInfo* FindObjectInfo(const SerializedFile& file, int localID)
{
    const std::vector<SerializedObjectInfo>& table = file.GetObjectTable();
    // Needs the object table sorted by fileID. The result points into the file's own table, so it
    // must not outlive the stream or a change to that table.
    std::vector<SerializedObjectInfo>::const_iterator i = std::lower_bound(table.begin(), table.end(), localID,
        [](const SerializedObjectInfo& info, int id) { return info.fileID < id; });
    return i != table.end() && i->fileID == localID ? &*i : nullptr;
}

// What the object model calls, answered by the manager.
class PersistentManagerBridge : public PersistentManagerInterface
{
public:
    explicit PersistentManagerBridge(PersistentManager& manager) : m_Manager(manager) {}

    // The plain call returns an object that is already integrated and woken, while the threaded
    // one leaves what it reads on the integration list for later.
    Object* ReadObject(int instanceID) override { return m_Manager.LoadAndIntegrate(instanceID); }
    Object* ReadObjectThreaded(int instanceID) override { return m_Manager.ReadObject(instanceID); }
    bool CanLoadObject(int instanceID) override { return m_Manager.IsPersistentObjectAvailable(instanceID); }
    void MakeObjectUnpersistent(int instanceID, UnpersistMode mode) override
    {
        // Mode 1 also marks the object destroyed in its stream; mode 0 just drops the identity.
        m_Manager.ForgetPersistentObject(instanceID, mode == kDestroyFromFile ? 1 : 0);
    }
    int LocalIdentifierToInstanceID(int fileID, int pathID) override { return m_Manager.ResolveLocalReference(fileID, pathID); }
    void InstanceIDToLocalIdentifier(int instanceID, int& fileID, int& pathID) override
    {
        m_Manager.MakeLocalReference(instanceID, fileID, pathID);
    }

private:
    PersistentManager& m_Manager;
};

std::unique_ptr<PersistentManagerBridge> gBridge;
} // namespace

// ------------------------------------------------------------------ life

PersistentManager::PersistentManager(int options, int cacheCount)
    : m_Remapper(new Remapper())
    , m_CacheCount(cacheCount)
    , m_Options(options)
    , m_EntryPool(new MemoryPool(true, "Remapper pool", PoolNodeSize<ThreadedLoadEntry>(), kEntryPoolBubbleSize))
    , m_AllowIntegration(false)
    , m_IntegrationList(PoolElementAllocator<ThreadedLoadEntry>(m_EntryPool.get()))
{
    // The manager registers itself, which is why InitPersistentManager can ignore the result of
    // new.
    gPersistentManager = this;
    gBridge.reset(new PersistentManagerBridge(*this));
    SetPersistentManagerInterface(gBridge.get());
}

PersistentManager::~PersistentManager()
{
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Streams.clear();
        m_Remapper.reset();
        // If a later manager has taken over the global pointer, its bridge stays installed.
        if (gPersistentManager == this)
        {
            gPersistentManager = nullptr;
            // The interface is cleared before the bridge it points to is deleted.
            SetPersistentManagerInterface(nullptr);
            gBridge.reset();
        }
    }
    // Objects read on the loading thread but never integrated were never
    // visible to anyone: they go with the list.
    Mutex::AutoLock lock(m_IntegrationMutex);
    Object::AutoLockInstanceIDMap mapLock;
    for (ThreadedLoadEntry& entry : m_IntegrationList)
        Object::DeleteWithAllocator(entry.object);
    // The list's nodes come from m_EntryPool, so they are released while the pool still exists.
    m_IntegrationList.clear();
    m_IntegrationIndex.clear();
    m_InFlight.clear();
}

void PersistentManager::AddStreamSlot()
{
    // The three tables are indexed by the same file index and must grow together. Growing may move
    // the slots, so a StreamSlot reference held across this call goes stale.
    m_Streams.emplace_back();
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

// ------------------------------------------------------------ paths and streams

void PersistentManager::SetPathRemap(const std::string& source, const std::string& target)
{
    std::vector<std::pair<std::string, std::string> >::iterator i =
        std::lower_bound(m_PathRemaps.begin(), m_PathRemaps.end(), source, RemapLess);
    // The search gives the first entry not less than the source, which may be a different path;
    // this comparison tells a match from an insertion point.
    const bool present = i != m_PathRemaps.end() && CompareStringsIgnoreCase(i->first.c_str(), source.c_str()) == 0;
    if (target.empty())
    {
        // An empty target removes the remap, and does nothing when there was none.
        if (present)
            m_PathRemaps.erase(i);
        return;
    }
    if (present)
        *i = std::make_pair(source, target);
    else
        m_PathRemaps.insert(i, std::make_pair(source, target));
}

std::string PersistentManager::ResolvePathRemap(const std::string& path) const
{
    std::vector<std::pair<std::string, std::string> >::const_iterator i =
        std::lower_bound(m_PathRemaps.begin(), m_PathRemaps.end(), path, RemapLess);
    // A remap target is returned just as it was set; only a path without a remap is made absolute.
    if (i != m_PathRemaps.end() && CompareStringsIgnoreCase(i->first.c_str(), path.c_str()) == 0)
        return i->second;
    return MakeAbsolutePath(path);
}

SerializedFile* PersistentManager::GetSerializedFile(int fileIndex)
{
    // This also catches the -1 that PathToFileIndex gives for an unknown path.
    if (fileIndex < 0 || (size_t)fileIndex >= m_Streams.size())
        return nullptr;
    StreamSlot& slot = m_Streams[fileIndex];
    if (slot.stream)
        return slot.stream.get();

    const std::string path = FileIndexToPath(fileIndex);
    if (path.empty())
        return nullptr;
    const std::string real = ResolvePathRemap(path);
    // A missing file leaves the slot empty, so the next request looks for it again.
    if (!FileExists(real))
        return nullptr;

    // Decided by the name the file is known under, not by the remapped path it is opened from.
    const int flags = CompareStringsIgnoreCase(path.c_str(), kBuiltinResourcesPath) == 0 ? kBuiltinResourcesFile : 0;

    std::unique_ptr<ResourceImage> images[kResourceImageCount];
    ResourceImage* imagePointers[kResourceImageCount] = { nullptr, nullptr, nullptr };
    for (int kind = 0; kind < kResourceImageCount; ++kind)
    {
        // Each image lies beside the file, with the image's extension added after the file's full
        // name. A missing image stays a null pointer in the array passed on.
        const std::string imagePath = real + "." + kResourceImageExtensions[kind];
        if (!FileExists(imagePath))
            continue;
        images[kind].reset(new ResourceImage(imagePath, kind == kResourceImageCount - 1));
        imagePointers[kind] = images[kind].get();
    }

    std::unique_ptr<SerializedFile> file(new SerializedFile());
    // On failure the local owners release the file and its images, and the slot stays empty.
    if (!file->InitializeFile(real, imagePointers, kFileCacheBlockSize, (size_t)m_CacheCount, flags))
        return nullptr;

    StreamSlot& filled = m_Streams[fileIndex];
    filled.stream = std::move(file);
    // Moving the owners leaves the images at the same addresses, so the raw pointers given to
    // InitializeFile still hold.
    for (int kind = 0; kind < kResourceImageCount; ++kind)
        filled.resourceImages[kind] = std::move(images[kind]);
    BuildFileTables(fileIndex);
    // The slot is looked up anew because BuildFileTables may have added slots and moved the
    // vector.
    return m_Streams[fileIndex].stream.get();
}

void PersistentManager::BuildFileTables(int fileIndex)
{
    m_GlobalToLocal[fileIndex].clear();
    m_LocalToGlobal[fileIndex].clear();
    // Copied: naming a new external file adds slots to every table.
    const std::vector<ExternalFileReference> externals = m_Streams[fileIndex].stream->GetExternalReferences();
    for (size_t k = 0; k < externals.size(); ++k)
    {
        // Local file IDs count the externals from 1, as 0 means the file itself. If file 2 lists
        // externals with global indices 4 and 7, m_LocalToGlobal becomes 0 to 2, 1 to 4 and 2 to
        // 7, and m_GlobalToLocal holds the reverse.
        const int global = PathToFileIndex(externals[k].pathName, true);
        SetTableEntry(m_GlobalToLocal[fileIndex], global, (int)k + 1);
        SetTableEntry(m_LocalToGlobal[fileIndex], (int)k + 1, global);
    }
    // Set last, so that a file naming itself among its externals still maps to local ID 0.
    SetTableEntry(m_GlobalToLocal[fileIndex], fileIndex, 0);
    SetTableEntry(m_LocalToGlobal[fileIndex], 0, fileIndex);
}

void PersistentManager::CloseStream(int fileIndex)
{
    StreamSlot& slot = m_Streams[fileIndex];
    // The stream goes before the images it was given pointers to. The slot itself stays, because
    // file indices are positions in the table and are never reused.
    slot.stream.reset();
    for (std::unique_ptr<ResourceImage>& image : slot.resourceImages)
        image.reset();
    slot.kept = false;
    m_GlobalToLocal[fileIndex].clear();
    m_LocalToGlobal[fileIndex].clear();
}

SerializedFile* PersistentManager::OpenStreamForPath(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    // The path gets a file index even when the file cannot be opened and null is returned.
    return GetSerializedFile(PathToFileIndex(path, true));
}

bool PersistentManager::LoadMemoryStream(const std::string& path, std::uint8_t** blocks, std::uint64_t length,
                                         std::uint32_t dataOffset)
{
    Mutex::AutoLock lock(m_Mutex);
    const int fileIndex = PathToFileIndex(path, true);
    std::unique_ptr<SerializedFile> file(new SerializedFile());
    if (!file->InitializeMemoryBlocks(blocks, length, dataOffset, kSerializedFileOptions))
        return false;
    // The old stream is closed once the new one has initialized; a failure above leaves the old
    // one in use.
    CloseStream(fileIndex);
    m_Streams[fileIndex].stream = std::move(file);
    BuildFileTables(fileIndex);
    // Loaded paths have a mutex of their own, so IsStreamLoaded need not wait for m_Mutex, which
    // is held during whole batches of reads.
    Mutex::AutoLock pathLock(m_LoadedPathMutex);
    m_LoadedPaths.insert(path);
    return true;
}

bool PersistentManager::AddFileStream(const std::string& path, const std::string& filePath)
{
    Mutex::AutoLock lock(m_Mutex);
    const int fileIndex = PathToFileIndex(path, true);
    // An open stream is reported but does not stop the call; it is replaced below if the new file
    // initializes.
    if (m_Streams[fileIndex].stream)
        LogPersistentError("Tryng to load a stream which is already loaded.", kStreamAlreadyLoadedLine);
    if (!FileExists(filePath))
        return false;
    std::unique_ptr<SerializedFile> file(new SerializedFile());
    if (!file->InitializeFile(filePath, nullptr, kFileCacheBlockSize, (size_t)m_CacheCount, kSerializedFileOptions))
        return false;
    CloseStream(fileIndex);
    m_Streams[fileIndex].stream = std::move(file);
    // Marks the stream to survive UnloadUnusedStreams, since its file path may differ from the
    // name that GetSerializedFile would open it by.
    m_Streams[fileIndex].kept = true;
    BuildFileTables(fileIndex);
    Mutex::AutoLock pathLock(m_LoadedPathMutex);
    m_LoadedPaths.insert(path);
    return true;
}

bool PersistentManager::IsStreamLoaded(const std::string& path)
{
    Mutex::AutoLock pathLock(m_LoadedPathMutex);
    // Knows just the streams added by LoadMemoryStream and AddFileStream. One opened on demand by
    // GetSerializedFile is reported by IsStreamOpen instead.
    return m_LoadedPaths.count(path) != 0;
}

void PersistentManager::UnloadStream(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int fileIndex = PathToFileIndex(path, false);
    // The path is looked up without creating an index, so unloading an unknown path changes
    // nothing.
    if (fileIndex == -1 || !m_Streams[fileIndex].stream)
        return;
    CloseStream(fileIndex);
    Mutex::AutoLock pathLock(m_LoadedPathMutex);
    m_LoadedPaths.erase(path);
}

void PersistentManager::UnloadUnusedStreams()
{
    Mutex::AutoLock lock(m_Mutex);
    int closed = 0;
    int open = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        StreamSlot& slot = m_Streams[i];
        if (!slot.stream)
            continue;
        // Closing the others is cheap to undo, as GetSerializedFile opens them again from their
        // paths. A memory stream has no file behind it to reopen.
        if (slot.stream->IsMemoryBacked() || slot.kept)
        {
            ++open;
            continue;
        }
        CloseStream((int)i);
        ++closed;
    }
    ConsolePrintf("Unloading %d Unused Serialized files (Serialized files now loaded: %d / Dirty serialized files: %d)\n",
                  closed, open, 0);
}

bool PersistentManager::IsStreamOpen(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int fileIndex = PathToFileIndex(path, false);
    return fileIndex != -1 && m_Streams[fileIndex].stream != nullptr;
}

int PersistentManager::GetSerializedClassID(const std::string& path, int localID)
{
    Mutex::AutoLock lock(m_Mutex);
    // May open the file to answer. The result is -1 when the file cannot be opened or has no
    // object with this local ID.
    SerializedFile* file = GetSerializedFile(PathToFileIndex(path, true));
    const SerializedObjectInfo* info = file ? FindObjectInfo(*file, localID) : nullptr;
    return info ? info->classID : -1;
}

// ------------------------------------------------------------------ identity

int PersistentManager::PathAndLocalIDToInstanceID(const std::string& path, int localID)
{
    Mutex::AutoLock lock(m_Mutex);
    // Neither the file nor the object needs to exist: this hands out an identity and loads
    // nothing.
    return m_Remapper->GetOrCreateInstanceID(PathToFileIndex(path, true), localID);
}

std::string PersistentManager::InstanceIDToPathName(int instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    int fileIndex, localID;
    if (!m_Remapper->InstanceIDToFileAndLocalID(instanceID, fileIndex, localID))
        return std::string();
    return FileIndexToPath(fileIndex);
}

int PersistentManager::ResolveLocalReference(int fileID, int pathID)
{
    // A path ID of 0 is the null reference. File IDs have a meaning only relative to the file
    // being read, which is the top of m_ActiveFiles, so outside a read the answer is 0 too.
    if (pathID == 0 || m_ActiveFiles.empty())
        return 0;
    const int current = m_ActiveFiles.back();
    int global = current;
    if (fileID != 0 && !FindTableEntry(m_LocalToGlobal[current], fileID, global))
        return 0;
    // The target is given an ID but not read. In the file with 0 to 2, 1 to 4 and 2 to 7, the
    // reference (1, 10) becomes the instance ID of local ID 10 in file 4.
    return m_Remapper->GetOrCreateInstanceID(global, pathID);
}

void PersistentManager::MakeLocalReference(int instanceID, int& fileID, int& pathID)
{
    // Zeroed first, so each early return below leaves a null reference.
    fileID = 0;
    pathID = 0;
    int global, localID;
    if (instanceID == 0 || m_ActiveFiles.empty() || !m_Remapper->InstanceIDToFileAndLocalID(instanceID, global, localID))
        return;
    const int current = m_ActiveFiles.back();
    int localFile;
    // The target's file is not yet among the externals, so it is appended. Its local ID is the
    // list's new size, matching the numbering of BuildFileTables: after two externals, the added
    // one is 3.
    if (!FindTableEntry(m_GlobalToLocal[current], global, localFile))
    {
        SerializedFile* stream = m_Streams[current].stream.get();
        if (stream == nullptr)
            return;
        stream->AddExternalReference(FileIndexToExternalReference(global));
        localFile = (int)stream->GetExternalReferences().size();
        SetTableEntry(m_GlobalToLocal[current], global, localFile);
        SetTableEntry(m_LocalToGlobal[current], localFile, global);
    }
    fileID = localFile;
    pathID = localID;
}

SerializedFile* PersistentManager::FindStreamOfInstanceID(int instanceID, int& fileIndex, int& localID)
{
    // A known ID fills fileIndex and localID even when the stream then cannot be opened; for an
    // unknown ID the caller must not use them.
    if (!m_Remapper->InstanceIDToFileAndLocalID(instanceID, fileIndex, localID))
        return nullptr;
    return GetSerializedFile(fileIndex);
}

bool PersistentManager::IsPersistentObjectAvailable(int instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    {
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        // An object waiting for integration or read in the current batch counts as available,
        // without a look at its file.
        if (FindEntry(instanceID) != m_IntegrationList.end() || m_InFlight.count(instanceID) != 0)
            return true;
    }
    int fileIndex, localID;
    SerializedFile* stream = FindStreamOfInstanceID(instanceID, fileIndex, localID);
    if (stream == nullptr || !stream->IsAvailable(localID))
        return false;
    // An object whose class is unknown or abstract cannot be created, so it is not offered as
    // loadable.
    const ClassRecord* record = Object::FindClassRecord(stream->GetClassID(localID));
    return record != nullptr && !record->isAbstract;
}

void PersistentManager::ForgetPersistentObject(int instanceID, int mode)
{
    Object* object = Object::FindInstanceInMemory(instanceID);
    // An object in memory that is not persistent is left alone. One that is not in memory still
    // loses its identity below.
    if (object != nullptr && !object->IsPersistent())
        return;
    Mutex::AutoLock lock(m_Mutex);
    // This must come before the removal from the Remapper, which is what leads from the ID to the
    // stream.
    if (mode == 1 || mode == 2)
    {
        int fileIndex, localID;
        if (SerializedFile* stream = FindStreamOfInstanceID(instanceID, fileIndex, localID))
            stream->MarkObjectDestroyed(localID);
    }
    m_Remapper->Remove(instanceID);
    if (object != nullptr)
        object->SetIsPersistent(false);
}

bool PersistentManager::RemoveFileFromRemapper(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int fileIndex = PathToFileIndex(path, false);
    if (fileIndex == -1)
        return false;
    // The list of removed IDs is not used: the objects stay in memory and the stream stays open,
    // and just the identities go.
    std::vector<int> removed;
    m_Remapper->RemoveFile(fileIndex, removed);
    return true;
}

void PersistentManager::CollectLoadedObjectsOfFile(const std::string& path, std::set<int>& instanceIDs)
{
    Mutex::AutoLock lock(m_Mutex);
    const int fileIndex = PathToFileIndex(path, false);
    if (fileIndex == -1)
        return;
    std::vector<int> ids;
    // IDs are added to whatever the set already holds. An object still waiting on the integration
    // list is skipped unless the instance map has it.
    m_Remapper->GetInstanceIDsOfFile(fileIndex, ids);
    for (int id : ids)
        if (Object::FindInstanceInMemory(id) != nullptr)
            instanceIDs.insert(id);
}

void PersistentManager::ReserveInstanceIDSpace()
{
    // Raises the highest ID to at least 10000: a highest of 250 becomes 10000, while 12000 stays.
    // This precedes the call that sets the minimum for run-time IDs.
    if (m_Remapper->GetHighestInstanceID() <= 9999)
        m_Remapper->SetHighestInstanceID(10000);
    Object::SetMinimumRunTimeInstanceID();
}

// ------------------------------------------------------------------ reading

PersistentManager::IntegrationList::iterator PersistentManager::FindEntry(int instanceID)
{
    // Callers hold m_IntegrationMutex. The index stores list iterators, which stay valid while
    // other entries come and go, but each erase from the list needs a matching erase here.
    std::map<int, IntegrationList::iterator>::iterator found = m_IntegrationIndex.find(instanceID);
    return found == m_IntegrationIndex.end() ? m_IntegrationList.end() : found->second;
}

bool PersistentManager::IsPendingOrLoaded(int instanceID)
{
    {
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        if (FindEntry(instanceID) != m_IntegrationList.end())
            return true;
    }
    // The list is checked before the map because integration moves objects from the first to the
    // second under m_IntegrationMutex. The opposite order could miss an object that moves between
    // the two checks.
    Object::AutoLockInstanceIDMap mapLock;
    return Object::FindInstanceInMemory(instanceID) != nullptr;
}

Object* PersistentManager::ReadThreadedEntry(SerializedFile& stream, int localID, int instanceID, bool persistent)
{
    {
        // The entry goes in before the read, with no object yet. If objects refer to each other in
        // a circle, the nested request finds this entry and gets null instead of reading the same
        // object again without end.
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        IntegrationList::iterator entry =
            m_IntegrationList.insert(m_IntegrationList.end(), ThreadedLoadEntry{ instanceID, nullptr, false });
        m_IntegrationIndex.insert(std::make_pair(instanceID, entry));
        m_InFlight.insert(instanceID);
    }

    Object* object = nullptr;
    // Read without m_IntegrationMutex, so the main thread can go on integrating finished entries.
    // The callers hold m_Mutex throughout.
    stream.ReadObject(localID, instanceID, kCreateObjectFromNonMainThread, persistent, object);
    if (object != nullptr)
        object->PostLoadOnLoadingThread();

    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    // Looked up again, because the list may have been emptied during the read and an iterator kept
    // from before would dangle.
    IntegrationList::iterator entry = FindEntry(instanceID);
    Object::AutoLockInstanceIDMap mapLock;
    Object* loaded = Object::FindInstanceInMemory(instanceID);
    if (entry != m_IntegrationList.end() && (loaded == nullptr || loaded == object))
    {
        entry->object = object;
        // Set together with the object and after its loading-thread post-load, as integration
        // takes the flag to mean that both are complete.
        entry->threadPostLoadDone = true;
        return entry->object;
    }
    // Either the main thread integrated everything at once while this object
    // was still being read, or it read the object itself meanwhile (the
    // object's own read asked for it on the main thread). Nobody has seen
    // this copy: it is dropped, and the ID keeps the object the map holds.
    if (entry != m_IntegrationList.end())
    {
        m_IntegrationIndex.erase(instanceID);
        m_IntegrationList.erase(entry);
    }
    // If the map holds this very object, it is already in use and must not be deleted.
    if (object != loaded)
        Object::DeleteWithAllocator(object);
    return loaded;
}

Object* PersistentManager::ReadObject(int instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    {
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        IntegrationList::iterator entry = FindEntry(instanceID);
        if (entry != m_IntegrationList.end())
            return entry->object;
    }
    // The main thread may have loaded the object since the caller looked in
    // the map: that one is the object of the ID, and no second copy is read.
    {
        Object::AutoLockInstanceIDMap mapLock;
        if (Object* loaded = Object::FindInstanceInMemory(instanceID))
            return loaded;
    }
    int fileIndex, localID;
    SerializedFile* stream = FindStreamOfInstanceID(instanceID, fileIndex, localID);
    if (stream == nullptr)
        return nullptr;

    // Local references inside the object are resolved against this file. The active files form a
    // stack because a nested read may come from another file.
    PushActiveFile(fileIndex);
    Object* object = ReadThreadedEntry(*stream, localID, instanceID, !m_Remapper->IsPreallocatedID(instanceID));
    PopActiveFile();
    return object;
}

void PersistentManager::LoadInstanceIDsThreaded(const std::vector<int>& instanceIDs)
{
    if (instanceIDs.empty())
        return;
    Mutex::AutoLock lock(m_Mutex);
    std::vector<int> ids = instanceIDs;
    for (int& id : ids)
        if (id != 0 && IsPendingOrLoaded(id))
            id = 0;

    for (int id : ids)
    {
        if (id == 0)
            continue;
        {
            Mutex::AutoLock integrationLock(m_IntegrationMutex);
            // m_InFlight remembers the whole batch, even entries already integrated. For the IDs
            // 5, 5 the second 5 is skipped here, as is an object that an earlier read pulled in.
            if (m_InFlight.count(id) != 0)
                continue;
        }
        int fileIndex, localID;
        SerializedFile* stream = FindStreamOfInstanceID(id, fileIndex, localID);
        if (stream == nullptr)
            continue;
        PushActiveFile(fileIndex);
        ReadThreadedEntry(*stream, localID, id, true);
        PopActiveFile();
    }

    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    m_InFlight.clear();
}

int PersistentManager::LoadFileObjectsThreaded(const std::string& path, std::vector<int>& localIDs,
                                               std::vector<int>& instanceIDs, int count, bool preallocate)
{
    Mutex::AutoLock lock(m_Mutex);
    const int fileIndex = PathToFileIndex(path, true);
    SerializedFile* stream = GetSerializedFile(fileIndex);
    if (stream == nullptr)
        return 1;

    if (count == -1)
    {
        std::vector<int32_t> all;
        stream->GetAllFileIDs(all);
        localIDs.assign(all.begin(), all.end());
    }
    else
    {
        // A count of 3 for five local IDs keeps 3, a count of 10 keeps all 5, and a negative one
        // other than -1 keeps none.
        localIDs.resize(std::min((size_t)std::max(count, 0), localIDs.size()));
    }

    // A file whose local IDs do not fit one stretch of IDs is mapped object
    // by object instead; its objects' identities are dropped again once all
    // are read, so that, as from a stretch, they keep none.
    const bool ranged = preallocate && m_Remapper->PreallocateIDs(fileIndex, localIDs, instanceIDs);
    if (preallocate && !ranged && !localIDs.empty())
    {
        const auto extremes = std::minmax_element(localIDs.begin(), localIDs.end());
        ErrorString(FormatString("The objects of '%s' (local IDs %d to %d) do not fit one range of instance IDs; they are "
                                 "numbered one by one.",
                                 path.c_str(), *extremes.first, *extremes.second));
    }
    std::vector<int> toRead;
    if (ranged)
    {
        toRead = instanceIDs;
    }
    else
    {
        instanceIDs.resize(localIDs.size());
        for (size_t i = 0; i < localIDs.size(); ++i)
            instanceIDs[i] = m_Remapper->GetOrCreateInstanceID(fileIndex, localIDs[i]);
        // The caller gets the IDs of all objects; only this copy has zeros for those not to be
        // read.
        toRead = instanceIDs;
        for (int& id : toRead)
            if (IsPendingOrLoaded(id))
                id = 0;
    }

    // What is read for a preallocated load is the scene of a level: it is
    // never persistent, which tells it from the prefabs of asset files.
    std::vector<int> readOneByOne;
    PushActiveFile(fileIndex);
    for (size_t i = 0; i < toRead.size(); ++i)
    {
        if (toRead[i] == 0)
            continue;
        {
            Mutex::AutoLock integrationLock(m_IntegrationMutex);
            if (m_InFlight.count(toRead[i]) != 0)
                continue;
        }
        // An earlier object's read may have reached this one through a
        // reference (a behaviour binds its script while it is read): it is
        // not read a second time over the copy that is already there.
        if (IsPendingOrLoaded(toRead[i]))
            continue;
        ReadThreadedEntry(*stream, localIDs[i], toRead[i], !preallocate);
        if (preallocate && !ranged)
            readOneByOne.push_back(toRead[i]);
    }
    PopActiveFile();
    // Done after the last read, since objects of the file refer to each other through these
    // identities while they are read.
    for (int instanceID : readOneByOne)
        m_Remapper->Remove(instanceID);

    {
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        m_InFlight.clear();
    }
    if (ranged)
        m_Remapper->ClearPreallocatedIDs();
    return 0;
}

Object* PersistentManager::LoadAndIntegrate(int instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    // Locked by hand because IntegrateEntryAndUnlock releases it; the other path unlocks below.
    m_IntegrationMutex.Lock();
    IntegrationList::iterator entry = FindEntry(instanceID);
    if (entry != m_IntegrationList.end())
    {
        if (entry->threadPostLoadDone)
            return IntegrateEntryAndUnlock(entry);
        LogPersistentError("Internal thread activation error. Activating object that has not been fully thread loaded.",
                           kInternalActivationErrorLine);
    }
    m_IntegrationMutex.Unlock();
    // One object per instance ID: one already in the map is the answer. A
    // copy still being read on the loading thread is dropped when its read
    // ends and finds this one there.
    {
        Object::AutoLockInstanceIDMap mapLock;
        if (Object* loaded = Object::FindInstanceInMemory(instanceID))
            return loaded;
    }

    int fileIndex, localID;
    SerializedFile* stream = FindStreamOfInstanceID(instanceID, fileIndex, localID);
    if (stream == nullptr)
        return nullptr;
    Object* object = nullptr;
    PushActiveFile(fileIndex);
    stream->ReadObject(localID, instanceID, kCreateObjectDefault, !m_Remapper->IsPreallocatedID(instanceID), object);
    PopActiveFile();
    if (object != nullptr)
    {
        // What a file holds is repaired before anything wakes it.
        object->CheckConsistency();
        object->PostLoad(1);
    }
    return object;
}

bool PersistentManager::ReloadFromDisk(Object* object)
{
    if (object == nullptr)
        return false;
    Mutex::AutoLock lock(m_Mutex);
    const int instanceID = object->GetInstanceID();
    int fileIndex, localID;
    if (!m_Remapper->InstanceIDToFileAndLocalID(instanceID, fileIndex, localID))
    {
        LogPersistentError("Trying to reload asset from disk that is not stored on disk", kReloadNotStoredLine);
        return false;
    }
    SerializedFile* stream = GetSerializedFile(fileIndex);
    if (stream == nullptr || !stream->IsAvailable(localID))
    {
        LogPersistentError("Trying to reload asset but can't find object on disk", kReloadNotOnDiskLine);
        return false;
    }
    // The live object is passed in, where the other reads pass null.
    Object* existing = object;
    PushActiveFile(fileIndex);
    stream->ReadObject(localID, instanceID, kCreateObjectDefault, true, existing);
    PopActiveFile();
    object->PostLoad(1);
    return true;
}

// ---------------------------------------------------------------- integration

// Puts an object read on the loading thread into the map, unless the map
// already holds another object of its ID: then the threaded copy, which
// nobody has seen, is destroyed and the one in the map stays the ID's
// object. Under the map lock; true when the threaded copy went in.
bool PersistentManager::RegisterThreadedObjectNoLock(Object*& object)
{
    Object* loaded = Object::FindInstanceInMemory(object->GetInstanceID());
    if (loaded == nullptr || loaded == object)
    {
        Object::RegisterInstanceIDNoLock(object);
        // False for an object that was already in the map, so that its caller does not post-load
        // it twice.
        return loaded == nullptr;
    }
    Object::DeleteWithAllocator(object);
    object = loaded;
    return false;
}

Object* PersistentManager::IntegrateEntryAndUnlock(IntegrationList::iterator entry)
{
    Object* object = entry->object;
    // The index goes first, as the ID is read from the entry that the next line destroys.
    m_IntegrationIndex.erase(entry->instanceID);
    m_IntegrationList.erase(entry);
    bool registered = false;
    if (object != nullptr)
    {
        Object::AutoLockInstanceIDMap mapLock;
        registered = RegisterThreadedObjectNoLock(object);
    }
    // Released before the post-load, which may call back into the manager.
    m_IntegrationMutex.Unlock();
    if (registered)
    {
        object->CheckConsistency();
        object->PostLoad(3);
    }
    return object;
}

bool PersistentManager::IsIntegrationAllowed()
{
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    return m_AllowIntegration;
}

void PersistentManager::IntegrateThreadedObjects(float budgetSeconds)
{
    // The main thread never waits here: a busy mutex means the loading
    // thread is at work, and the next frame tries again.
    if (!m_IntegrationMutex.TryLock())
        return;
    const double start = GetMonotonicSeconds();
    while (m_AllowIntegration && !m_IntegrationList.empty())
    {
        IntegrationList::iterator first = m_IntegrationList.begin();
        if (!first->threadPostLoadDone)
        {
            LogPersistentError("Stalling Integration because ThreadAwake for object is not completed",
                               kStallingIntegrationLine);
            break;
        }
        IntegrateEntryAndUnlock(first);
        // The mutex was given up for the post-load. If it cannot be taken back, it is not held,
        // and the return must skip the unlock at the end.
        if (!m_IntegrationMutex.TryLock())
            return;
        // Checked after an object is integrated, so even a budget of 0 lets one through if it is
        // ready.
        if (!m_AllowIntegration || m_IntegrationList.empty() || GetMonotonicSeconds() - start > (double)budgetSeconds)
            break;
    }
    m_IntegrationMutex.Unlock();
}

void PersistentManager::IntegrateAllThreadedObjects()
{
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    PostLoadQueue queue;
    queue.Reserve(m_IntegrationList.size());
    std::vector<int> integrated;
    integrated.reserve(m_IntegrationList.size());
    {
        Object::AutoLockInstanceIDMap mapLock;
        for (ThreadedLoadEntry& entry : m_IntegrationList)
        {
            if (entry.object == nullptr || !RegisterThreadedObjectNoLock(entry.object))
                continue;
            queue.Add(*entry.object, 0, 0);
            // IDs are kept instead of pointers, so an object that disappears during an earlier
            // repair is skipped by the lookup.
            integrated.push_back(entry.instanceID);
        }
        m_IntegrationList.clear();
        m_IntegrationIndex.clear();
    }
    // Every object of the batch is repaired before any of them wakes: a
    // post-load walks hierarchies and component lists that a damaged file
    // may have left cyclic or dangling.
    for (int instanceID : integrated)
        if (Object* object = Object::FindInstanceInMemory(instanceID))
            object->CheckConsistency();
    queue.PostLoadAllSorted(3);
}

void PersistentManager::WaitUntilIntegrated()
{
    {
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        // Lets IntegrateThreadedObjects empty the list from another thread. Waiting on the thread
        // that integrates would never end while entries remain.
        m_AllowIntegration = true;
    }
    for (;;)
    {
        bool empty;
        {
            Mutex::AutoLock integrationLock(m_IntegrationMutex);
            empty = m_IntegrationList.empty();
        }
        if (empty)
            break;
        // Sleeps with the mutex released, or the main thread's TryLock would keep failing.
        Thread::Sleep(kIntegrationPollSeconds);
    }
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    m_AllowIntegration = false;
}

bool PersistentManager::HasPendingIntegration()
{
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    return !m_IntegrationList.empty();
}

std::vector<int> PersistentManager::GetPendingIntegrationIDs()
{
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    std::vector<int> ids;
    for (const ThreadedLoadEntry& entry : m_IntegrationList)
        ids.push_back(entry.instanceID);
    return ids;
}

// ------------------------------------------------------- path-name manager

PathNamePersistentManager::PathNamePersistentManager(int options, int cacheCount) : PersistentManager(options, cacheCount) {}

PathNamePersistentManager::~PathNamePersistentManager() {}

int PathNamePersistentManager::PathToFileIndex(const std::string& path, bool create)
{
    return PathToFileIndexImpl(path, (std::uint8_t)create != 0);
}

int PathNamePersistentManager::PathToFileIndexImpl(const std::string& path, bool create)
{
    Mutex::AutoLock lock(GetMutex());
    // Paths differing just in case share one index, and FileIndexToPath returns the spelling seen
    // first.
    const std::string lower = ToLowerString(path);
    std::map<std::string, int>::const_iterator found = m_PathToIndex.find(lower);
    if (found != m_PathToIndex.end())
        return found->second;
    if (!create)
        return -1;
    // The new index is the current size, so the path list and the stream tables must grow in step.
    const int fileIndex = (int)m_IndexToPath.size();
    m_PathToIndex.insert(std::make_pair(lower, fileIndex));
    m_IndexToPath.push_back(path);
    AddStreamSlot();
    return fileIndex;
}

std::string PathNamePersistentManager::FileIndexToPath(int fileIndex) const
{
    if (fileIndex < 0 || (size_t)fileIndex >= m_IndexToPath.size())
        return std::string();
    return m_IndexToPath[fileIndex];
}

ExternalFileReference PathNamePersistentManager::FileIndexToExternalReference(int fileIndex) const
{
    ExternalFileReference reference;
    reference.pathName = FileIndexToPath(fileIndex);
    return reference;
}

// ------------------------------------------------------------------ global

PersistentManager* GetPersistentManagerPtr()
{
    return gPersistentManager;
}

PersistentManager& GetPersistentManager()
{
    // Needs an earlier InitPersistentManager; GetPersistentManagerPtr is the one that can report
    // null.
    return *gPersistentManager;
}

void InitPersistentManager(int options, int cacheCount)
{
    new PathNamePersistentManager(options, cacheCount);
}

void CleanupPersistentManager()
{
    // The destructor clears the global pointer, and deleting null does nothing.
    delete gPersistentManager;
}
