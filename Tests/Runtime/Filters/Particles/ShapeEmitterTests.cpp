/*
 * Checks where the ellipsoid and mesh emitters place particles, what velocity they give them and
 * how many random numbers they draw. Each test makes an emitter with automatic emission off, sets
 * its shape, emits an exact count through EmitFromScript and inspects the particles. Tests of draw
 * order replay the sequence on a second generator with the same seed, which works because the
 * fixture's SetUp reseeds the emitters' own. Meshes that the setters would not produce are made by
 * patching the serialized bytes of a good one.
 */
#include <cmath>
#include <cstring>

#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Tests/Runtime/Filters/Particles/ParticleTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class ShapeEmitterTest : public ParticleTest
{
protected:
    void TearDown() override
    {
        // The game objects go first, so no emitter is left pointing at a mesh when the meshes are
        // destroyed.
        ParticleTest::TearDown();
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        m_Meshes.clear();
    }

    template<class T> T* NewEmitter(GameObject*& go, const Vector3f& position = Vector3f::zero)
    {
        go = NewSystem("Shape", position);
        T* emitter = Add<T>(*go);
        // With automatic emission off, the particle counts in the tests come from EmitFromScript
        // alone.
        emitter->SetEmit(false);
        return emitter;
    }

    Mesh* NewMesh(const std::vector<Vector3f>& positions, const std::vector<uint16_t>& indices, bool strip)
    {
        Mesh* mesh = Object::Produce<Mesh>();
        // Listed before the checks below, so the mesh is destroyed in TearDown even when one of
        // them fails.
        m_Meshes.push_back(mesh);
        EXPECT_TRUE(mesh->SetVertices(positions.data(), positions.size()));
        mesh->SetSubMeshCount(1);
        EXPECT_TRUE(mesh->SetIndices16(indices.data(), (uint32_t)indices.size(), 0, strip));
        return mesh;
    }

    // The mesh written and read back with its bytes changed: each pattern of
    // 32-bit words found in the written form is replaced by its replacement.
    Mesh* ReadPatchedMesh(Mesh& source, const std::vector<std::pair<std::vector<uint32_t>, std::vector<uint32_t> > >& patches)
    {
        // A replacement must have as many words as its pattern: the pattern's length is used for
        // both the search and the copy, and the layout of the bytes around it must not shift.
        std::vector<uint8_t> bytes = WriteObject(source);
        for (const auto& patch : patches)
        {
            const size_t length = patch.first.size() * 4;
            bool found = false;
            // The search moves in steps of four bytes and stops at the first match, so a pattern
            // has to be long enough not to match earlier data by chance. A later patch sees the
            // bytes as the earlier ones left them.
            for (size_t at = 0; at + length <= bytes.size() && !found; at += 4)
                if (std::memcmp(&bytes[at], patch.first.data(), length) == 0)
                {
                    std::memcpy(&bytes[at], patch.second.data(), length);
                    found = true;
                }
            // Without this a pattern that no longer matches the written form would leave the mesh
            // unpatched, and the test would run on the wrong input.
            EXPECT_TRUE(found);
        }
        Mesh* mesh = Object::Produce<Mesh>();
        m_Meshes.push_back(mesh);
        EXPECT_TRUE(ReadObject(*mesh, bytes));
        return mesh;
    }

    std::vector<Mesh*> m_Meshes;
};

// A unit square in the z = 0 plane; the index list 0 1 2, 0 2 3 used with it splits it along the
// diagonal from vertex 0 to vertex 2.
const std::vector<Vector3f> kQuad = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0) };

