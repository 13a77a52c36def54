#pragma once
// The one owner of the link between serialized files and live objects: file
// indices found from paths, (file index, local ID) <-> instance ID through
// the remapper, files opened on demand, objects read on the main thread or
// on the loading thread and, for the latter, handed to the main thread for
// integration into the instance-ID map.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/Mutex.h"

class Object;

class PersistentManager
{
public:
    PersistentManager(int options, int cacheCount);
    virtual ~PersistentManager();
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // -1 when the path is unknown and create is false.
    virtual int PathToFileIndex(const std::string& path, bool create) = 0;
    virtual int PathToFileIndexImpl(const std::string& path, bool create) = 0;
    virtual std::string FileIndexToPath(int fileIndex) const = 0;
    virtual ExternalFileReference FileIndexToExternalReference(int fileIndex) const = 0;

    // --- Paths and streams
    // An empty target removes the source's remap.
    void SetPathRemap(const std::string& source, const std::string& target);
    std::string ResolvePathRemap(const std::string& path) const;
    // Opens on demand; the caller holds the manager mutex.
    SerializedFile* GetSerializedFile(int fileIndex);
    SerializedFile* OpenStreamForPath(const std::string& path);
    // A stream held in downloaded memory blocks (bundles, web streams).
    bool LoadMemoryStream(const std::string& path, std::uint8_t** blocks, std::uint64_t length, std::uint32_t dataOffset);
    // A downloaded file on disk, kept open until unloaded by name.
    bool AddFileStream(const std::string& path, const std::string& filePath);
    bool IsStreamLoaded(const std::string& path);
    void UnloadStream(const std::string& path);
    void UnloadUnusedStreams();
    bool IsStreamOpen(const std::string& path);
    int GetSerializedClassID(const std::string& path, int localID);

    // --- Identity
    int PathAndLocalIDToInstanceID(const std::string& path, int localID);
    std::string InstanceIDToPathName(int instanceID);
    int ResolveLocalReference(int fileID, int pathID);
    void MakeLocalReference(int instanceID, int& fileID, int& pathID);
    bool IsPersistentObjectAvailable(int instanceID);
    // Mode 0 keeps the object readable in its file; modes 1 and 2 mark it destroyed there.
    void ForgetPersistentObject(int instanceID, int mode);
    bool RemoveFileFromRemapper(const std::string& path);
    void CollectLoadedObjectsOfFile(const std::string& path, std::set<int>& instanceIDs);
    void ReserveInstanceIDSpace();

    // --- Reading
    // Off the main thread: the object is made outside the instance-ID map and
    // becomes visible when the main thread integrates it.
    Object* ReadObject(int instanceID);
    // Main thread: read straight into the instance-ID map.
    Object* LoadAndIntegrate(int instanceID);
    void LoadInstanceIDsThreaded(const std::vector<int>& instanceIDs);
    // A count of -1 reads every object of the file and fills localIDs.
    // Returns 0, or 1 when the file does not open.
    int LoadFileObjectsThreaded(const std::string& path, std::vector<int>& localIDs, std::vector<int>& instanceIDs,
                                int count, bool preallocate);
    bool ReloadFromDisk(Object* object);

    // --- Integration (main thread)
    void IntegrateThreadedObjects(float budgetSeconds);
    void IntegrateAllThreadedObjects();
    // Loading thread: blocks until the main thread has integrated every entry.
    void WaitUntilIntegrated();
    bool HasPendingIntegration();

    // --- Locks (order: manager, integration, instance-ID map; manager before loaded-path)
    Mutex& GetMutex() { return m_Mutex; }
    Mutex& GetIntegrationMutex() { return m_IntegrationMutex; }

    // --- Inspection
    const Remapper& GetRemapper() const { return *m_Remapper; }
    Remapper& GetRemapper() { return *m_Remapper; }
    int GetActiveFileIndex() const { return m_ActiveFiles.empty() ? -1 : m_ActiveFiles.back(); }
    bool IsIntegrationAllowed();
    // The instance IDs waiting for integration, in list order.
    std::vector<int> GetPendingIntegrationIDs();
    int GetCacheCount() const { return m_CacheCount; }
    int GetOptions() const { return m_Options; }

