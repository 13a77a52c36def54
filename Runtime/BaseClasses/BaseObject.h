#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ScriptingInterface.h"

class BaseAllocator;
class MemoryPool;
class Object;

// The transfer functors of the serialized-file area; the object model only
// passes them on.
class TypeTreeBuilder;
class BinaryStreamWriter;
class BinaryStreamReader;
class ReferenceRemapTransfer;

// How Object::ProduceObject registers the new object in the instance-ID map.
enum ObjectCreationMode
{
    // Main thread: the object is registered under the map lock.
    kCreateObjectDefault = 0,
    // Made on the loading thread: an object produced with its instance ID is
    // registered later, when the persistent manager integrates it.
    kCreateObjectFromNonMainThread = 1,
    // As the default, but the caller already holds the map lock.
    kCreateObjectDefaultNoLock = 2,
};

typedef Object* ObjectFactory(BaseAllocator* allocator, int mode);
typedef void ClassCallback();

// One registered class.
struct ClassRecord
{
    const ClassRecord* base;  // null for a root or when the base was not registered
    ObjectFactory* factory;   // null for abstract classes
    int classID;
    std::string className;
    int size;
    bool isAbstract;
};

// Root of every engine object: scene objects, components, assets, managers.
// Objects are made only through the class registry (ProduceObject), named by
// their instance ID for their lifetime and destroyed through it.
class Object
{
public:
    enum { kClassID = ClassID(Object) };
    // The class list of the player.
    enum { kPlayerMaxClassID = 200 };

    Object(BaseAllocator* allocator, int mode);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Virtual operations, in slot order; every class keeps this order and
    // appends its own.
    virtual ~Object();
    // Called after the object was created or loaded, and with mode 8 when its
    // game object is activated.
    virtual void PostLoad(int mode);
    // Called for each object the persistent manager reads on the loading thread.
    virtual void PostLoadOnLoadingThread();
    virtual void CheckConsistency();
    // Restores the class's default field values.
    virtual void Reset();
    virtual void ResetToContentDefaults();
    virtual const char* GetName() const;
    virtual void SetName(const char* name);
    virtual void ClearForReload();
    // True for objects whose references the unused-asset collection must not follow.
    virtual bool SkipReferenceCollection() const;
    virtual int GetClassID() const;
    virtual void SetHideFlags(int flags);
    virtual int GetRuntimeMemorySize() const;
    virtual bool ReservedQuery() const;
    virtual bool IsScriptedObject() const;
    virtual void TransferTypeTree(TypeTreeBuilder& transfer);
    virtual void ReservedTransfer1();
    virtual void ReservedTransfer2();
    virtual void TransferWrite(BinaryStreamWriter& transfer);
    // The read of an object from a byte-swapped file; no class reads one, so
    // such an object keeps its constructed state.
    virtual void TransferReadSwapped(BinaryStreamReader& transfer);
    virtual void TransferRead(BinaryStreamReader& transfer);
    virtual void TransferRemap(ReferenceRemapTransfer& transfer);

    // Object has no serialized fields; subclasses chain to it.
    template<class TransferFunction> void Transfer(TransferFunction&) {}

    // --- Identity and flags
    int GetInstanceID() const { return m_InstanceID; }
    // Used by ProduceObject and by the persistent manager before it registers the object.
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    BaseAllocator* GetAllocator() const { return m_Allocator; }

    bool IsPersistent() const { return m_IsPersistent; }
    void SetIsPersistent(bool persistent) { m_IsPersistent = persistent; }
    int GetHideFlags() const { return m_HideFlags; }
    // Scratch marks of the unused-asset collection.
    int GetTemporaryFlags() const { return m_TemporaryFlags; }
    void SetTemporaryFlags(int flags) { m_TemporaryFlags = flags & 0xFF; }

    const std::string& GetClassName() const { return ClassNameOfID(GetClassID()); }
    bool IsDerivedFromClassID(int classID) const { return IsClassDerivedFrom(GetClassID(), classID); }
    template<class T> bool IsDerivedFrom() const { return IsDerivedFromClassID(T::kClassID); }

