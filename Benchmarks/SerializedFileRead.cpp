// Reading every object of a serialized file, side by side with fread of the
// same file in the same iteration (counter vs_fread: read time / fread time).
// Three fixtures, written into the temporary folder when the program starts:
// - fields: 50 MB in 20000 objects of many small fields (strings, records
//   visited field by field);
// - bulk: 50 MB of bulk arrays (floats, vectors, raw bytes) in one object in
//   a hundred, among small objects;
// - level: a level's shape, 609,000 game objects and transforms in
//   hierarchies, written from real objects by the engine's own file writer.
// Each file is opened the way the persistent manager opens it (16 KB blocks,
// two cached) and its objects read in file order into one instance per class.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Benchmarks/SideBySide.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/EngineClasses.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"

namespace
{
const int kObjectCount = 20000;
const size_t kFileBytes = 50u * 1024 * 1024;
const size_t kObjectBytes = kFileBytes / kObjectCount;
const int kLevelObjectCount = 609000;
// What the persistent manager opens files with.
const size_t kCacheBlockSize = 16384;
const size_t kCacheBlockCount = 2;

// A record of an object visited member by member.
struct Waypoint
{
    int index = 0;
    float weight = 0;
    Vector3f position = Vector3f(0, 0, 0);
    bool enabled = false;
    PPtr<Object> target;
    static const char* GetTypeString() { return "Waypoint"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(index, "index");
        transfer.Transfer(weight, "weight");
        transfer.Transfer(position, "position");
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(target, "target");
    }
};

// Object kinds for the benchmark alone; they are read into one reused
// instance each, so no class registration is involved.
class BenchObject : public Object
{
public:
    typedef Object Super;
    static const char* GetClassStringStatic() { return "BenchObject"; }
    BenchObject() : Object(&GetDefaultAllocator(), kCreateObjectDefault) {}
};

class FieldObject : public BenchObject
{
    DECLARE_OBJECT_SERIALIZE()
public:
    static const char* GetClassStringStatic() { return "FieldObject"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Tags, "m_Tags");
        transfer.Transfer(m_Waypoints, "m_Waypoints");
    }
    std::string m_Name;
    std::vector<std::string> m_Tags;
    std::vector<Waypoint> m_Waypoints;
};

class BulkObject : public BenchObject
{
    DECLARE_OBJECT_SERIALIZE()
public:
    static const char* GetClassStringStatic() { return "BulkObject"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Floats, "m_Floats");
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_Bytes, "m_Bytes");
    }
    std::vector<float> m_Floats;
    std::vector<Vector3f> m_Vertices;
    TypelessData m_Bytes;
};

IMPLEMENT_OBJECT_SERIALIZE(FieldObject)
IMPLEMENT_OBJECT_SERIALIZE(BulkObject)

const int kFieldClassID = 196;
const int kBulkClassID = 197;

const size_t kLargeObjectEvery = 100;

// A few sizes, so that objects cross cache blocks at every offset.
std::vector<uint8_t> FieldObjectBytes(size_t objectBytes, int variant)
{
    FieldObject object;
    object.m_Name = "Object " + std::to_string(variant);
    for (int i = 0; i < 8; ++i)
        object.m_Tags.push_back("tag" + std::to_string(i * variant));
    const size_t waypointBytes = 4 + 4 + 12 + 4 + 8;
    const size_t count = objectBytes > 200 ? (objectBytes - 200) / waypointBytes - variant : 0;
    object.m_Waypoints.resize(count);
    for (size_t i = 0; i < count; ++i)
        object.m_Waypoints[i].index = int(i);
    std::vector<uint8_t> bytes;
    WriteObjectToVector(object, bytes);
    return bytes;
}

std::vector<uint8_t> BulkObjectBytes(size_t objectBytes, int variant)
{
    BulkObject object;
    const size_t third = (objectBytes - 16) / 3;
    object.m_Floats.assign(third / 4 - variant, 1.5f);
    object.m_Vertices.assign(third / 12, Vector3f(1, 2, 3));
    object.m_Bytes.resize(uint32_t(third + variant), 7);
    std::vector<uint8_t> bytes;
    WriteObjectToVector(object, bytes);
    return bytes;
}

std::string WritePath(const char* name)
{
    return std::string(P_tmpdir) + "/zorva-bench-" + name + "-" + std::to_string(getpid());
}

std::string WriteFieldFixture()
{
    std::vector<std::vector<uint8_t> > variants;
    for (int v = 0; v < 4; ++v)
        variants.push_back(FieldObjectBytes(kObjectBytes, v));
    SerializedFileWriter writer;
    for (int i = 0; i < kObjectCount; ++i)
        writer.AddObjectData(i + 1, kFieldClassID, variants[i % variants.size()]);
    const std::string path = WritePath("fields");
    if (!writer.WriteToFile(path))
        std::abort();
    return path;
}

std::string WriteBulkFixture()
{
    const size_t largeCount = kObjectCount / kLargeObjectEvery;
    const std::vector<uint8_t> small = FieldObjectBytes(0, 1);
    const size_t largeBytes = (kFileBytes - small.size() * (kObjectCount - largeCount)) / largeCount;
    std::vector<std::vector<uint8_t> > variants;
    for (int v = 0; v < 4; ++v)
        variants.push_back(BulkObjectBytes(largeBytes, v));
    SerializedFileWriter writer;
    for (int i = 0; i < kObjectCount; ++i)
    {
        if (i % kLargeObjectEvery == 0)
            writer.AddObjectData(i + 1, kBulkClassID, variants[(i / kLargeObjectEvery) % variants.size()]);
        else
            writer.AddObjectData(i + 1, kFieldClassID, small);
    }
    const std::string path = WritePath("bulk");
    if (!writer.WriteToFile(path))
        std::abort();
    return path;
}

