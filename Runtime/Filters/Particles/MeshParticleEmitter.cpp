/*
 * Places newly emitted particles on a mesh: on its vertices in turn, on random vertices, or at
 * random points inside the triangles of submesh 0. SetupParticles checks the mesh, gathers its
 * arrays and matrices into one MeshData, then runs one loop for the chosen mode. Each placement
 * helper works out a scaled offset and a normal and hands them to FinishParticle, which sets
 * position, velocity, rotation, colour and size. The helpers share one random generator, so the
 * order of their draws is part of the result. The vertex cursor outlives the call and lets
 * systematic mode carry on where it stopped.
 */
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(MeshParticleEmitter, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(MeshParticleEmitter)

struct MeshParticleEmitter::MeshData
{
    // Borrowed from the mesh, not owned: the struct lives only for one SetupParticles call.
    const Vector3f* positions;
    const Vector3f* normals;  // null when the mesh has none
    const uint16_t* indices;  // submesh 0
    int vertexCount;
    int indexCount;
    int triangleCount;
    // Scale and shear of the world matrix, and the normal matrix of R x S.
    Matrix4x4f scale;
    Matrix3x3f normalMatrix;
    Vector3f velocityOffset;
    Matrix3x3f rotation;
    float deltaTime;
};

namespace
{
// Compares indices, not positions: two different indices at the same point still count as a proper
// triangle.
bool IsDegenerate(uint32_t a, uint32_t b, uint32_t c)
{
    return a == b || b == c || a == c;
}

// The strip triangle ending at index k.
bool StripTriangleIsDegenerate(const uint16_t* indices, int k)
{
    // Needs k >= 2. In the strip 0 1 2 2 3 3 4 5, k = 2 and k = 7 give proper triangles; k = 3 to
    // 6 only join them.
    return IsDegenerate(indices[k - 2], indices[k - 1], indices[k]);
}

// Guards the redraw loop in SetupStripTriangleParticle, which would never end on a strip without a
// proper triangle. Fewer than three indices give false.
bool StripHasProperTriangle(const uint16_t* indices, int indexCount)
{
    for (int k = 2; k < indexCount; ++k)
        if (!StripTriangleIsDegenerate(indices, k))
            return true;
    return false;
}
} // namespace

MeshParticleEmitter::MeshParticleEmitter(BaseAllocator* allocator, int mode)
    : ParticleEmitter(allocator, mode)
    , m_InterpolateTriangles(false)
    , m_Systematic(false)
    , m_MinNormalVelocity(0.0f)
    , m_MaxNormalVelocity(0.0f)
    , m_VertexIndex(0)
{
}

void MeshParticleEmitter::Reset()
{
    // The cursor and the mesh reference are not touched here.
    Super::Reset();
    m_InterpolateTriangles = false;
    m_Systematic = false;
    m_MinNormalVelocity = 0.0f;
    m_MaxNormalVelocity = 0.0f;
}

void MeshParticleEmitter::SetupParticles(ParticleArray& particles, const Vector3f& velocityOffset,
                                         const Matrix3x3f& rotation, int firstIndex)
{
    // Without a mesh with triangles, or with 32-bit indices, the new
    // particles are left unset; else the mesh's data and the emitter's
    // scale are gathered once, and each particle is placed by mode.
    Mesh* mesh = m_Mesh.Dereference();
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0 || mesh->GetSubMesh(0).indexCount == 0)
    {
        SetUnsetParticles(particles, firstIndex);
        return;
    }
    // The index data is read below as uint16_t, so wider indices would be misread.
    if (!mesh->Uses16BitIndices())
    {
        ErrorString("Mesh particle emitter requires 16 bit index buffers. Please use a mesh with fewer vertices.");
        SetUnsetParticles(particles, firstIndex);
        return;
    }

    const SubMesh& submesh = mesh->GetSubMesh(0);
    MeshData data;
    data.vertexCount = (int)mesh->GetVertexCount();
    data.positions = mesh->GetVertices().data();
    // Normals are looked up with the same indices as positions, so a shorter array is treated as
    // no normals at all.
    data.normals = mesh->GetNormals().size() >= mesh->GetVertexCount() && data.vertexCount > 0
                       ? mesh->GetNormals().data() : nullptr;
    data.indices = reinterpret_cast<const uint16_t*>(mesh->GetSubMeshIndexData(0));
    data.indexCount = (int)submesh.indexCount;
    data.triangleCount = (int)submesh.triangleCount;
    data.velocityOffset = velocityOffset;
    data.rotation = rotation;
    data.deltaTime = GetTimeManager().GetDeltaTime();

    // Normals go through the inverse transpose of the rotation and scale.
    GetGameObject().QueryComponent<Transform>()->GetWorldScaleMatrixNonUniform(data.scale);
    Matrix3x3f scale3;
    CopyMatrix4x4To3x3(scale3, data.scale);
    // Built as rotation times scale, so transformed normals come out already rotated, while
    // offsets are only scaled until FinishParticle.
    data.normalMatrix = rotation;
    data.normalMatrix.MultiplyInPlace(scale3);
    data.normalMatrix.InvertTranspose();

    ParticleSystemInfo& info = GetInfo();
    // By mode.
    if (m_Systematic)
    {
        if (data.vertexCount == 0)
        {
            SetUnsetParticles(particles, firstIndex);
            return;
        }
        // The cursor may come from a mesh with more vertices, so it is checked before use. With 4
        // vertices and the cursor at 3, three new particles take vertices 3, 0 and 1, and the next
        // call starts at 2.
        if (m_VertexIndex < 0 || m_VertexIndex >= data.vertexCount)
            m_VertexIndex = 0;
        for (size_t i = (size_t)firstIndex; i < particles.size(); ++i)
        {
            SetupVertexParticle(particles[i], data, m_VertexIndex);
            MinMaxBoxEncapsulatePoint(info.aabb, particles[i].position);
            if (++m_VertexIndex >= data.vertexCount)
                m_VertexIndex = 0;
        }
    }
    else if (m_InterpolateTriangles)
    {
        // A submesh that names no proper triangle, or claims more triangles
        // than its indices hold, emits nothing. (The mesh keeps its indices
        // within its index buffer and its vertices.)
        const bool strip = submesh.isTriStrip != 0;
        const size_t firstByte = submesh.firstByte;
        // The start is compared with the buffer size before the unsigned subtraction, which would
        // otherwise wrap. With 24 bytes and firstByte 12, six indices fit and seven do not.
        const bool indicesFit = firstByte % 2 == 0 && firstByte <= mesh->GetIndexBuffer().size() &&
                                (mesh->GetIndexBuffer().size() - firstByte) / 2 >= (size_t)data.indexCount;
        // A list needs three indices per triangle, multiplied in 64 bits so that a huge count
        // cannot overflow. A strip is judged by its indices alone.
        bool usable = indicesFit && data.indexCount >= 3;
        if (usable && strip)
            usable = StripHasProperTriangle(data.indices, data.indexCount);
        else if (usable)
            usable = data.triangleCount >= 1 && (int64_t)data.triangleCount * 3 <= data.indexCount;
        if (!usable)
        {
            // Unlike the unset cases, this removes the new particles from the array and keeps
            // those before firstIndex.
            particles.resize((size_t)firstIndex);
            return;
        }
        for (size_t i = (size_t)firstIndex; i < particles.size(); ++i)
        {
            if (strip)
                SetupStripTriangleParticle(particles[i], data);
            else
                SetupListTriangleParticle(particles[i], data);
            MinMaxBoxEncapsulatePoint(info.aabb, particles[i].position);
        }
    }
    else
    {
        if (data.vertexCount == 0)
        {
            SetUnsetParticles(particles, firstIndex);
            return;
        }
        XorshiftRandom& random = GetMeshParticleEmitterRandom();
        for (size_t i = (size_t)firstIndex; i < particles.size(); ++i)
        {
            // Drawn before the particle's energy.
            const int vertex = RangeInt(random, 0, data.vertexCount);
            SetupVertexParticle(particles[i], data, vertex);
            MinMaxBoxEncapsulatePoint(info.aabb, particles[i].position);
        }
    }
}

