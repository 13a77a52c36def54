/*
 * Draws an emitter's particles as quads whose corners are computed on the CPU in camera space.
 * UpdateRenderer shows or hides the renderer by particle count, GetParticleBox supplies both
 * bounds queries, and Render builds the particle-to-camera matrix, picks a shape, fills a dynamic
 * vertex chunk and draws it under an identity view matrix. The sorted mode reorders the emitter's
 * own array. Sorting uses static scratch buffers shared by all renderers, so two sorts must not
 * run at the same time.
 */
#include "Runtime/Filters/ParticleRenderer.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(ParticleRenderer, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(ParticleRenderer)

namespace
{
// Tile counts from a file or a script must not multiply into a huge allocation.
const int64_t kMaxUVFrames = 65536;
// Half the diagonal of a unit square: the padding of the bounds per unit of size.
const float kHalfDiagonal = 0.70710677f;
// Below this squared speed a particle has no direction to stretch along.
const float kMinSqrSpeed = 0.00001f;

struct ParticleVertex
{
    // The field order has to follow the channels Render asks the chunk for: position, normal,
    // colour, texture coordinate, or 12 + 12 + 4 + 8 bytes.
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(ParticleVertex) == 36, "four vertices of 36 bytes a particle");

// The view depths of the sorted mode, shared by every renderer.
std::vector<float>& SortDepths()
{
    // Render enlarges this when a particle count exceeds its size and does not shrink it, so later
    // frames can reuse the memory.
    static std::vector<float> depths;
    return depths;
}

// Writes one vertex and advances the caller's pointer, which is why it is taken by reference. The
// constant normal faces the viewer, since positions are in camera space, where the camera looks
// along negative z.
inline void PutCorner(ParticleVertex*& out, float x, float y, float z, const ColorRGBA32& color, float u, float v)
{
    out->position = Vector3f(x, y, z);
    out->normal = Vector3f(0.0f, 0.0f, 1.0f);
    out->color = color;
    out->u = u;
    out->v = v;
    ++out;
}

// The stretched shapes, four particles at a time (lane k for particle k):
// the square roots are reciprocal estimates refined by one Newton step,
// some 23 bits, far below a pixel at any screen size.
struct StretchSetup
{
    // The particle-to-camera matrix, each element in every lane.
    __m128 m[16];
    // The scaled camera velocity in particle space, subtracted from a particle's own velocity
    // before stretching.
    __m128 velocityOffset[3];
    float velocityScale, lengthScale, sizeSlope, sizeConstant;
    bool behind;
};

// Camera-space corners: [corner][lane].
struct StretchedCorners
{
    // The alignment is required by _mm_store_ps, which faults on an address that is not a multiple
    // of 16.
    alignas(16) float x[4][4];
    alignas(16) float y[4][4];
    alignas(16) float z[4][4];
};

inline __m128 RefinedInvSqrt(__m128 x)
{
    // One step of r (1.5 - 0.5 x r r). For x = 4 and an estimate of 0.49 it gives 0.49 x (1.5 -
    // 0.4802) = 0.4997. An x of 0 yields infinity and then NaN, so callers mask that lane out.
    const __m128 r = _mm_rsqrt_ps(x);
    const __m128 half = _mm_mul_ps(_mm_set1_ps(0.5f), x);
    return _mm_mul_ps(r, _mm_sub_ps(_mm_set1_ps(1.5f), _mm_mul_ps(half, _mm_mul_ps(r, r))));
}

inline __m128 Select(__m128 mask, __m128 a, __m128 b)
{
    // Takes a where the mask is set and b elsewhere. The mask lanes must be all ones or all zeros,
    // as SSE comparisons produce them.
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

inline void MultiplyPoints(const __m128* m, __m128 x, __m128 y, __m128 z, __m128& ox, __m128& oy, __m128& oz)
{
    // The matrix is column-major with its translation in elements 12 to 14. The fourth row is not
    // evaluated, so the matrix has to be affine.
    ox = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m[0], x), _mm_mul_ps(m[4], y)), _mm_mul_ps(m[8], z)), m[12]);
    oy = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m[1], x), _mm_mul_ps(m[5], y)), _mm_mul_ps(m[9], z)), m[13]);
    oz = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m[2], x), _mm_mul_ps(m[6], y)), _mm_mul_ps(m[10], z)), m[14]);
}

