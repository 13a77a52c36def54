#pragma once
// Maps (file index, local object ID) pairs to positive even instance IDs and
// back. A file that is read whole may instead take one contiguous stretch of
// IDs (the preallocated range), computed without storing anything.
#include <climits>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Runtime/Utilities/MemoryPool.h"

// Allocates single elements from a fixed-size pool; anything larger or any
// array goes to the global heap. The pool must outlive the containers.
template<class T>
class PoolElementAllocator
{
public:
    typedef T value_type;

    explicit PoolElementAllocator(MemoryPool* pool) : m_Pool(pool) {}
    template<class U> PoolElementAllocator(const PoolElementAllocator<U>& other) : m_Pool(other.GetPool()) {}

    T* allocate(size_t n)
    {
        if (n == 1 && sizeof(T) <= m_Pool->GetElementSize())
            if (void* p = m_Pool->Allocate(sizeof(T)))
                return static_cast<T*>(p);
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n)
    {
        if (n == 1 && sizeof(T) <= m_Pool->GetElementSize())
            m_Pool->Deallocate(p);
        else
            ::operator delete(p);
    }

    MemoryPool* GetPool() const { return m_Pool; }
    template<class U> bool operator==(const PoolElementAllocator<U>& o) const { return m_Pool == o.GetPool(); }
    template<class U> bool operator!=(const PoolElementAllocator<U>& o) const { return m_Pool != o.GetPool(); }

private:
    MemoryPool* m_Pool;
};

// The size of one node of an ordered map or list holding a value of type V:
// the links and colour word of the node, then the value.
template<class V> constexpr unsigned PoolNodeSize()
{
    return static_cast<unsigned>((4 * sizeof(void*) + sizeof(V) + sizeof(void*) - 1) / sizeof(void*) * sizeof(void*));
}

struct SerializedObjectIdentifier
{
    int serializedFileIndex;
    int localIdentifierInFile;

    bool operator<(const SerializedObjectIdentifier& o) const
    {
        if (serializedFileIndex != o.serializedFileIndex)
            return serializedFileIndex < o.serializedFileIndex;
        return localIdentifierInFile < o.localIdentifierInFile;
    }
    bool operator==(const SerializedObjectIdentifier& o) const
    {
        return serializedFileIndex == o.serializedFileIndex && localIdentifierInFile == o.localIdentifierInFile;
    }
};

class Remapper
{
public:
    Remapper();
    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

    // 0 (no object), with an error the first time, once every positive even
    // ID has been handed out.
    int GetOrCreateInstanceID(int fileIndex, int localID);
    // Not found yields (-1, 0).
    bool InstanceIDToFileAndLocalID(int instanceID, int& fileIndex, int& localID) const;
    bool IsKnown(int instanceID) const
    {
        int file, local;
        return InstanceIDToFileAndLocalID(instanceID, file, local);
    }
    void Remove(int instanceID);
    // Erases every pair of the file, appending their IDs in local-ID order.
    void RemoveFile(int fileIndex, std::vector<int>& removedInstanceIDs);
    // The IDs the maps hold for a file, in local-ID order.
    void GetInstanceIDsOfFile(int fileIndex, std::vector<int>& instanceIDs) const;

    // Reserves first = highest + 2 .. first + 2 x the largest local ID for the
    // file and fills the IDs. Refused (false, nothing changed) when a local ID
    // is negative or the stretch would end above kLastPreallocatableID: a
    // stretch that nearly fills the ID space leaves nothing for the files
    // loaded after it, whose identities would then wrap around.
    bool PreallocateIDs(int fileIndex, const std::vector<int>& localIDs, std::vector<int>& instanceIDs);
    // The upper half of the positive IDs stays free for identities made after
    // a preallocated file.
    static constexpr int kLastPreallocatableID = INT_MAX / 2;
    void ClearPreallocatedIDs();
    bool IsPreallocatedID(int instanceID) const
    {
        return m_PreallocatedFileIndex != -1 && instanceID >= m_FirstPreallocated && instanceID <= m_LastPreallocated;
    }
    int GetFirstPreallocatedID() const { return m_FirstPreallocated; }
    int GetLastPreallocatedID() const { return m_LastPreallocated; }
    int GetPreallocatedFileIndex() const { return m_PreallocatedFileIndex; }

    int GetHighestInstanceID() const { return m_HighestInstanceID; }
    void SetHighestInstanceID(int highest) { m_HighestInstanceID = highest; }
    size_t GetMappedCount() const { return m_SerializedObjectToInstanceID.size(); }

private:
    typedef std::pair<const SerializedObjectIdentifier, int> ForwardValue;
    typedef std::pair<const int, SerializedObjectIdentifier> ReverseValue;
    typedef std::map<SerializedObjectIdentifier, int, std::less<SerializedObjectIdentifier>, PoolElementAllocator<ForwardValue> >
        ForwardMap;
    typedef std::map<int, SerializedObjectIdentifier, std::less<int>, PoolElementAllocator<ReverseValue> > ReverseMap;

    // Both maps' nodes come from here; declared first so it goes last.
    std::unique_ptr<MemoryPool> m_Pool;
    ForwardMap m_SerializedObjectToInstanceID;
    ReverseMap m_InstanceIDToSerializedObject;
    int m_HighestInstanceID;
    int m_FirstPreallocated;
    int m_LastPreallocated;
    int m_PreallocatedFileIndex;
    bool m_ReportedExhaustion;
};
