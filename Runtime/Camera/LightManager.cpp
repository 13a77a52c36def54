/*
 * Keeps a slot list of registered lights with one main directional light, and turns it into
 * per-object light choices and device state. For an object, FindObjectLights leaves pairs sorted
 * by importance in a scratch buffer; the two object setup methods read them and append a block
 * with trailing light pointers to an output buffer. The free functions at the end then load such a
 * block, or a plain list of lights, into the device. Both buffers can move when they grow, so code
 * holds offsets while appending and takes pointers afterwards.
 */
#include "Runtime/Camera/LightManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Fixed-function lights an object takes at most, whatever the device allows.
const int kMaxObjectVertexLights = 8;
// Per-vertex lights of the forward base pass.
const int kMaxForwardVertexLights = 4;
// Half-size of the box stored for a directional light, which has no position to bound.
// FindObjectLights does not test that box.
const float kDirectionalExtent = 1000000.0f;
// Large enough to rank lights by render mode before brightness: at a plain importance of 5, an
// important light scores 1005, an automatic one 5 and a not-important one -995. CalculateLightFade
// uses the same number to recognise neighbours of different modes.
const float kImportantBias = 1000.0f;

// The weights add up to 1, so a grey of value v has luminance v.
float Luminance(const ColorRGBAf& c)
{
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

float RenderModeBias(int mode)
{
    if (mode == kLightRenderModeImportant)
        return kImportantBias;
    if (mode == kLightRenderModeNotImportant)
        return -kImportantBias;
    return 0.0f;
}

// Strict on every axis, so boxes that only touch do not overlap.
bool BoxesOverlap(const Vector3f& centerA, const Vector3f& extentA, const AABB& b)
{
    // Written as a negated "less than" so that a NaN in a centre or extent counts as no overlap.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(centerA[i] - b.m_Center[i]) < extentA[i] + b.m_Extent[i]))
            return false;
    return true;
}

int DeviceLightLimit()
{
    return std::min(gGraphicsCaps.maxLights, (int)kMaxObjectVertexLights);
}

// The spot's frustum in the object's space; false when the local box lies
// wholly behind one of its planes.
bool SpotReachesBox(const Light& light, const AABB& localBounds, const Matrix4x4f& localToWorld)
{
    // Negates z after the light's own transform, so a point in front of the light at +z enters the
    // projection at -z.
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    Matrix4x4f lightFromObject;
    MultiplyMatrices4x4(&light.GetWorldToLightMatrix(), &localToWorld, &lightFromObject);
    MultiplyMatrices4x4(&flip, &lightFromObject, &lightFromObject);
    Matrix4x4f projection;
    // The far plane lies at the light's range, so a box inside the cone's directions but beyond
    // the range is rejected as well.
    projection.SetPerspectiveCotan(light.GetSpotCotangent(), 0.0001f, light.GetRange());
    Matrix4x4f clip;
    MultiplyMatrices4x4(&projection, &lightFromObject, &clip);
    // Planes taken from the combined object-to-clip matrix come out in the object's space, which
    // is why the local box can be tested without transforming it.
    Plane planes[6];
    ExtractFrustumPlanesFromMatrix(clip, planes);
    return IntersectAABBFrustum(localBounds, planes);
}

// The point's sphere against the local box, in the object's space.
bool PointReachesBox(const Light& light, const AABB& localBounds, const Matrix4x4f& localToWorld, float scaleFactor)
{
    const Vector3f offset = light.GetWorldPosition() - localToWorld.GetPosition();
    // The columns carry the object's uniform scale, so the dot products are
    // the local position times the scale squared.
    const Vector3f column0(localToWorld[0], localToWorld[1], localToWorld[2]);
    const Vector3f column1(localToWorld[4], localToWorld[5], localToWorld[6]);
    const Vector3f column2(localToWorld[8], localToWorld[9], localToWorld[10]);
    // With an object scale of 2 the factor is 0.5. A light 6 units away along the object's x axis
    // gives a dot product of 12, times 0.25 is 3 local units, and a range of 4 shrinks to 2 to
    // match.
    const float toLocal = scaleFactor * scaleFactor;
    const Vector3f local(Dot(column0, offset) * toLocal, Dot(column1, offset) * toLocal, Dot(column2, offset) * toLocal);
    const float radius = light.GetRange() * scaleFactor;
    // Squares are compared to avoid a root. The test is strict, so a sphere that just touches the
    // box does not reach it, and neither does a light of range 0.
    return SqrDistancePointAABB(local, localBounds) < radius * radius;
}

// Call this after the last append: growth may move the bytes, so the offset stays good where an
// earlier pointer would not.
template<class T> T* BlockAt(LightDataBuffer& buffer, size_t offset)
{
    return buffer.At<T>(offset);
}

// Pairs start on a pointer boundary whatever the caller left in the buffer.
size_t AlignScratch(LightDataBuffer& scratch)
{
    // Rounds the size up to a multiple of the alignment, a power of two: with 8, a size of 13
    // becomes (13 + 7) & ~7 = 16. A size that is already aligned is unchanged, so a second call
    // returns the same offset.
    const size_t alignment = alignof(ObjectLightPair);
    const size_t start = (scratch.size() + alignment - 1) & ~(alignment - 1);
    scratch.resize(start);
    return start;
}

// The guard also stops a negative count from becoming a huge unsigned byte size.
void AppendLights(LightDataBuffer& output, Light* const* lights, int count)
{
    if (count > 0)
        output.Append(lights, sizeof(Light*) * count);
}
} // namespace

