#pragma once
// Shared by the particle tests: particle systems on active game objects, a
// stand-in for the particle renderer that records when it is queued, frames
// of game time driven through the time manager, and dumps of particles.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Graphics/Transform.h"

// Takes the particle renderer's class ID until the renderers exist.
class StandInParticleRenderer : public Component
{
public:
    enum { kClassID = ClassID(ParticleRenderer) };
    StandInParticleRenderer(BaseAllocator* allocator, int mode) : Component(allocator, mode) {}
    int GetClassID() const override { return kClassID; }
    static void RegisterClass();
};

// The renderers queued by emitters, in order.
std::vector<Component*>& QueuedParticleRenderers();

const float kFrame = 1.0f / 30.0f;

class ParticleTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An active game object with a transform at the position.
    GameObject* NewSystem(const char* name = "Particles", const Vector3f& position = Vector3f::zero);
    template<class T> T* Add(GameObject& go)
    {
        T* component = Object::Produce<T>();
        component->Reset();
        go.AddComponentInternal(component);
        return component;
    }
    static Transform& TransformOf(GameObject& go) { return *go.QueryComponent<Transform>(); }

    // Moves game time on by dt and steps every emitter, as the player loop does.
    void Frame(double dt = kFrame);
    void Frames(int count, double dt = kFrame);
    // The due delayed calls of the frame (the autodestruct's destruction).
    void RunDelayedCalls();

    // The game objects made, destroyed after each test.
    std::vector<int> m_ObjectIDs;
};

// One line per particle, every float with the nine digits that give its bits back.
std::string DumpParticles(const ParticleArray& particles);
uint64_t HashParticles(const ParticleArray& particles);
