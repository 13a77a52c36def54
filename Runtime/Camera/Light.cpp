/*
 * Keeps a scene light's settings and the state derived from them in step. Setters such as SetColor
 * store a value, drop the cached vertex record and run Precalc, which picks the light texture,
 * matrix kind and keyword and then refreshes the halo and flare. m_ListIndex ties the light to the
 * level's LightManager and is -1 while unregistered; the halo and flare handles work alike, with 0
 * and -1 for none. AddToManager, PostLoad and OnTransformChanged cache the transform, and the
 * direction, halo, flare and vertex record are computed from that cache.
 */
#include "Runtime/Camera/Light.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/properties.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Light, &Light::InitializeClass, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Light)

namespace
{
LightEffectHooks gEffectHooks = {};

// Used when the level has no render settings.
const float kDefaultHaloStrength = 0.5f;
const float kDefaultFlareStrength = 1.0f;

// The light keyword of each index, in the keyword registry's order.
const int kLightKeywords[] = { kKeywordSpot, kKeywordDirectional, kKeywordDirectionalCookie, kKeywordPoint,
                               kKeywordPointCookie };

// Gives -1 when the lookup does not set an index; the code that writes the parameter tests for
// that and skips the write.
int BuiltinVectorIndex(const char* name)
{
    int index = -1;
    GetBuiltinVectorParamIndex(name, &index);
    return index;
}

int BuiltinMatrixIndex(const char* name)
{
    int index = -1;
    GetBuiltinMatrixParamIndex(name, &index);
    return index;
}

const int kLightColor0 = BuiltinVectorIndex("_LightColor0");
const int kLightMatrix0 = BuiltinMatrixIndex("_LightMatrix0");

template<class T> T Clamp(T value, T low, T high)
{
    return value < low ? low : (value > high ? high : value);
}
} // namespace

// Handles that lights already hold are not touched and will be passed to the new hooks, so a swap
// is only sound while no light has a live halo or flare.
LightEffectHooks SetLightEffectHooks(const LightEffectHooks& hooks)
{
    const LightEffectHooks previous = gEffectHooks;
    gEffectHooks = hooks;
    return previous;
}

const LightEffectHooks& GetLightEffectHooks()
{
    return gEffectHooks;
}

ShadowSettings::ShadowSettings()
    : m_Type(0), m_Resolution(-1), m_Strength(1.0f), m_Bias(0.05f), m_Softness(4.0f), m_SoftnessFade(1.0f)
{
}

// ---------------------------------------------------------------- attenuation

float GetQuadAttenuation(float range)
{
    // With range 10 this is 0.25, so at the full range the approximate curve has dropped to 1 / (1
    // + 100 x 0.25), about 0.04, and not to zero.
    return 25.0f / (range * range);
}

float LightAttenuateApprox(const Light& light, float squaredDistance)
{
    return 1.0f / (1.0f + squaredDistance * GetQuadAttenuation(light.GetRange()));
}

float LightAttenuateNormalized(float x)
{
    // The built-in attenuation texture holds the same curve.
    return LightAttenuation(x);
}

// ---------------------------------------------------------------- life cycle

Light::Light(BaseAllocator* allocator, int mode)
    : Behaviour(allocator, mode)
    , m_WorldToLight(IdentityMatrix4x4)
    , m_WorldPosition(0.0f, 0.0f, 0.0f)
    , m_Color(1.0f, 1.0f, 1.0f, 1.0f)
    , m_Intensity(1.0f)
    , m_Range(10.0f)
    , m_SpotAngle(30.0f)
    , m_CookieSize(10.0f)
    , m_SpotCotangent(1.0f)
    , m_RenderMode(kLightRenderModeAuto)
    , m_Lightmapping(1)
    , m_Type(kLightPoint)
    , m_DrawHalo(false)
    , m_ActuallyLightmapped(false)
    , m_LightTexture()
    , m_LightTextureKind(kLightTextureNone)
    , m_KeywordIndex(1)
    , m_ListIndex(-1)
    , m_HaloHandle(0)
    , m_FlareHandle(-1)
    , m_VertexLightValid(false)
    , m_HasCookie(false)
{
    // The device never sees a record with unset fields.
    std::memset(&m_VertexLight, 0, sizeof(m_VertexLight));
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    // The 1.0 in the initializer list is only a placeholder; the default angle of 30 degrees gives
    // about 3.73.
    UpdateSpotCotangent();
}

