#pragma once
// A physics world for the tests: the scene start-up with a physics
// manager, game objects made with their components, fixed steps, and a
// native component that records the trigger and collision messages its
// game object hears.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/ControllerHitMessage.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/ShapeColliders.h"
#include "Runtime/Graphics/Transform.h"

// One heard message: the step, receiver, message and what it was told.
struct HeardMessage
{
    int step;
    std::string receiver;
    std::string message;
    // The other collider of a trigger message; the record of a collision one.
    Collider* other;
    Collision record;
    // The impulse of a joint-break message.
    float value = 0.0f;
    // The hit of a controller-hit message (the test's maker hands records).
    ControllerHitRecord hit = {};
};

std::vector<HeardMessage>& HeardMessages();

class PhysicsMessageProbe : public Component
{
public:
    enum { kClassID = 198 };
    PhysicsMessageProbe(BaseAllocator* allocator, int mode) : Component(allocator, mode) {}
    int GetClassID() const override { return kClassID; }
    static void RegisterClass();
    // The supported-message bits it claims: 1 for "stay", 2 for "enter or exit".
    int GetSupportedMessages() override { return interest; }
    int interest = 3;
    std::function<void(const std::string& message)> action;
};

class Mesh;
// Two triangles (0, 1, 2) and (2, 3, 0) over the unit square of the xy
// plane at z = 0, corners (0, 0), (1, 0), (1, 1), (0, 1); each corner's
// texture coordinate is its own x and y, in the second channel ten times
// that. Destroyed by the caller.
Mesh* NewQuadMesh(bool secondChannel, bool firstChannel = true);

class PhysicsWorldTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An active game object at the position with the named components.
    GameObject& Make(const char* name, const Vector3f& position, std::initializer_list<const char*> components);
    template<class T> T& Get(GameObject& go) { return *go.QueryComponent<T>(); }
    PhysicsMessageProbe& Probe(GameObject& go, int interest);
    // Fixed steps as the player runs them (without the frame around them).
    void Step(int count = 1);
    void Destroy(GameObject& go);

    PhysicsManager& manager();
    int step = 0;

private:
    std::vector<int> m_Made;
};
