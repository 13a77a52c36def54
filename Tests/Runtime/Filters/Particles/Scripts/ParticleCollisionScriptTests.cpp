#include <gtest/gtest.h>

#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/PlaneRaycaster.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

class ParticleCollisionScriptTest : public ::testing::Test
{
protected:
    // The scope holds a pointer to the planes, so m_Planes must stay declared before m_Scope: it
    // is then built first and destroyed last.
    ParticleCollisionScriptTest() : m_Scope(&m_Planes) {}

    void SetUp() override
    {
        ResetScriptTime();
        m_System = NewActiveGameObject("Sparks");
        m_Floor = NewActiveGameObject("Floor");
        m_Planes.planes.push_back({ Vector3f(0, 1, 0), 0.0f, 0, m_Floor->QueryComponent<Transform>() });
        m_Emitter = Object::Produce<EllipsoidParticleEmitter>();
        m_System->AddComponentInternal(m_Emitter);
        m_Emitter->SetEmit(false);
        m_Collider = Object::Produce<WorldParticleCollider>();
        m_Collider->Reset();
        m_Collider->SetSendCollisionMessage(true);
        m_System->AddComponentInternal(m_Collider);
    }

    void TearDown() override
    {
        DestroyTestGameObject(m_System);
        DestroyTestGameObject(m_Floor);
        // Taking the trace also empties it, so what a test left there cannot show up in the next
        // one.
        TakeTrace();
    }

    void EmitFalling(float x)
    {
        // From 0.05 above the floor at 10 down per second, a particle covers about 0.33 in
        // Collide's 1/30 s step, so it crosses the plane within that one step.
        InternalEmitParticleArguments a = {};
        a.position = Vector3f(x, 0.05f, 0);
        a.velocity = Vector3f(0, -10, 0);
        a.size = 0.2f;
        a.energy = 5.0f;
        m_Emitter->EmitFromScript(a);
    }

    void Collide()
    {
        ParticleSystemInfo& info = m_Emitter->GetInfo();
        info.useWorldSpace = true;
        m_Collider->Update(m_Emitter->GetParticles(), info, 1.0f / 30.0f);
    }

    PlaneRaycaster m_Planes;
    ScopedPhysicsRaycaster m_Scope;
    GameObject* m_System = nullptr;
    GameObject* m_Floor = nullptr;
    EllipsoidParticleEmitter* m_Emitter = nullptr;
    WorldParticleCollider* m_Collider = nullptr;
};

// Each bounce: the particle system's scripts in component order with the
// floor, then the floor's with the particle system.
TEST_F(ParticleCollisionScriptTest, BothGameObjectsHearEachBounceInOrder)
{
    AddTestScript(*m_System, "ParticleHitLogger");
    AddTestScript(*m_System, "SecondParticleHitLogger");
    AddTestScript(*m_Floor, "ParticleHitLogger");
    EmitFalling(0.0f);
    EmitFalling(1.0f);
    Collide();
    EXPECT_EQ("Sparks.Hit<-Floor|Sparks.Second<-Floor|Floor.Hit<-Sparks|"
              "Sparks.Hit<-Floor|Sparks.Second<-Floor|Floor.Hit<-Sparks",
              TakeTrace());

    // Without the flag the bounce is silent.
    m_Collider->SetSendCollisionMessage(false);
    m_Emitter->ClearParticles();
    EmitFalling(0.0f);
    Collide();
    // The fall of 10 returns as a rise of 5, which proves that the particle did bounce and that
    // just the messages stopped.
    EXPECT_EQ(Vector3f(0, 5, 0), m_Emitter->GetParticles()[0].velocity);
    EXPECT_EQ("", TakeTrace());
}

// A script that destroys the particle system while it hears of a hit ends
// the pass; the floor is not told.
TEST_F(ParticleCollisionScriptTest, ASystemDestroyedByItsScriptEndsThePass)
{
    AddTestScript(*m_System, "DestroysItsParticleSystem");
    AddTestScript(*m_Floor, "ParticleHitLogger");
    EmitFalling(0.0f);
    EmitFalling(1.0f);
    // Read while the object lives, since Collide leaves m_System dangling.
    const int id = m_System->GetInstanceID();
    Collide();
    EXPECT_EQ("destroying", TakeTrace());
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(id));
    // Keeps TearDown from destroying the system a second time.
    m_System = nullptr;
}
} // namespace