TEST_F(ShapeEmitterTest, EllipsoidShellAndVolume)
{
    GameObject* go;
    EllipsoidParticleEmitter* emitter = NewEmitter<EllipsoidParticleEmitter>(go);
    const Vector3f axes(1, 2, 3);
    emitter->SetEllipsoid(axes);
    emitter->SetMinEmitterRange(1.0f);
    emitter->EmitFromScript(500);
    // Dividing by the axes turns the ellipsoid into a unit sphere, so with a minimum range of 1
    // each particle must lie at distance 1: (0, 2, 0) becomes (0, 1, 0).
    for (const Particle& p : emitter->GetParticles())
        EXPECT_NEAR(1.0f, Magnitude(Vector3f(p.position.x / axes.x, p.position.y / axes.y, p.position.z / axes.z)), 1e-5f);

    // A filled ellipsoid has an eighth of its volume within half its size.
    emitter->ClearParticles();
    emitter->SetMinEmitterRange(0.0f);
    emitter->EmitFromScript(4000);
    int inside = 0;
    for (const Particle& p : emitter->GetParticles())
    {
        const float r = Magnitude(Vector3f(p.position.x / axes.x, p.position.y / axes.y, p.position.z / axes.z));
        EXPECT_LE(r, 1.0f + 1e-5f);
        inside += r < 0.5f;
    }
    // Half the size in three dimensions is 0.5 * 0.5 * 0.5 = 0.125 of the volume, about 500 of the
    // 4000 particles. The tolerance lets 420 to 580 pass, wide enough for the spread of random
    // points.
    EXPECT_NEAR(0.125, inside / 4000.0, 0.02);
    // The division above counts on all 4000 particles having been emitted, so the particle limit
    // must not be lower.
    EXPECT_EQ(kMaxParticleCount >= 4000, true);
}

// The draws of one ellipsoid particle, in order, from a copy of the class's generator.
TEST_F(ShapeEmitterTest, EllipsoidDrawsInItsOrder)
{
    GameObject* go;
    EllipsoidParticleEmitter* emitter = NewEmitter<EllipsoidParticleEmitter>(go, Vector3f(1, 2, 3));
    emitter->SetEllipsoid(Vector3f(2, 2, 2));
    emitter->SetMinEmitterRange(0.5f);
    emitter->SetMinEnergy(1.0f);
    emitter->SetMaxEnergy(2.0f);
    emitter->SetRndVelocity(Vector3f(1, 1, 1));
    emitter->SetRndRotation(true);
    emitter->SetAngularVelocity(90.0f);
    emitter->SetRndAngularVelocity(30.0f);
    emitter->SetMinSize(0.5f);
    emitter->SetWorldVelocity(Vector3f(0, 4, 0));
    emitter->EmitFromScript(1);
    const Particle& p = emitter->GetParticles()[0];

    // The draws below must keep the emitter's order: swapping two of them, or leaving one out,
    // shifts each value that follows.
    XorshiftRandom r(kEllipsoidParticleEmitterRandomSeed);
    const float dt = GetTimeManager().GetDeltaTime();
    const float energy = r.Range(1.0f, 2.0f);
    const float alongStep = r.Range(0.0f, dt);
    // The value has no effect on a resting emitter, but the draw must still be made to keep the
    // two generators in step.
    r.GetFloat();  // along the emitter's path, which did not move
    const Vector3f offset = RandomPointBetweenEllipsoid(r, Vector3f(2, 2, 2), 0.5f);
    const Vector3f random = RandomPointInsideEllipsoid(r, Vector3f(1, 1, 1));
    const float rotation = r.Range(0.0f, 6.2831855f);
    // The spread is in degrees and is added before the conversion, giving 60 to 120 degrees,
    // stored in radians.
    const float angular = Deg2Rad(90.0f + r.Range(-30.0f, 30.0f));
    // Only the minimum size was set, so the range runs downwards from 0.5 to 0.1; the ends must
    // stay in this order to give the same value from the same draw.
    const float size = r.Range(0.5f, 0.1f);

    EXPECT_EQ(energy, p.startEnergy);
    // The particle starts with one step and 0.001 more energy than its startEnergy, which keeps
    // the drawn value.
    EXPECT_EQ(energy + dt + 0.001f, p.energy);
    // The particle is moved along its world velocity for the drawn part of the step, so a burst
    // does not start in one layer. The random velocity is not part of this shift, though it is in
    // the velocity checked next.
    EXPECT_EQ(Vector3f(1, 2, 3) + Vector3f(0, 4, 0) * alongStep + offset, p.position);
    EXPECT_EQ(Vector3f(0, 4, 0) + random, p.velocity);
    EXPECT_EQ(rotation, p.rotation);
    EXPECT_EQ(angular, p.angularVelocity);
    EXPECT_EQ(size, p.size);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), p.color);
    // Equal next values show that the emitter made exactly the draws replayed here, with none left
    // over.
    EXPECT_EQ(r.Next(), GetEllipsoidParticleEmitterRandom().Next());
}

