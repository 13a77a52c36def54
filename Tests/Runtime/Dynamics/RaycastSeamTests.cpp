// The engine's ray-cast seam answered by the physics scene: particles
// bounce off real colliders, flares are hidden by them, and a collider
// names the body it belongs to.
#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/PlaneRaycaster.h"

namespace
{
template<class T> T& AddReset(GameObject& go)
{
    T* component = Object::Produce<T>();
    component->Reset();
    go.AddComponentInternal(component);
    return *component;
}

TEST_F(PhysicsWorldTest, TheSeamIsThePhysicsScenesUntilATestInstallsItsOwn)
{
    PhysicsRaycaster* installed = GetPhysicsRaycaster();
    ASSERT_NE(nullptr, installed);
    GameObject& box = Make("Box", Vector3f(0, 0, 5), { "BoxCollider" });
    Step();
    RaycastHit hit;
    ASSERT_TRUE(PhysicsRaycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), 100, hit, ~0u));
    EXPECT_EQ(static_cast<Component*>(&Get<Collider>(box)), hit.collider);
    EXPECT_NEAR(4.5f, hit.distance, 2e-3f);
    EXPECT_TRUE(PhysicsRaycastAny(Vector3f(0, 0, 0), Vector3f(0, 0, 1), 100, ~0u));
    EXPECT_FALSE(PhysicsRaycastAny(Vector3f(0, 0, 0), Vector3f(0, 0, 1), 4, ~0u));
    EXPECT_FALSE(PhysicsRaycastAny(Vector3f(0, 0, 0), Vector3f(0, 0, 1), 100, ~1u));
    {
        PlaneRaycaster planes;
        ScopedPhysicsRaycaster scope(&planes);
        EXPECT_FALSE(PhysicsRaycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), 100, hit, ~0u));
    }
    EXPECT_EQ(installed, GetPhysicsRaycaster());
}

TEST_F(PhysicsWorldTest, AColliderNamesTheBodyWhoseActorHoldsItsShape)
{
    GameObject& wall = Make("Wall", Vector3f(0, 0, 5), { "BoxCollider" });
    GameObject& body = Make("Body", Vector3f(5, 0, 0), { "Rigidbody", "BoxCollider" });
    GameObject& child = Make("Child", Vector3f(5, 2, 0), { "SphereCollider" });
    Get<Transform>(child).SetParent(&Get<Transform>(body));
    GameObject& off = Make("Off", Vector3f(-5, 0, 0), { "Rigidbody", "BoxCollider" });
    Get<Collider>(off).SetEnabled(false);
    Step();
    struct Case
    {
        const char* name;
        Component* collider;
        Component* body;
    };
    const Case cases[] = {
        { "static", &Get<Collider>(wall), nullptr },
        { "own body", &Get<Collider>(body), &Get<Rigidbody>(body) },
        { "parent's body", &Get<Collider>(child), &Get<Rigidbody>(body) },
        // Without a shape there is no actor to ask.
        { "disabled", &Get<Collider>(off), nullptr },
        { "not a collider", &Get<Rigidbody>(body), nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.body, PhysicsAttachedRigidbody(*c.collider));
    }
}