    // --- Managed wrapper
    // Binds the wrapper with a pinned handle; null unbinds the current one.
    void SetManagedWrapper(ScriptingObjectPtr wrapper);
    ScriptingObjectPtr GetManagedWrapper() const { return m_ManagedWrapper; }
    uint32_t GetWrapperHandle() const { return m_WrapperHandle; }
    // Keeps only a weak handle, so the script collector may take an unreferenced wrapper.
    void WeakenWrapperHandle();
    // Binds the weak handle's target again; returns whether it was still alive.
    bool RestoreStrongWrapperHandle();

    // --- Class registry (written on the main thread at start-up, read-only afterwards)
    static void SetMaxClassID(int maxClassID);
    static int GetMaxClassID();
    static void RegisterClassCallbacks(int classID, ClassCallback* registerCallback,
                                       ClassCallback* initializeCallback, ClassCallback* cleanupCallback);
    // Runs the registration callback stored for a class ID, when there is one;
    // a class registers its base on demand this way.
    static void CallRegisterClassCallback(int classID);
    static void InitializeAllClasses();
    static void CallInitializeClassCallbacks();
    static void CallCleanupClassCallbacks();
    static void RegisterClass(int classID, int baseClassID, const std::string& name, int size,
                              ObjectFactory* factory, bool isAbstract);
    // Object's own registration: class 0, no base, no factory, abstract.
    static void RegisterClass();

    static const ClassRecord* FindClassRecord(int classID);
    static int ClassIDOfName(const char* name);
    static int ClassIDOfNameString(const std::string& name);
    static const std::string& ClassNameOfID(int classID);
    static int BaseClassIDOf(int classID);
    static void FindAllDerivedClasses(int classID, std::vector<int>& out, bool onlyNonAbstract);
    // One bit of the derivation matrix; false for an ID that is not a
    // registered class below the maximum (callers pass -1 for "no object").
    static bool IsClassDerivedFrom(int derivedClassID, int baseClassID)
    {
        const uint32_t n = ms_MatrixClassCount;
        if ((uint32_t)derivedClassID >= n || (uint32_t)baseClassID >= n)
            return false;
        const uint32_t bit = (uint32_t)derivedClassID * n + (uint32_t)baseClassID;
        return (ms_DerivationWords[bit >> 5] >> (bit & 31)) & 1u;
    }

    static Object* ProduceObject(int classID, int instanceID, BaseAllocator* allocator, int mode);
    template<class T> static T* Produce(int instanceID = 0, BaseAllocator* allocator = nullptr, int mode = kCreateObjectDefault)
    {
        return static_cast<T*>(ProduceObject(T::kClassID, instanceID, allocator, mode));
    }
    // Runs the destructor and returns the memory to the object's allocator.
    // The caller holds the instance-ID map lock.
    static void DeleteWithAllocator(Object* object);

    // --- Instance IDs and the instance-ID map
    static void LockInstanceIDMap();
    static void UnlockInstanceIDMap();
    static Object* AssignNewInstanceID(Object* object);
    static Object* AssignNewInstanceIDNoLock(Object* object);
    static void RegisterInstanceID(Object* object);
    static void RegisterInstanceIDNoLock(Object* object);
    // Moves run-time IDs below the range used before the global managers were loaded.
    static void SetMinimumRunTimeInstanceID();
    // Takes no lock: the main thread registers and destroys objects.
    static Object* FindInstanceInMemory(int instanceID);
    // How many objects have left the instance-ID map so far: a caller that
    // resolved IDs before a call and sees the same count after it may keep
    // the pointers it found.
    static uint64_t GetDestroyedObjectCount();
    static Object* LoadPersistentObject(int instanceID);
    static Object* FindOrLoadObject(int instanceID);
    static bool IsObjectAvailable(int instanceID);
    static void DestroyObjectLocked(Object* object);
    static void UnloadObjectByID(int instanceID);
    static int FindAllDerivedObjectIDs(int classID, std::vector<int>* out, bool sort);
    static int FindAllDerivedObjects(int classID, std::vector<Object*>* out, bool sort);
    template<class T> static int FindObjectsOfType(std::vector<T*>& out)
    {
        std::vector<Object*> objects;
        const int count = FindAllDerivedObjects(T::kClassID, &objects, false);
        for (Object* o : objects)
            out.push_back(static_cast<T*>(o));
        return count;
    }
    static void SetDestroyImmediateForbidden(bool forbidden);
    static bool IsDestroyImmediateForbidden();
    // Sets to 0 every ID whose object is in the map; the caller holds the map lock.
    static void ClearLoadedInstanceIDs(int* instanceIDs, int count);