TEST_F(ShapeEmitterTest, EllipsoidOfNoSizeStartsAtTheEmitter)
{
    GameObject* go;
    EllipsoidParticleEmitter* emitter = NewEmitter<EllipsoidParticleEmitter>(go, Vector3f(3, -1, 2));
    emitter->SetEllipsoid(Vector3f::zero);
    emitter->EmitFromScript(50);
    for (const Particle& p : emitter->GetParticles())
        EXPECT_EQ(Vector3f(3, -1, 2), p.position);
    // With all particles on one point, the lower corner of the bounds is that point itself, not
    // widened by their size.
    EXPECT_EQ(Vector3f(3, -1, 2), emitter->GetInfo().aabb.m_Min);
}

// Around the emitter's y axis, and out from its centre, in the emitter's axes.
TEST_F(ShapeEmitterTest, EllipsoidTangentVelocity)
{
    GameObject* go;
    EllipsoidParticleEmitter* emitter = NewEmitter<EllipsoidParticleEmitter>(go);
    emitter->SetMinEmitterRange(1.0f);
    emitter->SetTangentVelocity(Vector3f(0, 0, 2));
    emitter->EmitFromScript(50);
    for (const Particle& p : emitter->GetParticles())
    {
        EXPECT_NEAR(2.0f, Magnitude(p.velocity), 1e-5f);
        // The emitter is at the origin, so a position is also the direction out from the centre.
        // With speed 2 and positions at distance 1, the dot product reaches 2 only if the velocity
        // points straight outwards.
        EXPECT_NEAR(2.0f, Dot(p.velocity, p.position), 1e-5f);
    }
    emitter->ClearParticles();
    emitter->SetTangentVelocity(Vector3f(3, 0, 0));
    TransformOf(*go).SetRotation(AxisAngleToQuaternion(Vector3f::xAxis, kPI / 2));
    emitter->EmitFromScript(50);
    // The emitter's y axis is world z under the quarter turn about x.
    for (const Particle& p : emitter->GetParticles())
    {
        // Motion around the turned axis has no part along z, and none along the line from the
        // centre, which the next check covers.
        EXPECT_NEAR(0.0f, p.velocity.z, 1e-5f);
        EXPECT_NEAR(0.0f, Dot(p.velocity, p.position), 1e-5f);
    }
}

TEST_F(ShapeEmitterTest, SystematicVerticesContinueAcrossEmissions)
{
    GameObject* go;
    MeshParticleEmitter* emitter = NewEmitter<MeshParticleEmitter>(go);
    emitter->SetSystematic(true);
    emitter->SetMesh(NewMesh(kQuad, { 0, 1, 2, 0, 2, 3 }, false));
    emitter->EmitFromScript(6);
    const int expected[] = { 0, 1, 2, 3, 0, 1 };
    ASSERT_EQ(6, emitter->GetParticleCount());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(kQuad[expected[i]], emitter->GetParticles()[i].position) << i;
    // Six particles over four vertices go once round and two further, so the cursor stands at 6 -
    // 4 = 2.
    EXPECT_EQ(2, emitter->GetSystematicCursor());
    emitter->EmitFromScript(1);
    EXPECT_EQ(kQuad[2], emitter->GetParticles().back().position);

    // A cursor past a smaller mesh starts over.
    emitter->SetMesh(NewMesh({ Vector3f(5, 5, 5), Vector3f(6, 6, 6), Vector3f(7, 7, 7) }, { 0, 1, 2 }, false));
    // The last emission moved the cursor to 3, one past the last index of this three-vertex mesh,
    // so the emitter has to go back to vertex 0.
    emitter->EmitFromScript(1);
    EXPECT_EQ(Vector3f(5, 5, 5), emitter->GetParticles().back().position);
}