Light::~Light()
{
    // A light destroyed while registered must not stay in the list.
    Light::RemoveFromManager();
}

void Light::InitializeClass()
{
    RegisterMessageCallback(ClassID(Light), kOnTransformChanged, &Light::OnTransformChanged, MessageIdentifier::kIntParameter);
}

// Returns the stored settings to the constructor's defaults. The cookie, the flare and the baked
// flag are not among them and keep their values.
void Light::Reset()
{
    Super::Reset();
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_CookieSize = 10.0f;
    m_SpotAngle = 30.0f;
    m_Lightmapping = 1;
    m_RenderMode = kLightRenderModeAuto;
    m_DrawHalo = false;
    m_Type = kLightPoint;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_Shadows = ShadowSettings();
    UpdateSpotCotangent();
}

bool Light::IsActiveAndEnabled() const
{
    return GetEnabled() && IsActive();
}

// Brings loaded or newly set values into the ranges the rest of the class relies on. The type is
// settled first because the cookie rules depend on it: a point light needs a cubemap, the other
// types must not have one, and a spot cookie must also be square. A cookie that does not fit is
// dropped, so the light falls back to the texture Precalc picks without one.
void Light::CheckConsistency()
{
    Super::CheckConsistency();
    // A type no build writes (a damaged or foreign file) lights as a point light.
    if (m_Type < kLightSpot || m_Type > kLightPoint)
    {
        ErrorStringObject("Unsupported light type", this);
        m_Type = kLightPoint;
        // The cached record holds the type, so it must be rebuilt after the change.
        InvalidateVertexLight();
    }
    // The cookie must suit the type.
    if (Texture* cookie = GetCookie())
    {
        const bool cube = cookie->IsDerivedFromClassID(ClassID(Cubemap));
        if (m_Type == kLightPoint && !cube)
            m_Cookie = PPtr<Texture>();
        else if (m_Type != kLightPoint && cube)
            m_Cookie = PPtr<Texture>();
        else if (m_Type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            LogMessageString("Spotlight cookies must be square (width and height must be equal)", 0, ZORVA_SOURCE_FILE,
                             175, kLogModeError, GetInstanceID(), 0);
            m_Cookie = PPtr<Texture>();
        }
    }
    // Clamps.
    m_Range = std::max(m_Range, 0.0f);
    // Keeps half the angle between 0.5 and 89.5 degrees, where the sine that UpdateSpotCotangent
    // divides by is not zero.
    m_SpotAngle = std::max(std::min(m_SpotAngle, 179.0f), 1.0f);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    // The shadow setters store their values unclamped, so these limits take effect only when this
    // check runs.
    m_Shadows.m_Bias = Clamp(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_Softness = Clamp(m_Shadows.m_Softness, 1.0f, 8.0f);
    m_Shadows.m_SoftnessFade = Clamp(m_Shadows.m_SoftnessFade, 0.1f, 5.0f);
}

void Light::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if ((mode & 1) == 0 && IsActiveAndEnabled())
    {
        // The position must be fresh before the manager, halo and flare are updated, as the last
        // two are placed from the cached values.
        CacheTransform();
        LightManager* manager = GetLightManagerPtr();
        if (manager != nullptr && m_ListIndex != -1)
        {
            manager->UpdateLight(this, m_ListIndex);
            manager->UpdateMainLight(this);
        }
        UpdateHalo();
        UpdateFlare();
    }
    InvalidateVertexLight();
    // Runs for inactive lights too, since the texture, keyword and cotangent all depend on fields
    // that loading may have changed. For an inactive light, its halo and flare updates just delete
    // what is there.
    Precalc();
}

void Light::AddToManager()
{
    // Must come first: moves made while the light was unregistered only invalidated the vertex
    // record, so the cached matrix and position may be stale.
    CacheTransform();
    if (LightManager* manager = GetLightManagerPtr())
        m_ListIndex = manager->AddLight(this);
    UpdateHalo();
    UpdateFlare();
}

// May be called repeatedly. The index and both handles go back to their empty values, so the
// destructor's call after an ordinary removal finds nothing left to release.
void Light::RemoveFromManager()
{
    if (m_ListIndex != -1)
    {
        if (LightManager* manager = GetLightManagerPtr())
            manager->RemoveLight(this, m_ListIndex);
        // Cleared even when the manager is already gone, so the setters stop treating the light as
        // registered.
        m_ListIndex = -1;
    }
    DeleteHalo();
    DeleteFlare();
}