// ---------------------------------------------------------------- buffer

LightDataBuffer::LightDataBuffer(size_t initialCapacity) : m_Data(nullptr), m_Capacity(0), m_Size(0)
{
    // Grow doubles what it is asked for when the buffer is empty, so an initial capacity of 64
    // allocates 128 bytes. Zero allocates nothing until the first resize.
    if (initialCapacity > 0)
        Grow(initialCapacity);
}

LightDataBuffer::~LightDataBuffer()
{
    std::free(m_Data);
}

// From a capacity of 64, needing 100 gives 128, while needing 200 gives 400 because 128 is too
// small. The old bytes are kept but may move, which invalidates pointers from data() and At().
void LightDataBuffer::Grow(size_t needed)
{
    size_t capacity = m_Capacity * 2;
    if (capacity < needed)
        capacity = needed * 2;
    void* data = std::realloc(m_Data, capacity);
    // Thrown before the members change, so after a failure the old storage is still owned and
    // still holds its contents.
    if (data == nullptr)
        throw std::bad_alloc();
    m_Data = static_cast<uint8_t*>(data);
    m_Capacity = capacity;
}

// Shrinking keeps the storage, which lets callers roll the scratch buffer back cheaply. Bytes
// gained by growing are not initialised.
void LightDataBuffer::resize(size_t size)
{
    if (size > m_Capacity)
        Grow(size);
    m_Size = size;
}

// The reserved bytes hold leftovers until the caller fills them.
size_t LightDataBuffer::Append(size_t bytes)
{
    const size_t offset = m_Size;
    resize(m_Size + bytes);
    return offset;
}

// The source must not point into this buffer, because the space is made first and that may move
// the storage.
size_t LightDataBuffer::Append(const void* source, size_t bytes)
{
    const size_t offset = Append(bytes);
    // An empty append may come with a null source, which memcpy does not accept even for zero
    // bytes.
    if (bytes > 0)
        std::memcpy(m_Data + offset, source, bytes);
    return offset;
}

// ---------------------------------------------------------------- the list

LightManager::LightManager() : m_MainLight(nullptr), m_MainScore(0.0f)
{
}

// The list holds plain pointers and does not delete the lights.
LightManager::~LightManager()
{
}

// The box is a snapshot: after a light moves or changes range, UpdateLight has to run or the first
// box test in FindObjectLights works with the old place. The finer spot and point tests read the
// light itself.
LightListEntry LightManager::MakeEntry(Light* light) const
{
    LightListEntry entry;
    if (light->GetType() == kLightDirectional)
    {
        entry.center = Vector3f(0.0f, 0.0f, 0.0f);
        entry.extents = Vector3f(kDirectionalExtent, kDirectionalExtent, kDirectionalExtent);
    }
    else
    {
        const float range = light->GetRange();
        entry.center = light->GetWorldPosition();
        entry.extents = Vector3f(range, range, range);
    }
    entry.light = light;
    return entry;
}

// The light must not be null, since its type is read at once. Duplicates are not looked for, so
// adding a light twice gives it two entries.
int LightManager::AddLight(Light* light)
{
    int index = -1;
    for (uint32_t i = 0; i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].light == nullptr)
        {
            index = (int)i;
            break;
        }
    }
    if (index == -1)
    {
        // Capacity goes 1, 2, 4, 8 and so on, so repeated adds seldom reallocate. The new entry is
        // uninitialised until MakeEntry's result is stored below.
        const uint32_t count = m_Entries.size();
        if (count + 1 > m_Entries.capacity())
            m_Entries.reserve(m_Entries.capacity() == 0 ? 1 : m_Entries.capacity() * 2);
        m_Entries.resize_uninitialized(count + 1);
        index = (int)count;
    }
    m_Entries[index] = MakeEntry(light);
    // Runs after the entry is stored, so that a rescan of the list would see the new light.
    UpdateMainLight(light);
    return index;
}

