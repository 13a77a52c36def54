#pragma once
// The level's list of enabled lights and its main directional light, and the
// per-object light setup the render loops run: which lights reach an object
// (one main directional light, per-pixel lights, up to four per-vertex
// lights, the rest folded into nine spherical-harmonics coefficients that
// also carry the ambient colour), and the device constants, keywords and
// fixed-function lights loaded from that choice. Main thread only: the
// setup writes straight into the device's built-in values, so each
// object's setup is followed by its draw before the next one's.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/GrowableArray.h"

class Light;
struct SceneSlot;

// A byte buffer the caller owns and reuses from object to object (light
// blocks, scratch pairs). Appending what does not fit grows the capacity to
// twice the old one, or to twice the needed size when that is still too small.
class LightDataBuffer
{
public:
    explicit LightDataBuffer(size_t initialCapacity = 0);
    ~LightDataBuffer();
    LightDataBuffer(const LightDataBuffer&) = delete;
    LightDataBuffer& operator=(const LightDataBuffer&) = delete;

    uint8_t* data() { return m_Data; }
    const uint8_t* data() const { return m_Data; }
    size_t size() const { return m_Size; }
    size_t capacity() const { return m_Capacity; }
    // Keeps the capacity.
    void clear() { m_Size = 0; }
    void resize(size_t size);
    // Room for `bytes` more bytes at the end; returns their offset.
    size_t Append(size_t bytes);
    size_t Append(const void* source, size_t bytes);

    template<class T> T* At(size_t offset) { return reinterpret_cast<T*>(m_Data + offset); }
    template<class T> const T* At(size_t offset) const { return reinterpret_cast<const T*>(m_Data + offset); }

private:
    void Grow(size_t needed);

    uint8_t* m_Data;
    size_t m_Capacity;
    size_t m_Size;
};

// A light that reaches an object, with its importance for that object.
struct ObjectLightPair
{
    Light* light;
    float importance;
};

// One object's forward lights, followed in its buffer by pixelLightCount
// light pointers and then vertexLightCount light pointers.
struct ForwardLightsBlock
{
    // Nine RGB coefficients, coefficient-major.
    float sh[9][3];
    Light* mainLight;
    int pixelLightCount;
    int vertexLightCount;
    float fadeA;  // of the last per-pixel light; 1 = none
    float fadeB;  // of the last per-vertex light; 1 = none

    Light* const* GetLights() const { return reinterpret_cast<Light* const*>(this + 1); }
    Light* const* GetPixelLights() const { return GetLights(); }
    Light* const* GetVertexLights() const { return GetLights() + pixelLightCount; }
    // The block and its light pointers.
    size_t GetTotalSize() const { return sizeof(ForwardLightsBlock) + sizeof(Light*) * (pixelLightCount + vertexLightCount); }
};

// One object's vertex-lit lights: a count followed by that many light pointers.
struct alignas(Light*) VertexLitLightsBlock
{
    int lightCount;

    Light* const* GetLights() const { return reinterpret_cast<Light* const*>(this + 1); }
    size_t GetTotalSize() const { return sizeof(VertexLitLightsBlock) + sizeof(Light*) * lightCount; }
};

// An entry of the light list; a null light marks a free slot.
struct LightListEntry
{
    Vector3f center;
    Vector3f extents;
    Light* light;
};

class LightManager
{
public:
    LightManager();
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    // Takes the first free slot, else appends; the index stays the light's
    // while it is registered.
    int AddLight(Light* light);
    void RemoveLight(Light* light, int index);
    // Rewrites the entry's box and pointer from the light.
    void UpdateLight(Light* light, int index);
    // Re-scores a light that was added or changed colour, intensity, type or shadows.
    void UpdateMainLight(Light* light);
    // Rescans every entry.
    void FindMainLight();

    Light* GetMainLight() const { return m_MainLight; }
    float GetMainScore() const { return m_MainScore; }
    const LightListEntry* GetEntries() const { return m_Entries.data(); }
    int GetEntryCount() const { return (int)m_Entries.size(); }
    // The registered lights, in list order.
    std::vector<Light*> GetLights() const;

    // Appends the (light, importance) pairs of the lights that reach the
    // object to the scratch buffer, most important first; returns how many.
    // The local box is in the space of localToWorld divided by the scale
    // factor (the node's inverse scale).
    int FindObjectLights(const AABB& worldBounds, const AABB& localBounds, const Matrix4x4f& localToWorld,
                         float scaleFactor, uint32_t layerMask, LightDataBuffer& scratch, bool lightmapped) const;

    // Appends the object's ForwardLightsBlock to the output. The scratch
    // buffer is left as it was found.
    void SetupForwardObjectLights(const SceneSlot& node, bool lightmapped, bool vertexLitOnly, int maxPixelLights,
                                  bool noPixelLights, const ColorRGBAf& ambient, LightDataBuffer& output,
                                  LightDataBuffer& scratch) const;
    // Appends the object's VertexLitLightsBlock to the output.
    void SetupVertexLitObjectLights(const SceneSlot& node, bool lightmapped, LightDataBuffer& output,
                                    LightDataBuffer& scratch) const;

private:
    // The main-light score of a light: its luminance times intensity (x 16
    // with shadows) for a directional light that may be the main light, else 0.
    static float MainLightScore(const Light& light);
    LightListEntry MakeEntry(Light* light) const;

    GrowableArray<LightListEntry> m_Entries;
    Light* m_MainLight;
    float m_MainScore;
};

// The level's light manager (the render settings'); null without render settings.
LightManager* GetLightManagerPtr();

// Adds a light's share to nine RGB SH coefficients, for an object of that
// world box, local box and scale factor.
void AddLightToSH(const AABB& worldBounds, const AABB& localBounds, float scaleFactor, const Light& light, float sh[9][3],
                  float weight);
// The fade of the light at `index` of the sorted pairs; false when none applies.
bool CalculateLightFade(const ObjectLightPair* pairs, int count, int index, float& fade);

// Before a forward base pass: SH constants, the four vertex lights and the main light.
void SetupForwardBaseLights(const ForwardLightsBlock& block);
// Before each additive pass.
void SetupForwardAddLight(Light* light, float fade);
// Before a vertex pass: min(count, device limit) lights under indices 0, 1,
// ...; the device lights from that number on are disabled.
void SetupVertexLights(int count, Light* const* lights);
// The script call: ambient from the level, every non-null light in order
// (up to the device limit), the rest disabled.
void SetupVertexLightsFromList(const std::vector<Light*>& lights);