// The vertex is drawn before the particle's nine other draws.
TEST_F(ShapeEmitterTest, RandomVerticesDrawTheVertexFirst)
{
    GameObject* go;
    MeshParticleEmitter* emitter = NewEmitter<MeshParticleEmitter>(go);
    emitter->SetMesh(NewMesh(kQuad, { 0, 1, 2, 0, 2, 3 }, false));
    emitter->EmitFromScript(20);
    XorshiftRandom r(kMeshParticleEmitterRandomSeed);
    for (int i = 0; i < 20; ++i)
    {
        // The upper end is exclusive: the four vertices of the quad are 0 to 3.
        const int vertex = RangeInt(r, 0, 4);
        for (int draw = 0; draw < 9; ++draw)
            r.Next();
        EXPECT_EQ(kQuad[vertex], emitter->GetParticles()[i].position) << i;
    }
    // The last check catches an extra or missing draw after the final particle, which the
    // positions alone would not show.
    EXPECT_EQ(r.Next(), GetMeshParticleEmitterRandom().Next());
}

// Joining triangles of a strip are never emitted on: the segment between
// vertices 2 and 4 belongs to no proper triangle.
TEST_F(ShapeEmitterTest, StripsEmitOnlyOnProperTriangles)
{
    GameObject* go;
    MeshParticleEmitter* emitter = NewEmitter<MeshParticleEmitter>(go);
    emitter->SetInterpolateTriangles(true);
    const std::vector<Vector3f> positions = { Vector3f(0, 0, 0),  Vector3f(0, 1, 0),  Vector3f(1, 0, 0),
                                              Vector3f(5, 5, 5),  Vector3f(10, 0, 0), Vector3f(10, 1, 0),
                                              Vector3f(11, 0, 0) };
    // Of the strip's six index triples, 0 1 2 and 4 5 6 are proper; 1 2 2, 2 2 4, 2 4 4 and 4 4 5
    // repeat an index. Vertex 3 is in none of them, so its height of 5 must not appear.
    emitter->SetMesh(NewMesh(positions, { 0, 1, 2, 2, 4, 4, 5, 6 }, true));
    emitter->EmitFromScript(2000);
    ASSERT_EQ(2000, emitter->GetParticleCount());
    int onFirst = 0;
    for (const Particle& p : emitter->GetParticles())
    {
        // The two proper triangles span x from 0 to 1 and from 10 to 11, so a value in between
        // comes from a joining triangle.
        EXPECT_TRUE(p.position.x <= 1.0f || p.position.x >= 10.0f) << p.position.x;
        EXPECT_LE(p.position.y, 1.0f);
        onFirst += p.position.x <= 1.0f;
    }
    // Both triangles must receive particles; an emitter that stuck to one of them would pass the
    // checks in the loop.
    EXPECT_GT(onFirst, 0);
    EXPECT_LT(onFirst, 2000);
}