void LightManager::RemoveLight(Light* light, int index)
{
    // An index another list handed out names nothing here.
    if (index < 0 || index >= (int)m_Entries.size() || m_Entries[index].light != light)
        return;
    // The slot is emptied instead of erased, which keeps the other lights' indices valid. It has
    // to be emptied before the search below, or the removed light could be chosen again.
    m_Entries[index].light = nullptr;
    if (light == m_MainLight)
        FindMainLight();
}

// Refreshes just the stored box. The choice of main light is not revisited here; that takes a
// separate UpdateMainLight call.
void LightManager::UpdateLight(Light* light, int index)
{
    if (index < 0 || index >= (int)m_Entries.size() || m_Entries[index].light != light)
        return;
    m_Entries[index] = MakeEntry(light);
}

// List order is slot order, so a light that reused a freed slot can come before lights registered
// earlier.
std::vector<Light*> LightManager::GetLights() const
{
    std::vector<Light*> lights;
    for (const LightListEntry& entry : m_Entries)
        if (entry.light != nullptr)
            lights.push_back(entry.light);
    return lights;
}

// A score of 0 rules a light out, as both callers demand more than 0. A white light of intensity 1
// scores 1, or 16 with shadows, so it beats an unshadowed white light of any intensity below 16.
float LightManager::MainLightScore(const Light& light)
{
    if (light.GetType() != kLightDirectional || light.GetRenderMode() == kLightRenderModeNotImportant ||
        light.GetBakedMode() == 2)
        return 0.0f;
    float score = Luminance(light.GetColor()) * light.GetIntensity();
    if (light.GetShadows() != 0)
        score *= 16.0f;
    return score;
}

void LightManager::UpdateMainLight(Light* light)
{
    // The light's score.
    const float score = MainLightScore(*light);
    // A main light that lost score: the list is searched again.
    if (light == m_MainLight && m_MainScore > score)
    {
        // The other lights' scores are not stored, so a full scan is needed to learn whether one
        // of them now ranks higher.
        FindMainLight();
        return;
    }
    // A brighter light takes over.
    if ((m_MainLight == nullptr || score > m_MainScore) && score > 0.0f)
    {
        // Also reached when the current main light itself gained score, which refreshes the stored
        // value. On a tie with another light the current one stays.
        m_MainLight = light;
        m_MainScore = score;
    }
}

// The comparison is strict, so among equal scores the lowest slot wins. If no light scores above 0
// the main light stays null.
void LightManager::FindMainLight()
{
    m_MainLight = nullptr;
    m_MainScore = 0.0f;
    for (const LightListEntry& entry : m_Entries)
    {
        if (entry.light == nullptr)
            continue;
        const float score = MainLightScore(*entry.light);
        if ((m_MainLight == nullptr || score > m_MainScore) && score > 0.0f)
        {
            m_MainLight = entry.light;
            m_MainScore = score;
        }
    }
}

// ---------------------------------------------------------------- one object's lights

