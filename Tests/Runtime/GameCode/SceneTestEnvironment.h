#pragma once
// The engine start-up steps a scene needs (class registry, messages, tags,
// the notification, time and delayed-call managers), run once per test
// program, and a virtual clock for the time manager. Test programs of the
// scene areas share it through their tests.cmake.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Input/TimeManager.h"

#include "Tests/Support/ClassRegistryStartup.h"

// RegisterTestClassesFunction registers the program's own test classes
// (Object::RegisterClassCallbacks) before the registry is built.
// Call once, from a namespace-scope initializer of the test program.
bool AddSceneTestEnvironment(RegisterTestClassesFunction registerTestClasses);

// The time manager's clock while the environment is up.
struct VirtualClock
{
    double now = 1000.0;
    // Added to now after every read, so that a spin loop sees time pass.
    double advancePerRead = 0.0;
    // Whether a sleep moves the clock on by the time slept.
    bool sleepAdvances = true;
    int reads = 0;
    int sleeps = 0;
    double slept = 0.0;
};
VirtualClock& GetVirtualClock();
// Makes the time manager read the virtual clock (the environment does so itself).
void InstallVirtualClock();
// Fresh clock values, then a time reset: game time 0, frame 0.
void ResetVirtualTime();
// Runs frames of the time manager until the game time is exactly t (t must
// lie ahead by less than the maximum step).
void AdvanceGameTimeTo(double t);

// A game object with a run-time ID, reset and named.
GameObject* NewGameObject(const char* name = "Test");
// Destroys the game object's components and then the game object.
void DestroyGameObjectAndComponents(GameObject* go);

// --- The object's serialized form, through the engine's transfer functors
struct SerializedField
{
    std::string name;
    std::string type;
    // The meta flags given to the field, without the alignment bits.
    uint32_t metaFlags;
    bool alignedAfter;
};
// The fields of the object's "Base" node; `path` names nested nodes down
// from there ("m_Children/Array").
std::vector<SerializedField> SerializedFields(Object& object, const std::string& path = "");
std::vector<uint8_t> WriteObject(Object& object);
// Reads the bytes into the object; false when they were not used up exactly.
bool ReadObject(Object& object, const std::vector<uint8_t>& bytes);