// A registered light takes over the new transform at once, and Precalc moves its halo and flare
// along. An unregistered one leaves the transform to AddToManager and only drops its vertex
// record.
void Light::OnTransformChanged(Object* receiver, int, MessageData&)
{
    Light& light = *static_cast<Light*>(receiver);
    if (light.m_ListIndex != -1)
    {
        light.CacheTransform();
        if (LightManager* manager = GetLightManagerPtr())
            manager->UpdateLight(&light, light.m_ListIndex);
        light.Precalc();
    }
    light.InvalidateVertexLight();
}

void Light::CacheTransform()
{
    Transform* transform = QueryComponent<Transform>();
    if (transform == nullptr)
    {
        m_WorldToLight = IdentityMatrix4x4;
        m_WorldPosition = Vector3f(0.0f, 0.0f, 0.0f);
        return;
    }
    // GetWorldDirection reads a row of this matrix as the light's axis, which needs a matrix
    // without scale. With no transform, the identity above makes the light shine along +z from the
    // origin.
    m_WorldToLight = transform->GetWorldToLocalTRMatrix();
    m_WorldPosition = transform->GetPosition();
}

Vector3f Light::GetWorldDirection() const
{
    // The world-to-light rotation is the transpose of the light's rotation:
    // its third row is the rotation applied to +z.
    return Vector3f(m_WorldToLight.Get(2, 0), m_WorldToLight.Get(2, 1), m_WorldToLight.Get(2, 2));
}

// The tests differ by type: a spot needs a range and an angle of at least 0.001, a point light
// only a range of at least 1e-8, and a directional light has neither limit.
bool Light::HasEffect() const
{
    if (m_Type == kLightSpot)
        return !(m_Range < 0.001f || m_SpotAngle < 0.001f);
    if (m_Type == kLightPoint)
        return !(m_Range < 1e-8f);
    return true;
}

// ---------------------------------------------------------------- settings

void Light::SetType(int type)
{
    m_Type = type;
    if (m_Type < kLightSpot || m_Type > kLightPoint)
    {
        ErrorStringObject("Unsupported light type", this);
        m_Type = kLightPoint;
    }
    InvalidateVertexLight();
    // The manager is told about type and range changes through UpdateLight; color and intensity
    // changes go only through RefreshMainLight.
    if (m_ListIndex != -1)
        if (LightManager* manager = GetLightManagerPtr())
            manager->UpdateLight(this, m_ListIndex);
    Precalc();
    RefreshMainLight();
}

void Light::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    InvalidateVertexLight();
    Precalc();
    RefreshMainLight();
}

void Light::SetIntensity(float intensity)
{
    m_Intensity = Clamp(intensity, 0.0f, 8.0f);
    InvalidateVertexLight();
    Precalc();
    RefreshMainLight();
}

void Light::SetRange(float range)
{
    m_Range = std::max(range, 0.0f);
    InvalidateVertexLight();
    if (m_ListIndex != -1)
        if (LightManager* manager = GetLightManagerPtr())
            manager->UpdateLight(this, m_ListIndex);
    // The halo's size is a multiple of the range, so it has to be refreshed as well.
    Precalc();
}

void Light::SetSpotAngle(float angle)
{
    m_SpotAngle = std::max(std::min(angle, 179.0f), 1.0f);
    InvalidateVertexLight();
    Precalc();
}

void Light::SetCookieSize(float size)
{
    // Nothing cached depends on the cookie size; ComputeLightMatrix reads it at each use.
    m_CookieSize = std::max(size, 0.0f);
}

void Light::SetDrawHalo(bool value)
{
    m_DrawHalo = value;
    UpdateHalo();
}

void Light::SetRenderMode(int mode)
{
    m_RenderMode = mode;
    RefreshMainLight();
}

void Light::SetLightmapping(int mode)
{
    m_Lightmapping = mode;
    RefreshMainLight();
}

void Light::SetActuallyLightmapped(bool value)
{
    m_ActuallyLightmapped = value;
    RefreshMainLight();
}

void Light::SetShadows(int type)
{
    m_Shadows.m_Type = type;
    RefreshMainLight();
}

Texture* Light::GetCookie() const
{
    return m_Cookie.Dereference();
}