void StartClassRegistry()
{
    SetMainThreadID(GetCurrentThreadID());
    RegisterAllClasses();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    Object::CallInitializeClassCallbacks();
    GetMessageHandler().BuildHandlerTables();
}

// Towers of eight game objects, each with its transform: a root, three
// parts below it and four pieces below those, named as a level names them.
std::string WriteLevelFixture()
{
    static const int kParentInTower[8] = { -1, 0, 0, 0, 1, 1, 2, 3 };
    static const char* const kPartNames[8] = { "Tower", "Base", "Turret", "Banner", "Foot Left", "Foot Right",
                                               "Barrel", "Flag" };
    const int gameObjectCount = kLevelObjectCount / 2;
    std::vector<GameObject*> gameObjects;
    std::vector<Transform*> transforms;
    gameObjects.reserve(gameObjectCount);
    transforms.reserve(gameObjectCount);
    SerializedFileWriter writer;
    for (int i = 0; i < gameObjectCount; ++i)
    {
        GameObject* go = Object::Produce<GameObject>();
        go->Reset();
        go->SetName((std::string(kPartNames[i % 8]) + " " + std::to_string(i / 8)).c_str());
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        go->AddComponentInternal(transform);
        transform->SetLocalTRS(Vector3f(float(i % 17), 0.5f * (i % 8), float(i / 8 % 23)),
                               AxisAngleToQuaternion(Vector3f::yAxis, 0.1f * (i % 31)), Vector3f(1, 1, 1));
        const int parent = kParentInTower[i % 8];
        if (parent >= 0)
            transform->SetParent(transforms[i - i % 8 + parent], false);
        gameObjects.push_back(go);
        transforms.push_back(transform);
        writer.AddObject(2 * i + 1, *go);
        writer.AddObject(2 * i + 2, *transform);
    }
    const std::string path = WritePath("level");
    if (!writer.WriteToFile(path))
        std::abort();
    for (int i = gameObjectCount - 1; i >= 0; --i)
    {
        DestroySingleObject(transforms[i]);
        DestroySingleObject(gameObjects[i]);
    }
    return path;
}

struct Fixtures
{
    Fixtures()
    {
        StartClassRegistry();
        fields = WriteFieldFixture();
        bulk = WriteBulkFixture();
        level = WriteLevelFixture();
    }
    ~Fixtures()
    {
        unlink(fields.c_str());
        unlink(bulk.c_str());
        unlink(level.c_str());
    }
    std::string fields;
    std::string bulk;
    std::string level;
};

const Fixtures& GetFixtures()
{
    static Fixtures fixtures;
    return fixtures;
}

// The reference: the whole file into a buffer that stays between iterations.
struct FreadFile
{
    explicit FreadFile(const std::string& path) : path(path), buffer(std::max<int64_t>(GetFileLength(path), 1)) {}
    size_t operator()()
    {
        FILE* file = std::fopen(path.c_str(), "rb");
        const size_t total = std::fread(buffer.data(), 1, buffer.size(), file);
        std::fclose(file);
        benchmark::DoNotOptimize(buffer.data());
        return total;
    }
    std::string path;
    std::vector<char> buffer;
};

// One reused instance per class of the file.
struct Instances
{
    FieldObject field;
    BulkObject bulk;
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;

    Object* For(int classID)
    {
        switch (classID)
        {
        case kBulkClassID:
            return &bulk;
        case ClassID(GameObject):
            if (gameObject == nullptr)
                gameObject = Object::Produce<GameObject>();
            return gameObject;
        case ClassID(Transform):
            if (transform == nullptr)
                transform = Object::Produce<Transform>();
            return transform;
        default:
            return &field;
        }
    }
};

// Opens the file and reads every object of its table; false when it does not open.
bool ReadEveryObject(const std::string& path, Instances& instances)
{
    SerializedFile file;
    if (!file.InitializeFile(path, nullptr, kCacheBlockSize, kCacheBlockCount, kSerializedFileOptions))
        return false;
    for (const SerializedObjectInfo& info : file.GetObjectTable())
    {
        Object* target = instances.For(info.classID);
        file.ReadObject(info.fileID, 0, kCreateObjectDefault, false, target);
        benchmark::DoNotOptimize(target);
    }
    return true;
}

void CompareWithFread(benchmark::State& state, const std::string& path)
{
    Instances instances;
    FreadFile fread(path);
    if (!ReadEveryObject(path, instances))
    {
        state.SkipWithError("the fixture does not open");
        return;
    }
    sidebyside::Compare(state, "vs_fread", sidebyside::kMeasuredOverReference,
                        [&] { ReadEveryObject(path, instances); }, [&] { fread(); });
    benchmark::DoNotOptimize(&instances.field);
    benchmark::DoNotOptimize(&instances.bulk);
    state.SetBytesProcessed(int64_t(state.iterations()) * GetFileLength(path));
}

void BM_ReadFieldObjects(benchmark::State& state) { CompareWithFread(state, GetFixtures().fields); }
void BM_ReadBulkObjects(benchmark::State& state) { CompareWithFread(state, GetFixtures().bulk); }
void BM_ReadLevelObjects(benchmark::State& state) { CompareWithFread(state, GetFixtures().level); }

BENCHMARK(BM_ReadFieldObjects)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ReadBulkObjects)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ReadLevelObjects)->Unit(benchmark::kMillisecond)->UseManualTime();
} // namespace
