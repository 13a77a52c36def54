// Reading meshes from files and their packed channels:
// - a serialized file of one plain mesh of 65,000 vertices with every
//   channel and a skin, read into a mesh beside fread of the same file
//   (counter "vs_fread": read time / fread time; goal: within 1.5);
// - unpacking 1,000,000 quantised floats of 20 bits and 100,000 packed
//   quaternions (bytes_per_second counts the packed bytes; goal: at least
//   500 MB/s).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "Benchmarks/EveryChannelMesh.h"
#include "Benchmarks/SideBySide.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/PackedBitVector.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

namespace
{
const int kVertexCount = 65000;

// The caller owns the mesh and must delete it.
Mesh* NewBenchMesh()
{
    return new Mesh(&GetDefaultAllocator(), kCreateObjectDefault);
}

// Fills a mesh, writes it as the only object of a serialized file and returns the path. The
// process ID in the name keeps benchmarks running at the same time from overwriting each other's
// file.
std::string WriteMeshFile()
{
    Mesh* mesh = NewBenchMesh();
    FillEveryChannelMesh(*mesh, kVertexCount);
    SerializedFileWriter writer;
    writer.AddObject(1, *mesh);
    const std::string path = std::string(P_tmpdir) + "/zorva-bench-mesh-" + std::to_string(getpid());
    if (!writer.WriteToFile(path))
        std::abort();
    delete mesh;
    return path;
}

// Ties the temporary file to an object's lifetime: written on construction, unlinked on
// destruction. A copy would unlink the same path too, so GetMeshFile hands out a reference.
struct MeshFile
{
    MeshFile() : path(WriteMeshFile()) {}
    ~MeshFile() { unlink(path.c_str()); }
    std::string path;
};

const MeshFile& GetMeshFile()
{
    // Written on first use, outside the timed code, and removed when static objects are destroyed
    // at normal exit.
    static MeshFile file;
    return file;
}

void BM_ReadPlainMesh(benchmark::State& state)
{
    const std::string& path = GetMeshFile().path;
    Mesh* mesh = NewBenchMesh();
    // 64 MiB, allocated and zeroed before timing starts, so the fread side doesn't pay for its
    // memory.
    std::vector<char> buffer(64u << 20);
    size_t fileBytes = 0;
    // Both sides open the file afresh in each pass, so the ratio covers opening and closing as
    // well as moving the bytes. The read side fills the same mesh again each time.
    sidebyside::Compare(
        state, "vs_fread", sidebyside::kMeasuredOverReference,
        [&] {
            SerializedFile file;
            if (!file.InitializeFile(path, nullptr, 0x4000, 2, kSerializedFileOptions))
                std::abort();
            for (const SerializedObjectInfo& info : file.GetObjectTable())
            {
                Object* target = mesh;
                file.ReadObject(info.fileID, 0, kCreateObjectDefault, false, target);
            }
            benchmark::DoNotOptimize(mesh->GetVertices().data());
        },
        [&] {
            FILE* file = std::fopen(path.c_str(), "rb");
            // The count fread returns is the file's size as long as it fits the buffer; it is kept
            // for the byte rate below.
            fileBytes = std::fread(buffer.data(), 1, buffer.size(), file);
            std::fclose(file);
            benchmark::DoNotOptimize(buffer.data());
        });
    // Checked once after the timing, so that a read which left the mesh short is reported as an
    // error and not as a fast result.
    if (mesh->GetVertexCount() != (size_t)kVertexCount)
        state.SkipWithError("the mesh was not read whole");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fileBytes));
    delete mesh;
}
BENCHMARK(BM_ReadPlainMesh)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_UnpackQuantisedFloats(benchmark::State& state)
{
    // A smooth wave between -40 and 40. At 20 bits each, the million values take 2,500,000 bytes
    // packed, against 4,000,000 as floats.
    std::vector<float> values(1000000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = std::sin(0.01f * i) * 40.0f;
    PackedBitVectorFloat packed;
    packed.Pack(values.data(), (uint32_t)values.size(), 20, false);
    std::vector<float> out(values.size());
    // Packing is done and the output sized beforehand, so only Unpack is timed. It writes through
    // a bare pointer, so out must already hold all the values.
    for (auto _ : state)
    {
        packed.Unpack(out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(packed.m_Data.size()));
}
BENCHMARK(BM_UnpackQuantisedFloats)->Unit(benchmark::kMicrosecond);

void BM_UnpackQuaternions(benchmark::State& state)
{
    std::vector<Quaternionf> rotations(100000);
    for (size_t i = 0; i < rotations.size(); ++i)
    {
        const float a = 0.001f * i;
        // Unit length by construction: the first two squares sum to 0.36, and the last component
        // is the root of 0.64, 0.8, which brings the total to 1.
        rotations[i] = Quaternionf(std::sin(a) * 0.6f, std::cos(a) * 0.6f, 0, std::sqrt(1 - 0.36f));
    }
    PackedBitVectorQuat packed;
    packed.Pack(rotations.data(), (uint32_t)rotations.size());
    std::vector<Quaternionf> out(rotations.size());
    for (auto _ : state)
    {
        packed.Unpack(out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the packed input, not the 100,000 quaternions written out.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(packed.m_Data.size()));
}
BENCHMARK(BM_UnpackQuaternions)->Unit(benchmark::kMicrosecond);
} // namespace
