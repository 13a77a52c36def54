/*
 * Gives objects stored in files their instance IDs and translates in both directions. Stored
 * identities live in two maps that mirror each other, so each insert or erase touches both. One
 * file at a time may instead own a reserved stretch of IDs, which is computed by arithmetic and
 * has no map entries. Both kinds draw on m_HighestInstanceID, which grows in steps of 2 from 0 and
 * is never lowered here, so an ID is not handed out twice.
 */
#include "Runtime/Serialize/Remapper.h"

#include "Runtime/Utilities/LogAssert.h"

namespace
{
const unsigned kRemapperBubbleSize = 16384;
// Both maps take their nodes from the same pool, so its element size is that of the larger node.
const unsigned kRemapperNodeSize =
    PoolNodeSize<std::pair<const SerializedObjectIdentifier, int> >() > PoolNodeSize<std::pair<const int, SerializedObjectIdentifier> >()
        ? PoolNodeSize<std::pair<const SerializedObjectIdentifier, int> >()
        : PoolNodeSize<std::pair<const int, SerializedObjectIdentifier> >();
const int kRemoveFileAssertLine = 101;
}

Remapper::Remapper()
    : m_Pool(new MemoryPool(true, "Remapper pool", kRemapperNodeSize, kRemapperBubbleSize))
    , m_SerializedObjectToInstanceID(std::less<SerializedObjectIdentifier>(), PoolElementAllocator<ForwardValue>(m_Pool.get()))
    , m_InstanceIDToSerializedObject(std::less<int>(), PoolElementAllocator<ReverseValue>(m_Pool.get()))
    , m_HighestInstanceID(0)
    , m_FirstPreallocated(0)
    , m_LastPreallocated(0)
    , m_PreallocatedFileIndex(-1)
    , m_ReportedExhaustion(false)
{
}

int Remapper::GetOrCreateInstanceID(int fileIndex, int localID)
{
    // Only local IDs inside the reserved stretch are computed; any other ID
    // of the file (a reference past the file's own objects) gets a stored
    // identity, so it cannot land on an ID handed out after the range.
    if (fileIndex == m_PreallocatedFileIndex && localID >= 0 &&
        (long long)m_FirstPreallocated + 2LL * localID <= (long long)m_LastPreallocated)
        return m_FirstPreallocated + 2 * localID;

    const SerializedObjectIdentifier key = { fileIndex, localID };
    ForwardMap::const_iterator found = m_SerializedObjectToInstanceID.find(key);
    if (found != m_SerializedObjectToInstanceID.end())
        return found->second;

    // The last ID given is 2147483646: a highest of 2147483644 still passes this test, the next
    // call does not.
    if (m_HighestInstanceID > INT_MAX - 2)
    {
        // The next ID would wrap into the negative run-time IDs.
        if (!m_ReportedExhaustion)
            ErrorString(FormatString("No instance ID is left for objects stored in files: object %d of file %d and every "
                                     "later one are not loaded.",
                                     localID, fileIndex));
        m_ReportedExhaustion = true;
        // 0 is never a real identity, as the first ID handed out is 2. Nothing is stored for the
        // failed pair.
        return 0;
    }
    m_HighestInstanceID += 2;
    const int instanceID = m_HighestInstanceID;
    m_SerializedObjectToInstanceID.insert(std::make_pair(key, instanceID));
    m_InstanceIDToSerializedObject.insert(std::make_pair(instanceID, key));
    return instanceID;
}

bool Remapper::InstanceIDToFileAndLocalID(int instanceID, int& fileIndex, int& localID) const
{
    if (IsPreallocatedID(instanceID))
    {
        fileIndex = m_PreallocatedFileIndex;
        // Inverse of the formula in GetOrCreateInstanceID: with a range starting at 102, ID 108
        // gives local ID 3.
        localID = (instanceID - m_FirstPreallocated) / 2;
        return true;
    }
    ReverseMap::const_iterator found = m_InstanceIDToSerializedObject.find(instanceID);
    if (found == m_InstanceIDToSerializedObject.end())
    {
        fileIndex = -1;
        localID = 0;
        return false;
    }
    fileIndex = found->second.serializedFileIndex;
    localID = found->second.localIdentifierInFile;
    return true;
}

