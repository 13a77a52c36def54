#pragma once
// The scene light: its stored settings, the world-to-light matrix, world
// position and fixed-function record it caches, its entry in the level's
// light manager while enabled on an active game object, and its halo and
// lens flare. Main thread only.
#include <cstdint>

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"

class Texture;

// LightType (spot 0, directional 1, point 2) is the device's.

enum LightRenderMode
{
    kLightRenderModeAuto = 0,
    kLightRenderModeImportant = 1,
    kLightRenderModeNotImportant = 2,
};

// What _LightMatrix0 is computed for.
enum LightTextureKind
{
    kLightTextureSpotCookie = 0,
    kLightTexturePoint = 1,
    kLightTextureDirectionalCookie = 2,
    kLightTextureNone = 3,
};

// A reference to a lens flare asset; flares resolve through the object
// registry by class.
struct FlareReferenceClass
{
    enum { kClassID = ClassID(Flare) };
};
typedef PPtr<FlareReferenceClass> FlarePPtr;

struct ShadowSettings
{
    int m_Type;  // 0: no shadows
    int m_Resolution;
    float m_Strength;
    float m_Bias;
    float m_Softness;
    float m_SoftnessFade;

    ShadowSettings();

    static const char* GetTypeString() { return "ShadowSettings"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Type, "m_Type", 0x800);
        transfer.Transfer(m_Resolution, "m_Resolution");
        transfer.Transfer(m_Strength, "m_Strength");
        transfer.Transfer(m_Bias, "m_Bias");
        transfer.Transfer(m_Softness, "m_Softness");
        transfer.Transfer(m_SoftnessFade, "m_SoftnessFade");
    }
};

// The fixed-function record handed to the device.
typedef GfxVertexLight VertexLightData;

// The halo and flare entries a light keeps live; the areas that draw halos
// and flares install them. Without them a light has no halo or flare.
struct LightEffectHooks
{
    // 0 when no halo can be had.
    int (*addHalo)();
    void (*updateHalo)(int handle, const Vector3f& position, const ColorRGBA32& color, float size, uint32_t layerMask);
    void (*deleteHalo)(int handle);
    // The flare asset of the reference, null when it names none.
    Object* (*resolveFlare)(const FlarePPtr& flare);
    // -1 when none can be had.
    int (*addFlare)();
    void (*updateFlare)(int handle, Object* flare, const Vector3f& position, bool directional, float brightness,
                        const ColorRGBAf& color, uint32_t layerMask);
    void (*deleteFlare)(int handle);
};
// Returns the previous hooks.
LightEffectHooks SetLightEffectHooks(const LightEffectHooks& hooks);
const LightEffectHooks& GetLightEffectHooks();