// Submeshes without a triangle to emit on emit nothing, and return.
TEST_F(ShapeEmitterTest, SubmeshesWithoutTrianglesEmitNothing)
{
    GameObject* go;
    MeshParticleEmitter* emitter = NewEmitter<MeshParticleEmitter>(go);
    emitter->SetInterpolateTriangles(true);
    struct Case
    {
        const char* what;
        Mesh* mesh;
    };
    Mesh* list = NewMesh(kQuad, { 0, 1, 2, 0, 2, 3 }, false);
    // The triples of the first strip, 0 0 1, 0 1 1 and 1 1 1, all repeat an index, and two indices
    // are too few for a triangle. The patched list has six indices, while five triangles would
    // need fifteen.
    const Case cases[] = {
        { "a strip of joins only", NewMesh(kQuad, { 0, 0, 1, 1, 1 }, true) },
        { "a strip of two indices", NewMesh(kQuad, { 0, 1 }, true) },
        // (first byte, index count, strip, triangle count) claiming five triangles.
        { "a list claiming more triangles than it holds", ReadPatchedMesh(*list, { { { 0, 6, 0, 2 }, { 0, 6, 0, 5 } } }) },
    };
    for (const Case& c : cases)
    {
        // Makes sure the submesh is there, so that emitting nothing is due to its triangles and
        // not to an empty mesh.
        ASSERT_EQ(1u, c.mesh->GetSubMeshCount()) << c.what;
        emitter->SetMesh(c.mesh);
        emitter->EmitFromScript(10);
        EXPECT_EQ(0, emitter->GetParticleCount()) << c.what;
    }
    // The emitter must still work after the refused meshes, so the unpatched list gets its full
    // ten particles.
    emitter->SetMesh(list);
    emitter->EmitFromScript(10);
    EXPECT_EQ(10, emitter->GetParticleCount());
}

// Particles the emitter cannot place hold no life, no size and no colour, at the emitter.
TEST_F(ShapeEmitterTest, UnplacedParticlesHoldDefinedValues)
{
    GameObject* go;
    MeshParticleEmitter* emitter = NewEmitter<MeshParticleEmitter>(go, Vector3f(1, 2, 3));
    Mesh* mesh16 = NewMesh(kQuad, { 0, 0, 1, 0, 2, 0 }, false);
    // 16-bit indices 0 0 1 0 2 0 read as 32-bit ones: 0 1 2. The flag is followed
    // by the submesh count; the submesh then holds three indices, one triangle.
    Mesh* mesh32 = ReadPatchedMesh(*mesh16, { { { 1, 1 }, { 0, 1 } }, { { 0, 6, 0, 2 }, { 0, 3, 0, 1 } } });
    ASSERT_FALSE(mesh32->Uses16BitIndices());
    struct Case
    {
        const char* what;
        Mesh* mesh;
        const char* error;
    };
    const Case cases[] = {
        { "no mesh", nullptr, "" },
        { "32-bit indices", mesh32, "Mesh particle emitter requires 16 bit index buffers. Please use a mesh with fewer vertices." },
    };
    for (const Case& c : cases)
    {
        emitter->ClearParticles();
        emitter->SetMesh(c.mesh);
        // Made anew for each case, so the count below covers the messages of this emission alone.
        LogCapture log;
        emitter->EmitFromScript(3);
        ASSERT_EQ(3, emitter->GetParticleCount()) << c.what;
        for (const Particle& p : emitter->GetParticles())
        {
            EXPECT_EQ(Vector3f(1, 2, 3), p.position) << c.what;
            EXPECT_EQ(Vector3f::zero, p.velocity);
            EXPECT_EQ(0.0f, p.size);
            EXPECT_EQ(0.0f, p.energy);
            EXPECT_EQ(ColorRGBA32(0, 0, 0, 0), p.color);
        }
        if (*c.error == '\0')
        {
            EXPECT_EQ(0u, log.Count());
            continue;
        }
        ASSERT_EQ(1u, log.Count()) << c.what;
        EXPECT_EQ(c.error, log.Entries()[0].message);
        EXPECT_EQ("Runtime/Filters/Particles/MeshParticleEmitter", log.Entries()[0].file);
    }
    // With an animator they are gone within the step.
    emitter->SetMesh(nullptr);
    Add<ParticleAnimator>(*go);
    // The three particles of the last case are removed, so the count after the frame concerns what
    // the emitter does by itself in that step.
    emitter->ClearParticles();
    emitter->SetEmit(true);
    Frame();
    EXPECT_EQ(0, emitter->GetParticleCount());
}