int LightManager::FindObjectLights(const AABB& worldBounds, const AABB& localBounds, const Matrix4x4f& localToWorld,
                                   float scaleFactor, uint32_t layerMask, LightDataBuffer& scratch, bool lightmapped) const
{
    // Kept as an offset because the appends in the loop may move the buffer; the pointer for
    // sorting is taken once they are done.
    const size_t start = AlignScratch(scratch);
    int count = 0;
    for (const LightListEntry& entry : m_Entries)
    {
        Light* light = entry.light;
        if (light == nullptr)
            continue;
        // Baked lights leave what their baking covers.
        const int baked = light->GetBakedMode();
        // Mode 2 is left out for all objects, mode 1 just for lightmapped ones.
        if (baked == 2 || (lightmapped && baked == 1))
            continue;
        // The light's layers.
        if ((light->GetCullingMask() & layerMask) == 0)
            continue;
        // A light that lights nothing.
        if (!light->HasEffect())
            continue;
        // A type that is neither spot nor point, such as directional, skips both reach tests and
        // is kept wherever the layer matches.
        const int type = light->GetType();
        // A spot: its box, then its frustum in the object's space.
        if (type == kLightSpot)
        {
            // The cheap world box test comes first and spares most distant lights the matrix work.
            if (!BoxesOverlap(entry.center, entry.extents, worldBounds) || !SpotReachesBox(*light, localBounds, localToWorld))
                continue;
        }
        // A point: its box, then its sphere against the local box.
        else if (type == kLightPoint)
        {
            if (!BoxesOverlap(entry.center, entry.extents, worldBounds) ||
                !PointReachesBox(*light, localBounds, localToWorld, scaleFactor))
                continue;
        }
        // Importance: luminance times intensity, attenuated or shadow-weighted, plus the render mode's bias.
        float importance = Luminance(light->GetColor()) * light->GetIntensity();
        if (type == kLightDirectional)
        {
            if (light->GetShadows() != 0)
                importance *= 16.0f;
        }
        else
        {
            // Distance is measured to the centre of the object's box, so a large object may rank a
            // light low even when one end is close to it.
            importance *= LightAttenuateApprox(*light, SqrMagnitude(worldBounds.m_Center - light->GetWorldPosition()));
        }
        // Added after attenuation so that distance cannot shrink it: a faint, far important light
        // still outranks an ordinary automatic one.
        importance += RenderModeBias(light->GetRenderMode());
        // Kept with its importance.
        const ObjectLightPair pair = { light, importance };
        scratch.Append(&pair, sizeof(pair));
        ++count;
    }
    ObjectLightPair* pairs = scratch.At<ObjectLightPair>(start);
    // std::sort is not stable, so lights of equal importance may come out in either order.
    std::sort(pairs, pairs + count,
              [](const ObjectLightPair& a, const ObjectLightPair& b) { return a.importance > b.importance; });
    return count;
}

// Places a light between its two neighbours in importance. With 3, 2, 1 the middle light gets (2 -
// 1) / 2.001, about 0.5. As the next light catches up the fade nears 0, so the two can swap places
// without a visible jump. The first and last lights lack a neighbour and get no fade; `fade` is
// then left unwritten.
bool CalculateLightFade(const ObjectLightPair* pairs, int count, int index, float& fade)
{
    if (index <= 0 || index >= count - 1)
        return false;
    const float d = pairs[index - 1].importance - pairs[index + 1].importance;
    // A gap this wide normally means the neighbours differ in render mode, where closeness in
    // brightness says nothing about a coming swap.
    if (d >= kImportantBias)
        return false;
    // The small addend avoids dividing by zero when all three importances are equal; the fade is
    // then 0.
    const float value = (pairs[index].importance - pairs[index + 1].importance) / (d + 0.001f);
    fade = std::max(0.0f, std::min(value, 1.0f));
    return true;
}

// Adds to what `sh` already holds, so the caller clears or seeds the array first. `weight` scales
// the share, which lets a fading light hand over just a part.
void AddLightToSH(const AABB& worldBounds, const AABB& localBounds, float scaleFactor, const Light& light, float sh[9][3],
                  float weight)
{
    // The direction towards the light.
    Vector3f n;
    const bool directional = light.GetType() == kLightDirectional;
    if (directional)
    {
        n = -light.GetWorldDirection();
    }
    else
    {
        const Vector3f toLight = light.GetWorldPosition() - worldBounds.m_Center;
        const float length = Magnitude(toLight);
        // A light at the box's centre has no direction. The zero vector avoids a division by
        // almost nothing and leaves just the constant parts of the basis, in entries 0 and 6.
        n = length < 1e-5f ? Vector3f(0.0f, 0.0f, 0.0f) : toLight / length;
    }
    // The intensity reaching the object's box.
    float intensity = light.GetIntensity();
    if (!directional)
    {
        // Dividing by the inverse scale brings the local half-diagonal to world size. Using it as
        // the least distance stops a light inside or close to the box from counting as extremely
        // near.
        const float r2 = SqrMagnitude(localBounds.m_Extent / scaleFactor);
        const float d2 = SqrMagnitude(worldBounds.m_Center - light.GetWorldPosition());
        intensity *= LightAttenuateApprox(light, std::max(r2, d2));
        const float range2 = light.GetRange() * light.GetRange();
        // An object larger than the light's reach is dimmed further: with a range of 2 and a
        // squared radius of 16, the factor is 4 / 16 = 0.25.
        if (r2 > range2)
            intensity *= range2 / r2;
    }
    // The nine basis functions at that direction.
    const float x = n.x, y = n.y, z = n.z;
    // The order and signs are a contract with SetupForwardBaseLights, which picks coefficients by
    // index and negates entries 1, 3, 5 and 7 again.
    const float basis[9] = {
        0.28209481f,
        -0.48860252f * y,
        0.48860252f * z,
        -0.48860252f * x,
        1.0925485f * x * y,
        -1.0925485f * y * z,
        0.9461747f * (z * z - 0.33333334f),
        -1.0925485f * x * z,
        0.54627424f * (x * x - y * y),
    };
    // Each coefficient and channel takes its share.
    const ColorRGBAf& color = light.GetColor();
    const float scale = intensity * (2.0f * weight) * 2.956793f;
    const float rgb[3] = { color.r * scale, color.g * scale, color.b * scale };
    for (int i = 0; i < 9; ++i)
        for (int c = 0; c < 3; ++c)
            sh[i][c] += rgb[c] * basis[i];
}

