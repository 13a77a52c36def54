// Skinning of 20 meshes of 5,000 vertices (position, normal, uv1) by 1 and
// by 4 bones per vertex, on one thread and on every job worker, side by
// side with memcpy of the same bytes from the sources to the destinations.
// Counter "memcpy_fraction": memcpy time / skinning time (the goal for one
// bone on one thread is at least 0.5); "workers": the scheduler's workers
// (0: every job inline on the calling thread).
#include "Runtime/Filters/Deformation/MeshSkinning.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Math/Random/Random.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Utilities/PlatformInfo.h"
#include "Benchmarks/SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
const int kMeshCount = 20;
const int kVertexCount = 5000;
const int kBoneCount = 24;
const uint32_t kChannels = kChannelMaskVertex | kChannelMaskNormal | kChannelMaskTexCoord0;

// Owns one mesh's buffers together with the job description that points into them. Since info
// holds raw pointers to these vectors' storage, the vectors must not grow after construction, and
// a copied object's info would still point at the first one's data.
struct SkinnedMeshData
{
    std::vector<uint8_t> source, destination;
    std::vector<int32_t> influences1;
    std::vector<BoneInfluence4> influences4;
    std::vector<Matrix4x4f> bones, bindPoses;
    SkinMeshInfo info;

    // Draws the same random numbers for either bone count, so with an equal seed the 1-bone and
    // 4-bone runs skin identical vertices with identical matrices.
    SkinnedMeshData(int bonesPerVertex, XorshiftRandom& random)
    {
        const int stride = SetSkinLayout(info, kChannels);
        source.resize(size_t(stride) * kVertexCount);
        destination.resize(source.size());
        // Fills whole floats with finite values; raw random bytes could form NaNs or denormals and
        // distort the timing.
        for (size_t i = 0; i + 4 <= source.size(); i += 4)
        {
            const float f = random.Range(-1.0f, 1.0f);
            std::memcpy(&source[i], &f, 4);
        }
        for (int v = 0; v < kVertexCount; ++v)
        {
            BoneInfluence4 b;
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                // The modulo keeps indices below kBoneCount; one vertex may draw the same bone
                // twice.
                b.boneIndex[k] = int32_t(random.Next() % kBoneCount);
                b.weight[k] = random.Range(0.1f, 1.0f);
                sum += b.weight[k];
            }
            // Scales the weights to add up to 1: 0.2, 0.4, 0.6, 0.8 (sum 2.0) become 0.1, 0.2,
            // 0.3, 0.4. The 0.1 minimum keeps the sum well above zero.
            for (float& w : b.weight)
                w /= sum;
            influences4.push_back(b);
            influences1.push_back(b.boneIndex[0]);
        }
        for (int i = 0; i < kBoneCount; ++i)
        {
            Matrix4x4f m = IdentityMatrix4x4;
            // Entries 12 to 15 keep their identity values.
            for (int k = 0; k < 12; ++k)
                m.m_Data[k] += random.Range(-0.2f, 0.2f);
            bones.push_back(m);
            bindPoses.push_back(IdentityMatrix4x4);
        }
        info.rootWorldToLocal = IdentityMatrix4x4;
        // Taken only after the loops above, because push_back may move the storage.
        info.boneMatrices = bones.data();
        info.bindPoses = bindPoses.data();
        info.boneCount = kBoneCount;
        info.bonesPerVertex = bonesPerVertex;
        // The pointer is untyped, so bonesPerVertex must match the array chosen here; any value
        // but 1 selects the four-bone one.
        info.influences = bonesPerVertex == 1 ? static_cast<const void*>(influences1.data())
                                              : static_cast<const void*>(influences4.data());
        info.source = source.data();
        info.destination = destination.data();
        info.vertexCount = kVertexCount;
    }
};

// Arguments: bones per vertex, then 0 for one thread or 1 for every worker.
void BM_SkinTwentyMeshes(benchmark::State& state)
{
    const int bonesPerVertex = int(state.range(0));
    const bool allWorkers = state.range(1) != 0;
    XorshiftRandom random(7);
    std::vector<std::unique_ptr<SkinnedMeshData> > meshes;
    for (int i = 0; i < kMeshCount; ++i)
        meshes.emplace_back(new SkinnedMeshData(bonesPerVertex, random));
    // With 8 processors this asks for 7 workers; with one, both settings give 0.
    JobScheduler scheduler(allWorkers ? GetProcessorCount() - 1 : 0, 4);
    // One job per mesh, each with its own destination. Waiting inside the body makes the measured
    // time cover the finished work.
    const auto skin = [&] {
        const int group = scheduler.BeginGroup();
        for (auto& mesh : meshes)
            scheduler.SubmitJobOrRunInline(group, &DeformSkinnedMeshJob, &mesh->info, nullptr);
        scheduler.WaitForGroup(group);
    };
    // Stays on the calling thread even when skinning uses workers, so the fraction can then exceed
    // 1.
    const auto copy = [&] {
        for (auto& mesh : meshes)
            std::memcpy(mesh->destination.data(), mesh->source.data(), mesh->source.size());
    };
    sidebyside::Compare(state, "memcpy_fraction", sidebyside::kReferenceOverMeasured,
                        [&] {
                            skin();
                            benchmark::DoNotOptimize(meshes.front()->destination.data());
                        },
                        [&] {
                            copy();
                            benchmark::DoNotOptimize(meshes.front()->destination.data());
                        });
    state.counters["workers"] = scheduler.GetWorkerCount();
    // 100,000 vertices per iteration.
    state.SetItemsProcessed(state.iterations() * kMeshCount * kVertexCount);
}
BENCHMARK(BM_SkinTwentyMeshes)->ArgsProduct({{1, 4}, {0, 1}})->UseManualTime();
} // namespace