void Light::SetCookie(const PPtr<Texture>& cookie)
{
    if (cookie == m_Cookie)
        return;
    m_Cookie = cookie;
    // The check may drop the cookie just stored, for instance a flat texture on a point light, so
    // it has to run before Precalc chooses the light texture.
    CheckConsistency();
    Precalc();
}

void Light::SetFlare(const FlarePPtr& flare)
{
    if (flare == m_Flare)
        return;
    m_Flare = flare;
    // An inactive light only stores the reference; AddToManager creates the flare once the light
    // is enabled.
    if (IsActiveAndEnabled())
        UpdateFlare();
}

void Light::RefreshMainLight()
{
    if (m_ListIndex == -1)
        return;
    if (LightManager* manager = GetLightManagerPtr())
        manager->UpdateMainLight(this);
}

// ---------------------------------------------------------------- derived state

void Light::UpdateSpotCotangent()
{
    // m_SpotAngle is the full cone angle in degrees. For 30, half is 15 degrees or 0.262 radians,
    // and the cotangent is about 3.73.
    const float half = m_SpotAngle * 0.5f / 360.0f * 2.0f * 3.1415927f;
    m_SpotCotangent = std::cos(half) / std::sin(half);
}

// Chooses the texture, the matrix kind and the keyword index together, as they must agree: the
// index selects from kLightKeywords, and the kind tells ComputeLightMatrix which projection suits
// the texture. A point light without a cookie, for example, gets the attenuation texture, the
// point kind and index 3; with a cookie, only the texture and the index (4) change. It has to run
// after any change to the type, cookie or spot angle.
void Light::Precalc()
{
    Texture* cookie = GetCookie();
    m_HasCookie = cookie != nullptr;
    switch (m_Type)
    {
    case kLightDirectional:
        m_LightTexture = cookie;
        m_LightTextureKind = cookie != nullptr ? kLightTextureDirectionalCookie : kLightTextureNone;
        m_KeywordIndex = cookie != nullptr ? 2 : 1;
        break;
    case kLightPoint:
        m_LightTexture = cookie != nullptr ? cookie : GetAttenuationTexture();
        m_LightTextureKind = kLightTexturePoint;
        m_KeywordIndex = cookie != nullptr ? 4 : 3;
        break;
    default:
    {
        Texture* texture = cookie;
        if (texture == nullptr)
            if (RenderSettings* settings = GetRenderSettingsPtr())
                texture = settings->GetDefaultSpotCookie();
        m_LightTexture = texture;
        m_LightTextureKind = kLightTextureSpotCookie;
        m_KeywordIndex = 0;
        break;
    }
    }
    UpdateSpotCotangent();
    UpdateHalo();
    UpdateFlare();
}

void Light::ComputeVertexLightData()
{
    VertexLightData& data = m_VertexLight;
    // Clears what an earlier type left behind, since each case below sets only the fields it
    // needs.
    std::memset(&data, 0, sizeof(data));
    data.type = m_Type;
    const Vector3f direction = GetWorldDirection();
    switch (m_Type)
    {
    case kLightDirectional:
        // A directional light has no position: the first three values hold its direction, and the
        // 0 in the fourth marks it as such, where point and spot lights have 1.
        data.position[0] = direction.x;
        data.position[1] = direction.y;
        data.position[2] = direction.z;
        data.position[3] = 0.0f;
        data.spotDirection[0] = 1.0f;
        data.quadraticAttenuation = 0.0f;
        // Only a spot has a cone; the other two types store -1 as the angle.
        data.spotAngle = -1.0f;
        break;
    case kLightPoint:
        data.position[0] = m_WorldPosition.x;
        data.position[1] = m_WorldPosition.y;
        data.position[2] = m_WorldPosition.z;
        data.position[3] = 1.0f;
        data.spotDirection[0] = 1.0f;
        data.quadraticAttenuation = GetQuadAttenuation(m_Range);
        data.spotAngle = -1.0f;
        break;
    case kLightSpot:
        data.position[0] = m_WorldPosition.x;
        data.position[1] = m_WorldPosition.y;
        data.position[2] = m_WorldPosition.z;
        data.position[3] = 1.0f;
        data.spotDirection[0] = direction.x;
        data.spotDirection[1] = direction.y;
        data.spotDirection[2] = direction.z;
        data.spotDirection[3] = 0.0f;
        data.spotAngle = m_SpotAngle;
        data.quadraticAttenuation = GetQuadAttenuation(m_Range);
        break;
    default:
        // The consistency check keeps other types out; the record stays zeroed.
        LogMessageString("Unsupported light type", 0, ZORVA_SOURCE_FILE, 383, kLogModeError, GetInstanceID(), 0);
        break;
    }
    data.color[0] = m_Color.r * m_Intensity;
    data.color[1] = m_Color.g * m_Intensity;
    data.color[2] = m_Color.b * m_Intensity;
    data.color[3] = m_Color.a * m_Intensity;
    data.range = m_Range;
    m_VertexLightValid = true;
}