static_assert(offsetof(Particle, size) == offsetof(Particle, velocity) + 12 && sizeof(Particle) >= offsetof(Particle, size) + 4,
              "a particle's velocity and size load as four floats");

// Up to four particles; missing lanes repeat the first one.
void StretchFour(const Particle* particles, int n, const StretchSetup& setup, StretchedCorners& out)
{
    // Position and velocity of each particle (the floats after each ride
    // along), turned into one register per component.
    const Particle* p[4];
    // With n = 3, lane 3 reads particle 0 again, which keeps the loads inside the array. The
    // caller ignores the lanes from n on.
    for (int k = 0; k < 4; ++k)
        p[k] = &particles[k < n ? k : 0];
    __m128 x = _mm_loadu_ps(&p[0]->position.x), y = _mm_loadu_ps(&p[1]->position.x);
    __m128 z = _mm_loadu_ps(&p[2]->position.x), unusedP = _mm_loadu_ps(&p[3]->position.x);
    _MM_TRANSPOSE4_PS(x, y, z, unusedP);
    // Four floats from velocity.x on are the velocity and then the size, so after the transpose s
    // holds the four sizes.
    __m128 dx = _mm_loadu_ps(&p[0]->velocity.x), dy = _mm_loadu_ps(&p[1]->velocity.x);
    __m128 dz = _mm_loadu_ps(&p[2]->velocity.x), s = _mm_loadu_ps(&p[3]->velocity.x);
    _MM_TRANSPOSE4_PS(dx, dy, dz, s);
    dx = _mm_sub_ps(dx, setup.velocityOffset[0]);
    dy = _mm_sub_ps(dy, setup.velocityOffset[1]);
    dz = _mm_sub_ps(dz, setup.velocityOffset[2]);
    const __m128 zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f);

    // f = velocityScale + size x lengthScale / |v|, 0 for a particle at rest.
    const __m128 sqrSpeed = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    // The mask also clears the NaN that the inverse square root gives at zero speed.
    const __m128 moving = _mm_cmpgt_ps(sqrSpeed, _mm_set1_ps(kMinSqrSpeed));
    // Multiplying the velocity by f gives a stretch of |v| x velocityScale + size x lengthScale.
    // With size 2, length scale 2, velocity scale 0 and speed 4, f is 2 x 2 / 4 = 1 and the quad
    // is 4 long.
    const __m128 f = _mm_and_ps(moving, _mm_add_ps(_mm_set1_ps(setup.velocityScale),
                                                   _mm_mul_ps(_mm_mul_ps(s, _mm_set1_ps(setup.lengthScale)),
                                                              RefinedInvSqrt(sqrSpeed))));
    // The head at the particle, the other end along the velocity.
    __m128 ax, ay, az, bx, by, bz;
    MultiplyPoints(setup.m, x, y, z, ax, ay, az);
    // Negative puts the other end where the particle came from, positive where it is going.
    const __m128 sign = setup.behind ? _mm_set1_ps(-1.0f) : _mm_set1_ps(1.0f);
    const __m128 g = _mm_mul_ps(f, sign);
    MultiplyPoints(setup.m, _mm_add_ps(x, _mm_mul_ps(dx, g)), _mm_add_ps(y, _mm_mul_ps(dy, g)),
                   _mm_add_ps(z, _mm_mul_ps(dz, g)), bx, by, bz);
    // Half the width, limited by the depth of the far end b. Both ends use the same h, so the quad
    // does not taper in camera space.
    const __m128 h = _mm_mul_ps(
        _mm_min_ps(_mm_add_ps(_mm_mul_ps(bz, _mm_set1_ps(setup.sizeSlope)), _mm_set1_ps(setup.sizeConstant)), s), half);

    __m128 ex, ey;
    if (setup.behind)
    {
        // Across the line from the eye to the head: (head x (head - tail)).xy, scaled to h.
        const __m128 lx = _mm_sub_ps(ax, bx), ly = _mm_sub_ps(ay, by), lz = _mm_sub_ps(az, bz);
        // The cross product is at right angles to both the line of sight and the stretch, so the
        // width turns towards the eye.
        ex = _mm_sub_ps(_mm_mul_ps(ay, lz), _mm_mul_ps(az, ly));
        ey = _mm_sub_ps(_mm_mul_ps(az, lx), _mm_mul_ps(ax, lz));
        const __m128 l2 = _mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey));
        // A particle at rest, or one stretched exactly along the line of sight, has a zero cross
        // product. The mask turns k into 0 there, and the quad collapses to no area instead of
        // spreading NaN.
        const __m128 k = _mm_and_ps(_mm_cmpneq_ps(l2, zero), _mm_mul_ps(RefinedInvSqrt(l2), h));
        ex = _mm_mul_ps(ex, k);
        ey = _mm_mul_ps(ey, k);
    }
    else
    {
        // Perpendicular to the screen-space line, (1, 0) when it is too short.
        __m128 lx = _mm_sub_ps(bx, ax), ly = _mm_sub_ps(by, ay);
        // Taken before lx and ly are replaced, so tooShort and the inverse root refer to the real
        // length. In a short lane the line becomes (1, 0) and k is plain h.
        const __m128 l2 = _mm_add_ps(_mm_mul_ps(lx, lx), _mm_mul_ps(ly, ly));
        const __m128 tooShort = _mm_cmplt_ps(l2, _mm_set1_ps(kMinSqrSpeed));
        const __m128 one = _mm_set1_ps(1.0f);
        lx = Select(tooShort, one, lx);
        ly = Select(tooShort, zero, ly);
        const __m128 k = _mm_mul_ps(h, Select(tooShort, one, RefinedInvSqrt(l2)));
        // Turns the line by 90 degrees and scales it to h: a line of (3, 4) with h = 1 has k = 1/5
        // and gives (-0.8, 0.6).
        ex = _mm_mul_ps(_mm_sub_ps(zero, ly), k);
        ey = _mm_mul_ps(lx, k);
    }
    // Head and end, each moved to both sides of the line.
    auto put = [&out](int corner, __m128 x, __m128 y, __m128 z) {
        _mm_store_ps(out.x[corner], x);
        _mm_store_ps(out.y[corner], y);
        _mm_store_ps(out.z[corner], z);
    };
    // The corners run round the quad in the order putQuad assigns texture corners, so u grows from
    // the head to the other end.
    put(0, _mm_add_ps(ax, ex), _mm_add_ps(ay, ey), az);
    put(1, _mm_add_ps(bx, ex), _mm_add_ps(by, ey), bz);
    put(2, _mm_sub_ps(bx, ex), _mm_sub_ps(by, ey), bz);
    put(3, _mm_sub_ps(ax, ex), _mm_sub_ps(ay, ey), az);
}
} // namespace