// The block is built on the stack while the light pointers go to the output, then copied into the
// space reserved for it. `output` and `scratch` must be different buffers, because the pair
// pointer is held across appends to the output.
void LightManager::SetupForwardObjectLights(const SceneSlot& node, bool lightmapped, bool vertexLitOnly, int maxPixelLights,
                                            bool noPixelLights, const ColorRGBAf& ambient, LightDataBuffer& output,
                                            LightDataBuffer& scratch) const
{
    // Taken before alignment, so restoring it drops the padding along with the pairs.
    const size_t scratchSize = scratch.size();
    // The object's lights, most important first, and an empty block.
    const SceneHandle* handle = node.handle;
    // The mask keeps the shift within 32 bits. A null handle yields no pairs, so the later uses of
    // the handle inside the pair loop are not reached with null.
    const uint32_t layerMask = handle != nullptr ? 1u << (handle->layer & 31) : 0u;
    // FindObjectLights aligns again, which changes nothing, so its pairs begin at this very
    // offset.
    const size_t pairsStart = AlignScratch(scratch);
    const int pairCount = handle != nullptr ? FindObjectLights(handle->worldAABB, node.nodeAABB, node.worldMatrix,
                                                               node.invScale, layerMask, scratch, lightmapped)
                                            : 0;
    const ObjectLightPair* pairs = scratch.At<ObjectLightPair>(pairsStart);

    const size_t blockOffset = output.Append(sizeof(ForwardLightsBlock));
    ForwardLightsBlock block;
    std::memset(block.sh, 0, sizeof(block.sh));
    block.mainLight = nullptr;
    block.pixelLightCount = 0;
    block.vertexLightCount = 0;
    block.fadeA = 1.0f;
    block.fadeB = 1.0f;

    // A vertex-lit shader: only vertex lights, no SH.
    if (vertexLitOnly)
    {
        // The pairs are sorted, so cutting the count keeps the most important lights. The main
        // light stays null and the coefficients stay zero on this path.
        const int n = std::min(pairCount, DeviceLightLimit());
        block.vertexLightCount = n;
        for (int i = 0; i < n; ++i)
            output.Append(&pairs[i].light, sizeof(Light*));
        std::memcpy(BlockAt<ForwardLightsBlock>(output, blockOffset), &block, sizeof(block));
        scratch.resize(scratchSize);
        return;
    }

    // A light baked for lightmapped objects leaves them to their lightmap.
    Light* mainLight = m_MainLight;
    // Turning the main light down leaves its place open, and the loop below may fill it with
    // another directional light.
    if (mainLight != nullptr && ((mainLight->GetCullingMask() & layerMask) == 0 || mainLight->HasCookie() ||
                                 (lightmapped && mainLight->GetBakedMode() == 1)))
        mainLight = nullptr;
    // SetupForwardBaseLights multiplies this coefficient by 0.28209478, and 3.5449078 * 0.28209478
    // is 1, so the ambient colour arrives unchanged in the constant term.
    block.sh[0][0] = ambient.r * 3.5449078f;
    block.sh[0][1] = ambient.g * 3.5449078f;
    block.sh[0][2] = ambient.b * 3.5449078f;
    // Stays -1 unless an automatic light takes the last per-pixel place; CalculateLightFade
    // answers false for it.
    int lastPixelIndex = -1;

    // Pixel lights go straight after the block; vertex lights wait here.
    Light* vertexLights[kMaxForwardVertexLights + 1];
    int vertexLightCount = 0;
    int pixelLightCount = 0;
    for (int j = 0; j < pairCount; ++j)
    {
        Light* light = pairs[j].light;
        const int mode = light->GetRenderMode();
        if (light == mainLight)
            continue;
        bool toVertexOrSH = false;
        // The pairs are sorted, so the first suitable directional light is the most important one.
        // One with a cookie is not taken as main and goes on to the per-pixel test.
        if (mainLight == nullptr && light->GetType() == kLightDirectional)
        {
            if (mode == kLightRenderModeNotImportant)
                toVertexOrSH = true;
            else if (!light->HasCookie())
            {
                mainLight = light;
                continue;
            }
        }
        // Important lights ignore the limit but still count towards it: with a limit of 2 and
        // three important lights, all three are per-pixel and no automatic light is.
        if (!toVertexOrSH &&
            (mode == kLightRenderModeImportant || (mode == kLightRenderModeAuto && pixelLightCount < maxPixelLights)))
        {
            // With per-pixel lights switched off, a light that qualified falls through to the
            // vertex-or-SH step instead of being lost.
            if (!noPixelLights)
            {
                output.Append(&light, sizeof(Light*));
                ++pixelLightCount;
                // An important light gets no fade here, since the limit cannot push it out.
                if (pixelLightCount == maxPixelLights && mode != kLightRenderModeImportant)
                    lastPixelIndex = j;
                continue;
            }
        }
        // The vertex-or-SH step.
        if (lightmapped)
            continue;
        // Directional lights go to SH because the vertex constants describe lights by position and
        // range. The four vertex places fill in order of importance and later lights overflow into
        // SH.
        if (light->GetType() == kLightDirectional || vertexLightCount >= kMaxForwardVertexLights)
            AddLightToSH(handle->worldAABB, node.nodeAABB, node.invScale, *light, block.sh, 1.0f);
        else
            vertexLights[vertexLightCount++] = light;
    }

    // The last pixel light fades out into a vertex share.
    int k = pixelLightCount + vertexLightCount - 1;
    float fadeA;
    if (CalculateLightFade(pairs, pairCount, lastPixelIndex, fadeA))
    {
        // What the per-pixel light loses, 1 - fadeA, is given back below on objects without a
        // lightmap: through SH for a directional light, otherwise through a vertex light.
        block.fadeA = fadeA;
        if (!lightmapped)
        {
            Light* faded = pairs[lastPixelIndex].light;
            if (faded->GetType() == kLightDirectional)
            {
                AddLightToSH(handle->worldAABB, node.nodeAABB, node.invScale, *faded, block.sh, 1.0f - fadeA);
            }
            else
            {
                // Moves the entries up from the back so that none is overwritten. The array has a
                // fifth place for this shift.
                for (int i = vertexLightCount; i > 0; --i)
                    vertexLights[i] = vertexLights[i - 1];
                // Place 0 matters: it is where SetupForwardBaseLights applies 1 - fadeA.
                vertexLights[0] = faded;
                ++vertexLightCount;
                if (vertexLightCount == kMaxForwardVertexLights + 1)
                {
                    // Four lights were already waiting, so the least important one was shifted to
                    // the fifth place and is dropped by this cut.
                    vertexLightCount = kMaxForwardVertexLights;
                    --k;
                }
            }
        }
    }
    // The last vertex light fades against its neighbours.
    float fadeB;
    if (vertexLightCount > 0 && CalculateLightFade(pairs, pairCount, k, fadeB))
        block.fadeB = fadeB;

    // The vertex pointers must directly follow the per-pixel ones, as GetVertexLights finds them
    // by skipping pixelLightCount pointers.
    AppendLights(output, vertexLights, vertexLightCount);
    block.mainLight = mainLight;
    block.pixelLightCount = pixelLightCount;
    block.vertexLightCount = vertexLightCount;
    // The address is worked out now because the appends since the reservation may have moved the
    // output.
    std::memcpy(BlockAt<ForwardLightsBlock>(output, blockOffset), &block, sizeof(block));
    scratch.resize(scratchSize);
}

