// Reading every object of a 50 MB serialized file of 20000 objects, against
// fread of the same file. Two fixtures: in one the bytes are many small
// fields (strings, records visited field by field); in the other they are
// bulk arrays (floats, vectors, raw bytes) of one object in a hundred, among
// small objects. Both are written with the file writer into the temporary
// folder when the program starts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace
{
const int kObjectCount = 20000;
const size_t kFileBytes = 50u * 1024 * 1024;
const size_t kObjectBytes = kFileBytes / kObjectCount;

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

struct Fixtures
{
    Fixtures()
    {
        fields = WriteFieldFixture();
        bulk = WriteBulkFixture();
    }
    ~Fixtures()
    {
        unlink(fields.c_str());
        unlink(bulk.c_str());
    }
    std::string fields;
    std::string bulk;
};

const Fixtures& GetFixtures()
{
    static Fixtures fixtures;
    return fixtures;
}

void ReadFile(benchmark::State& state, const std::string& path)
{
    std::vector<char> buffer(kFileBytes + (1 << 20));
    size_t total = 0;
    for (auto _ : state)
    {
        FILE* file = std::fopen(path.c_str(), "rb");
        total = std::fread(buffer.data(), 1, buffer.size(), file);
        std::fclose(file);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total));
}

void ReadObjects(benchmark::State& state, const std::string& path)
{
    FieldObject fieldObject;
    BulkObject bulkObject;
    size_t total = 0;
    for (auto _ : state)
    {
        SerializedFile file;
        if (!file.InitializeFile(path, nullptr, 0x4000, 2, kSerializedFileOptions))
        {
            state.SkipWithError("the fixture does not open");
            return;
        }
        total = file.GetCache()->GetFileLength();
        for (const SerializedObjectInfo& info : file.GetObjectTable())
        {
            Object* target = info.classID == kBulkClassID ? static_cast<Object*>(&bulkObject) : &fieldObject;
            file.ReadObject(info.fileID, 0, kCreateObjectDefault, false, target);
        }
        benchmark::DoNotOptimize(&fieldObject);
        benchmark::DoNotOptimize(&bulkObject);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total));
}

void BM_FreadFieldFixture(benchmark::State& state) { ReadFile(state, GetFixtures().fields); }
void BM_ReadFieldObjects(benchmark::State& state) { ReadObjects(state, GetFixtures().fields); }
void BM_FreadBulkFixture(benchmark::State& state) { ReadFile(state, GetFixtures().bulk); }
void BM_ReadBulkObjects(benchmark::State& state) { ReadObjects(state, GetFixtures().bulk); }

BENCHMARK(BM_FreadFieldFixture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFieldObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreadBulkFixture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBulkObjects)->Unit(benchmark::kMillisecond);
}