class Light : public Behaviour
{
    DECLARE_OBJECT_CLASS(Light, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    Light(BaseAllocator* allocator, int mode);
    ~Light() override;

    void Reset() override;
    void CheckConsistency() override;
    void PostLoad(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    static void InitializeClass();

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // --- Settings
    int GetType() const { return m_Type; }
    void SetType(int type);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    float GetIntensity() const { return m_Intensity; }
    // Clamped to 0..8.
    void SetIntensity(float intensity);
    float GetRange() const { return m_Range; }
    void SetRange(float range);
    float GetSpotAngle() const { return m_SpotAngle; }
    void SetSpotAngle(float angle);
    float GetCookieSize() const { return m_CookieSize; }
    void SetCookieSize(float size);
    float GetSpotCotangent() const { return m_SpotCotangent; }
    int GetRenderMode() const { return m_RenderMode; }
    // The render and baked modes decide whether the light may be the main light.
    void SetRenderMode(int mode);
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    int GetLightmapping() const { return m_Lightmapping; }
    void SetLightmapping(int mode);
    bool GetActuallyLightmapped() const { return m_ActuallyLightmapped; }
    void SetActuallyLightmapped(bool value);
    // m_Lightmapping once the light has been baked, else 0.
    int GetBakedMode() const { return m_ActuallyLightmapped ? m_Lightmapping : 0; }
    bool GetDrawHalo() const { return m_DrawHalo; }
    void SetDrawHalo(bool value);

    // --- Shadows (the strength, bias, softness and fade setters store only)
    const ShadowSettings& GetShadowSettings() const { return m_Shadows; }
    int GetShadows() const { return m_Shadows.m_Type; }
    void SetShadows(int type);
    void SetShadowStrength(float value) { m_Shadows.m_Strength = value; }
    void SetShadowBias(float value) { m_Shadows.m_Bias = value; }
    void SetShadowSoftness(float value) { m_Shadows.m_Softness = value; }
    void SetShadowSoftnessFade(float value) { m_Shadows.m_SoftnessFade = value; }

    // --- Cookie and flare
    const PPtr<Texture>& GetCookiePPtr() const { return m_Cookie; }
    Texture* GetCookie() const;
    // As of the last Precalc (every cookie change runs one).
    bool HasCookie() const { return m_HasCookie; }
    void SetCookie(const PPtr<Texture>& cookie);
    const FlarePPtr& GetFlare() const { return m_Flare; }
    void SetFlare(const FlarePPtr& flare);

    // --- Derived state
    const Matrix4x4f& GetWorldToLightMatrix() const { return m_WorldToLight; }
    const Vector3f& GetWorldPosition() const { return m_WorldPosition; }
    // The direction the light shines in, in world space (rotation applied to +z).
    Vector3f GetWorldDirection() const;
    // A light without a cookie uses a built-in texture, which goes with its
    // device, so that one is looked up at each use.
    Texture* GetLightTexture() const;
    int GetLightTextureKind() const { return m_LightTextureKind; }
    int GetKeywordIndex() const { return m_KeywordIndex; }
    int GetListIndex() const { return m_ListIndex; }
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }
    bool IsVertexLightValid() const { return m_VertexLightValid; }
    // False for a spot of (near) zero range or angle and a point of zero range.
    bool HasEffect() const;

    // --- What the per-object light setup calls
    void ComputeVertexLightData();
    const VertexLightData& GetVertexLightData();
    void SetupVertexLight(int lightIndex);
    void SetLightColorAndTexture(float fade) const;
    // _LightMatrix0 = the kind's matrix x worldToLight; nothing for kind 3.
    void ComputeLightMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& out) const;
    // Writes _LightMatrix0 from the cached world-to-light matrix (none for kind 3).
    void SetLightMatrix() const;
    void SetLightKeyword() const;

    void Precalc();
    void RefreshMainLight();
    void UpdateSpotCotangent();
    void UpdateHalo();
    void UpdateFlare();

private:
    static void OnTransformChanged(Object* receiver, int messageIndex, MessageData& data);
    void CacheTransform();
    void InvalidateVertexLight() { m_VertexLightValid = false; }
    bool IsActiveAndEnabled() const;
    void DeleteHalo();
    void DeleteFlare();

    Matrix4x4f m_WorldToLight;
    Vector3f m_WorldPosition;
    ShadowSettings m_Shadows;
    ColorRGBAf m_Color;
    FlarePPtr m_Flare;
    PPtr<Texture> m_Cookie;
    BitField m_CullingMask;
    float m_Intensity;
    float m_Range;
    float m_SpotAngle;
    float m_CookieSize;
    float m_SpotCotangent;
    int m_RenderMode;
    int m_Lightmapping;
    int m_Type;
    bool m_DrawHalo;
    bool m_ActuallyLightmapped;
    PPtr<Texture> m_LightTexture;
    int m_LightTextureKind;
    int m_KeywordIndex;
    int m_ListIndex;
    int m_HaloHandle;
    int m_FlareHandle;
    VertexLightData m_VertexLight;
    bool m_VertexLightValid;
    bool m_HasCookie;
};

template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Type, "m_Type", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", 0x800);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", 0x800);
    transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", 0x800);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped");
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
}

// 25 / range².
float GetQuadAttenuation(float range);
// 1 / (1 + d² x 25 / range²).
float LightAttenuateApprox(const Light& light, float squaredDistance);
// x = squared distance / range²: 1 / (1 + 25x), faded to 0 between 0.64 and 1.
float LightAttenuateNormalized(float x);
