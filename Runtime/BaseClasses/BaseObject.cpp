/*
 * Keeps two tables: class records by class ID, and objects by instance ID. Start-up code fills a
 * table of class callbacks; InitializeAllClasses runs the registration ones, which fill the class
 * records, and then flattens the base links into a bit matrix. ProduceObject goes from a class
 * record through its factory to a new object and gives it an instance ID. Look-ups read the
 * instance map first and turn to the persistent manager only for positive IDs that are not in
 * memory. One mutex guards the map: the NoLock functions and the destructor rely on the caller
 * holding it. DestroyObjectLocked takes it around both the destructor and the release of the
 * memory.
 */
#include "Runtime/BaseClasses/BaseObject.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

#include <sparsehash/dense_hash_map>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/DynamicBitset.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
// ---------------------------------------------------------------- registry

struct CStringLess
{
    // Compares the characters and not the addresses, so a name in the caller's own buffer finds
    // the key stored at registration.
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// One slot per class ID, the ID being the index into the table. Three null pointers mark a slot
// nobody has registered, which is how RegisterClassCallbacks tells a free ID from a taken one.
struct ClassCallbacks
{
    ClassCallback* registerClass = nullptr;
    ClassCallback* initializeClass = nullptr;
    ClassCallback* cleanupClass = nullptr;
};

// Must stay a container whose nodes do not move: records point at their base records,
// FindClassRecord hands out addresses of entries, and the name map borrows their strings. The
// ordering by ID also yields the highest class ID directly.
typedef std::map<int, ClassRecord> RTTIMap;
// The keys are not copies. Each points into the className of a record in the RTTI map, so a record
// may be neither erased nor renamed while its name is listed here.
typedef std::map<const char*, int, CStringLess> NameToClassIDMap;

// Function-local statics: classes may register from anywhere during start-up.
RTTIMap& GetRTTI()
{
    static RTTIMap gRTTI;
    return gRTTI;
}

NameToClassIDMap& GetNameToClassID()
{
    static NameToClassIDMap map;
    return map;
}

std::vector<ClassCallbacks>& GetClassCallbacks()
{
    static std::vector<ClassCallbacks> callbacks;
    return callbacks;
}

// A count, one more than the highest usable class ID. 0 means not set, and InitializeAllClasses
// then derives it from the registered classes.
int gMaxClassID = 0;
DynamicBitset gDerivationMatrix;
DynamicBitset gRegisteredClasses;

const std::string& EmptyString()
{
    // Gives ClassNameOfID something with a lasting address to return by reference for an unknown
    // class.
    static const std::string empty;
    return empty;
}

// Runs one kind of class callback for every class that has it, by class ID.
void RunClassCallbacks(ClassCallback* ClassCallbacks::*kind)
{
    std::vector<ClassCallbacks>& table = GetClassCallbacks();
    // Indexes afresh and rereads the size on each pass, so a callback that registers further
    // callbacks may grow and move the table without breaking the loop.
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].*kind)
            (table[i].*kind)();
}

// Whether the class of `derived` is the class of `base` or derives from it.
bool RecordDerivesFrom(const ClassRecord* derived, const ClassRecord* base)
{
    // Follows the base links up to the root, whose base is null. A null `base` matches nothing,
    // because the loop stops before it would compare a null record.
    for (const ClassRecord* r = derived; r != nullptr; r = r->base)
        if (r == base)
            return true;
    return false;
}

// ------------------------------------------------------------ instance IDs

// Robert Jenkins' 32-bit integer hash; the map masks it to its bucket count.
struct InstanceIDHash
{
    size_t operator()(int key) const
    {
        // The arithmetic is unsigned so that it wraps instead of overflowing. The mixing matters
        // because run-time IDs are all even: masked directly, they would crowd into every second
        // bucket.
        uint32_t a = (uint32_t)key;
        a = (a + 0x7ed55d16) + (a << 12);
        a = (a ^ 0xc761c23c) ^ (a >> 19);
        a = (a + 0x165667b1) + (a << 5);
        a = (a + 0xd3a2646c) ^ (a << 9);
        a = (a + 0xfd7046c5) + (a << 3);
        a = (a ^ 0xb55a4f09) ^ (a >> 16);
        return a;
    }
};

