/*
 * Holds whole particle systems to recorded results, so that a change in the simulation shows up
 * even where no single rule is tested. Each test hands ExpectGolden a callback that adds and sets
 * up an emitter. Run calls it on a new game object after resetting time and random numbers,
 * simulates, and returns the frames as text. ExpectGolden does this twice to prove that the run
 * repeats itself, then compares the text with the dump or rewrites it.
 */
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "Runtime/Math/Random/Random.h"
#include "Tests/Runtime/Filters/Particles/ParticleTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"

// Sixty frames of each particle system from the fixed seeds, against the
// dumps kept in Tests/Fixtures/Particles: every frame's count and the hash
// of the particles' bytes, and every field of every particle at frames 1,
// 15, 30, 45 and 60. ZORVA_UPDATE_PARTICLE_DUMPS=1 rewrites the dumps.
namespace
{
class ParticleGoldenTest : public ParticleTest
{
protected:
    void TearDown() override
    {
        // The base class tears down first, so the meshes outlive whatever it still has to destroy.
        ParticleTest::TearDown();
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        m_Meshes.clear();
    }

    // A tent of five vertices with normals: four list triangles, or a strip with a join.
    Mesh* NewTent(bool strip)
    {
        const Vector3f positions[] = { Vector3f(-1, 0, -1), Vector3f(1, 0, -1), Vector3f(1, 0, 1), Vector3f(-1, 0, 1),
                                       Vector3f(0, 1.5f, 0) };
        Vector3f normals[5];
        // Normals point outwards and a little up: the corner (-1, 0, -1) becomes (-1, 0.5, -1), of
        // length 1.5, and so (-2/3, 1/3, -2/3). The tip's normal is straight up.
        for (int i = 0; i < 5; ++i)
            normals[i] = NormalizeSafe(positions[i] + Vector3f(0, 0.5f, 0));
        const uint16_t list[] = { 0, 4, 1, 1, 4, 2, 2, 4, 3, 3, 4, 0 };
        // Nine strip indices make seven triangles. Four of them repeat a vertex and have no area,
        // which leaves 0-4-1, 4-1-2 and 3-4-0.
        const uint16_t strips[] = { 0, 4, 1, 2, 2, 3, 3, 4, 0 };
        Mesh* mesh = Object::Produce<Mesh>();
        m_Meshes.push_back(mesh);
        mesh->SetVertices(positions, 5);
        mesh->SetNormals(normals, 5);
        mesh->SetSubMeshCount(1);
        if (strip)
            mesh->SetIndices16(strips, 9, 0, true);
        else
            mesh->SetIndices16(list, 12, 0, false);
        return mesh;
    }

    // The emitter's common settings: something of every field.
    static void Configure(ParticleEmitter& e)
    {
        // Every test starts from these values, so changing one of them makes all the dumps out of
        // date.
        e.SetMinEmission(15);
        e.SetMaxEmission(25);
        e.SetMinEnergy(1.0f);
        e.SetMaxEnergy(2.0f);
        e.SetMinSize(0.1f);
        e.SetMaxSize(0.3f);
        e.SetRndVelocity(Vector3f(1, 0.5f, 1));
        e.SetWorldVelocity(Vector3f(0, 1, 0));
        e.SetLocalVelocity(Vector3f(0.5f, 0, 0));
        e.SetRndRotation(true);
        e.SetAngularVelocity(45.0f);
        e.SetRndAngularVelocity(90.0f);
        e.SetEmitterVelocityScale(0.5f);
    }

    // Sixty frames; the emitter moves and turns a little every frame.
    std::string Run(const std::function<ParticleEmitter*(GameObject&)>& build)
    {
        // Both resets come before anything is created, so that the second run starts from the same
        // time and random state as the first.
        ResetVirtualTime();
        ReseedParticleRandomGenerators();
        GameObject* go = NewSystem("Golden", Vector3f(1, 2, 3));
        Transform& transform = TransformOf(*go);
        transform.SetRotation(AxisAngleToQuaternion(NormalizeSafe(Vector3f(1, 2, 0)), 0.3f));
        ParticleEmitter* emitter = build(*go);
        std::string out;
        char line[128];
        for (int frame = 1; frame <= 60; ++frame)
        {
            // The position adds up from frame to frame and ends at (4, 2, 4.2). The rotation is
            // computed anew from the frame number, reaching 1.2 radians about y on top of the
            // starting tilt.
            transform.SetPosition(transform.GetPosition() + Vector3f(0.05f, 0, 0.02f));
            transform.SetRotation(AxisAngleToQuaternion(Vector3f::yAxis, 0.02f * frame) *
                                  AxisAngleToQuaternion(NormalizeSafe(Vector3f(1, 2, 0)), 0.3f));
            Frame();
            std::snprintf(line, sizeof(line), "frame %d count %d hash %016" PRIx64 "\n", frame,
                          emitter->GetParticleCount(), HashParticles(emitter->GetParticles()));
            out += line;
            if (frame == 1 || frame % 15 == 0)
                out += DumpParticles(emitter->GetParticles());
        }
        // The object is destroyed here so that the next run starts without it, and the fixture's
        // ids are cleared because they would refer to something already gone.
        DestroyGameObjectAndComponents(go);
        m_ObjectIDs.clear();
        return out;
    }

