// Instance-ID lookups in the engine's map against a bare dense_hash_map
// holding the same 100k entries.
#include <benchmark/benchmark.h>

#include <sparsehash/dense_hash_map>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"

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

// Looks every ID of the list up in turn, round and round.
template<class Find>
void LookUp(benchmark::State& state, const std::vector<int>& ids, Find find)
{
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(find(ids[i]));
        if (++i == ids.size())
            i = 0;
    }
}

Object* FindInBareMap(int id)
{
    const google::dense_hash_map<int, Object*>& bare = GetObjects().bare;
    auto it = bare.find(id);
    return it == bare.end() ? nullptr : it->second;
}

void BM_InstanceIDMapHit(benchmark::State& state) { LookUp(state, GetObjects().ids, &Object::FindInstanceInMemory); }
void BM_InstanceIDMapMiss(benchmark::State& state) { LookUp(state, GetObjects().missingIDs, &Object::FindInstanceInMemory); }
void BM_BareDenseHashMapHit(benchmark::State& state) { LookUp(state, GetObjects().ids, &FindInBareMap); }
void BM_BareDenseHashMapMiss(benchmark::State& state) { LookUp(state, GetObjects().missingIDs, &FindInBareMap); }
BENCHMARK(BM_InstanceIDMapHit);
BENCHMARK(BM_InstanceIDMapMiss);
BENCHMARK(BM_BareDenseHashMapHit);
BENCHMARK(BM_BareDenseHashMapMiss);
} // namespace
