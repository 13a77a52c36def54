// Instance-ID look-ups in the engine's map against a bare dense_hash_map
// holding the same 100k entries. Counter "vs_dense_hash_map": engine time /
// bare map time.
#include <benchmark/benchmark.h>

#include <sparsehash/dense_hash_map>
#include <vector>

#include "Benchmarks/SideBySide.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/EngineClasses.h"

namespace
{
const int kObjectCount = 100000;

struct Objects
{
    std::vector<int> ids;
    std::vector<int> missingIDs;
    google::dense_hash_map<int, Object*> bare;

    Objects()
    {
        RegisterAllClasses();
        Object::InitializeAllClasses();
        bare.set_empty_key(-1);
        bare.set_deleted_key(-2);
        for (int i = 0; i < kObjectCount; ++i)
        {
            Object* o = Object::ProduceObject(ClassID(GameObject), 0, nullptr, kCreateObjectDefault);
            ids.push_back(o->GetInstanceID());
            bare[o->GetInstanceID()] = o;
            // Positive even IDs: file IDs nobody loaded.
            missingIDs.push_back(2 * (i + 1) + 1000000);
        }
        // Visit them in a scattered order, as references do.
        for (size_t i = 0; i < ids.size(); ++i)
            std::swap(ids[i], ids[(i * 7919) % ids.size()]);
    }
};

Objects& GetObjects()
{
    static Objects objects;
    return objects;
}

Object* FindInBareMap(int id)
{
    const google::dense_hash_map<int, Object*>& bare = GetObjects().bare;
    auto it = bare.find(id);
    return it == bare.end() ? nullptr : it->second;
}

// Every ID of the list looked up in turn through the engine's map, side by
// side with the same look-ups in the bare map.
void LookUpAll(benchmark::State& state, const std::vector<int>& ids)
{
    sidebyside::Compare(
        state, "vs_dense_hash_map", sidebyside::kMeasuredOverReference,
        [&] {
            for (int id : ids)
                benchmark::DoNotOptimize(Object::FindInstanceInMemory(id));
        },
        [&] {
            for (int id : ids)
                benchmark::DoNotOptimize(FindInBareMap(id));
        });
    state.SetItemsProcessed(state.iterations() * ids.size());
}

void BM_InstanceIDMapHit(benchmark::State& state) { LookUpAll(state, GetObjects().ids); }
void BM_InstanceIDMapMiss(benchmark::State& state) { LookUpAll(state, GetObjects().missingIDs); }
BENCHMARK(BM_InstanceIDMapHit)->UseManualTime();
BENCHMARK(BM_InstanceIDMapMiss)->UseManualTime();
} // namespace
