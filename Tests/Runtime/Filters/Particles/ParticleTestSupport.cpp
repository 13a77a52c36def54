#include "Tests/Runtime/Filters/Particles/ParticleTestSupport.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Filters/Particles/ParticlePlayerHooks.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Math/Random/Random.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"

namespace
{
void QueueRenderer(Component& renderer)
{
    QueuedParticleRenderers().push_back(&renderer);
}

const bool gEnvironment = AddSceneTestEnvironment([] {
    // Recorded before the start-up callbacks run, so the table's row finds the class taken.
    StandInParticleRenderer::RegisterClass();
});
} // namespace

void StandInParticleRenderer::RegisterClass()
{
    // The base goes in first when it has no record yet, because the registration below names it as
    // the parent class.
    if (Object::FindClassRecord(ClassID(Component)) == nullptr)
        Object::CallRegisterClassCallback(ClassID(Component));
    Object::RegisterClass(kClassID, ClassID(Component), "ParticleRenderer", sizeof(StandInParticleRenderer),
                          &ProduceClassInstance<StandInParticleRenderer>, false);
}

std::vector<Component*>& QueuedParticleRenderers()
{
    // Built at first use, so the hook and the tests share one list whatever the order of static
    // initialisation.
    static std::vector<Component*> queued;
    return queued;
}

void ParticleTest::SetUp()
{
    ResetVirtualTime();
    ReseedParticleRandomGenerators();
    SetWorldPlaying(true);
    QueuedParticleRenderers().clear();
    ParticleRendererHooks hooks = {};
    hooks.queueRenderer = &QueueRenderer;
    SetParticleRendererHooks(hooks);
    ParticlePlayerHooks player = {};
    player.destroyObjectDelayed = &DestroyObjectDelayed;
    SetParticlePlayerHooks(player);
}

void ParticleTest::TearDown()
{
    // By ID: a test may have destroyed some of them.
    for (int id : m_ObjectIDs)
        if (Object* go = Object::FindInstanceInMemory(id))
            DestroyGameObjectAndComponents(static_cast<GameObject*>(go));
    m_ObjectIDs.clear();
    // A test may end with calls still pending; dropping them keeps a call for an object destroyed
    // above from running in a later test.
    GetDelayedCallManager().ClearAll();
    SetParticleRendererHooks(ParticleRendererHooks());
    SetParticlePlayerHooks(ParticlePlayerHooks());
}

GameObject* ParticleTest::NewSystem(const char* name, const Vector3f& position)
{
    GameObject* go = NewGameObject(name);
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    go->AddComponentInternal(transform);
    transform->SetPosition(position);
    go->Activate();
    m_ObjectIDs.push_back(go->GetInstanceID());
    return go;
}

void ParticleTest::Frame(double dt)
{
    // Time moves first, so the emitters step with this frame's delta and not the last one's.
    AdvanceGameTimeTo(GetTimeManager().GetCurTime() + dt);
    ParticleEmitter::UpdateAllEmitters();
}

void ParticleTest::Frames(int count, double dt)
{
    for (int i = 0; i < count; ++i)
        Frame(dt);
}

void ParticleTest::RunDelayedCalls()
{
    GetDelayedCallManager().Update(DelayedCallManager::kRunDynamicFrameRate);
}

std::string DumpParticles(const ParticleArray& particles)
{
    std::string out;
    char line[512];
    for (const Particle& p : particles)
    {
        std::snprintf(line, sizeof(line), "p %.9g %.9g %.9g v %.9g %.9g %.9g size %.9g rot %.9g %.9g energy %.9g %.9g color %d %d %d %d\n",
                      p.position.x, p.position.y, p.position.z, p.velocity.x, p.velocity.y, p.velocity.z, p.size,
                      p.rotation, p.angularVelocity, p.energy, p.startEnergy, p.color.r, p.color.g, p.color.b, p.color.a);
        out += line;
    }
    return out;
}

uint64_t HashParticles(const ParticleArray& particles)
{
    // Eleven floats and four colour bytes make 11 * 4 + 4 = 48; padding would bring indeterminate
    // bytes into the hash.
    static_assert(sizeof(Particle) == 48, "particles hash as their bytes, without padding");
    uint64_t hash = 14695981039346656037ull;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(particles.data());
    for (size_t i = 0; i < particles.size() * sizeof(Particle); ++i)
    {
        // Bits count here, not values: 0.0f and -0.0f compare equal but feed different bytes in.
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}