    class AutoLockInstanceIDMap
    {
    public:
        AutoLockInstanceIDMap() { LockInstanceIDMap(); }
        ~AutoLockInstanceIDMap() { UnlockInstanceIDMap(); }
        AutoLockInstanceIDMap(const AutoLockInstanceIDMap&) = delete;
        AutoLockInstanceIDMap& operator=(const AutoLockInstanceIDMap&) = delete;
    };

private:
    void UnbindManagedWrapper();

    BaseAllocator* m_Allocator;
    int m_InstanceID;
    // One 16-bit word: persistent is bit 0, hide flags bits 1-4, temporary marks bits 5-12.
    uint16_t m_IsPersistent : 1;
    uint16_t m_HideFlags : 4;
    uint16_t m_TemporaryFlags : 8;
    uint32_t m_WrapperHandle;
    ScriptingObjectPtr m_ManagedWrapper;

    static uint32_t ms_MatrixClassCount;
    static const uint32_t* ms_DerivationWords;
};

// Null-safe. A persistent object is first forgotten by the persistent
// manager; then it is deleted under the map lock.
void DestroySingleObject(Object* object);

// Whether an object still exists after a call that may run scripts (any of
// which may destroy it), told by its instance ID without reading the object.
// One that is not in the instance-ID map when the check is made (not
// registered yet) counts as existing.
class ObjectSurvivalCheck
{
public:
    explicit ObjectSurvivalCheck(const Object& object)
        : m_Object(&object), m_InstanceID(object.GetInstanceID()),
          m_Tracked(Object::FindInstanceInMemory(m_InstanceID) == &object)
    {
    }
    bool operator()() const { return !m_Tracked || Object::FindInstanceInMemory(m_InstanceID) == m_Object; }

private:
    const Object* m_Object;
    int m_InstanceID;
    bool m_Tracked;
};

// Reference conversion while reading and writing serialized files, relative
// to the file being processed; unknown or null references convert to 0 or (0, 0).
int LocalIdentifierToInstanceID(int fileID, int pathID);
void InstanceIDToLocalIdentifier(int instanceID, int& fileID, int& pathID);

// Serialized reference to an object of class T: one instance ID. A
// dereference never caches its result; it finds the object in memory or has
// the persistent manager load it.
template<class T>
class PPtr
{
public:
    PPtr() : m_InstanceID(0) {}
    PPtr(const T* object) : m_InstanceID(object ? object->GetInstanceID() : 0) {}
    static PPtr FromInstanceID(int instanceID) { PPtr p; p.m_InstanceID = instanceID; return p; }

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == 0; }

    // Null for ID 0, for a missing object and for an object that is not a T
    // (a reference read from a damaged file may name any class).
    T* Dereference() const
    {
        if (m_InstanceID == 0)
            return nullptr;
        Object* object = Object::FindInstanceInMemory(m_InstanceID);
        if (object == nullptr)
            object = Object::LoadPersistentObject(m_InstanceID);
        if (object == nullptr || !object->IsDerivedFromClassID(T::kClassID))
            return nullptr;
        return static_cast<T*>(object);
    }
    operator T*() const { return Dereference(); }
    T* operator->() const { return Dereference(); }
    T& operator*() const { return *Dereference(); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }
    bool operator<(const PPtr& other) const { return m_InstanceID < other.m_InstanceID; }

private:
    int m_InstanceID;
};

// A pointer-sized word holding either the object pointer (bit 0 clear) or,
// with bit 0 set, an instance ID still to be resolved. Used for references
// read from files but dereferenced often.
// "PPtr<" + the referenced class's name + ">", built once per class; the
// transfer functions name reference fields with it (SerializeTraits.h).
template<class T>
const char* GetPPtrTypeString()
{
    static const std::string typeString = []() {
        const ClassTableEntry* entry = FindClassTableEntry(T::kClassID);
        return std::string("PPtr<") + (entry ? std::string(entry->name) : Object::ClassNameOfID(T::kClassID)) + ">";
    }();
    return typeString.c_str();
}