void Remapper::Remove(int instanceID)
{
    ReverseMap::iterator found = m_InstanceIDToSerializedObject.find(instanceID);
    if (found == m_InstanceIDToSerializedObject.end())
        return;
    // The forward entry goes first because its key is read from the reverse entry, which the next
    // line destroys.
    m_SerializedObjectToInstanceID.erase(found->second);
    m_InstanceIDToSerializedObject.erase(found);
}

void Remapper::RemoveFile(int fileIndex, std::vector<int>& removedInstanceIDs)
{
    // INT_MIN is the lowest local ID, so the walk starts at the file's first entry, negative local
    // IDs included. This needs keys ordered by file index before local ID.
    const SerializedObjectIdentifier low = { fileIndex, INT_MIN };
    ForwardMap::iterator i = m_SerializedObjectToInstanceID.lower_bound(low);
    while (i != m_SerializedObjectToInstanceID.end() && i->first.serializedFileIndex <= fileIndex)
    {
        if (i->first.serializedFileIndex != fileIndex)
        {
            LogMessage("i->first.serializedFileIndex != serializedFileIndex", 0, ZORVA_SOURCE_FILE, kRemoveFileAssertLine,
                       kLogModeAssert, 0, 0);
            break;
        }
        // IDs are appended to what the caller's vector already holds. IDs of a reserved range have
        // no entries and are not reported.
        removedInstanceIDs.push_back(i->second);
        m_InstanceIDToSerializedObject.erase(i->second);
        i = m_SerializedObjectToInstanceID.erase(i);
    }
}

void Remapper::GetInstanceIDsOfFile(int fileIndex, std::vector<int>& instanceIDs) const
{
    const SerializedObjectIdentifier low = { fileIndex, INT_MIN };
    for (ForwardMap::const_iterator i = m_SerializedObjectToInstanceID.lower_bound(low);
         i != m_SerializedObjectToInstanceID.end() && i->first.serializedFileIndex == fileIndex; ++i)
        instanceIDs.push_back(i->second);
}

bool Remapper::PreallocateIDs(int fileIndex, const std::vector<int>& localIDs, std::vector<int>& instanceIDs)
{
    // 64-bit arithmetic, since twice a large local ID does not fit an int. An empty list leaves
    // this at 0 and still reserves one ID.
    long long largest = 0;
    for (int localID : localIDs)
    {
        if (localID < 0)
            return false;
        if (localID > largest)
            largest = localID;
    }
    const long long first = (long long)m_HighestInstanceID + 2;
    const long long last = first + 2 * largest;
    // Both failure returns come before any member or the output is changed, so the caller can fall
    // back to stored identities.
    if (last > kLastPreallocatableID)
        return false;

    m_FirstPreallocated = (int)first;
    m_LastPreallocated = (int)last;
    m_PreallocatedFileIndex = fileIndex;
    // The range covers every local ID from 0 to the largest, gaps included. With a highest ID of
    // 100 and local IDs 1 and 5, it runs from 102 to 112, the results are 104 and 112, and the
    // next stored identity gets 114.
    m_HighestInstanceID = (int)last;
    instanceIDs.resize(localIDs.size());
    for (size_t i = 0; i < localIDs.size(); ++i)
        instanceIDs[i] = m_FirstPreallocated + 2 * localIDs[i];
    return true;
}

void Remapper::ClearPreallocatedIDs()
{
    // m_HighestInstanceID keeps its value, so later objects do not receive IDs from the dropped
    // range.
    m_FirstPreallocated = 0;
    m_LastPreallocated = 0;
    m_PreallocatedFileIndex = -1;
}