typedef google::dense_hash_map<int, Object*, InstanceIDHash> InstanceIDToObjectMap;

// Both lie above the first run-time ID, -12, and the IDs given out only go down, so
// AssignNewInstanceIDNoLock can never produce either of them.
const int kEmptyInstanceID = -1;
const int kDeletedInstanceID = -2;
// 131072 buckets, so that loading whole levels does not rehash; the table
// grows before it is half full, so this many entries fit.
const size_t kInstanceIDMapReservedEntries = 0x20000 / 2 - 1;

InstanceIDToObjectMap* CreateInstanceIDMap()
{
    InstanceIDToObjectMap* map = new InstanceIDToObjectMap(kInstanceIDMapReservedEntries);
    // dense_hash_map needs its empty key before the first insertion or look-up, and its deleted
    // key before the first erase, so both are set before the map is handed out.
    map->set_empty_key(kEmptyInstanceID);
    map->set_deleted_key(kDeletedInstanceID);
    return map;
}

// Neither the map nor its mutex is ever deleted, so objects destroyed while the program's static
// objects are being torn down can still take themselves out.
InstanceIDToObjectMap* gInstanceIDToObject = CreateInstanceIDMap();
// Objects may leave the map on the loading thread, under its lock.
static std::atomic<uint64_t> gDestroyedObjectCount(0);
Mutex* gInstanceIDMapMutex = new Mutex();

// Run-time IDs are negative and step by 2 from here.
int gLowestInstanceID = -10;
// Even, like the starting value, so the step of 2 keeps run-time IDs even after
// SetMinimumRunTimeInstanceID has moved the counter here.
const int kMinimumRunTimeInstanceID = -10000;

bool gDestroyImmediateForbidden = false;

// The map's empty and deleted keys must never be looked up or inserted; no
// object is ever named by them (or by 0).
bool IsReservedInstanceID(int instanceID)
{
    return instanceID == 0 || instanceID == kEmptyInstanceID || instanceID == kDeletedInstanceID;
}

void InsertIntoMap(Object* object)
{
    // An object with a reserved ID is left out without any report, so FindInstanceInMemory cannot
    // find it.
    if (IsReservedInstanceID(object->GetInstanceID()))
        return;
    // Inserting a present key keeps the existing entry.
    gInstanceIDToObject->insert(std::make_pair(object->GetInstanceID(), object));
}
} // namespace

// Both stay empty until InitializeAllClasses has built the matrix. The words belong to
// gDerivationMatrix and are only borrowed here.
uint32_t Object::ms_MatrixClassCount = 0;
const uint32_t* Object::ms_DerivationWords = nullptr;

// ---------------------------------------------------------------- Object

Object::Object(BaseAllocator* allocator, int /*mode*/)
    : m_Allocator(allocator)
    , m_InstanceID(0)
    , m_IsPersistent(0)
    , m_HideFlags(0)
    , m_TemporaryFlags(0)
    , m_WrapperHandle(0)
    , m_ManagedWrapper(nullptr)
{
}

Object::~Object()
{
    // The caller holds the map lock. Only this object's own entry goes: an ID
    // registered twice keeps the object that was registered first.
    if (!IsReservedInstanceID(m_InstanceID))
    {
        InstanceIDToObjectMap::iterator it = gInstanceIDToObject->find(m_InstanceID);
        if (it != gInstanceIDToObject->end() && it->second == this)
        {
            // Counted only when an entry really leaves the map. An object that was never
            // registered, or whose ID belongs to another object, does not change the count.
            gInstanceIDToObject->erase(it);
            gDestroyedObjectCount.fetch_add(1, std::memory_order_relaxed);
        }
    }
    // Also reached with a weak handle, where m_ManagedWrapper is null; the handle still has to be
    // freed.
    if (m_WrapperHandle != 0)
        SetManagedWrapper(nullptr);
    // Left in the released memory for code that still holds the pointer; a
    // plain store would be dropped as dead at the end of the object's life.
    *const_cast<volatile int*>(&m_InstanceID) = 0;
}