void MeshParticleEmitter::SetupVertexParticle(Particle& p, const MeshData& data, int vertex)
{
    // Energy, then the vertex's scaled position and turned normal.
    InitParticleEnergy(GetMeshParticleEmitterRandom(), p, data.deltaTime);
    const Vector3f offset = data.scale.MultiplyPoint3(data.positions[vertex]);
    const Vector3f normal = data.normals != nullptr
                                ? NormalizeVector3ByInvSqrt(data.normalMatrix.MultiplyVector3(data.normals[vertex]))
                                : Vector3f::zero;
    FinishParticle(p, data, offset, normal);
}

void MeshParticleEmitter::SetupStripTriangleParticle(Particle& p, const MeshData& data)
{
    XorshiftRandom& random = GetMeshParticleEmitterRandom();
    // Energy is drawn before the triangle here, the reverse of the random vertex mode.
    InitParticleEnergy(random, p, data.deltaTime);
    // A random triangle of the strip; joining triangles are skipped; the strip is known to hold a proper one.
    int k = RangeInt(random, 2, data.indexCount);
    while (StripTriangleIsDegenerate(data.indices, k))
    {
        // After a degenerate pick, draw again and walk forward to the next proper triangle. In the
        // strip 0 1 2 2 3 3 4 5, a redraw of 5 walks to 7. A walk that ends on a degenerate tail
        // makes the outer loop draw again.
        k = RangeInt(random, 2, data.indexCount);
        while (StripTriangleIsDegenerate(data.indices, k) && k + 1 < data.indexCount)
            ++k;
    }
    // Corner order does not matter, since the normal comes from the vertices and not from the
    // winding.
    SetupTriangleParticle(p, data, data.indices[k - 2], data.indices[k - 1], data.indices[k]);
}