// Back to front by view depth, stable: equal depths keep their order.
// Consecutive frames are nearly sorted, so adjacent swaps come first; when
// they run past a budget the rest is merge-sorted, which gives the same order
// because the swaps never pass equal depths. Depths that are not numbers
// compare false both ways, which no general sort accepts, so they stay with
// the swaps alone.
void SortParticlesByDepth(ParticleArray& particles, float* depth)
{
    // The depth array must hold at least as many entries as there are particles; both are permuted
    // together. Ascending order is back to front, because points ahead of the camera have negative
    // z: -10 comes before -2.
    const int count = (int)particles.size();
    bool finite = true;
    for (int k = 0; k < count && finite; ++k)
        finite = !std::isnan(depth[k]);
    // 100 particles may use 464 swaps before the merge sort takes over. A budget of -1 means no
    // limit and is chosen when a NaN is present; infinities compare properly and keep the normal
    // budget.
    long long budget = finite ? 4LL * count + 64 : -1;
    int i = 0;
    while (i < count - 1)
    {
        if (depth[i] > depth[i + 1])
        {
            if (budget == 0)
                break;
            if (budget > 0)
                --budget;
            std::swap(depth[i], depth[i + 1]);
            std::swap(particles[i], particles[i + 1]);
            // Steps back because the smaller depth just moved down may also belong before its new
            // neighbour. Depths 3, 1, 2 become 1, 3, 2, then 1, 2, 3, and the scan walks forward
            // to the end. At index 0 there is no earlier neighbour.
            if (i > 0)
                --i;
            else
                ++i;
        }
        else
            ++i;
    }
    // Reaching the last index means the swaps finished the job; this also covers zero or one
    // particle. Running out of budget leaves i short of it.
    if (i >= count - 1)
        return;

    static std::vector<int> order;
    static std::vector<float> sortedDepths;
    static ParticleArray sortedParticles;
    order.resize(count);
    for (int k = 0; k < count; ++k)
        order[k] = k;
    // Sorts indices, so whole particles are not moved about during the merge. The order continues
    // from the partly swapped arrays, whose equal depths still stand in their original order.
    std::stable_sort(order.begin(), order.end(), [depth](int a, int b) { return depth[a] < depth[b]; });
    sortedDepths.resize(count);
    sortedParticles.resize(count);
    for (int k = 0; k < count; ++k)
    {
        sortedDepths[k] = depth[order[k]];
        sortedParticles[k] = particles[order[k]];
    }
    // Copied back element by element, since the depths and the particles live in the caller's
    // storage and the static buffers are kept for the next sort.
    std::copy(sortedDepths.begin(), sortedDepths.end(), depth);
    for (int k = 0; k < count; ++k)
        particles[k] = sortedParticles[k];
}