void Object::PostLoad(int) {}
void Object::PostLoadOnLoadingThread() {}
void Object::CheckConsistency() {}
void Object::Reset() {}
void Object::ResetToContentDefaults() {}
const char* Object::GetName() const { return ""; }
void Object::SetName(const char*) {}
void Object::ClearForReload() { m_HideFlags = 0; }
bool Object::SkipReferenceCollection() const { return false; }
int Object::GetClassID() const { return kClassID; }
// Keeps the low four bits only: 0x13 is stored as 3.
void Object::SetHideFlags(int flags) { m_HideFlags = flags & 0xF; }
int Object::GetRuntimeMemorySize() const { return 0; }
bool Object::ReservedQuery() const { return false; }
bool Object::IsScriptedObject() const { return false; }
void Object::TransferTypeTree(TypeTreeBuilder&) {}
void Object::ReservedTransfer1() {}
void Object::ReservedTransfer2() {}
void Object::TransferWrite(BinaryStreamWriter&) {}
void Object::TransferReadSwapped(BinaryStreamReader&) {}
void Object::TransferRead(BinaryStreamReader&) {}
void Object::TransferRemap(ReferenceRemapTransfer&) {}

// ---------------------------------------------------------- managed wrapper

void Object::UnbindManagedWrapper()
{
    // The wrapper's pointer back to this object is cleared before the handle is freed, while the
    // handle still holds the wrapper. After WeakenWrapperHandle there is no wrapper pointer, and
    // only the handle is released.
    ScriptingInterface& scripting = GetScriptingInterface();
    if (m_ManagedWrapper != nullptr)
        scripting.ClearCachedNativePointer(m_ManagedWrapper);
    scripting.FreeHandle(m_WrapperHandle);
    m_WrapperHandle = 0;
    m_ManagedWrapper = nullptr;
}

void Object::SetManagedWrapper(ScriptingObjectPtr wrapper)
{
    if (wrapper != nullptr)
    {
        // The handle is pinned because the raw wrapper pointer is kept beside it: the pointer
        // stays usable only while the collector can neither move nor free the wrapper.
        m_WrapperHandle = GetScriptingInterface().NewPinnedHandle(wrapper);
        m_ManagedWrapper = wrapper;
        return;
    }
    if (m_WrapperHandle != 0)
        UnbindManagedWrapper();
    m_ManagedWrapper = nullptr;
}

void Object::WeakenWrapperHandle()
{
    if (m_WrapperHandle == 0)
        return;
    ScriptingInterface& scripting = GetScriptingInterface();
    // The weak handle is made first, since its target is read through the old handle, which
    // unbinding frees. Unbinding also zeroes m_WrapperHandle, so the new handle is stored last.
    // From then on m_ManagedWrapper is null and the object no longer keeps its wrapper alive.
    const uint32_t weak = scripting.NewWeakHandle(scripting.GetHandleTarget(m_WrapperHandle));
    UnbindManagedWrapper();
    m_WrapperHandle = weak;
}

bool Object::RestoreStrongWrapperHandle()
{
    if (m_WrapperHandle == 0)
        return false;
    ScriptingInterface& scripting = GetScriptingInterface();
    // The target must be read before the handle is freed. The field is then zeroed because
    // SetManagedWrapper stores a new handle over it without freeing the old one. A null target
    // means the wrapper has been collected: the object is left with no handle and the answer is
    // false.
    ScriptingObjectPtr target = scripting.GetHandleTarget(m_WrapperHandle);
    scripting.FreeHandle(m_WrapperHandle);
    m_WrapperHandle = 0;
    if (target == nullptr)
        return false;
    SetManagedWrapper(target);
    return true;
}

// ---------------------------------------------------------- class registry

void Object::SetMaxClassID(int maxClassID)
{
    gMaxClassID = maxClassID;
}

int Object::GetMaxClassID()
{
    return gMaxClassID;
}

void Object::RegisterClassCallbacks(int classID, ClassCallback* registerCallback,
                                    ClassCallback* initializeCallback, ClassCallback* cleanupCallback)
{
    // Negative IDs cannot index the table and are ignored.
    if (classID < 0)
        return;
    std::vector<ClassCallbacks>& table = GetClassCallbacks();
    // Growing may move the table, so the reference to the entry is taken only afterwards. The IDs
    // skipped over get empty slots.
    if ((size_t)classID >= table.size())
        table.resize(classID + 1);

    ClassCallbacks& entry = table[classID];
    if (entry.registerClass || entry.initializeClass || entry.cleanupClass)
        LogMessageString(FormatString("ClassID: %d is already registered. ClassID's have to be unique", classID),
                         0, ZORVA_SOURCE_FILE, 934, kLogModeFatal, 0, 0);

    entry.registerClass = registerCallback;
    entry.initializeClass = initializeCallback;
    entry.cleanupClass = cleanupCallback;
}