// The world particle collider's bounce, off a unit box whose top is y = 0:
// a particle of size 2 at y = 0.55 moving down at 1 looks back along its
// quarter-second path and half a size beyond, is reflected and damped by
// the bounce factor 0.5, and put 0.51 x its size above the hit point.
TEST_F(PhysicsWorldTest, ParticlesBounceOffABoxColliderAndPassBesideIt)
{
    GameObject& box = Make("Box", Vector3f(0, -0.5f, 0), { "BoxCollider" });
    box.SetLayer(3);
    Step();
    GameObject& sparks = Make("Sparks", Vector3f(0, 0, 0), {});
    EllipsoidParticleEmitter& emitter = AddReset<EllipsoidParticleEmitter>(sparks);
    emitter.SetEmit(false);
    WorldParticleCollider& collider = AddReset<WorldParticleCollider>(sparks);
    auto emit = [&](const Vector3f& position) {
        InternalEmitParticleArguments a = {};
        a.position = position;
        a.velocity = Vector3f(0, -1, 0);
        a.size = 2.0f;
        a.energy = 10.0f;
        a.color = ColorRGBAf(1, 1, 1, 1);
        emitter.EmitFromScript(a);
    };
    emit(Vector3f(0, 0.55f, 0));
    // Beside the box: an infinite floor would bounce it, the box does not.
    emit(Vector3f(5, 0.55f, 0));
    ParticleSystemInfo& info = emitter.GetInfo();
    info.useWorldSpace = true;
    collider.Update(emitter.GetParticles(), info, 0.25f);
    const ParticleArray& particles = emitter.GetParticles();
    ASSERT_EQ(2u, particles.size());
    EXPECT_NEAR(0.5f, particles[0].velocity.y, 1e-5f);
    EXPECT_NEAR(0.0f, particles[0].velocity.x, 1e-5f);
    EXPECT_NEAR(1.02f, particles[0].position.y, 2e-3f);
    EXPECT_EQ(Vector3f(0, -1, 0), particles[1].velocity);

    // Layers outside the collider's mask are passed through.
    collider.SetCollidesWith(~(1u << 3));
    emitter.GetParticles()[0].velocity = Vector3f(0, -1, 0);
    emitter.GetParticles()[0].position = Vector3f(0, 0.55f, 0);
    collider.Update(emitter.GetParticles(), info, 0.25f);
    EXPECT_EQ(Vector3f(0, -1, 0), particles[0].velocity);
}

// A flare 20 ahead of a camera at the origin fades in while seen and out
// while a box collider stands between them.
TEST_F(PhysicsWorldTest, AFlareBehindABoxColliderFadesOut)
{
    RenderManager* renderManager = Object::Produce<RenderManager>();
    SetManagerInContext(ManagerContext::kRenderManager, renderManager);
    renderManager->SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
    SetWorldPlaying(true);
    GameObject& eye = Make("Eye", Vector3f(0, 0, 0), {});
    Camera& camera = AddReset<Camera>(eye);
    renderManager->SetCurrentCamera(&camera);
    FlareManager& flares = GetFlareManager();
    flares.AddCamera(camera);
    const int handle = flares.AddFlare();
    flares.UpdateFlare(handle, nullptr, Vector3f(0, 0, 20), false, 1.0f, ColorRGBAf(1, 1, 1, 1), 1 << 0, 6);
    // Frames of 1/10 s: up by 0.3 a frame, down by 0.15.
    auto frame = [&]() {
        AdvanceGameTimeTo(GetTimeManager().GetCurTime() + 0.1);
        flares.RenderFlares();
        return (*flares.GetFades(camera))[handle];
    };
    EXPECT_NEAR(0.3f, frame(), 1e-4f);
    EXPECT_NEAR(0.6f, frame(), 1e-4f);
    GameObject& wall = Make("Wall", Vector3f(0, 0, 10), { "BoxCollider" });
    Step();
    EXPECT_NEAR(0.45f, frame(), 1e-4f);
    EXPECT_NEAR(0.3f, frame(), 1e-4f);
    // Beside the line of sight it hides nothing.
    Get<Transform>(wall).SetPosition(Vector3f(3, 0, 10));
    Step();
    EXPECT_NEAR(0.6f, frame(), 1e-4f);
    // On a layer the flare ignores (the flare's ignore layers are 6: 1 and 2).
    Get<Transform>(wall).SetPosition(Vector3f(0, 0, 10));
    wall.SetLayer(1);
    Step();
    EXPECT_NEAR(0.9f, frame(), 1e-4f);
    flares.DeleteFlare(handle);
    flares.RemoveCamera(camera);
    SetManagerInContext(ManagerContext::kRenderManager, nullptr);
    DestroySingleObject(renderManager);
}
} // namespace