// Unlike the forward setup, the light count is known before anything is appended, so the block
// goes out complete and its pointers follow. A null handle gives a block with a count of 0.
void LightManager::SetupVertexLitObjectLights(const SceneSlot& node, bool lightmapped, LightDataBuffer& output,
                                              LightDataBuffer& scratch) const
{
    const size_t scratchSize = scratch.size();
    const SceneHandle* handle = node.handle;
    const size_t pairsStart = AlignScratch(scratch);
    const int pairCount = handle != nullptr ? FindObjectLights(handle->worldAABB, node.nodeAABB, node.worldMatrix,
                                                               node.invScale, 1u << (handle->layer & 31), scratch,
                                                               lightmapped)
                                            : 0;
    const ObjectLightPair* pairs = scratch.At<ObjectLightPair>(pairsStart);
    const int n = std::min(pairCount, DeviceLightLimit());
    VertexLitLightsBlock block;
    block.lightCount = n;
    // The block's alignment pads the count to pointer size, so with 8-byte pointers the first one
    // lies at offset 8, where GetLights looks for it.
    output.Append(&block, sizeof(block));
    for (int i = 0; i < n; ++i)
        output.Append(&pairs[i].light, sizeof(Light*));
    scratch.resize(scratchSize);
}

// ---------------------------------------------------------------- device constants