void Object::CallRegisterClassCallback(int classID)
{
    // Lets one class be registered ahead of its turn. Since RegisterClass ignores a second
    // registration, the later pass over the whole table does no harm to a class registered this
    // way.
    std::vector<ClassCallbacks>& table = GetClassCallbacks();
    if (classID >= 0 && (size_t)classID < table.size() && table[classID].registerClass)
        table[classID].registerClass();
}

void Object::InitializeAllClasses()
{
    // Registration callbacks by class ID; bases register on demand.
    RunClassCallbacks(&ClassCallbacks::registerClass);

    // The matrix size.
    RTTIMap& rtti = GetRTTI();
    // The map is ordered by ID, so its last entry is the highest. With no classes at all, -1 leads
    // to a count of 0 and an empty matrix.
    const int highest = rtti.empty() ? -1 : rtti.rbegin()->first;
    if (gMaxClassID != 0 && gMaxClassID < highest + 1)
        LogMessage("ms_MaxClassID < (--gRTTI.end ())->first + 1", 0, ZORVA_SOURCE_FILE, 753, kLogModeError, 0, 0);
    if (gMaxClassID == 0)
        gMaxClassID = highest + 1;

    // Matrix and registered set.
    const uint32_t n = (uint32_t)gMaxClassID;
    // The product is computed in 32 bits, so the class count has to stay below 65536.
    gDerivationMatrix.resize(n * n);
    gRegisteredClasses.resize(n);

    // Bit k x n + l: class k is class l or derives from it.
    for (uint32_t k = 0; k < n; ++k)
    {
        const ClassRecord* derived = FindClassRecord((int)k);
        gRegisteredClasses.set(k, derived != nullptr);
        if (derived == nullptr)
            continue;
        // With n = 3, row 2 takes bits 6 to 8, and bit 6 (2 x 3 + 0) tells whether class 2 derives
        // from class 0. The diagonal is set for registered classes, since each counts as derived
        // from itself, and columns of unregistered IDs are clear.
        for (uint32_t l = 0; l < n; ++l)
        {
            const ClassRecord* base = FindClassRecord((int)l);
            gDerivationMatrix.set(k * n + l, base != nullptr && RecordDerivesFrom(derived, base));
        }
    }
    // Taken only after the resize and once the rows are filled, because the pointer refers to the
    // bitset's own storage. A class registered later does not appear in the matrix until this
    // function runs again.
    ms_DerivationWords = gDerivationMatrix.words();
    ms_MatrixClassCount = n;
}

void Object::CallInitializeClassCallbacks()
{
    RunClassCallbacks(&ClassCallbacks::initializeClass);
}

void Object::CallCleanupClassCallbacks()
{
    RunClassCallbacks(&ClassCallbacks::cleanupClass);
    // Swapping with an empty vector releases the storage, which clear() would keep. The class
    // records are untouched, so look-ups by ID or name go on working.
    std::vector<ClassCallbacks>().swap(GetClassCallbacks());
}

void Object::RegisterClass(int classID, int baseClassID, const std::string& name, int size,
                           ObjectFactory* factory, bool isAbstract)
{
    RTTIMap& rtti = GetRTTI();
    // A class registered twice keeps its first record.
    if (rtti.find(classID) != rtti.end())
        return;

    ClassRecord& record = rtti[classID];
    // The base must already be registered: the link is resolved once, here, and an unknown base
    // leaves it null, making the class a root. The new entry is already in the map, so a class
    // must not name itself as its base, or walks up the chain would not end.
    record.base = FindClassRecord(baseClassID);
    record.factory = factory;
    record.classID = classID;
    record.className = name;
    record.size = size;
    record.isAbstract = isAbstract;

    // The key is taken from the record's own copy of the name, which lives as long as the map; the
    // argument's buffer may be gone once this call returns.
    GetNameToClassID()[record.className.c_str()] = classID;
}