const VertexLightData& Light::GetVertexLightData()
{
    // The record is built on demand, so several setter calls in a row cost one rebuild. Any new
    // code that changes a field used in ComputeVertexLightData must call InvalidateVertexLight, or
    // the device keeps getting the old values.
    if (!m_VertexLightValid)
        ComputeVertexLightData();
    return m_VertexLight;
}

void Light::SetupVertexLight(int lightIndex)
{
    GetGfxDevice().SetLight(lightIndex, GetVertexLightData());
}

void Light::SetLightColorAndTexture(float fade) const
{
    GfxDevice& device = GetGfxDevice();
    // The fade multiplies all four channels, alpha included, on top of the intensity.
    const float scale = m_Intensity * fade;
    if (kLightColor0 >= 0)
        device.builtinParamValues.vectors[kLightColor0] =
            Vector4f(m_Color.r * scale, m_Color.g * scale, m_Color.b * scale, m_Color.a * scale);
    // A directional light without a cookie has no texture; the global _LightTexture0 then keeps
    // whatever was set before.
    if (Texture* texture = GetLightTexture())
    {
        static const int kLightTexture0 = GetShaderPropertyID("_LightTexture0");
        if (Vorlex::PropertySheet* global = GetGlobalProperties())
            global->SetTexture(kLightTexture0, texture);
    }
}

Texture* Light::GetLightTexture() const
{
    // Without a cookie, the built-in texture is fetched anew instead of using the reference
    // Precalc stored. A directional light falls through to the stored reference, which is null in
    // that case.
    if (!m_HasCookie)
    {
        if (m_LightTextureKind == kLightTexturePoint)
            return GetAttenuationTexture();
        if (m_LightTextureKind == kLightTextureSpotCookie)
        {
            RenderSettings* settings = GetRenderSettingsPtr();
            return settings != nullptr ? settings->GetDefaultSpotCookie() : nullptr;
        }
    }
    return m_LightTexture;
}

void Light::SetLightKeyword() const
{
    const int index = m_KeywordIndex >= 0 && m_KeywordIndex < 5 ? m_KeywordIndex : 1;
    // The bits of all light keywords are cleared before the new one is set, so the previous
    // light's keyword does not stay on beside it.
    g_ShaderKeywords.mask = (g_ShaderKeywords.mask & ~uint32_t(kLightKeywordsMask)) | (1u << kLightKeywords[index]);
}

void Light::ComputeLightMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& out) const
{
    Matrix4x4f m;
    switch (m_LightTextureKind)
    {
    // Maps the cone to -0.5..0.5 after the divide by w. With an angle of 30 and a range of 10, a
    // point on the cone's edge at z = 10 has x = 2.68; x becomes 0.268 and w becomes 2 / 3.73 =
    // 0.536, giving 0.5.
    case kLightTextureSpotCookie:
    {
        Matrix4x4f scale;
        const float inv = 1.0f / m_Range;
        scale.SetScale(Vector3f(inv, inv, inv));
        Matrix4x4f projection(IdentityMatrix4x4);
        projection.Get(3, 2) = 2.0f / m_SpotCotangent;
        projection.Get(3, 3) = 0.0f;
        MultiplyMatrices4x4(&projection, &scale, &m);
        break;
    }
    // Divides by the range, so the squared length of the result is the 0..1 input of the
    // attenuation curve: 5 units away at range 10 gives 0.5, squared 0.25.
    case kLightTexturePoint:
    {
        const float inv = 1.0f / m_Range;
        m.SetScale(Vector3f(inv, inv, inv));
        break;
    }
    case kLightTextureDirectionalCookie:
    {
        Matrix4x4f scale;
        const float inv = 1.0f / m_CookieSize;
        // One cookie tile spans m_CookieSize units centred on the light: at size 10, x from -5 to
        // 5 becomes 0 to 1 once the 0.5 is added. Depth is flattened to 0, as the cookie does not
        // change along the light.
        scale.SetScale(Vector3f(inv, inv, 0.0f));
        Matrix4x4f translate;
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        MultiplyMatrices4x4(&translate, &scale, &m);
        break;
    }
    default:
        // Leaves out untouched, so SetLightMatrix keeps the matrix of an earlier light for a light
        // without a texture.
        return;
    }
    MultiplyMatrices4x4(&m, &worldToLight, &out);
}