template<class T>
class ImmediatePtr
{
public:
    ImmediatePtr() : m_Word(0) {}
    ImmediatePtr(T* object) : m_Word(reinterpret_cast<uintptr_t>(object)) {}

    bool IsResolved() const { return (m_Word & 1) == 0; }
    void SetPointer(T* object) { m_Word = reinterpret_cast<uintptr_t>(object); }
    // IDs are even, so bit 0 is free for the tag.
    void SetInstanceID(int instanceID) { m_Word = static_cast<uintptr_t>(static_cast<intptr_t>(instanceID)) | 1u; }

    int GetInstanceID() const
    {
        if (!IsResolved())
            return TaggedInstanceID();
        T* object = reinterpret_cast<T*>(m_Word);
        return object ? object->GetInstanceID() : 0;
    }

    // Turns a tagged ID into the pointer once (null when the object cannot be
    // found); later calls no longer consult the map.
    T* Resolve()
    {
        if (!IsResolved())
            SetPointer(PPtr<T>::FromInstanceID(TaggedInstanceID()).Dereference());
        return reinterpret_cast<T*>(m_Word);
    }
    // The word, without resolving: null while it holds an ID.
    T* GetPointerIfResolved() const { return IsResolved() ? reinterpret_cast<T*>(m_Word) : nullptr; }

    operator T*() { return Resolve(); }
    T* operator->() { return Resolve(); }

private:
    int TaggedInstanceID() const { return static_cast<int>(static_cast<intptr_t>(m_Word & ~uintptr_t(1))); }

    uintptr_t m_Word;
};

static_assert(sizeof(ImmediatePtr<Object>) == sizeof(void*), "an ImmediatePtr holds a pointer");

// Visits an ImmediatePtr field as the object reference it stands for. After
// reading, or when the transfer replaced the ID, the reference is held as a
// tagged ID and resolved on first use.
template<class T, class TransferFunction>
void TransferImmediatePtr(TransferFunction& transfer, ImmediatePtr<T>& field, const char* name, int metaFlags)
{
    const int oldID = field.GetInstanceID();
    PPtr<T> reference = PPtr<T>::FromInstanceID(oldID);
    transfer.Transfer(reference, name, metaFlags);
    if (transfer.IsReading() || reference.GetInstanceID() != oldID)
        field.SetInstanceID(reference.GetInstanceID());
}

// Whether a transfer functor reads the stream and hands out an array's element
// count (the stream reader and readers built on it): such a reader fills a
// list of another element type straight from the stream, element by element.
template<class TransferFunction, class = void>
struct ReadsArraysElementByElement : std::false_type
{
};
template<class TransferFunction>
struct ReadsArraysElementByElement<TransferFunction,
                                   std::void_t<decltype(std::declval<TransferFunction&>().ReadArraySize())> >
    : std::true_type
{
};

// A vector that stands in for a field during one transfer (references held
// as PPtrs while they are visited). Its storage is kept per thread from one
// transfer to the next, up to a small capacity, so that reading many small
// objects allocates nothing for it.
template<class T>
class TransferScratchVector
{
public:
    TransferScratchVector() { m_Vector.swap(Spare()); }
    ~TransferScratchVector()
    {
        if (m_Vector.capacity() > kKeptCapacity)
            return;
        m_Vector.clear();
        m_Vector.swap(Spare());
    }
    TransferScratchVector(const TransferScratchVector&) = delete;
    TransferScratchVector& operator=(const TransferScratchVector&) = delete;

    std::vector<T>& Get() { return m_Vector; }

private:
    enum { kKeptCapacity = 256 };
    // Empty whenever no transfer holds it; a nested transfer finds it empty
    // and uses storage of its own.
    static std::vector<T>& Spare()
    {
        static thread_local std::vector<T> spare;
        return spare;
    }

    std::vector<T> m_Vector;
};

// The shared pool of list-node-sized elements ("mempoolalloc"), built on first use.
MemoryPool& GetMemPoolAllocPool();