void MeshParticleEmitter::SetupListTriangleParticle(Particle& p, const MeshData& data)
{
    XorshiftRandom& random = GetMeshParticleEmitterRandom();
    InitParticleEnergy(random, p, data.deltaTime);
    // Picked by index, not weighted by area. k = 1 reads indices 3, 4 and 5.
    const int k = RangeInt(random, 0, data.triangleCount);
    SetupTriangleParticle(p, data, data.indices[3 * k], data.indices[3 * k + 1], data.indices[3 * k + 2]);
}

void MeshParticleEmitter::SetupTriangleParticle(Particle& p, const MeshData& data, uint32_t i0, uint32_t i1, uint32_t i2)
{
    const Vector3f w = RandomBarycentricCoord(GetMeshParticleEmitterRandom());
    // Corners (0,0,0), (4,0,0) and (0,4,0) with weights 0.5, 0.25 and 0.25 give (1,1,0).
    const Vector3f point = data.positions[i0] * w.x + data.positions[i1] * w.y + data.positions[i2] * w.z;
    const Vector3f offset = data.scale.MultiplyPoint3(point);
    Vector3f normal = Vector3f::zero;
    if (data.normals != nullptr)
    {
        // A blend of unit normals is usually shorter than one, so the length is restored after the
        // matrix.
        const Vector3f n = data.normals[i0] * w.x + data.normals[i1] * w.y + data.normals[i2] * w.z;
        normal = NormalizeVector3ByInvSqrt(data.normalMatrix.MultiplyVector3(n));
    }
    FinishParticle(p, data, offset, normal);
}

void MeshParticleEmitter::FinishParticle(Particle& p, const MeshData& data, const Vector3f& offset, const Vector3f& normal)
{
    XorshiftRandom& random = GetMeshParticleEmitterRandom();
    // Position along the frame's path, velocity along the normal and at
    // random, rotation, colour and size.
    p.position = SpreadAlongFrame(random, data.velocityOffset, data.deltaTime);
    p.position += data.rotation.MultiplyVector3(offset);
    // Drawn even when the normal is zero, so the sequence of calls does not depend on the mesh
    // having normals.
    const float normalSpeed = random.Range(m_MinNormalVelocity, m_MaxNormalVelocity);
    // The normal is already rotated and must not be turned again. A speed of 2 along (0,1,0) adds
    // (0,2,0).
    p.velocity = data.velocityOffset + normal * normalSpeed;
    p.velocity += RandomVelocity(random, data.rotation);
    // No tangent velocity on a mesh.
    InitRotation(random, p);
    InitColorAndSize(random, p);
}