    void ExpectGolden(const char* name, const std::function<ParticleEmitter*(GameObject&)>& build)
    {
        const std::string first = Run(build);
        const std::string second = Run(build);
        EXPECT_EQ(first, second) << name << ": two runs differ";
        const std::string path = std::string(ZORVA_PARTICLE_DUMPS_DIR) + "/" + name + ".txt";
        // Only the presence of the variable counts, so even an empty value or 0 rewrites the dump.
        // The check of the two runs above does not stop the test, so a dump is written even after
        // it has failed.
        if (std::getenv("ZORVA_UPDATE_PARTICLE_DUMPS") != nullptr)
        {
            std::ofstream(path, std::ios::binary) << first;
            return;
        }
        // Reading and writing in binary mode keeps line ends unchanged on every platform, which
        // the exact text comparison needs.
        std::ifstream file(path, std::ios::binary);
        ASSERT_TRUE(file.good()) << path;
        std::stringstream golden;
        golden << file.rdbuf();
        EXPECT_EQ(golden.str(), first) << name;
    }

    // The common settings go in first, so a test can override any of them on the emitter it gets
    // back.
    template<class T> T* AddConfigured(GameObject& go)
    {
        T* emitter = Add<T>(go);
        Configure(*emitter);
        return emitter;
    }

    // Meshes made by NewTent, kept until TearDown. The callback runs twice per test, so a mesh
    // test adds two.
    std::vector<Mesh*> m_Meshes;
};

TEST_F(ParticleGoldenTest, EllipsoidVolume)
{
    ExpectGolden("ellipsoid-volume", [&](GameObject& go) {
        EllipsoidParticleEmitter* e = AddConfigured<EllipsoidParticleEmitter>(go);
        e->SetEllipsoid(Vector3f(1, 2, 0.5f));
        // Without an animator the particles would neither move nor die. With lives of 1 to 2
        // seconds, the two simulated seconds cover deaths as well as births.
        Add<ParticleAnimator>(go);
        return e;
    });
}

TEST_F(ParticleGoldenTest, EllipsoidShellInLocalSpace)
{
    ExpectGolden("ellipsoid-shell", [&](GameObject& go) {
        EllipsoidParticleEmitter* e = AddConfigured<EllipsoidParticleEmitter>(go);
        e->SetEllipsoid(Vector3f(2, 1, 1));
        e->SetMinEmitterRange(0.8f);
        e->SetTangentVelocity(Vector3f(1, 0.5f, 2));
        // The other tests leave the space setting alone; this one covers storage relative to an
        // emitter that moves and turns.
        e->SetUseWorldSpace(false);
        Add<ParticleAnimator>(go);
        return e;
    });
}

TEST_F(ParticleGoldenTest, MeshSystematic)
{
    ExpectGolden("mesh-systematic", [&](GameObject& go) {
        MeshParticleEmitter* e = AddConfigured<MeshParticleEmitter>(go);
        e->SetMesh(NewTent(false));
        e->SetSystematic(true);
        e->SetMinNormalVelocity(0.5f);
        e->SetMaxNormalVelocity(1.0f);
        Add<ParticleAnimator>(go);
        return e;
    });
}

TEST_F(ParticleGoldenTest, MeshRandomVertices)
{
    ExpectGolden("mesh-random", [&](GameObject& go) {
        MeshParticleEmitter* e = AddConfigured<MeshParticleEmitter>(go);
        e->SetMesh(NewTent(false));
        // A range from below zero lets particles start against the normal as well as along it, and
        // the uneven scale below brings the transform's effect on the mesh into the dump.
        e->SetMinNormalVelocity(-0.5f);
        e->SetMaxNormalVelocity(1.0f);
        TransformOf(go).SetLocalScale(Vector3f(1, 2, 0.5f));
        Add<ParticleAnimator>(go);
        return e;
    });
}

TEST_F(ParticleGoldenTest, MeshStripTriangles)
{
    ExpectGolden("mesh-strip", [&](GameObject& go) {
        MeshParticleEmitter* e = AddConfigured<MeshParticleEmitter>(go);
        e->SetMesh(NewTent(true));
        e->SetInterpolateTriangles(true);
        e->SetMaxNormalVelocity(2.0f);
        Add<ParticleAnimator>(go);
        return e;
    });
}

// The same settings as the strip test, but with the list indices, so the two dumps cover both ways
// of reading triangles.
TEST_F(ParticleGoldenTest, MeshListTriangles)
{
    ExpectGolden("mesh-list", [&](GameObject& go) {
        MeshParticleEmitter* e = AddConfigured<MeshParticleEmitter>(go);
        e->SetMesh(NewTent(false));
        e->SetInterpolateTriangles(true);
        e->SetMaxNormalVelocity(2.0f);
        Add<ParticleAnimator>(go);
        return e;
    });
}

TEST_F(ParticleGoldenTest, AnimatorWithEveryEffect)
{
    ExpectGolden("animator-every-effect", [&](GameObject& go) {
        EllipsoidParticleEmitter* e = AddConfigured<EllipsoidParticleEmitter>(go);
        ParticleAnimator* a = Add<ParticleAnimator>(go);
        a->SetForce(Vector3f(0, -9.8f, 0));
        a->SetRndForce(Vector3f(2, 1, 2));
        a->SetDamping(0.7f);
        a->SetSizeGrow(0.5f);
        a->SetWorldRotationAxis(Vector3f(0, 1, 0));
        a->SetLocalRotationAxis(Vector3f(0.5f, 0, 0));
        // Five colours over a particle's life, with the alpha rising from 0.1 to 1 and falling to
        // 0, so both directions of blending are in the dump.
        const ColorRGBAf colours[5] = { ColorRGBAf(1, 0, 0, 0.1f), ColorRGBAf(1, 0.5f, 0, 0.8f), ColorRGBAf(1, 1, 0, 1),
                                        ColorRGBAf(0.5f, 0.5f, 0.5f, 0.6f), ColorRGBAf(0.2f, 0.2f, 0.2f, 0) };
        a->SetColorAnimation(colours, 5);
        return e;
    });
}
} // namespace
