#pragma once
// A component that records each "OnTerrainChanged" its game object hears,
// and the test program's scene start-up that registers it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"

class TerrainChangeProbe : public Component
{
public:
    enum { kClassID = 197 };
    TerrainChangeProbe(BaseAllocator* allocator, int mode) : Component(allocator, mode) {}
    int GetClassID() const override { return kClassID; }
    static void RegisterClass();
    // Runs after the message is recorded.
    std::function<void(int flags)> action;
};

struct HeardTerrainChange
{
    std::string receiver;
    int flags;
};
std::vector<HeardTerrainChange>& HeardTerrainChanges();

// A new game object with a probe; destroyed by the caller.
TerrainChangeProbe& NewTerrainUser(const char* name);

// Tests whose game objects listen to a terrain: the probes made are
// destroyed after the test, and what they heard starts empty.
class TerrainUsersTest : public ::testing::Test
{
protected:
    void SetUp() override { heard.clear(); }
    void TearDown() override;
    TerrainChangeProbe& User(const char* name);

    std::vector<HeardTerrainChange>& heard = HeardTerrainChanges();
    std::vector<int> made;
};