namespace
{
// Caches where the named constants sit in the device's built-in vector array, so the names are not
// looked up again for each object.
struct ForwardConstants
{
    int shAr, shAg, shAb, shBr, shBg, shBb, shC;
    int lightPosX, lightPosY, lightPosZ, lightAtten;
    int lightColor[4];
    int worldSpaceLightPos, lightColor0;

    ForwardConstants()
    {
        shAr = Index("zorva_SHAr");
        shAg = Index("zorva_SHAg");
        shAb = Index("zorva_SHAb");
        shBr = Index("zorva_SHBr");
        shBg = Index("zorva_SHBg");
        shBb = Index("zorva_SHBb");
        shC = Index("zorva_SHC");
        lightPosX = Index("zorva_4LightPosX0");
        lightPosY = Index("zorva_4LightPosY0");
        lightPosZ = Index("zorva_4LightPosZ0");
        lightAtten = Index("zorva_4LightAtten0");
        lightColor[0] = Index("zorva_LightColor0");
        lightColor[1] = Index("zorva_LightColor1");
        lightColor[2] = Index("zorva_LightColor2");
        lightColor[3] = Index("zorva_LightColor3");
        worldSpaceLightPos = Index("_WorldSpaceLightPos0");
        lightColor0 = Index("_LightColor0");
    }

    static int Index(const char* name)
    {
        // Remains -1 unless the lookup writes an index, and SetVector skips negative indices.
        int index = -1;
        GetBuiltinVectorParamIndex(name, &index);
        return index;
    }
};

const ForwardConstants& GetForwardConstants()
{
    // Filled on the first call, not during program start-up, and shared by later calls.
    static const ForwardConstants constants;
    return constants;
}

void SetVector(Vector4f* vectors, int index, const Vector4f& value)
{
    if (index >= 0)
        vectors[index] = value;
}

// The w component tells the two cases apart: 0 for a direction towards the light, 1 for a
// position.
void SetLightPosition(const Light& light, Vector4f* vectors, int index)
{
    if (light.GetType() == kLightDirectional)
        SetVector(vectors, index, Vector4f(-light.GetWorldDirection(), 0.0f));
    else
        SetVector(vectors, index, Vector4f(light.GetWorldPosition(), 1.0f));
}
} // namespace

