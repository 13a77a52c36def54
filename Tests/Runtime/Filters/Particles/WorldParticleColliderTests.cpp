#include "Tests/Runtime/Filters/Particles/ParticleTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/PlaneRaycaster.h"

namespace
{
class WorldParticleColliderTest : public ParticleTest
{
protected:
    WorldParticleColliderTest() : m_Scope(&m_Planes) {}

    void SetUp() override
    {
        ParticleTest::SetUp();
        m_System = NewSystem("Sparks");
        m_Emitter = Add<EllipsoidParticleEmitter>(*m_System);
        m_Emitter->SetEmit(false);
        m_Collider = Add<WorldParticleCollider>(*m_System);
        // The floor y = 0, on layer 3.
        m_Planes.planes.push_back({ Vector3f(0, 1, 0), 0.0f, 3, nullptr });
    }

    void EmitOne(const Vector3f& position, const Vector3f& velocity, float size = 0.2f, float energy = 10.0f)
    {
        InternalEmitParticleArguments a = {};
        a.position = position;
        a.velocity = velocity;
        a.size = size;
        a.energy = energy;
        a.color = ColorRGBAf(1, 1, 1, 1);
        m_Emitter->EmitFromScript(a);
    }

    PlaneRaycaster m_Planes;
    ScopedPhysicsRaycaster m_Scope;
    GameObject* m_System = nullptr;
    EllipsoidParticleEmitter* m_Emitter = nullptr;
    WorldParticleCollider* m_Collider = nullptr;
};

TEST_F(WorldParticleColliderTest, ResetValues)
{
    EXPECT_EQ(0.5f, m_Collider->GetBounceFactor());
    EXPECT_EQ(0.0f, m_Collider->GetMinKillVelocity());
    EXPECT_EQ(0.0f, m_Collider->GetCollisionEnergyLoss());
    EXPECT_EQ(0xFFFFFFFFu, m_Collider->GetCollidesWith());
    EXPECT_FALSE(m_Collider->GetSendCollisionMessage());
    const char* const names[] = { "m_GameObject", "m_BounceFactor", "m_CollisionEnergyLoss", "m_CollidesWith",
                                  "m_SendCollisionMessage", "m_MinKillVelocity" };
    const std::vector<SerializedField> fields = SerializedFields(*m_Collider);
    ASSERT_EQ(6u, fields.size());
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(names[i], fields[i].name);
    EXPECT_EQ("BitField", fields[3].type);
    EXPECT_TRUE(fields[4].alignedAfter);
}

// Falling at 10 a second onto the floor with bounce 0.5: up at 5, placed
// 0.51 x its size above the hit point.
TEST_F(WorldParticleColliderTest, TheBounce)
{
    // The animator moves it through the floor; the collider then looks back along the move.
    Add<ParticleAnimator>(*m_System);
    EmitOne(Vector3f(0, 0.2f, 0), Vector3f(0, -10, 0));
    Frame();
    ASSERT_EQ(1, m_Emitter->GetParticleCount());
    const Particle& p = m_Emitter->GetParticles()[0];
    EXPECT_EQ(Vector3f(0, 5, 0), p.velocity);
    EXPECT_FLOAT_EQ(0.51f * 0.2f, p.position.y);
    EXPECT_EQ(0.0f, p.position.x);
    EXPECT_EQ(p.position, m_Emitter->GetInfo().aabb.m_Max);
    EXPECT_EQ(10.0f - GetTimeManager().GetDeltaTime(), p.energy);
    // Moving away from the floor now: the next ray finds nothing.
    Frame();
    EXPECT_EQ(Vector3f(0, 5, 0), m_Emitter->GetParticles()[0].velocity);
}

// Without an animator particles do not move, but the collider still tests
// the path their velocity gives; one that ends less than half its size
// before the surface is bounced.
TEST_F(WorldParticleColliderTest, TheRayReachesHalfASizeBeyondTheMove)
{
    const float dt = 0.25f;
    EmitOne(Vector3f(0, 0.55f, 0), Vector3f(0, -1, 0), 2.0f);  // path from 0.8 to 0.55, reach to -0.45
    EmitOne(Vector3f(5, 1.05f, 0), Vector3f(0, -1, 0), 2.0f);  // reach to 0.05: misses
    ParticleSystemInfo& info = m_Emitter->GetInfo();
    info.useWorldSpace = true;
    m_Collider->Update(m_Emitter->GetParticles(), info, dt);
    EXPECT_EQ(Vector3f(0, 0.5f, 0), m_Emitter->GetParticles()[0].velocity);
    EXPECT_FLOAT_EQ(1.02f, m_Emitter->GetParticles()[0].position.y);
    EXPECT_EQ(Vector3f(0, -1, 0), m_Emitter->GetParticles()[1].velocity);
    EXPECT_EQ(2, m_Planes.rayCount);
}

TEST_F(WorldParticleColliderTest, LifeLossAndTheKillSpeed)
{
    struct Case
    {
        const char* what;
        float fallSpeed;
        float energy;
        float energyLoss;
        float minKillVelocity;
        bool survives;
        float energyAfter;
    };
    const Case cases[] = {
        { "loses a second", 10.0f, 3.0f, 1.0f, 0.0f, true, 2.0f },
        { "loses more than it has left", 10.0f, 3.0f, 4.0f, 0.0f, false, 0.0f },
        { "loses exactly what it has left", 10.0f, 3.0f, 3.0f, 0.0f, false, 0.0f },
        { "leaves slower than the kill speed", 1.9f, 3.0f, 0.0f, 1.0f, false, 0.0f },
        { "leaves at exactly the kill speed", 2.0f, 3.0f, 0.0f, 1.0f, true, 3.0f },
    };
    for (const Case& c : cases)
    {
        m_Emitter->ClearParticles();
        m_Collider->SetCollisionEnergyLoss(c.energyLoss);
        m_Collider->SetMinKillVelocity(c.minKillVelocity);
        EmitOne(Vector3f(0, 0.01f, 0), Vector3f(0, -c.fallSpeed, 0), 0.2f, c.energy);
        ParticleSystemInfo& info = m_Emitter->GetInfo();
        info.useWorldSpace = true;
        m_Collider->Update(m_Emitter->GetParticles(), info, 0.5f);
        ASSERT_EQ(c.survives ? 1 : 0, m_Emitter->GetParticleCount()) << c.what;
        if (c.survives)
        {
            EXPECT_EQ(c.energyAfter, m_Emitter->GetParticles()[0].energy) << c.what;
        }
    }
}

TEST_F(WorldParticleColliderTest, LayersOutsideTheMaskAndStillParticlesAreNotTested)
{
    m_Collider->SetCollidesWith(~(1u << 3));
    EmitOne(Vector3f(0, 0.2f, 0), Vector3f(0, -10, 0));
    EmitOne(Vector3f(1, 0.2f, 0), Vector3f(0, 0, 0));
    EmitOne(Vector3f(2, 0.2f, 0), Vector3f(0, -0.0001f, 0));
    ParticleSystemInfo& info = m_Emitter->GetInfo();
    info.useWorldSpace = true;
    m_Collider->Update(m_Emitter->GetParticles(), info, 1.0f / 30.0f);
    EXPECT_EQ(Vector3f(0, -10, 0), m_Emitter->GetParticles()[0].velocity);
    // Only the moving particle cast a ray.
    EXPECT_EQ(1, m_Planes.rayCount);
}

// Without a physics manager nothing is hit.
TEST_F(WorldParticleColliderTest, NoPhysicsNoHits)
{
    ScopedPhysicsRaycaster none(nullptr);
    EmitOne(Vector3f(0, 0.2f, 0), Vector3f(0, -10, 0));
    Frame();
    EXPECT_EQ(Vector3f(0, -10, 0), m_Emitter->GetParticles()[0].velocity);
}

// Local particles are bounced in world space and brought back into the emitter's.
TEST_F(WorldParticleColliderTest, LocalSpaceBounce)
{
    Transform& transform = TransformOf(*m_System);
    transform.SetPosition(Vector3f(0, 2, 0));
    // Upside down: local +y is world -y.
    transform.SetRotation(AxisAngleToQuaternion(Vector3f::zAxis, kPI));
    m_Emitter->SetUseWorldSpace(false);
    // Local (0, 1.9, 0) is world (0, 0.1, 0); moving along local +y falls in the world.
    EmitOne(Vector3f(0, 1.9f, 0), Vector3f(0, 10, 0));
    ParticleSystemInfo& info = m_Emitter->GetInfo();
    info.useWorldSpace = false;
    m_Collider->Update(m_Emitter->GetParticles(), info, 0.05f);
    const Particle& p = m_Emitter->GetParticles()[0];
    EXPECT_NEAR(0.0f, p.velocity.x, 1e-5f);
    EXPECT_NEAR(-5.0f, p.velocity.y, 1e-5f);
    EXPECT_NEAR(2.0f - 0.102f, p.position.y, 1e-5f);
    EXPECT_NEAR(0.0f, p.position.x, 1e-5f);
}
} // namespace