ParticleRenderer::ParticleRenderer(BaseAllocator* allocator, int mode)
    : Renderer(allocator, mode, kRendererParticle)
    , m_StretchParticles(kBillboard)
    , m_LengthScale(2.0f)
    , m_VelocityScale(0.0f)
    , m_MaxParticleSize(0.25f)
    , m_UVAnimation{1, 1, 1.0f}
    , m_CameraVelocityScale(0.0f)
{
    // Stays hidden until UpdateRenderer finds particles.
    SetVisible(false);
}

void ParticleRenderer::Reset()
{
    Super::Reset();
    m_StretchParticles = kBillboard;
    m_LengthScale = 2.0f;
    m_VelocityScale = 0.0f;
    m_MaxParticleSize = 0.25f;
    m_UVAnimation.xTile = 1;
    m_UVAnimation.yTile = 1;
    m_UVAnimation.cycles = 1.0f;
    m_CameraVelocityScale = 0.0f;
}

void ParticleRenderer::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Passing the loaded value through the setter replaces an unknown mode with the plain
    // billboard. The frame table is then derived from the loaded tile counts.
    SetRenderMode(m_StretchParticles);
    RebuildUVFrames();
}

void ParticleRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as a negated comparison so that NaN is also replaced by 0; the cycles below use the
    // same form.
    if (!(m_MaxParticleSize > 0.0f))
        m_MaxParticleSize = 0.0f;
    if (m_UVAnimation.xTile < 2)
        m_UVAnimation.xTile = 1;
    if (m_UVAnimation.yTile < 2)
        m_UVAnimation.yTile = 1;
    if (!(m_UVAnimation.cycles > 0.0f))
        m_UVAnimation.cycles = 0.0f;
}

void ParticleRenderer::SetRenderMode(int mode)
{
    // Unknown shapes would draw unset corners.
    m_StretchParticles = (mode >= kBillboard && mode <= kVerticalBillboard) ? mode : kBillboard;
}

void ParticleRenderer::SetUVAnimationXTile(int v)
{
    // Clamped before the comparison, so 0 and 1 count as the same setting. An unchanged value
    // returns early and leaves frames given through SetUVTiles in place.
    v = std::max(v, 1);
    if (v == m_UVAnimation.xTile)
        return;
    m_UVAnimation.xTile = v;
    RebuildUVFrames();
}

void ParticleRenderer::SetUVAnimationYTile(int v)
{
    v = std::max(v, 1);
    if (v == m_UVAnimation.yTile)
        return;
    m_UVAnimation.yTile = v;
    RebuildUVFrames();
}

void ParticleRenderer::RebuildUVFrames()
{
    m_UVAnimation.xTile = std::max(m_UVAnimation.xTile, 1);
    m_UVAnimation.yTile = std::max(m_UVAnimation.yTile, 1);
    // An empty table stands for the whole texture. That is the result for a single tile and for a
    // sheet over the limit.
    m_UVFrames.clear();
    const int xTiles = m_UVAnimation.xTile, yTiles = m_UVAnimation.yTile;
    // Multiplied in 64 bits, because two large int counts could overflow before the limit is
    // tested: 100000 x 100000 is 10 billion.
    int64_t n = int64_t(xTiles) * int64_t(yTiles);
    if (n == 1)
        n = 0;
    if (n > kMaxUVFrames)
    {
        ErrorStringObject("Particle renderer: more than 65536 sprite-sheet frames; the sheet is drawn as one tile", this);
        return;
    }
    m_UVFrames.resize(size_t(n));
    for (int i = 0; i < int(n); ++i)
    {
        // Frames run left to right starting from the row with the highest v. In a sheet of 4 by 2,
        // frame 5 is row 1, column 1: x = 0.25, y = 1 - 0.5 - 0.5 = 0, width 0.25, height 0.5.
        const int row = i / xTiles;
        const int column = i - row * xTiles;
        m_UVFrames[i] = Rectf(float(column) / xTiles, 1.0f - 1.0f / yTiles - float(row) / yTiles, 1.0f / xTiles,
                              1.0f / yTiles);
    }
}