void Object::RegisterClass()
{
    // No record has the ID -1, so the base stays null and ends the chain for every class below.
    // Without a factory, ProduceObject answers null for this class.
    RegisterClass(kClassID, -1, "Object", (int)sizeof(Object), nullptr, true);
}

const ClassRecord* Object::FindClassRecord(int classID)
{
    RTTIMap& rtti = GetRTTI();
    RTTIMap::const_iterator it = rtti.find(classID);
    return it == rtti.end() ? nullptr : &it->second;
}

int Object::ClassIDOfName(const char* name)
{
    // Checked first because strcmp may not be given a null pointer.
    if (name == nullptr)
        return -1;
    NameToClassIDMap& names = GetNameToClassID();
    NameToClassIDMap::const_iterator it = names.find(name);
    return it == names.end() ? -1 : it->second;
}

int Object::ClassIDOfNameString(const std::string& name)
{
    return ClassIDOfName(name.c_str());
}

const std::string& Object::ClassNameOfID(int classID)
{
    const ClassRecord* record = FindClassRecord(classID);
    return record ? record->className : EmptyString();
}

int Object::BaseClassIDOf(int classID)
{
    const ClassRecord* record = FindClassRecord(classID);
    // 0 is the answer both for an unregistered class and for one without a base.
    return record && record->base ? record->base->classID : 0;
}

void Object::FindAllDerivedClasses(int classID, std::vector<int>& out, bool onlyNonAbstract)
{
    const ClassRecord* base = FindClassRecord(classID);
    if (base == nullptr)
        return;
    // Reads the records and not the matrix, so it also works before InitializeAllClasses has
    // finished. The class itself is included, IDs come out in ascending order, and they are
    // appended to what `out` already holds.
    for (const RTTIMap::value_type& entry : GetRTTI())
    {
        const ClassRecord& record = entry.second;
        if (onlyNonAbstract && record.isAbstract)
            continue;
        if (RecordDerivesFrom(&record, base))
            out.push_back(record.classID);
    }
}

Object* Object::ProduceObject(int classID, int instanceID, BaseAllocator* allocator, int mode)
{
    const ClassRecord* record = FindClassRecord(classID);
    // Null for an unknown class and for one registered without a factory.
    if (record == nullptr || record->factory == nullptr)
        return nullptr;

    if (allocator == nullptr)
        allocator = &GetDefaultAllocator();
    Object* object = record->factory(allocator, mode);
    if (object == nullptr)
        return nullptr;

    // A given ID is entered in the map only in the two default modes. In any other mode the object
    // merely carries the ID, and look-ups miss it until RegisterInstanceID is called. With ID 0 a
    // fresh ID is assigned and registered whatever the mode. kCreateObjectDefaultNoLock requires
    // the caller to hold the map lock.
    if (instanceID != 0)
    {
        object->SetInstanceID(instanceID);
        if (mode == kCreateObjectDefault)
            RegisterInstanceID(object);
        else if (mode == kCreateObjectDefaultNoLock)
            RegisterInstanceIDNoLock(object);
    }
    else if (mode == kCreateObjectDefaultNoLock)
        AssignNewInstanceIDNoLock(object);
    else
        AssignNewInstanceID(object);
    return object;
}

void Object::DeleteWithAllocator(Object* object)
{
    if (object == nullptr)
        return;
    // Read before the destructor runs, because the member is gone afterwards. The destructor edits
    // the instance map, so the caller must hold the map lock.
    BaseAllocator* allocator = object->m_Allocator;
    object->~Object();
    allocator->Deallocate(object);
}

// ------------------------------------------------------------ instance IDs

void Object::LockInstanceIDMap()
{
    gInstanceIDMapMutex->Lock();
}

void Object::UnlockInstanceIDMap()
{
    gInstanceIDMapMutex->Unlock();
}

Object* Object::AssignNewInstanceID(Object* object)
{
    Mutex::AutoLock lock(*gInstanceIDMapMutex);
    return AssignNewInstanceIDNoLock(object);
}

Object* Object::AssignNewInstanceIDNoLock(Object* object)
{
    // Steps before it assigns, so the first ID is -12 and the next -14. Negative IDs cannot
    // collide with those of persistent objects, which are positive.
    gLowestInstanceID -= 2;
    object->SetInstanceID(gLowestInstanceID);
    InsertIntoMap(object);
    return object;
}

