#pragma once
// Draws the particles of the emitter on its game object: one camera-space
// quad per particle, built straight into the device's dynamic buffer and
// sent with one draw call per material pass. The quad's shape, a size limit
// relative to the viewport and a sprite-sheet animation over the particle's
// life are chosen here; the bounds come from the emitter's info block.
#include <vector>

#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Math/Rect.h"

class ParticleEmitter;

enum ParticleRenderMode
{
    kBillboard = 0,
    kStretchAhead = 1,
    kSortedBillboard = 2,
    kStretchBehind = 3,
    kHorizontalBillboard = 4,
    kVerticalBillboard = 5,
};

// The sprite sheet: x by y tiles, played `cycles` times over a particle's life.
struct UVAnimation
{
    int xTile;
    int yTile;
    float cycles;

    static const char* GetTypeString() { return "UVAnimation"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(xTile, "x Tile", 2048);
        transfer.Transfer(yTile, "y Tile", 2048);
        transfer.Transfer(cycles, "cycles", 2048);
    }
};

class ParticleRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    ParticleRenderer(BaseAllocator* allocator, int mode);

    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void GetWorldAABB(AABB& out) override;
    void GetLocalAABB(AABB& out) override;
    void UpdateRenderer() override;
    // The subset is not used: every particle is drawn for each pass.
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // The frame rectangles from the tile counts (none for a single tile).
    void RebuildUVFrames();
    void SetUVTiles(const Rectf* frames, int count);
    const std::vector<Rectf>& GetUVFrames() const { return m_UVFrames; }

    // A mode outside the six known ones is stored as kBillboard.
    int GetRenderMode() const { return m_StretchParticles; }
    void SetRenderMode(int mode);
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float v) { m_LengthScale = v; }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float v) { m_VelocityScale = v; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    void SetCameraVelocityScale(float v) { m_CameraVelocityScale = v; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float v) { m_MaxParticleSize = v; }
    // Below 1 stores 1; a changed count rebuilds the frames.
    int GetUVAnimationXTile() const { return m_UVAnimation.xTile; }
    void SetUVAnimationXTile(int v);
    int GetUVAnimationYTile() const { return m_UVAnimation.yTile; }
    void SetUVAnimationYTile(int v);
    float GetUVAnimationCycles() const { return m_UVAnimation.cycles; }
    void SetUVAnimationCycles(float v) { m_UVAnimation.cycles = v < 0.0f ? 0.0f : v; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    ParticleEmitter* GetEmitter();
    // The box around the particles in their own space, tails and padding
    // included; false (and the zero box) without an emitter.
    bool GetParticleBox(AABB& out, bool& worldSpace);
    // The transform's world position and rotation; its scale never applies to particles.
    void GetTransformPositionAndRotation(Vector3f& position, Quaternionf& rotation);

    int m_StretchParticles;
    float m_LengthScale;
    float m_VelocityScale;
    float m_MaxParticleSize;
    UVAnimation m_UVAnimation;
    float m_CameraVelocityScale;
    std::vector<Rectf> m_UVFrames;
};

// The sorted mode's order: ascending depth (camera space looks down -z, so
// farthest first), both arrays swapped together, in place and stable.
void SortParticlesByDepth(ParticleArray& particles, float* depth);

template<class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale", 0);
    transfer.Transfer(m_StretchParticles, "m_StretchParticles", 2048);
    transfer.Transfer(m_LengthScale, "m_LengthScale", 2048);
    transfer.Transfer(m_VelocityScale, "m_VelocityScale", 0);
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize", 0);
    transfer.Transfer(m_UVAnimation, "UV Animation", 0);
}