    // The lines of the log messages of this manager.
    enum
    {
        kInternalActivationErrorLine = 873,
        kStallingIntegrationLine = 981,
        kReloadNotStoredLine = 1084,
        kReloadNotOnDiskLine = 1091,
        kStreamAlreadyLoadedLine = 1898,
    };

protected:
    // Called by subclasses whenever a new file index is made.
    void AddStreamSlot();

private:
    struct ThreadedLoadEntry
    {
        int instanceID;
        Object* object;
        bool threadPostLoadDone;
    };
    typedef std::list<ThreadedLoadEntry, PoolElementAllocator<ThreadedLoadEntry> > IntegrationList;
    typedef std::vector<std::pair<int, int> > FileTable;

    struct StreamSlot
    {
        std::unique_ptr<SerializedFile> stream;
        // Resource images opened beside the file, owned with it.
        std::unique_ptr<ResourceImage> resourceImages[kResourceImageCount];
        // Not closed by UnloadUnusedStreams.
        bool kept = false;
    };

    void BuildFileTables(int fileIndex);
    void CloseStream(int fileIndex);
    // Maps the ID to its file and opens it; null when either fails.
    SerializedFile* FindStreamOfInstanceID(int instanceID, int& fileIndex, int& localID);
    // Reads one object on the loading thread into a new list entry (the
    // active file is already pushed). Returns the object of the ID: the copy
    // read, or the one the main thread put into the map meanwhile.
    Object* ReadThreadedEntry(SerializedFile& stream, int localID, int instanceID, bool persistent);
    bool RegisterThreadedObjectNoLock(Object*& object);
    // Under the integration mutex.
    IntegrationList::iterator FindEntry(int instanceID);
    bool IsPendingOrLoaded(int instanceID);
    // Removes the entry and integrates it; entered with the integration mutex
    // held, returns with it released.
    Object* IntegrateEntryAndUnlock(IntegrationList::iterator entry);
    void PushActiveFile(int fileIndex) { m_ActiveFiles.push_back(fileIndex); }
    void PopActiveFile() { m_ActiveFiles.pop_back(); }

    std::vector<StreamSlot> m_Streams;
    std::vector<FileTable> m_GlobalToLocal;
    std::vector<FileTable> m_LocalToGlobal;
    std::unique_ptr<Remapper> m_Remapper;
    std::vector<std::pair<std::string, std::string> > m_PathRemaps;
    int m_CacheCount;
    std::vector<int> m_ActiveFiles;
    int m_Options;
    std::set<std::string> m_LoadedPaths;
    Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    Mutex m_LoadedPathMutex;
    std::unique_ptr<MemoryPool> m_EntryPool;
    bool m_AllowIntegration;
    IntegrationList m_IntegrationList;
    // Index of the list by instance ID.
    std::map<int, IntegrationList::iterator> m_IntegrationIndex;
    std::set<int> m_InFlight;
};

// Paths are compared ignoring ASCII case and reported as first given.
class PathNamePersistentManager : public PersistentManager
{
public:
    PathNamePersistentManager(int options, int cacheCount);
    ~PathNamePersistentManager() override;

    int PathToFileIndex(const std::string& path, bool create) override;
    int PathToFileIndexImpl(const std::string& path, bool create) override;
    std::string FileIndexToPath(int fileIndex) const override;
    ExternalFileReference FileIndexToExternalReference(int fileIndex) const override;

private:
    std::map<std::string, int> m_PathToIndex;
    std::vector<std::string> m_IndexToPath;
};

// The manager of the run, or null before creation and after destruction.
PersistentManager* GetPersistentManagerPtr();
PersistentManager& GetPersistentManager();
// Creates the one manager and installs it as the object model's persistent manager.
void InitPersistentManager(int options = 0, int cacheCount = 2);
void CleanupPersistentManager();
