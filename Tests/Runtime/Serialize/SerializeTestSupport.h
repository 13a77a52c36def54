/*
 * Lets tests move objects through the transfer code: each object class has one templated Transfer
 * that visits its fields in a fixed order, so a single method settles the layout for whichever
 * transfer object is passed in. The small structs hand themselves whole to shared helpers, and
 * SerializeTestObject holds them among plain values, containers and references. References are
 * converted by the installed persistent manager; TablePersistentManager answers from maps that a
 * test fills beforehand, and ScopedTablePersistentManager keeps it installed for one scope.
 */
#pragma once
// Fixtures of the serialization tests: an object class with one field of
// every family, stand-ins for the types of other areas (curves, packed bit
// vectors, clip events) and a persistent manager with a fixed reference
// table; the type-tree walker over written bytes is in Tests/Support.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/TypeTreeWalk.h"

// A stored object names its class by this ID, so each class here needs its own. The value 195 is
// also spelled out in an expected log message and has to change together with that text.
enum
{
    // Registered by the tests without a factory: stored objects of it cannot be produced.
    kSerializeUnbuiltClassID = 195,
    kSerializeTestObjectClassID = 196,
    kSerializeTestComponentClassID = 197,
};

struct TestKeyframe
{
    float time, value, inSlope, outSlope;
    static const char* GetTypeString() { return "Keyframe"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { TransferKeyframe(*this, transfer); }
    // Exact float comparison, which suits values that were only copied through bytes: no rounding
    // is tolerated.
    bool operator==(const TestKeyframe& o) const { return time == o.time && value == o.value && inSlope == o.inSlope && outSlope == o.outSlope; }
};
// A specialization has to be declared before the first use of the trait for this type, so it
// stands above the curve that holds an array of these keyframes.
template<> struct IsPlainSerializedRecord<TestKeyframe> : std::true_type {};

struct TestRotationKeyframe
{
    float time;
    Quaternionf value, inSlope, outSlope;
    static const char* GetTypeString() { return "Keyframe"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { TransferKeyframe(*this, transfer); }
};

struct TestAnimationCurve
{
    GrowableArray<TestKeyframe> m_Curve;
    int m_PreInfinity = 2;
    int m_PostInfinity = 2;
    int cacheInvalidations = 0;
    void InvalidateCache() { ++cacheInvalidations; }
    static const char* GetTypeString() { return "AnimationCurve"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { TransferAnimationCurve(*this, transfer); }
};

struct TestPackedBitVector
{
    uint32_t m_NumItems = 0;
    float m_Range = 0;
    float m_Start = 0;
    uint8_t m_BitSize = 0;
    std::vector<uint8_t> m_Data;
    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { TransferPackedBitVectorFloat(*this, transfer); }
};

struct TestAnimationEvent
{
    float time = 0;
    std::string functionName;
    std::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0;
    int intParameter = 0;
    int messageOptions = 0;
    static const char* GetTypeString() { return "AnimationEvent"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { TransferAnimationEvent(*this, transfer); }
};

// One field of every family the transfers know, in a fixed visiting order.
class SerializeTestObject : public NamedObject
{
public:
    typedef NamedObject Super;
    enum { kClassID = kSerializeTestObjectClassID };
    static const char* GetClassStringStatic() { return "SerializeTestObject"; }
    int GetClassID() const override { return kClassID; }
    static void RegisterClass();
    DECLARE_OBJECT_SERIALIZE()
public:
    SerializeTestObject(BaseAllocator* allocator, int mode) : NamedObject(allocator, mode) {}

    void PostLoad(int mode) override { postLoadModes.push_back(mode); }
    void ClearForReload() override { Super::ClearForReload(); ++clearForReloads; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The base class goes first, which puts the object's name at the start of the bytes. A
        // file test overwrites the word at offset 0 to corrupt the name's length and relies on
        // this.
        Super::Transfer(transfer);
        transfer.Transfer(m_Flag, "m_Flag");
        // m_Flag takes one byte and m_Short two; aligning after each keeps the next value from
        // starting in the middle of a word. Moving an Align changes the layout of the fields
        // behind it.
        transfer.Align();
        transfer.Transfer(m_Int, "m_Int");
        transfer.Transfer(m_Short, "m_Short");
        transfer.Align();
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Rotation, "m_Rotation");
        transfer.Transfer(m_Rect, "m_Rect");
        transfer.Transfer(m_Bounds, "m_Bounds");
        transfer.Transfer(m_Color, "m_Color");
        transfer.Transfer(m_Color32, "m_Color32");
        transfer.Transfer(m_Matrix, "m_Matrix");
        transfer.Transfer(m_Bytes, "m_Bytes");
        transfer.Transfer(m_Floats, "m_Floats");
        transfer.Transfer(m_Names, "m_Names");
        transfer.Transfer(m_Table, "m_Table");
        transfer.Transfer(m_IDs, "m_IDs");
        transfer.Transfer(m_Target, "m_Target", 0x40);
        transfer.Transfer(m_References, "m_References", 0x40);
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_Curve, "m_Curve");
        transfer.Transfer(m_Packed, "m_Packed");
        transfer.Transfer(m_Events, "m_Events");
    }