// A stretched emitter stretches the mesh and turns its normals so that they
// stay perpendicular to the stretched surface.
TEST_F(ShapeEmitterTest, NonUniformScaleStretchesPositionsAndTurnsNormals)
{
    GameObject* go;
    MeshParticleEmitter* emitter = NewEmitter<MeshParticleEmitter>(go);
    TransformOf(*go).SetLocalScale(Vector3f(2, 1, 1));
    // Equal minimum and maximum fix the speed along the normal at 1, so the velocity is the unit
    // normal itself.
    emitter->SetMinNormalVelocity(1.0f);
    emitter->SetMaxNormalVelocity(1.0f);
    Mesh* mesh = NewMesh({ Vector3f(1, 1, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 1) }, { 0, 1, 2 }, false);
    const Vector3f normals[] = { NormalizeSafe(Vector3f(1, 1, 0)), Vector3f(0, 0, 0), Vector3f(0, 1, 0) };
    ASSERT_TRUE(mesh->SetNormals(normals, 3));
    emitter->SetMesh(mesh);
    emitter->SetSystematic(true);
    emitter->EmitFromScript(2);
    const Particle& p = emitter->GetParticles()[0];
    EXPECT_EQ(Vector3f(2, 1, 0), p.position);
    // Normals take the inverse scale: (1, 1, 0) becomes (0.5, 1, 0) before normalising. The
    // surface direction (1, -1, 0) stretches to (2, -1, 0), and 2 * 0.5 - 1 * 1 = 0, so the two
    // stay perpendicular.
    const Vector3f expected = NormalizeSafe(Vector3f(0.5f, 1.0f, 0.0f));
    EXPECT_NEAR(expected.x, p.velocity.x, 1e-6f);
    EXPECT_NEAR(expected.y, p.velocity.y, 1e-6f);
    EXPECT_NEAR(0.0f, p.velocity.z, 1e-6f);
    // A normal of no length gives no normal velocity.
    EXPECT_EQ(Vector3f::zero, emitter->GetParticles()[1].velocity);
}

TEST_F(ShapeEmitterTest, MeshEmitterSerializedFields)
{
    GameObject* go;
    MeshParticleEmitter* emitter = NewEmitter<MeshParticleEmitter>(go);
    const std::vector<SerializedField> fields = SerializedFields(*emitter);
    ASSERT_EQ(24u, fields.size());
    const char* const tail[] = { "m_InterpolateTriangles", "m_Systematic", "m_MinNormalVelocity", "m_MaxNormalVelocity", "m_Mesh" };
    // The mesh emitter's own five fields follow the nineteen before them, at indices 19 to 23.
    // Their order is part of the serialized form, so moving one breaks data already written.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(tail[i], fields[19 + i].name);
    // The two flags end with alignment, so the floats after them start on a four-byte boundary.
    EXPECT_TRUE(fields[20].alignedAfter);
    EXPECT_EQ("PPtr<Mesh>", fields[23].type);

    emitter->SetInterpolateTriangles(true);
    emitter->SetMaxNormalVelocity(4.0f);
    GameObject* otherGo;
    // A second emitter on which these setters were never called, so the values checked below must
    // come from the bytes read.
    MeshParticleEmitter* copy = NewEmitter<MeshParticleEmitter>(otherGo);
    ASSERT_TRUE(ReadObject(*copy, WriteObject(*emitter)));
    EXPECT_TRUE(copy->GetInterpolateTriangles());
    EXPECT_EQ(4.0f, copy->GetMaxNormalVelocity());
}
} // namespace
