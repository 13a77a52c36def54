#pragma once
// Particles born on the vertices or triangles of a mesh, optionally pushed
// out along its normals. The mesh filter of the same game object hands its
// mesh over whenever it changes.
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"

class MeshParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(MeshParticleEmitter, ParticleEmitter)
    DECLARE_OBJECT_SERIALIZE()
public:
    MeshParticleEmitter(BaseAllocator* allocator, int mode);

    void Reset() override;
    void SetupParticles(ParticleArray& particles, const Vector3f& velocityOffset, const Matrix3x3f& rotation,
                        int firstIndex) override;

    // No reference is counted: the mesh is looked up at every emission.
    void SetMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    bool GetInterpolateTriangles() const { return m_InterpolateTriangles; }
    void SetInterpolateTriangles(bool v) { m_InterpolateTriangles = v; }
    bool GetSystematic() const { return m_Systematic; }
    void SetSystematic(bool v) { m_Systematic = v; }
    float GetMinNormalVelocity() const { return m_MinNormalVelocity; }
    void SetMinNormalVelocity(float v) { m_MinNormalVelocity = v; }
    float GetMaxNormalVelocity() const { return m_MaxNormalVelocity; }
    void SetMaxNormalVelocity(float v) { m_MaxNormalVelocity = v; }
    int GetSystematicCursor() const { return m_VertexIndex; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // What one emission call reads of the mesh, with the matrices it is placed through.
    struct MeshData;

private:
    void SetupVertexParticle(Particle& p, const MeshData& data, int vertex);
    void SetupStripTriangleParticle(Particle& p, const MeshData& data);
    void SetupListTriangleParticle(Particle& p, const MeshData& data);
    void SetupTriangleParticle(Particle& p, const MeshData& data, uint32_t i0, uint32_t i1, uint32_t i2);
    void FinishParticle(Particle& p, const MeshData& data, const Vector3f& offset, const Vector3f& normal);

    bool m_InterpolateTriangles;
    bool m_Systematic;
    float m_MinNormalVelocity;
    float m_MaxNormalVelocity;
    // The next vertex in systematic mode; not persisted.
    int m_VertexIndex;
    PPtr<Mesh> m_Mesh;
};

template<class TransferFunction>
void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles", 0);
    transfer.Transfer(m_Systematic, "m_Systematic", 0);
    transfer.Align();
    transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity", 0);
    transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity", 0);
    transfer.Transfer(m_Mesh, "m_Mesh", 0);
}