    bool m_Flag = false;
    int m_Int = 0;
    int16_t m_Short = 0;
    std::string m_Text;
    Vector3f m_Position = Vector3f(0, 0, 0);
    Quaternionf m_Rotation = Quaternionf(0, 0, 0, 1);
    Rectf m_Rect = Rectf(0, 0, 0, 0);
    AABB m_Bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    ColorRGBAf m_Color = ColorRGBAf(0, 0, 0, 0);
    ColorRGBA32 m_Color32 = ColorRGBA32(0, 0, 0, 0);
    Matrix4x4f m_Matrix = IdentityMatrix4x4;
    std::vector<uint8_t> m_Bytes;
    std::vector<float> m_Floats;
    std::vector<std::string> m_Names;
    std::map<std::string, int> m_Table;
    std::set<int> m_IDs;
    PPtr<Object> m_Target;
    std::vector<PPtr<Object> > m_References;
    TypelessData m_Data;
    TestAnimationCurve m_Curve;
    TestPackedBitVector m_Packed;
    std::vector<TestAnimationEvent> m_Events;

    // Transfer visits neither of these, so they stay out of the bytes and a read does not
    // overwrite them.
    std::vector<int> postLoadModes;
    int clearForReloads = 0;
};

// A component with one reference of each remap flag, for remapping and cloning.
class SerializeTestComponent : public Component
{
public:
    typedef Component Super;
    enum { kClassID = kSerializeTestComponentClassID };
    static const char* GetClassStringStatic() { return "SerializeTestComponent"; }
    int GetClassID() const override { return kClassID; }
    static void RegisterClass();
    DECLARE_OBJECT_SERIALIZE()
public:
    SerializeTestComponent(BaseAllocator* allocator, int mode) : Component(allocator, mode) {}

    void PostLoad(int mode) override { postLoadModes.push_back(mode); }

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The base class comes first with its game object reference, 8 bytes for a file ID and a
        // path ID. m_Plain therefore begins at byte 8, an offset that a test building these bytes
        // by hand depends on.
        Super::Transfer(transfer);
        transfer.Transfer(m_Plain, "m_Plain");
        transfer.Transfer(m_Kept, "m_Kept", 0x2);
        transfer.Transfer(m_Cleared, "m_Cleared", 0x4);
        transfer.Transfer(m_InsideOnly, "m_InsideOnly", 0x80);
        transfer.Transfer(m_Value, "m_Value");
    }

    PPtr<Object> m_Plain;
    PPtr<Object> m_Kept;
    PPtr<Object> m_Cleared;
    PPtr<Object> m_InsideOnly;
    int m_Value = 0;
    std::vector<int> postLoadModes;
};

// References convert through a fixed table: instance ID <-> (file ID, path ID).
class TablePersistentManager : public PersistentManagerInterface
{
public:
    Object* ReadObject(int instanceID) override;
    Object* ReadObjectThreaded(int instanceID) override { return ReadObject(instanceID); }
    // Looks only in stored: an ID entered with Add has a file identity, but does not count as
    // loadable until the test also puts it into stored.
    bool CanLoadObject(int instanceID) override { return stored.count(instanceID) != 0; }
    void MakeObjectUnpersistent(int, UnpersistMode) override {}
    int LocalIdentifierToInstanceID(int fileID, int pathID) override;
    void InstanceIDToLocalIdentifier(int instanceID, int& fileID, int& pathID) override;

    // A second call for the same instance ID replaces its pair. Add(5000, 1, 77) makes instance
    // 5000 stand for path ID 77 in file 1; file ID 0 is the file being read itself.
    void Add(int instanceID, int fileID, int pathID) { table[instanceID] = std::make_pair(fileID, pathID); }

    std::map<int, std::pair<int, int> > table;
    // IDs the manager would load: they have a file identity.
    std::set<int> stored;
};

class ScopedTablePersistentManager
{
public:
    explicit ScopedTablePersistentManager(PersistentManagerInterface* manager) { SetPersistentManagerInterface(manager); }
    // Installs null rather than the manager that was there before, so these scopes do not nest:
    // the end of an inner one leaves the outer one without its manager.
    ~ScopedTablePersistentManager() { SetPersistentManagerInterface(nullptr); }
};

// A named run-time object of a registered class.
template<class T> T* NewTestObject(const char* name = "Object")
{
    T* object = Object::Produce<T>();
    // The caller owns the object and ends it with DestroySingleObject.
    object->SetName(name);
    return object;
}