void ParticleRenderer::SetUVTiles(const Rectf* frames, int count)
{
    // Cleared first, so a null pointer, a count of zero or less, or too many frames all go back to
    // the whole texture. The tile counts are left alone, and the next change to one of them
    // replaces these frames.
    m_UVFrames.clear();
    if (count <= 0 || frames == nullptr)
        return;
    if (count > kMaxUVFrames)
    {
        ErrorStringObject("Particle renderer: more than 65536 sprite-sheet frames given; none are kept", this);
        return;
    }
    m_UVFrames.assign(frames, frames + count);
}

ParticleEmitter* ParticleRenderer::GetEmitter()
{
    return GetGameObjectPtr() != nullptr ? QueryComponent<ParticleEmitter>() : nullptr;
}

void ParticleRenderer::UpdateRenderer()
{
    if (ParticleEmitter* emitter = GetEmitter())
    {
        // Visibility is polled from the particle count, and the bounds are reported again while
        // there are particles because these can move between updates. Without an emitter there is
        // nothing to poll, so the renderer leaves the update list.
        const bool hasParticles = emitter->GetParticleCount() > 0;
        SetVisible(hasParticles);
        if (hasParticles)
            BoundsChanged();
    }
    else
        SetInUpdateList(false);
    Super::UpdateRenderer();
}

void ParticleRenderer::GetTransformPositionAndRotation(Vector3f& position, Quaternionf& rotation)
{
    // Position zero and no rotation remain in the outputs when there is no transform.
    position = Vector3f(0.0f, 0.0f, 0.0f);
    rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    if (Transform* transform = QueryComponent<Transform>())
        transform->GetPositionAndRotation(position, rotation);
}

// Gives the box in the space the emitter simulates in and reports which one that is. Without an
// emitter it returns false with a zero box and leaves worldSpace untouched, so callers set it
// first.
bool ParticleRenderer::GetParticleBox(AABB& out, bool& worldSpace)
{
    ParticleEmitter* emitter = GetEmitter();
    if (emitter == nullptr)
    {
        out = AABB::zero;
        return false;
    }
    const ParticleSystemInfo& info = emitter->GetInfo();
    worldSpace = info.useWorldSpace;
    MinMaxAABB box = info.aabb;
    if (m_StretchParticles == kStretchBehind)
    {
        for (const Particle& p : emitter->GetParticles())
        {
            const float sqrSpeed = SqrMagnitude(p.velocity);
            // Guards the division by the length below.
            if (sqrSpeed > kMinSqrSpeed)
            {
                const float length = std::sqrt(sqrSpeed);
                // Adds the tail end, which the emitter's box of positions does not include. With
                // speed 3, size 0.5, length scale 2 and velocity scale 0 the factor is 2 x 0.5 / 3
                // = 1/3, so the tail lies 1 unit behind.
                MinMaxBoxEncapsulatePoint(box, p.position - p.velocity * (m_VelocityScale + m_LengthScale * p.size / length));
            }
        }
    }
    // A square turned to any angle reaches half its diagonal from the centre: size 2 needs 2 x
    // 0.7071 = 1.414.
    const float pad = info.maxParticleSize * kHalfDiagonal;
    box.m_Min -= Vector3f(pad, pad, pad);
    box.m_Max += Vector3f(pad, pad, pad);
    out = MinMaxBoxToAABB(box);
    return true;
}

void ParticleRenderer::GetWorldAABB(AABB& out)
{
    AABB box;
    bool worldSpace = true;
    // The call comes first in the condition because it fills in worldSpace. A world-space box, or
    // the zero box, is passed on without a transform; GetLocalAABB mirrors this test.
    if (!GetParticleBox(box, worldSpace) || worldSpace)
    {
        out = box;
        return;
    }
    Vector3f position;
    Quaternionf rotation;
    GetTransformPositionAndRotation(position, rotation);
    TransformAABB(box, position, rotation, out);
}