// Writes shared device state, so the object has to be drawn before this runs for the next one. The
// keyword is set on both paths because it would otherwise carry over from the previous object.
void SetupForwardBaseLights(const ForwardLightsBlock& block)
{
    const ForwardConstants& k = GetForwardConstants();
    Vector4f* vectors = GetGfxDevice().builtinParamValues.vectors;

    // The SH coefficients as the base pass evaluates them.
    const float (*L)[3] = block.sh;
    const int shA[3] = { k.shAr, k.shAg, k.shAb };
    const int shB[3] = { k.shBr, k.shBg, k.shBb };
    for (int c = 0; c < 3; ++c)
    {
        // x, y and z come from coefficients 3, 1 and 2, with the minus signs cancelling those of
        // the basis. Basis 6 holds z * z minus a third; that third is moved into w here, as
        // 0.23654369 / 3 = 0.07884789.
        SetVector(vectors, shA[c], Vector4f(-0.32573497f * L[3][c], -0.32573497f * L[1][c], 0.32573497f * L[2][c],
                                            0.28209478f * L[0][c] - 0.07884789f * L[6][c]));
        SetVector(vectors, shB[c], Vector4f(0.2731371f * L[4][c], -0.2731371f * L[5][c], 0.23654369f * L[6][c],
                                            -0.2731371f * L[7][c]));
    }
    // One coefficient per channel is left over, so the three channels share a single vector.
    SetVector(vectors, k.shC, Vector4f(0.13656855f * L[8][0], 0.13656855f * L[8][1], 0.13656855f * L[8][2], 1.0f));

    // Four vertex lights.
    const int vertexLightCount = std::min(block.vertexLightCount, (int)kMaxForwardVertexLights);
    if (vertexLightCount > 0)
    {
        Light* const* lights = block.GetVertexLights();
        float posX[4], posY[4], posZ[4], atten[4];
        Vector4f colors[4];
        for (int i = 0; i < 4; ++i)
        {
            // The vectors are written four lights at a time, so unused places need neutral values.
            // A black colour cancels the light and replaces what an earlier object left there.
            if (i >= vertexLightCount)
            {
                posX[i] = posY[i] = posZ[i] = 0.0f;
                atten[i] = 1.0f;
                colors[i] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
                continue;
            }
            const Light& light = *lights[i];
            float scale = 2.0f * light.GetIntensity();
            // With intensity 1 and a fadeA of 0.75, place 0 gets 2 * 0.25 = 0.5. A single light
            // that is both first and last takes just the first factor that applies.
            if (i == 0 && block.fadeA != 1.0f)
                scale *= 1.0f - block.fadeA;
            else if (i == vertexLightCount - 1)
                scale *= block.fadeB;
            const Vector3f& position = light.GetWorldPosition();
            posX[i] = position.x;
            posY[i] = position.y;
            posZ[i] = position.z;
            atten[i] = GetQuadAttenuation(light.GetRange());
            const ColorRGBAf& color = light.GetColor();
            colors[i] = Vector4f(color.r * scale, color.g * scale, color.b * scale, color.a * scale);
        }
        // Stored by axis: one vector holds the x of all four lights, the next their y, then their
        // z.
        SetVector(vectors, k.lightPosX, Vector4f(posX[0], posX[1], posX[2], posX[3]));
        SetVector(vectors, k.lightPosY, Vector4f(posY[0], posY[1], posY[2], posY[3]));
        SetVector(vectors, k.lightPosZ, Vector4f(posZ[0], posZ[1], posZ[2], posZ[3]));
        SetVector(vectors, k.lightAtten, Vector4f(atten[0], atten[1], atten[2], atten[3]));
        for (int i = 0; i < 4; ++i)
            SetVector(vectors, k.lightColor[i], colors[i]);
        g_ShaderKeywords.Enable(kKeywordVertexLightOn);
    }
    else
    {
        // The vertex light vectors keep their old values; the keyword alone signals that there are
        // none.
        g_ShaderKeywords.Disable(kKeywordVertexLightOn);
    }

    // The main light.
    if (const Light* main = block.mainLight)
    {
        // Both ways of choosing a main light accept directional lights alone, so w is 0 without a
        // test of the type.
        SetVector(vectors, k.worldSpaceLightPos, Vector4f(-main->GetWorldDirection(), 0.0f));
        main->SetLightMatrix();
        main->SetLightKeyword();
        main->SetLightColorAndTexture(1.0f);
    }
    else
    {
        // Just the colour is cleared; the position vector keeps its previous value.
        SetVector(vectors, k.lightColor0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    }
}

// Uses the same position constant as the main light, so the base pass must be drawn before this
// overwrites it.
void SetupForwardAddLight(Light* light, float fade)
{
    const ForwardConstants& k = GetForwardConstants();
    SetLightPosition(*light, GetGfxDevice().builtinParamValues.vectors, k.worldSpaceLightPos);
    light->SetLightMatrix();
    light->SetLightKeyword();
    light->SetLightColorAndTexture(fade);
}

void SetupVertexLights(int count, Light* const* lights)
{
    const int n = std::min(count, DeviceLightLimit());
    for (int i = 0; i < n; ++i)
        lights[i]->SetupVertexLight(i);
    // Turns off what a previous object with more lights left on. The clamp turns a negative count
    // into "disable from 0".
    GetGfxDevice().DisableLights(std::max(n, 0));
}

void SetupVertexLightsFromList(const std::vector<Light*>& lights)
{
    GfxDevice& device = GetGfxDevice();
    ColorRGBAf ambient = GetRenderSettingsPtr() != nullptr ? GetRenderSettingsPtr()->GetAmbientLight()
                                                            : ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    // Halves the colour channels and leaves alpha as it was.
    ambient.r *= 0.5f;
    ambient.g *= 0.5f;
    ambient.b *= 0.5f;
    device.SetAmbient(ambient.GetPtr());
    const int limit = DeviceLightLimit();
    int loaded = 0;
    for (Light* light : lights)
    {
        if (light == nullptr)
            continue;
        if (loaded == limit)
            break;
        // The index advances just for lights that are loaded, so nulls leave no gaps: a list of A,
        // null, B fills device lights 0 and 1.
        light->SetupVertexLight(loaded++);
    }
    device.DisableLights(loaded);
}