void Object::RegisterInstanceID(Object* object)
{
    Mutex::AutoLock lock(*gInstanceIDMapMutex);
    RegisterInstanceIDNoLock(object);
}

void Object::RegisterInstanceIDNoLock(Object* object)
{
    InsertIntoMap(object);
}

void Object::SetMinimumRunTimeInstanceID()
{
    // Only ever lowers the counter, so no ID is handed out twice. Called at the start, it makes
    // -10002 the next ID; once the counter is below -10000 it changes nothing.
    if (gLowestInstanceID > kMinimumRunTimeInstanceID)
        gLowestInstanceID = kMinimumRunTimeInstanceID;
}

uint64_t Object::GetDestroyedObjectCount()
{
    // Relaxed order is enough for a plain tally; a changed value says nothing about the visibility
    // of other memory.
    return gDestroyedObjectCount.load(std::memory_order_relaxed);
}

Object* Object::FindInstanceInMemory(int instanceID)
{
    // Takes no lock: FindOrLoadObject holds the map lock around this call when off the main
    // thread. Reserved IDs are turned away first because dense_hash_map must not be asked for its
    // empty or deleted key.
    if (IsReservedInstanceID(instanceID))
        return nullptr;
    InstanceIDToObjectMap::const_iterator it = gInstanceIDToObject->find(instanceID);
    return it == gInstanceIDToObject->end() ? nullptr : it->second;
}

Object* Object::LoadPersistentObject(int instanceID)
{
    // Only positive IDs can name something stored in a file; negative ones exist in memory alone.
    if (instanceID <= 0)
        return nullptr;
    PersistentManagerInterface* persistent = GetPersistentManagerInterface();
    return persistent ? persistent->ReadObject(instanceID) : nullptr;
}

Object* Object::FindOrLoadObject(int instanceID)
{
    if (IsMainThread())
        return PPtr<Object>::FromInstanceID(instanceID).Dereference();

    if (instanceID == 0)
        return nullptr;
    {
        // The inner scope frees the map lock before the read below, so other threads are not kept
        // out of the map while an object is loaded.
        Mutex::AutoLock lock(*gInstanceIDMapMutex);
        if (Object* object = FindInstanceInMemory(instanceID))
            return object;
    }
    PersistentManagerInterface* persistent = GetPersistentManagerInterface();
    return persistent && instanceID > 0 ? persistent->ReadObjectThreaded(instanceID) : nullptr;
}

bool Object::IsObjectAvailable(int instanceID)
{
    if (FindInstanceInMemory(instanceID) != nullptr)
        return true;
    PersistentManagerInterface* persistent = GetPersistentManagerInterface();
    // For a negative ID, being in memory is the only way to be available, so the manager is asked
    // about positive ones only.
    return persistent && instanceID > 0 && persistent->CanLoadObject(instanceID);
}

void Object::DestroyObjectLocked(Object* object)
{
    if (object == nullptr)
        return;
    // Held until the memory is freed, so nobody who looks under the lock can find an entry for an
    // object that is half destroyed.
    Mutex::AutoLock lock(*gInstanceIDMapMutex);
    DeleteWithAllocator(object);
}

void Object::UnloadObjectByID(int instanceID)
{
    Object* object = FindInstanceInMemory(instanceID);
    PersistentManagerInterface* persistent = GetPersistentManagerInterface();
    // The manager is also told when the object is not in memory, since its record of the ID may
    // exist without a loaded object. An object in memory that is not persistent skips this and is
    // just destroyed. Unlike DestroySingleObject, it passes kKeepInFile.
    if (persistent && (object == nullptr || object->IsPersistent()))
        persistent->MakeObjectUnpersistent(instanceID, PersistentManagerInterface::kKeepInFile);
    if (object != nullptr)
    {
        object->SetIsPersistent(false);
        DestroyObjectLocked(object);
    }
}