void Light::SetLightMatrix() const
{
    if (kLightMatrix0 >= 0)
        ComputeLightMatrix(m_WorldToLight, GetGfxDevice().builtinParamValues.matrices[kLightMatrix0]);
}

// ---------------------------------------------------------------- halo and flare

void Light::UpdateHalo()
{
    if (!m_DrawHalo || !IsActiveAndEnabled() || gEffectHooks.addHalo == nullptr || gEffectHooks.updateHalo == nullptr)
    {
        DeleteHalo();
        return;
    }
    if (m_HaloHandle == 0)
        m_HaloHandle = gEffectHooks.addHalo();
    if (m_HaloHandle == 0)
        return;
    RenderSettings* settings = GetRenderSettingsPtr();
    const float haloStrength = settings != nullptr ? settings->GetHaloStrength() : kDefaultHaloStrength;
    // Alpha enters here and again in the color's own alpha. With strength 0.5, intensity 1 and a
    // white light of alpha 0.5, e is 0.25 and the halo color is 0.25 with alpha 0.125.
    const float e = haloStrength * m_Intensity * m_Color.a;
    const ColorRGBA32 color = ColorRGBAfToRGBA32(ColorRGBAf(e * m_Color.r, e * m_Color.g, e * m_Color.b, e * m_Color.a));
    GameObject* go = GetGameObjectPtr();
    const unsigned layer = go != nullptr ? go->GetLayer() : 0;
    // Shifting a 32-bit value by 32 or more is undefined, so a layer out of range gives an empty
    // mask.
    gEffectHooks.updateHalo(m_HaloHandle, m_WorldPosition, color, haloStrength * m_Range, layer < 32 ? 1u << layer : 0u);
}

void Light::UpdateFlare()
{
    Object* flare = gEffectHooks.resolveFlare != nullptr && !m_Flare.IsNull() ? gEffectHooks.resolveFlare(m_Flare) : nullptr;
    if (flare == nullptr || !IsActiveAndEnabled() || gEffectHooks.addFlare == nullptr || gEffectHooks.updateFlare == nullptr)
    {
        DeleteFlare();
        return;
    }
    const bool directional = m_Type == kLightDirectional;
    // For a directional light the hook gets the direction in place of a position, and the
    // directional flag tells it which one it has.
    const Vector3f position = directional ? GetWorldDirection() : m_WorldPosition;
    if (m_FlareHandle == -1)
        m_FlareHandle = gEffectHooks.addFlare();
    // 0 is a valid flare handle, unlike for halos; only -1 means none could be had.
    if (m_FlareHandle == -1)
        return;
    RenderSettings* settings = GetRenderSettingsPtr();
    const float strength = settings != nullptr ? settings->GetFlareStrength() : kDefaultFlareStrength;
    GameObject* go = GetGameObjectPtr();
    const unsigned layer = go != nullptr ? go->GetLayer() : 0;
    const ColorRGBAf color(m_Color.r * m_Intensity, m_Color.g * m_Intensity, m_Color.b * m_Intensity,
                           m_Color.a * m_Intensity);
    // The flare strength goes separately as the brightness, while the intensity is already
    // multiplied into the color.
    gEffectHooks.updateFlare(m_FlareHandle, flare, position, directional, strength, color, layer < 32 ? 1u << layer : 0u);
}

void Light::DeleteHalo()
{
    if (m_HaloHandle != 0 && gEffectHooks.deleteHalo != nullptr)
        gEffectHooks.deleteHalo(m_HaloHandle);
    // Forgotten even when no delete hook is installed, so a later UpdateHalo asks for a new halo
    // instead of using a dead handle.
    m_HaloHandle = 0;
}

void Light::DeleteFlare()
{
    if (m_FlareHandle != -1 && gEffectHooks.deleteFlare != nullptr)
        gEffectHooks.deleteFlare(m_FlareHandle);
    m_FlareHandle = -1;
}