void ParticleRenderer::GetLocalAABB(AABB& out)
{
    AABB box;
    bool worldSpace = false;
    if (!GetParticleBox(box, worldSpace) || !worldSpace)
    {
        out = box;
        return;
    }
    Vector3f position;
    Quaternionf rotation;
    GetTransformPositionAndRotation(position, rotation);
    InverseTransformAABB(box, position, rotation, out);
}

void ParticleRenderer::Render(int /*subsetIndex*/, const ChannelAssigns& channels)
{
    // 1. The emitter's particles.
    ParticleEmitter* emitter = GetEmitter();
    if (emitter == nullptr || emitter->GetParticleCount() == 0)
        return;
    // A reference to the emitter's array, so the sort in step 6 is seen by the emitter as well.
    ParticleArray& particles = emitter->GetParticles();
    const int count = (int)particles.size();

    // 2. The camera.
    Camera* camera = GetRenderManager().GetCurrentCamera();
    if (camera == nullptr)
        return;
    Transform* cameraTransform = camera->QueryComponent<Transform>();

    // 3. The axes of the flat modes.
    Vector3f axisA(1.0f, 0.0f, 0.0f), axisB(0.0f, 0.0f, 1.0f);
    if (m_StretchParticles == kVerticalBillboard && cameraTransform != nullptr)
    {
        const Vector3f forward = RotateVectorByQuat(cameraTransform->GetRotation(), Vector3f(0.0f, 0.0f, 1.0f));
        axisB = Vector3f(0.0f, 1.0f, 0.0f);
        // Up crossed with the view direction gives the horizontal axis across the view: a forward
        // of (0, 0, 1) yields (1, 0, 0). The quads stay upright and turn about the vertical with
        // the camera.
        axisA = NormalizeSafe(Cross(axisB, forward));
    }

    // 4. Particle space to camera space, and the camera's velocity in particle space.
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f matrix;
    // A private copy, since it may be combined with the object's transform below.
    std::memcpy(matrix.GetPtr(), device.GetViewMatrix(), sizeof(float) * 16);
    Vector3f cameraVelocity = camera->GetVelocity();
    if (!emitter->GetInfo().useWorldSpace)
    {
        Vector3f position;
        Quaternionf rotation;
        GetTransformPositionAndRotation(position, rotation);
        Matrix4x4f localToWorld, view = matrix;
        // Built from position and rotation alone, so the transform's scale does not enter the
        // matrix.
        localToWorld.SetTR(position, rotation);
        MultiplyMatrices4x4(&view, &localToWorld, &matrix);
        // The conjugate of a unit quaternion is its inverse, which takes the world velocity into
        // the emitter's local space.
        cameraVelocity = RotateVectorByQuat(QuaternionConjugate(rotation), cameraVelocity);
    }

    // 5. The size limit L(z) = z k + c.
    const float farWidth = camera->CalculateFarPlaneWorldSpaceLength();
    // In perspective the limit grows with distance, keeping the largest size on screen constant. A
    // far width of 200, a maximum size of 0.25 and a far plane at 100 give k = -0.5, so at z = -10
    // a particle is at most 5 wide. An orthographic view has the same limit, here 50, at all
    // depths.
    float sizeSlope = 0.0f, sizeConstant = 0.0f;
    if (camera->GetOrthographic())
        sizeConstant = farWidth * m_MaxParticleSize;
    else
        sizeSlope = -(farWidth * m_MaxParticleSize) / camera->GetFar();
    auto maxSizeAt = [&](float z) { return z * sizeSlope + sizeConstant; };

    // 6. Back to front, in the emitter's own array.
    if (m_StretchParticles == kSortedBillboard)
    {
        std::vector<float>& depths = SortDepths();
        if ((int)depths.size() < count)
            depths.resize(count);
        // The third row alone gives the view depth. Its translation is left out because adding one
        // constant to all depths does not alter their order.
        const float m2 = matrix.Get(2, 0), m6 = matrix.Get(2, 1), m10 = matrix.Get(2, 2);
        for (int i = 0; i < count; ++i)
        {
            const Vector3f& p = particles[i].position;
            depths[i] = m2 * p.x + m6 * p.y + m10 * p.z;
        }
        SortParticlesByDepth(particles, depths.data());
    }

    // 7. The frames a life plays through.
    const int frameCount = (int)m_UVFrames.size();
    const float framesOverLife = std::floor(frameCount * m_UVAnimation.cycles);

    // 8. The chunk.
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* memory = nullptr;
    // Four vertices a particle and no indices, as the chunk is drawn as quads. A refused chunk
    // ends the call before any vertex is written or the view matrix is changed.
    if (!vbo.GetChunk(kChannelMaskVertex | kChannelMaskNormal | kChannelMaskColor | kChannelMaskTexCoord0, 4 * count, 0,
                      kDrawQuads, &memory, nullptr))
        return;

    // 9. The quads.
    int drawMode = m_StretchParticles;
    // Sorting affects just the order and the vertical mode just the axes, both settled by now, so
    // the two share the corner code of the simpler shapes.
    if (drawMode == kSortedBillboard)
        drawMode = kBillboard;
    else if (drawMode == kVerticalBillboard)
        drawMode = kHorizontalBillboard;
    // Rotated forms; once chosen they hold for the later particles of the call.
    enum { kRotatedBillboard = 100, kRotatedHorizontalBillboard = 101 };
    const bool swapRedBlue = GetGraphicsCaps().needsVertexColorSwap;
    const Vector3f velocityOffset = cameraVelocity * m_CameraVelocityScale;
    // putQuad moves this on by four vertices. Both loops below must emit exactly one quad per
    // particle to fill the 4 x count vertices requested.
    ParticleVertex* out = static_cast<ParticleVertex*>(memory);
    // The frame, the colour and the four vertices of one particle's quad.
    auto putQuad = [&](const Particle& particle, const Vector3f& c0, const Vector3f& c1, const Vector3f& c2,
                       const Vector3f& c3) {
        Rectf uv(0.0f, 0.0f, 1.0f, 1.0f);
        if (frameCount > 0)
        {
            // Written so that a zero start energy reads as the end of life.
            float life = particle.energy / particle.startEnergy;
            // Zero divided by zero is NaN, which fails the comparison and becomes 0. Energy above
            // the starting value is held at 1.
            life = life > 0.0f ? std::min(life, 1.0f) : 0.0f;
            // With 8 frames and 2 cycles framesOverLife is 16. At life 0.4 the step is floor(16 x
            // 0.6) = 9, and 9 modulo 8 selects frame 1.
            const double index = std::fmod(std::floor(double(framesOverLife) * (1.0 - life)), double(frameCount));
            // The comparison also sends a NaN index to frame 0, which fmod returns when its first
            // argument is infinite.
            uv = m_UVFrames[index >= 0.0 ? size_t(index) : 0];
        }
        ColorRGBA32 color = particle.color;
        // Swapped in a local copy, so the emitter's colour keeps its channel order.
        if (swapRedBlue)
            std::swap(color.r, color.b);
        PutCorner(out, c0.x, c0.y, c0.z, color, uv.x, uv.y + uv.height);
        PutCorner(out, c1.x, c1.y, c1.z, color, uv.x + uv.width, uv.y + uv.height);
        PutCorner(out, c2.x, c2.y, c2.z, color, uv.x + uv.width, uv.y);
        PutCorner(out, c3.x, c3.y, c3.z, color, uv.x, uv.y);
    };
    // The stretched shapes ignore rotation: four particles at a time.
    const bool stretched = drawMode == kStretchBehind || drawMode == kStretchAhead;
    if (stretched)
    {
        StretchSetup setup;
        // Spread over the lanes once here, as these values are the same for all groups of four.
        for (int e = 0; e < 16; ++e)
            setup.m[e] = _mm_set1_ps(matrix.GetPtr()[e]);
        for (int c = 0; c < 3; ++c)
            setup.velocityOffset[c] = _mm_set1_ps(velocityOffset[c]);
        setup.velocityScale = m_VelocityScale;
        setup.lengthScale = m_LengthScale;
        setup.sizeSlope = sizeSlope;
        setup.sizeConstant = sizeConstant;
        setup.behind = drawMode == kStretchBehind;
        StretchedCorners corners;
        for (int first = 0; first < count; first += 4)
        {
            // Ten particles are handled as 4, 4 and 2. The inner loop stops at n, so the filler
            // lanes are not drawn.
            const int n = std::min(4, count - first);
            StretchFour(&particles[first], n, setup, corners);
            for (int k = 0; k < n; ++k)
                putQuad(particles[first + k], Vector3f(corners.x[0][k], corners.y[0][k], corners.z[0][k]),
                        Vector3f(corners.x[1][k], corners.y[1][k], corners.z[1][k]),
                        Vector3f(corners.x[2][k], corners.y[2][k], corners.z[2][k]),
                        Vector3f(corners.x[3][k], corners.y[3][k], corners.z[3][k]));
        }
    }
    // The other shapes, one particle at a time.
    for (int i = 0; !stretched && i < count; ++i)
    {
        const Particle& particle = particles[i];
        const Vector3f& p = particle.position;
        const float s = particle.size;
        const Vector3f view = matrix.MultiplyPoint3(p);
        if (particle.rotation != 0.0f)
        {
            // A later billboard without rotation still comes out right: angle 0 gives hc = h and
            // hn = 0, the same corners as the plain form.
            if (drawMode == kBillboard)
                drawMode = kRotatedBillboard;
            else if (drawMode == kHorizontalBillboard)
                drawMode = kRotatedHorizontalBillboard;
        }

        Vector3f c0, c1, c2, c3;
        switch (drawMode)
        {
        case kRotatedBillboard:
        {
            const float h = std::min(s, maxSizeAt(view.z)) * 0.5f;
            // The angle is in radians and turns the quad clockwise on screen: at a quarter turn hc
            // = 0 and hn = h, so the upper left corner c0 moves to the upper right.
            const float hc = h * std::cos(particle.rotation), hn = h * std::sin(particle.rotation);
            c0 = Vector3f(view.x - hc + hn, view.y + hn + hc, view.z);
            c1 = Vector3f(view.x + hc + hn, view.y + hc - hn, view.z);
            c2 = Vector3f(view.x + hc - hn, view.y - hn - hc, view.z);
            c3 = Vector3f(view.x - hc - hn, view.y + hn - hc, view.z);
            break;
        }
        case kHorizontalBillboard:
        {
            // The limit is taken half a diagonal farther away than the centre, because a flat quad
            // extends in depth. With k = -0.5, z = -10 and s = 2 it is 11.414 x 0.5 = 5.707.
            const float h = std::min(s, maxSizeAt(view.z - kHalfDiagonal * s)) * 0.5f;
            // The offsets are added in particle space and the corner is transformed afterwards, so
            // the quad keeps its plane when the camera turns. The billboard cases add theirs in
            // camera space instead.
            c0 = matrix.MultiplyPoint3(p - axisA * h + axisB * h);
            c1 = matrix.MultiplyPoint3(p + axisA * h + axisB * h);
            c2 = matrix.MultiplyPoint3(p + axisA * h - axisB * h);
            c3 = matrix.MultiplyPoint3(p - axisA * h - axisB * h);
            break;
        }
        case kRotatedHorizontalBillboard:
        {
            const float h = std::min(s, maxSizeAt(view.z)) * 0.5f;
            const float c = std::cos(particle.rotation), n = std::sin(particle.rotation);
            // The corners sit on the turned axes themselves, each h from the centre, with c0
            // opposite c2 and c1 opposite c3.
            c0 = matrix.MultiplyPoint3(p + (axisA * c + axisB * n) * h);
            c1 = matrix.MultiplyPoint3(p + (axisB * c - axisA * n) * h);
            c2 = matrix.MultiplyPoint3(p - (axisA * c + axisB * n) * h);
            c3 = matrix.MultiplyPoint3(p + (axisA * n - axisB * c) * h);
            break;
        }
        default: // kBillboard
        {
            // The smaller of the particle's size and the limit at its depth, halved: size 2 under
            // a limit of 5 gives h = 1.
            const float h = std::min(s, maxSizeAt(view.z)) * 0.5f;
            c0 = Vector3f(view.x - h, view.y + h, view.z);
            c1 = Vector3f(view.x + h, view.y + h, view.z);
            c2 = Vector3f(view.x + h, view.y - h, view.z);
            c3 = Vector3f(view.x - h, view.y - h, view.z);
            break;
        }
        }

        putQuad(particle, c0, c1, c2, c3);
    }

    // 10. - 11. Drawn in camera space.
    vbo.ReleaseChunk(4 * count, 0);
    // The corners already went through the view matrix, so the device must not apply it again. The
    // values are copied out first because the pointer refers to the device's current matrix, and
    // they are put back after the draw for whatever is rendered next.
    float savedView[16];
    std::copy(device.GetViewMatrix(), device.GetViewMatrix() + 16, savedView);
    device.SetViewMatrix(IdentityMatrix4x4.GetPtr());
    vbo.DrawChunk(&channels, 2 * count);
    device.SetViewMatrix(savedView);
}