namespace
{
// Shared by the two searches below, which differ only in what they take from a map entry. It walks
// the map without locking, so the map must not change meanwhile. With a null `out` it only counts.
template<class Item, class MakeItem>
int CollectDerivedObjects(int classID, std::vector<Item>* out, bool sort, MakeItem makeItem)
{
    std::vector<std::pair<int, Item> > found;
    int count = 0;
    for (const InstanceIDToObjectMap::value_type& entry : *gInstanceIDToObject)
    {
        if (!entry.second->IsDerivedFromClassID(classID))
            continue;
        ++count;
        if (out != nullptr)
            found.push_back(std::make_pair(entry.first, makeItem(entry)));
    }
    if (out == nullptr)
        return count;
    // Unsorted results follow the hash order. Sorting is by instance ID, upwards, so run-time
    // objects come before persistent ones and the newest of them first: -14, -12, 5. IDs are
    // unique map keys, so there are no ties.
    if (sort)
        std::sort(found.begin(), found.end(),
                  [](const std::pair<int, Item>& a, const std::pair<int, Item>& b) { return a.first < b.first; });
    for (const std::pair<int, Item>& item : found)
        out->push_back(item.second);
    return count;
}
} // namespace

int Object::FindAllDerivedObjectIDs(int classID, std::vector<int>* out, bool sort)
{
    return CollectDerivedObjects(classID, out, sort,
                                 [](const InstanceIDToObjectMap::value_type& e) { return e.first; });
}

int Object::FindAllDerivedObjects(int classID, std::vector<Object*>* out, bool sort)
{
    return CollectDerivedObjects(classID, out, sort,
                                 [](const InstanceIDToObjectMap::value_type& e) { return e.second; });
}

void Object::SetDestroyImmediateForbidden(bool forbidden)
{
    // Only stores the flag. The destroying functions here do not look at it, so the test is up to
    // their callers.
    gDestroyImmediateForbidden = forbidden;
}

bool Object::IsDestroyImmediateForbidden()
{
    return gDestroyImmediateForbidden;
}

void Object::ClearLoadedInstanceIDs(int* instanceIDs, int count)
{
    // Positions are kept: a loaded object's slot becomes 0, and the IDs left standing are those
    // not in memory.
    for (int i = 0; i < count; ++i)
        if (FindInstanceInMemory(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
}

// ------------------------------------------------------------ free functions

void DestroySingleObject(Object* object)
{
    if (object == nullptr)
        return;
    // The manager has to let go of the object first, while its instance ID can still be read. The
    // flag is cleared even when no manager is installed.
    if (object->IsPersistent())
    {
        if (PersistentManagerInterface* persistent = GetPersistentManagerInterface())
            persistent->MakeObjectUnpersistent(object->GetInstanceID(), PersistentManagerInterface::kDestroyFromFile);
        object->SetIsPersistent(false);
    }
    Object::DestroyObjectLocked(object);
}

int LocalIdentifierToInstanceID(int fileID, int pathID)
{
    PersistentManagerInterface* persistent = GetPersistentManagerInterface();
    // Without a manager the answer is 0, an ID that names no object.
    return persistent ? persistent->LocalIdentifierToInstanceID(fileID, pathID) : 0;
}

void InstanceIDToLocalIdentifier(int instanceID, int& fileID, int& pathID)
{
    // Set first so that the caller gets 0 and 0, not uninitialised values, when no manager is
    // installed.
    fileID = 0;
    pathID = 0;
    if (PersistentManagerInterface* persistent = GetPersistentManagerInterface())
        persistent->InstanceIDToLocalIdentifier(instanceID, fileID, pathID);
}

namespace
{
// Not owned: replacing it does not delete the previous manager. It is null until one is installed,
// which is why callers test it.
PersistentManagerInterface* gPersistentManager = nullptr;

// The node of a list of pointers: the two links and the element.
struct PointerListNode
{
    // Only the size of this struct is used, for the pool below: three pointers, 24 bytes where a
    // pointer takes 8.
    void* previous;
    void* next;
    void* value;
};
}

MemoryPool& GetMemPoolAllocPool()
{
    // Built on first use, freed at exit.
    static MemoryPool pool(true, "mempoolalloc", sizeof(PointerListNode), 32768);
    return pool;
}

PersistentManagerInterface* GetPersistentManagerInterface()
{
    return gPersistentManager;
}

void SetPersistentManagerInterface(PersistentManagerInterface* manager)
{
    gPersistentManager = manager;
    // Passes on the same pointer, null included, so that the converter changes together with the
    // manager.
    SetLocalIdentifierConverter(manager);
}
