/*
 * Turns a game object's transform and lens settings into a rendered view. Cull fills the list of
 * visible nodes; Render then measures velocity, draws depth textures, binds target and matrices
 * through SetupRender, draws the list in DoRender and finishes with effects and GUI. Script and
 * cubemap renders wrap the same Cull and Render pair in a saved device state. Setters only mark
 * matrices dirty, and the getters rebuild them at the next read. Render loops, render textures,
 * skyboxes and filters are reached through two process-wide hook tables, whose entries are tested
 * for null before each call.
 */
#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/IntermediateRenderer.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>

#include "External/vorlex/Library/pass.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/ObjectReference.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Camera, &Camera::InitializeClass, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Camera)

namespace
{
// Both tables start out all null. A missing hook means its step is skipped or a plain default is
// used, so a camera can exist before the renderer has installed anything.
CameraRenderHooks gHooks = {};
CameraSettingsHooks gSettingsHooks = {};

int CurrentAntiAliasing()
{
    return gSettingsHooks.getAntiAliasing != nullptr ? gSettingsHooks.getAntiAliasing() : 0;
}

const float kPi = 3.1415927f;

// The camera's transform's world position and rotation (no scale).
Matrix4x4f CameraTRMatrix(const Camera& camera)
{
    Transform* transform = camera.QueryComponent<Transform>();
    if (transform == nullptr)
        return IdentityMatrix4x4;
    return transform->GetWorldTRMatrix();
}

Vector3f CameraPosition(const Camera& camera)
{
    Transform* transform = camera.QueryComponent<Transform>();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

bool HasEnabledComponent(const Camera& camera, int classID)
{
    GameObject* go = camera.GetGameObjectPtr();
    if (go == nullptr)
        return false;
    Component* component = go->QueryComponentByClassID(classID);
    // The cast gives null both for a missing component and for one that isn't a Behaviour, so
    // either counts as not enabled.
    Behaviour* behaviour = dynamic_cast<Behaviour*>(component);
    return behaviour != nullptr && behaviour->GetEnabled();
}

int BuiltinVector(const char* name)
{
    // Starts at -1, which SetBuiltinVector and SetBuiltinMatrix take as "no slot" and skip.
    int index = -1;
    GetBuiltinVectorParamIndex(name, &index);
    return index;
}

int BuiltinMatrix(const char* name)
{
    int index = -1;
    GetBuiltinMatrixParamIndex(name, &index);
    return index;
}

void SetBuiltinVector(int index, const Vector4f& value)
{
    if (index >= 0)
        GetGfxDevice().builtinParamValues.vectors[index] = value;
}

void SetBuiltinMatrix(int index, const Matrix4x4f& value)
{
    if (index >= 0)
        GetGfxDevice().builtinParamValues.matrices[index] = value;
}

Texture* ActiveRenderTexture()
{
    return gHooks.getActiveRenderTexture != nullptr ? gHooks.getActiveRenderTexture() : nullptr;
}

void SetActiveRenderTexture(Texture* texture, int face)
{
    if (gHooks.setActiveRenderTexture != nullptr)
        gHooks.setActiveRenderTexture(texture, face);
}

// Takes the slot by reference and nulls it, so a second release of the same slot does nothing.
void ReleaseTemporary(Texture*& texture)
{
    if (texture != nullptr && gHooks.releaseTemporaryRenderTexture != nullptr)
        gHooks.releaseTemporaryRenderTexture(texture);
    texture = nullptr;
}

// Everything a script render or a cubemap render puts back.
struct SavedDeviceState
{
    int viewport[4];
    Texture* renderTexture;
    // Kept as an ID and not as a pointer, because scripts run during the render and could destroy
    // the camera; Restore looks it up again. 0 stands for no current camera.
    int cameraID;
    float view[16], world[16], projection[16];

    SavedDeviceState()
    {
        GfxDevice& device = GetGfxDevice();
        device.GetViewport(viewport);
        renderTexture = ActiveRenderTexture();
        Camera* current = GetRenderManager().GetCurrentCamera();
        cameraID = current != nullptr ? current->GetInstanceID() : 0;
        std::memcpy(view, device.GetViewMatrix(), sizeof(view));
        std::memcpy(world, device.GetWorldMatrix(), sizeof(world));
        std::memcpy(projection, device.GetProjectionMatrix(), sizeof(projection));
    }

    void Restore() const
    {
        // The order matters. SetupRender(0) reloads that camera's matrices and shader values, so
        // the saved matrices are written after it and win where they differ. With flags 0 it
        // neither binds a target nor prepares image filters.
        Camera* camera = PPtr<Camera>::FromInstanceID(cameraID);
        GetRenderManager().SetCurrentCamera(camera);
        if (camera != nullptr)
            camera->SetupRender(0);
        SetActiveRenderTexture(renderTexture, 0);
        GfxDevice& device = GetGfxDevice();
        device.SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
        device.SetProjectionMatrix(projection);
    }
};

const int kCubemapFaceCount = 6;

// Rows of each face's rotation, by cube face.
const float kCubemapFaceRotations[][9] = {
    { 0, 0, -1, 0, -1, 0, -1, 0, 0 },
    { 0, 0, 1, 0, -1, 0, 1, 0, 0 },
    { 1, 0, 0, 0, 0, 1, 0, -1, 0 },
    { 1, 0, 0, 0, 0, -1, 0, 1, 0 },
    { 1, 0, 0, 0, -1, 0, 0, 0, -1 },
    { -1, 0, 0, 0, -1, 0, 0, 0, 1 },
};
static_assert(std::size(kCubemapFaceRotations) == kCubemapFaceCount, "one rotation per cube face");
} // namespace

CameraRenderHooks SetCameraRenderHooks(const CameraRenderHooks& hooks)
{
    // Hands back the old table so that a caller can install its own hooks for a while and put the
    // former ones back.
    CameraRenderHooks previous = gHooks;
    gHooks = hooks;
    return previous;
}

const CameraRenderHooks& GetCameraRenderHooks()
{
    return gHooks;
}

CameraSettingsHooks SetCameraSettingsHooks(const CameraSettingsHooks& hooks)
{
    CameraSettingsHooks previous = gSettingsHooks;
    gSettingsHooks = hooks;
    return previous;
}

const CameraSettingsHooks& GetCameraSettingsHooks()
{
    return gSettingsHooks;
}

Texture* ResolveRenderTextureReference(const RenderTexturePPtr& reference)
{
    return static_cast<Texture*>(ResolveObjectOfClass(reference.GetInstanceID(), ClassID(RenderTexture)));
}

const float* GetCubemapFaceRotation(int face)
{
    // Nine floats, row by row. The index isn't checked, so the caller must pass a face from 0 to
    // 5.
    return kCubemapFaceRotations[face];
}

// ---------------------------------------------------------------- life cycle

Camera::Camera(BaseAllocator* allocator, int mode)
    : Behaviour(allocator, mode)
    , m_ClearFlags(kCameraClearSkybox)
    , m_BackGroundColor(ColorRGBA32ToRGBAf(ColorRGBA32(49, 77, 121, 5)))
    , m_NormalizedViewPortRect(0.0f, 0.0f, 1.0f, 1.0f)
    , m_Depth(0.0f)
    , m_Velocity(0.0f, 0.0f, 0.0f)
    , m_LastPosition(0.0f, 0.0f, 0.0f)
    , m_OrthographicSize(100.0f)
    , m_FieldOfView(60.0f)
    , m_NearClip(0.3f)
    , m_FarClip(1000.0f)
    , m_RenderingPath(kRenderPathUsePlayerSettings)
    , m_Aspect(1.0f)
    , m_Culler(nullptr)
    , m_RenderLoop(nullptr)
    , m_WorldToCameraMatrix(IdentityMatrix4x4)
    , m_ProjectionMatrix(IdentityMatrix4x4)
    , m_WorldToClipMatrix(IdentityMatrix4x4)
    , m_DirtyWorldToCameraMatrix(true)
    , m_DirtyProjectionMatrix(true)
    , m_DirtyWorldToClipMatrix(true)
    , m_ImplicitWorldToCameraMatrix(true)
    , m_ImplicitProjectionMatrix(true)
    , m_ImplicitAspect(true)
    , m_Orthographic(false)
    , m_CurrentTargetTexture(nullptr)
    , m_CurrentCubeFace(0)
    , m_ReplacementShaderID(0)
    , m_DepthTextureMode(0)
    , m_DepthTexture(nullptr)
    , m_DepthNormalsTexture(nullptr)
{
    // All 32 bits set: a new camera sees every layer.
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    for (float& distance : m_LayerCullDistances)
        distance = 0.0f;
    m_VisibleNodes.reserve(200);
    // A camera built before the hook is installed starts without a render loop, and DoRender then
    // clears but draws no nodes of its own accord.
    if (gHooks.createRenderLoop != nullptr)
        m_RenderLoop = gHooks.createRenderLoop(*this);
}

Camera::~Camera()
{
    // Temporary textures go back first, while the slots still name them. The manager is asked for
    // by pointer because it may be gone already at shutdown, and the render loop is returned
    // through the hook that pairs with its maker.
    ReleaseDepthTextures();
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
    ClearIntermediateRenderers(m_IntermediateRenderers);
    delete m_Culler;
    if (m_RenderLoop != nullptr && gHooks.deleteRenderLoop != nullptr)
        gHooks.deleteRenderLoop(m_RenderLoop);
}

void Camera::InitializeClass()
{
    RegisterMessageCallback(ClassID(Camera), kOnTransformChanged, &Camera::OnTransformChanged, MessageIdentifier::kIntParameter);
}

void Camera::OnTransformChanged(Object* receiver, int, MessageData&)
{
    Camera& camera = *static_cast<Camera*>(receiver);
    // The projection doesn't depend on the transform and stays cached. When a custom view matrix
    // is set, the view flag has no effect, since GetWorldToCameraMatrix rebuilds only an implicit
    // one.
    camera.m_DirtyWorldToCameraMatrix = true;
    camera.m_DirtyWorldToClipMatrix = true;
}

void Camera::Reset()
{
    Super::Reset();
    m_ClearFlags = kCameraClearSkybox;
    m_BackGroundColor = ColorRGBA32ToRGBAf(ColorRGBA32(49, 77, 121, 5));
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_FieldOfView = 60.0f;
    m_Orthographic = false;
    m_OrthographicSize = 100.0f;
    m_Depth = 0.0f;
    m_RenderingPath = kRenderPathUsePlayerSettings;
    m_TargetTexture = RenderTexturePPtr();
    m_Aspect = 1.0f;
    MarkAllMatricesDirty();
}

void Camera::MarkAllMatricesDirty()
{
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    // Brings a stored path into the known range: a negative value falls back to the player
    // settings, one beyond the last path becomes the last path.
    if (m_RenderingPath < 0)
        m_RenderingPath = kRenderPathUsePlayerSettings;
    else if (m_RenderingPath > kRenderPathPrePass)
        m_RenderingPath = kRenderPathPrePass;
    // A perspective projection needs a near plane in front of the eye; an orthographic one may
    // have it at zero or behind. With near 0 and far 0, a perspective camera ends up with 0.01 and
    // 0.02.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    // Keeps the planes apart, because the projection divides by near minus far. It runs after the
    // near plane is corrected, as it builds on that value.
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::PostLoad(int mode)
{
    Super::PostLoad(mode);
    RenderManager* manager = GetRenderManagerPtr();
    if ((mode & 1) == 0 && IsAddedToManager() && manager != nullptr)
    {
        // Taken out and added again so that the manager takes in the loaded values just as it does
        // for a new camera.
        manager->RemoveCamera(this);
        manager->AddCamera(this);
    }
    // Loading writes the fields without going through the setters, so nothing has marked the
    // cached matrices as stale yet.
    MarkAllMatricesDirty();
    UpdateAutomaticAspect();

    // Clear flags of older files.
    if (m_ClearFlags >= 1 && m_ClearFlags <= 4)
        return;
    // Values 1 to 4 were kept above; the rest are translated. The skybox test comes first and
    // beats the number: a stored 256 on a perspective camera with an enabled Skybox component and
    // a skybox in the render settings becomes a skybox clear, and without those it becomes depth
    // only.
    const bool ownSkybox = HasEnabledComponent(*this, ClassID(Skybox));
    Zorva::Material* settingsSkybox = gHooks.getRenderSettingsSkybox != nullptr ? gHooks.getRenderSettingsSkybox() : nullptr;
    if (ownSkybox && settingsSkybox != nullptr && !m_Orthographic)
        m_ClearFlags = kCameraClearSkybox;
    else if (m_ClearFlags == 256)
        m_ClearFlags = kCameraClearDepthOnly;
    else if (m_ClearFlags == 16384 || m_ClearFlags == 16640)
        m_ClearFlags = kCameraClearSolidColor;
    else if (m_ClearFlags == 0)
        m_ClearFlags = kCameraClearNothing;
    else
        m_ClearFlags = kCameraClearSkybox;
}

void Camera::AddToManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->AddCamera(this);
    UpdateAutomaticAspect();
    // Starts the velocity measurement from here. Were the last position left at the origin, a
    // camera added at x = 100 would report 5000 units per second in its first frame of 0.02
    // seconds.
    m_LastPosition = CameraPosition(*this);
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
}

void Camera::RemoveFromManager()
{
    Culler::Flush(m_Culler);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
}

// ---------------------------------------------------------------- properties

void Camera::SetFov(float fov)
{
    m_FieldOfView = fov;
    // Lens setters leave the view matrix alone and compute nothing themselves. If a custom
    // projection is in force, it stays: GetProjectionMatrix ignores the flag until
    // ResetProjectionMatrix makes the projection implicit again.
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::SetNear(float nearPlane)
{
    m_NearClip = nearPlane;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::SetFar(float farPlane)
{
    m_FarClip = farPlane;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::SetOrthographic(bool orthographic)
{
    m_Orthographic = orthographic;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
    // From here on, changes of viewport or window no longer alter the aspect, until ResetAspect is
    // called.
    m_ImplicitAspect = false;
}

void Camera::ResetAspect()
{
    const Rectf rect = GetScreenViewportRect();
    // Uses the clipped pixel rectangle: the left half of a 1920 by 1080 target gives 960 / 1080,
    // about 0.89.
    m_Aspect = rect.width / rect.height;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
    m_ImplicitAspect = true;
}

void Camera::UpdateAutomaticAspect()
{
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    RenderManager* manager = GetRenderManagerPtr();
    if (IsAddedToManager() && manager != nullptr)
    {
        // Removing and adding again lets the manager place the camera by its new depth.
        manager->RemoveCamera(this);
        manager->AddCamera(this);
    }
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    // The shape of the rectangle feeds the aspect, so an automatic aspect has to follow it.
    UpdateAutomaticAspect();
}

void Camera::SetLayerCullDistances(const float distances[32])
{
    // The array parameter is really a pointer, so the caller must supply a full 32 floats, one per
    // layer.
    std::memcpy(m_LayerCullDistances, distances, sizeof(m_LayerCullDistances));
}

void Camera::SetReplacementShader(Shader* shader, const std::string& tag)
{
    // Kept as an instance ID and looked up at each use, so the camera holds no pointer to the
    // shader. 0 means no replacement.
    m_ReplacementShaderID = shader != nullptr ? shader->GetInstanceID() : 0;
    m_ReplacementTag = tag;
}

Shader* Camera::GetReplacementShader() const
{
    return static_cast<Shader*>(ResolveObjectOfClass(m_ReplacementShaderID, ClassID(Shader)));
}

void Camera::ResetReplacementShader()
{
    m_ReplacementShaderID = 0;
    m_ReplacementTag.clear();
}

// Settles the setting into a path the device can run. Player settings are resolved first, with
// forward as the default when no hook answers. Forward and pre-pass requests then share one
// answer: forward with shader capability 20 or more and vertex programs, vertex otherwise.
int Camera::CalculateRenderingPath() const
{
    int path = m_RenderingPath;
    if (path == kRenderPathUsePlayerSettings)
    {
        path = gSettingsHooks.getPlayerRenderingPath != nullptr ? gSettingsHooks.getPlayerRenderingPath()
                                                                 : kRenderPathForward;
    }
    if (path == kRenderPathForward || path == kRenderPathPrePass)
    {
        // Programmable devices run both vertex and fragment programs.
        const GraphicsCaps& caps = GetGraphicsCaps();
        path = caps.shaderCaps >= 20 && caps.hasVertexPrograms ? kRenderPathForward : kRenderPathVertex;
    }
    return path;
}

void Camera::SetTargetTexture(const RenderTexturePPtr& texture)
{
    if (texture == m_TargetTexture)
        return;
    RenderManager* manager = GetRenderManagerPtr();
    // Asked before the assignment, since GetTargetTexture resolves the new reference afterwards.
    const bool hadTexture = GetTargetTexture() != nullptr;
    m_TargetTexture = texture;
    if (manager == nullptr)
        return;
    // Read before the camera is removed, because the removal may change which camera is current.
    Camera* current = manager->GetCurrentCamera();
    if (IsAddedToManager())
    {
        manager->RemoveCamera(this);
        manager->AddCamera(this);
    }
    // Makes the camera current again only if it was so before and both the old and the new
    // reference resolve to a texture.
    if (current == this && hadTexture && GetTargetTexture() != nullptr)
        manager->SetCurrentCamera(this);
}

// ---------------------------------------------------------------- matrices

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    // Both flags are needed. A custom matrix must survive a later SetFov, which sets the dirty
    // flag, and an implicit one is rebuilt once and then served from the cache.
    if (m_DirtyProjectionMatrix && m_ImplicitProjectionMatrix)
    {
        GetImplicitProjectionMatrix(m_NearClip, m_ProjectionMatrix);
        m_DirtyProjectionMatrix = false;
    }
    return m_ProjectionMatrix;
}

void Camera::GetImplicitProjectionMatrix(float overrideNear, Matrix4x4f& out) const
{
    if (m_Orthographic)
    {
        // The size is half the height: size 100 with aspect 1.5 spans -150 to 150 across and -100
        // to 100 upwards.
        out.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize, m_OrthographicSize,
                     overrideNear, m_FarClip);
        return;
    }
    // Half the field of view in radians. 60 degrees gives about 0.5236, whose cotangent f is
    // 1.732, so a narrower angle means a larger scale.
    const float halfAngle = m_FieldOfView * 0.5f / 360.0f * 2.0f * kPi;
    const float f = std::cos(halfAngle) / std::sin(halfAngle);
    for (int i = 0; i < 16; ++i)
        out[i] = 0.0f;
    out.Get(0, 0) = f / m_Aspect;
    out.Get(1, 1) = f;
    // The view looks down negative z, and depth runs from -1 at the near plane to 1 at the far
    // plane. With near 1 and far 3 these terms are -2 and -3: z = -1 gives 2 - 3 = -1 over w = 1,
    // and z = -3 gives 6 - 3 = 3 over w = 3, which is 1.
    out.Get(2, 2) = (overrideNear + m_FarClip) / (overrideNear - m_FarClip);
    out.Get(2, 3) = 2.0f * overrideNear * m_FarClip / (overrideNear - m_FarClip);
    out.Get(3, 2) = -1.0f;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    // The custom matrix holds until ResetProjectionMatrix. The product with the view must be
    // rebuilt, but the projection itself needs no dirty flag.
    m_ImplicitProjectionMatrix = false;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjectionMatrix = true;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    if (m_DirtyWorldToCameraMatrix && m_ImplicitWorldToCameraMatrix)
    {
        Matrix4x4f inverse;
        Transform* transform = QueryComponent<Transform>();
        if (transform != nullptr)
            inverse = transform->GetWorldToLocalTRMatrix();
        else
            inverse = IdentityMatrix4x4;
        // Transforms look along positive z, view space along negative z. The flip is multiplied on
        // the left and so acts after the inverse: a point 5 units ahead has local z 5 and ends at
        // view z -5.
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        MultiplyMatrices4x4(&flip, &inverse, &m_WorldToCameraMatrix);
        m_DirtyWorldToCameraMatrix = false;
    }
    return m_WorldToCameraMatrix;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCameraMatrix = false;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCameraMatrix = true;
    m_DirtyWorldToCameraMatrix = m_DirtyWorldToClipMatrix = true;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    // This product has a flag of its own, so whatever changes the projection or the view must set
    // it as well; otherwise culling and picking would go on using the old matrix.
    if (m_DirtyWorldToClipMatrix)
    {
        const Matrix4x4f& projection = GetProjectionMatrix();
        const Matrix4x4f& view = GetWorldToCameraMatrix();
        MultiplyMatrices4x4(&projection, &view, &m_WorldToClipMatrix);
        m_DirtyWorldToClipMatrix = false;
    }
    return m_WorldToClipMatrix;
}

// Inverts the view matrix in force, custom or not, so it can differ from the transform's own
// matrix. Because of the flip in the view, its third column points backwards, which the point
// conversions below rely on.
Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f out;
    InvertMatrix4x4(GetWorldToCameraMatrix(), out);
    return out;
}

Matrix4x4f Camera::GetClipToWorldMatrix() const
{
    Matrix4x4f out;
    InvertMatrix4x4(GetWorldToClipMatrix(), out);
    return out;
}

// ---------------------------------------------------------------- rectangles

namespace
{
// The target texture decides when there is one, else the window. Without a render manager the size
// is 0 by 0.
void TargetSize(const Camera& camera, float& width, float& height)
{
    if (Texture* texture = camera.GetTargetTexture())
    {
        width = (float)texture->GetDataWidth();
        height = (float)texture->GetDataHeight();
        return;
    }
    RenderManager* manager = GetRenderManagerPtr();
    const Rectf window = manager != nullptr ? manager->GetWindowRect() : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    width = window.width;
    height = window.height;
}
} // namespace

Rectf Camera::GetScreenViewportRect() const
{
    float w, h;
    TargetSize(*this, w, h);
    const Rectf& n = m_NormalizedViewPortRect;
    // Scales to pixels, then clips to the target. On an 800 by 600 target the rectangle (-0.25, 0,
    // 0.5, 1) starts at x = -200 with width 400; clipping moves x to 0 and leaves a width of 200.
    const float x = w * n.x, y = h * n.y, width = w * n.width, height = h * n.height;
    Rectf out;
    out.x = std::max(x, 0.0f);
    out.y = std::max(y, 0.0f);
    out.width = std::min(x + width, w) - out.x;
    out.height = std::min(y + height, h) - out.y;
    // A rectangle wholly outside the target comes out negative after clipping and is made empty.
    if (out.width < 0.0f)
        out.width = 0.0f;
    if (out.height < 0.0f)
        out.height = 0.0f;
    return out;
}

void Camera::SetScreenViewportRect(const Rectf& pixels)
{
    float w, h;
    TargetSize(*this, w, h);
    // The inverse of GetScreenViewportRect, without its clipping. A target of no size would divide
    // by zero, so the rectangle becomes empty, and IsValidToRender then refuses to draw.
    if (w > 0.0f && h > 0.0f)
        m_NormalizedViewPortRect = Rectf(pixels.x / w, pixels.y / h, pixels.width / w, pixels.height / h);
    else
        m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    UpdateAutomaticAspect();
}

Rectf Camera::GetRenderRectangle() const
{
    // A texture that isn't the camera's own target, such as one from the image filters, is filled
    // completely; the normalized viewport applies to the real target only.
    if (m_CurrentTargetTexture != nullptr && m_CurrentTargetTexture != GetTargetTexture())
        return Rectf(0.0f, 0.0f, (float)m_CurrentTargetTexture->GetDataWidth(), (float)m_CurrentTargetTexture->GetDataHeight());
    return GetScreenViewportRect();
}

void RectfToViewport(const Rectf& rect, int out[4])
{
    // Rounds to the nearest pixel. Positions go through floor because a plain cast rounds negative
    // numbers towards zero: -0.6 becomes -1 here, where the cast alone would give 0.
    out[0] = (int)std::floor(rect.x + 0.5f);
    out[1] = (int)std::floor(rect.y + 0.5f);
    out[2] = (int)(rect.width + 0.5f);
    out[3] = (int)(rect.height + 0.5f);
}

void FlipViewportRectIfNeeded(int viewport[4])
{
    // Devices with the GL convention are bottom-up already.
    GfxDevice& device = GetGfxDevice();
    if (device.usesOpenGLConventions || ActiveRenderTexture() != nullptr)
        return;
    const RenderManager* manager = GetRenderManagerPtr();
    const int screenHeight = manager != nullptr ? (int)manager->GetWindowRect().height : 0;
    // Measures y from the other edge of the window. In a window 600 high, y = 100 with height 200
    // becomes 600 - 100 - 200 = 300. Render textures were let through unchanged above.
    viewport[1] = screenHeight - viewport[1] - viewport[3];
}

void SetViewportFromRect(const Rectf& rect)
{
    int viewport[4];
    RectfToViewport(rect, viewport);
    FlipViewportRectIfNeeded(viewport);
    GetGfxDevice().SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void LoadPixelOrthoMatrix(const Rectf& rect, bool setIdentityView, bool flipY)
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f ortho;
    ortho.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    if (device.usesHalfTexelOffset)
    {
        // On devices with a half-texel offset, the shift lines texel centres up with pixel
        // centres. One unit is one pixel here, hence 0.5. The vertical sign differs between the
        // screen and a render texture, and flipY reverses it.
        float yOffset = ActiveRenderTexture() == nullptr ? -0.5f : 0.5f;
        if (flipY)
            yOffset = -yOffset;
        ortho.Translate(Vector3f(0.5f, yOffset, 0.0f));
    }
    device.SetProjectionMatrix(ortho.GetPtr());
    if (setIdentityView)
        device.SetViewMatrix(IdentityMatrix4x4.GetPtr());
}

void LoadFullScreenOrthoMatrix(float nearPlane, float farPlane, bool halfPixelOffset)
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, nearPlane, farPlane);
    if (halfPixelOffset && device.usesHalfTexelOffset)
    {
        int viewport[4];
        device.GetViewport(viewport);
        // The projection covers the unit square, so half a pixel is 0.5 divided by the viewport
        // size: 0.000625 for a width of 800. An empty viewport gets no offset instead of a
        // division by zero.
        const float x = viewport[2] > 0 ? 0.5f / viewport[2] : 0.0f;
        float y = viewport[3] > 0 ? 0.5f / viewport[3] : 0.0f;
        if (ActiveRenderTexture() == nullptr)
            y = -y;
        ortho.Translate(Vector3f(x, y, 0.0f));
    }
    device.SetProjectionMatrix(ortho.GetPtr());
    device.SetViewMatrix(IdentityMatrix4x4.GetPtr());
}

void SetupPixelCorrectCoordinates()
{
    const Rectf window = GetRenderManager().GetWindowRect();
    // The viewport and the projection use the same window rectangle, so that one unit equals one
    // pixel.
    SetViewportFromRect(window);
    LoadPixelOrthoMatrix(window, true, false);
}

DeviceMatricesSaver::DeviceMatricesSaver()
{
    GfxDevice& device = GetGfxDevice();
    // Copied by value, so matrix changes made during the object's lifetime don't touch what the
    // destructor puts back.
    std::memcpy(m_World, device.GetWorldMatrix(), sizeof(m_World));
    std::memcpy(m_View, device.GetViewMatrix(), sizeof(m_View));
    std::memcpy(m_Projection, device.GetProjectionMatrix(), sizeof(m_Projection));
}

DeviceMatricesSaver::~DeviceMatricesSaver()
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(m_View);
    device.SetWorldMatrix(m_World);
    device.SetProjectionMatrix(m_Projection);
}

// ---------------------------------------------------------------- points

Vector3f Camera::ScreenToViewportPoint(const Vector3f& p) const
{
    const Rectf r = GetScreenViewportRect();
    // Only x and y are converted; z is a distance and passes through. With a rectangle starting at
    // 200 and 400 wide, pixel 300 becomes 0.25.
    return Vector3f((p.x - r.x) / r.width, (p.y - r.y) / r.height, p.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& p) const
{
    const Rectf r = GetScreenViewportRect();
    return Vector3f(p.x * r.width + r.x, p.y * r.height + r.y, p.z);
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& point, bool* ok) const
{
    int viewport[4];
    RectfToViewport(GetScreenViewportRect(), viewport);
    Vector3f clip;
    const bool projected = GetWorldToClipMatrix().ProjectPoint3(point, clip);
    if (ok != nullptr)
        *ok = projected;
    // A point that can't be projected gives all zeros, which is also a possible pixel, so callers
    // who care must look at the flag.
    if (!projected)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    // The result's z is the distance ahead of the camera in world units, not a depth-buffer value.
    // The back vector points away from the view, hence the minus: a point 5 units ahead gives 5.
    const Vector3f back(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2));
    const Vector3f position = cameraToWorld.GetPosition();
    // Maps -1 to 1 onto the viewport: clip x = 0 in a viewport starting at 100 and 400 wide lands
    // at 100 + 1 * 400 * 0.5 = 300.
    return Vector3f(viewport[0] + (clip.x + 1.0f) * viewport[2] * 0.5f, viewport[1] + (clip.y + 1.0f) * viewport[3] * 0.5f,
                    -Dot(back, point - position));
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point) const
{
    return ScreenToViewportPoint(WorldToScreenPoint(point));
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& point, bool* ok) const
{
    int viewport[4];
    RectfToViewport(GetScreenViewportRect(), viewport);
    const Matrix4x4f clipToWorld = GetClipToWorldMatrix();
    // The pixel goes back to the -1 to 1 range at a fixed depth of 0.95. That depth only finds
    // some point on the pixel's line of sight; the wanted distance, point.z, is applied at the
    // end.
    const Vector3f device((point.x - viewport[0]) * 2.0f / viewport[2] - 1.0f, (point.y - viewport[1]) * 2.0f / viewport[3] - 1.0f,
                          0.95f);
    Vector3f p;
    clipToWorld.ProjectPoint3(device, p);
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Vector3f back(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2));
    const Vector3f position = cameraToWorld.GetPosition();
    // How far ahead of the camera the helper point lies. Near zero it can't serve as a divisor,
    // and the conversion is reported as failed.
    const float d = -Dot(back, p - position);
    if (std::fabs(d) < 1e-6f)
    {
        if (ok != nullptr)
            *ok = false;
        return Vector3f(0.0f, 0.0f, 0.0f);
    }
    if (ok != nullptr)
        *ok = true;
    // Tells the projections apart by the last row of the inverse, which is 0, 0, 0, 1 for an
    // orthographic one. Reading the matrix and not the m_Orthographic setting makes this right for
    // custom matrices too.
    const bool perspective = clipToWorld.Get(3, 0) != 0.0f || clipToWorld.Get(3, 1) != 0.0f || clipToWorld.Get(3, 2) != 0.0f ||
                             clipToWorld.Get(3, 3) != 1.0f;
    if (perspective)
        return position + (p - position) * (point.z / d);
    // Lines of sight are parallel, so the point slides along the view axis: d = 4 and a wanted
    // distance of 10 give back * -6, which is 6 units forward.
    return p + back * (d - point.z);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& point) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(point));
}

Ray Camera::ScreenPointToRay(const Vector2f& point) const
{
    bool okNear = false, okFar = false;
    // Two points on the same line of sight, one unit of depth apart, give the direction, and the
    // ray starts on the near plane. Off the centre of a perspective view they lie more than one
    // unit apart, so the difference has to be normalized.
    const Vector3f origin = ScreenToWorldPoint(Vector3f(point.x, point.y, m_NearClip), &okNear);
    const Vector3f further = ScreenToWorldPoint(Vector3f(point.x, point.y, m_NearClip + 1.0f), &okFar);
    // If either point fails, the answer is a ray from the camera along the world's z axis,
    // whatever way the camera faces.
    if (!okNear || !okFar)
        return Ray(CameraPosition(*this), Vector3f(0.0f, 0.0f, 1.0f));
    return Ray(origin, NormalizeVector3(further - origin));
}

Ray Camera::ViewportPointToRay(const Vector2f& point) const
{
    const Vector3f screen = ViewportToScreenPoint(Vector3f(point.x, point.y, 0.0f));
    return ScreenPointToRay(Vector2f(screen.x, screen.y));
}

float Camera::CalculateFarPlaneWorldSpaceLength() const
{
    // The distance between the two lower corners of the viewport at the far plane. An orthographic
    // camera of size 100 and aspect 1.5 gives 300 for a full viewport.
    const Rectf r = GetScreenViewportRect();
    const Vector3f a = ScreenToWorldPoint(Vector3f(r.x, r.y, m_FarClip));
    const Vector3f b = ScreenToWorldPoint(Vector3f(r.x + r.width, r.y, m_FarClip));
    return Magnitude(a - b);
}

bool Camera::IsValidToRender() const
{
    const Rectf& r = m_NormalizedViewPortRect;
    // Written as a negated "greater than" so that a value that isn't a number is rejected too.
    if (!(r.width > 1e-5f) || !(r.height > 1e-5f))
        return false;
    if (r.x > 1.0f || r.x + r.width < 0.0f || r.y > 1.0f || r.y + r.height < 0.0f)
        return false;
    if (!(m_FarClip > m_NearClip))
        return false;
    // The size or angle may be negative but not near zero, where the projection would divide by
    // zero. Only a perspective camera needs a near plane above 0.
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6f;
    return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 1e-6f;
}

Zorva::Material* Camera::GetCameraSkyboxMaterial() const
{
    // The camera's own skybox comes before the one in the render settings. Null means that neither
    // exists, and the clear then fills the colour itself.
    if (gHooks.getSkyboxMaterial != nullptr)
        if (Zorva::Material* own = gHooks.getSkyboxMaterial(const_cast<Camera&>(*this)))
            return own;
    return gHooks.getRenderSettingsSkybox != nullptr ? gHooks.getRenderSettingsSkybox() : nullptr;
}

void Camera::CopyFrom(const Camera& other)
{
    Transform* mine = QueryComponent<Transform>();
    Transform* theirs = other.QueryComponent<Transform>();
    // The transform goes first: its setters can send the change message that marks this camera's
    // matrices dirty, and the flags copied further down then have the last word.
    if (mine != nullptr && theirs != nullptr)
    {
        mine->SetPosition(theirs->GetPosition());
        mine->SetRotation(theirs->GetRotation());
        mine->SetLocalScale(theirs->GetLocalScale());
    }
    if (GetGameObjectPtr() != nullptr && other.GetGameObjectPtr() != nullptr)
        GetGameObject().SetLayer(other.GetGameObject().GetLayer());
    m_ClearFlags = other.m_ClearFlags;
    m_BackGroundColor = other.m_BackGroundColor;
    m_NormalizedViewPortRect = other.m_NormalizedViewPortRect;
    m_CullingMask = other.m_CullingMask;
    m_Depth = other.m_Depth;
    m_Velocity = other.m_Velocity;
    m_LastPosition = other.m_LastPosition;
    m_OrthographicSize = other.m_OrthographicSize;
    m_FieldOfView = other.m_FieldOfView;
    m_NearClip = other.m_NearClip;
    m_FarClip = other.m_FarClip;
    m_Aspect = other.m_Aspect;
    // Cached matrices travel together with their dirty flags, so a matrix that is out of date in
    // the other camera is still marked so here.
    m_WorldToCameraMatrix = other.m_WorldToCameraMatrix;
    m_ProjectionMatrix = other.m_ProjectionMatrix;
    m_WorldToClipMatrix = other.m_WorldToClipMatrix;
    m_DirtyWorldToCameraMatrix = other.m_DirtyWorldToCameraMatrix;
    m_DirtyProjectionMatrix = other.m_DirtyProjectionMatrix;
    m_DirtyWorldToClipMatrix = other.m_DirtyWorldToClipMatrix;
    m_ImplicitWorldToCameraMatrix = other.m_ImplicitWorldToCameraMatrix;
    m_ImplicitAspect = other.m_ImplicitAspect;
    m_Orthographic = other.m_Orthographic;
    m_TargetTexture = other.m_TargetTexture;
    m_CurrentTargetTexture = other.m_CurrentTargetTexture;
    m_ReplacementShaderID = other.m_ReplacementShaderID;
    m_ReplacementTag = other.m_ReplacementTag;
    m_DepthTextureMode = other.m_DepthTextureMode;
}

// ---------------------------------------------------------------- culling

namespace
{
// The engine assembly's static terrain culling entry with the camera's
// mask; an exception it raises is logged and the cull goes on.
void CullScriptTerrains(int cullingMask)
{
    // Without script support there is no manager and thus no method, and the cull goes on without
    // script terrains.
    MonoManager* manager = GetMonoManagerIfExists();
    MonoMethod* method = manager != nullptr ? manager->GetCommonClasses().cullAllTerrains : nullptr;
    if (method == nullptr)
        return;
    // The script call takes its arguments as an array of addresses, so the mask is passed by
    // pointer and needs to live only until the call returns.
    void* arguments[] = { &cullingMask };
    CallScriptingMethod(method, arguments);
}
} // namespace

void Camera::Cull(const Vector3f& position, const Matrix4x4f* worldToClip, bool usePVS, bool force)
{
    // Nothing stays visible from the last cull, even when this camera cannot render.
    m_VisibleNodes.clear();
    if (!IsValidToRender())
        return;
    // Raised only after the validity test, so that the early return leaves the counter balanced
    // with the decrement at the end.
    ++g_InsideRenderOrCull;
    // The clip matrix is fetched after this message, so a lens or transform change made in a
    // handler still reaches this cull, unless the caller passed a matrix of its own.
    SendMessageToGameObject(kOnPreCull);
    const Matrix4x4f& matrix = worldToClip != nullptr ? *worldToClip : GetWorldToClipMatrix();
    // Scripts' terrains queue their patches, details and trees for this
    // camera first; a camera that sees no layer never asks them.
    if (m_CullingMask.m_Bits != 0)
        CullScriptTerrains(static_cast<int>(m_CullingMask.m_Bits));
    // A layer's own cull distance goes to the culler as its offset from the far plane (0: the far plane).
    if ((IsActive() && GetEnabled()) || force)
    {
        float offsets[32];
        // A layer distance of 200 with the far plane at 1000 is handed over as -800.
        for (int layer = 0; layer < 32; ++layer)
            offsets[layer] = m_LayerCullDistances[layer] == 0.0f ? 0.0f : m_LayerCullDistances[layer] - m_FarClip;
        // Made at the first cull that gets this far and kept for later ones; the destructor
        // deletes it.
        if (m_Culler == nullptr)
            m_Culler = new Culler();
        const int frame = GetTimeManager().GetSceneFrameCount();
        m_Culler->Cull(position, matrix, m_CullingMask.m_Bits, offsets, &m_IntermediateRenderers, m_VisibleNodes, usePVS, frame);
    }
    --g_InsideRenderOrCull;
}

void Camera::StandardCull()
{
    Cull(CameraPosition(*this), nullptr, true, false);
}

void Camera::CullFromScript()
{
    // The last argument forces the cull, so a disabled or inactive camera can still be rendered on
    // request.
    Cull(CameraPosition(*this), nullptr, true, true);
}

// ---------------------------------------------------------------- render

void Camera::Render(unsigned renderFlags, Shader* replacementShader, const std::string& replacementTag)
{
    if (!IsValidToRender())
        return;
    // A replacement shader the caller gives wins over the camera's own.
    const bool explicitReplacement = replacementShader != nullptr;
    // The camera's own replacement shader doesn't count as explicit: it still gets the render
    // messages and the image effects, but, like any replacement, no flares or render-object
    // callbacks.
    Shader* shader = explicitReplacement ? replacementShader : GetReplacementShader();
    const std::string& tag = explicitReplacement ? replacementTag : m_ReplacementTag;
    ++g_InsideRenderOrCull;
    // The camera's velocity since its last render.
    const Vector3f position = CameraPosition(*this);
    // A frame in which no game time passed (time scale 0) measures no
    // velocity: 1 / 0 would make it infinite or not a number.
    const float deltaTime = GetTimeManager().GetDeltaTime();
    m_Velocity = deltaTime > 0.0f ? (position - m_LastPosition) * (1.0f / deltaTime) : Vector3f(0.0f, 0.0f, 0.0f);
    // Updated even when no time passed, so movement during a paused frame isn't counted into the
    // next velocity.
    m_LastPosition = position;
    RenderManager& manager = GetRenderManager();
    manager.SetCurrentCamera(this);
    // Must precede SetupRender: drawing depth binds another target and sets up the camera with
    // flags 0. It also has to finish before DoRender, whose shaders can read the textures.
    UpdateDepthTextures();
    // Image filters are prepared for the camera's own shading only, not for a replacement.
    SetupRender(renderFlags | (explicitReplacement ? 0u : unsigned(kRenderFlagPrepareImageFilters)));
    DoRender(explicitReplacement, shader, tag);
    const int path = CalculateRenderingPath();
    // After the scene, for an enabled camera or one rendered on request: flares,
    // render-object callbacks, image effects and the GUI layer.
    if ((renderFlags & kRenderFlagDisabledCamera) != 0 || GetEnabled())
    {
        // Flares and render-object callbacks belong to the camera's own shading, not to a replacement.
        if (shader == nullptr)
        {
            if (HasEnabledComponent(*this, ClassID(FlareLayer)) && gHooks.renderFlares != nullptr)
                gHooks.renderFlares(*this);
            manager.InvokeOnRenderObjectCallbacks();
        }
        // Image effects: grab the screen for them when drawing to it, then run the filters.
        if (!explicitReplacement)
        {
            if (gHooks.grabForImageEffects != nullptr && gHooks.hasImageEffects != nullptr && gHooks.hasImageEffects(*this) &&
                m_CurrentTargetTexture == nullptr)
                gHooks.grabForImageEffects(*this, GetScreenViewportRect());
            if (gHooks.renderImageFilters != nullptr)
                gHooks.renderImageFilters(*this, GetTargetTexture(), path == kRenderPathPrePass);
        }
        // The filters are done, so the GUI layer and GetRenderRectangle now refer to the camera's
        // real target and no longer to a texture of the filters.
        m_CurrentTargetTexture = GetTargetTexture();
        if (!explicitReplacement && HasEnabledComponent(*this, ClassID(GUILayer)) && gHooks.renderGUILayer != nullptr)
            gHooks.renderGUILayer(*this);
    }
    else
    {
        m_CurrentTargetTexture = GetTargetTexture();
    }
    // Release what this render took.
    --g_InsideRenderOrCull;
    // The culler was given this list, so its renderers have to live until the visible nodes have
    // been drawn.
    ClearIntermediateRenderers(m_IntermediateRenderers);
    if (m_RenderLoop != nullptr && gHooks.cleanupRenderLoop != nullptr)
        gHooks.cleanupRenderLoop(m_RenderLoop);
    // Grab passes share one copy per camera, not across cameras.
    Vorlex::ReleaseGrabTextures();
    // Left to the end because image filters and the GUI layer may still sample these textures.
    ReleaseDepthTextures();
}

void Camera::ReleaseDepthTextures()
{
    ReleaseTemporary(m_DepthTexture);
    ReleaseTemporary(m_DepthNormalsTexture);
}

void Camera::SetCurrentRenderTarget(Texture* texture)
{
    // Only a cube texture has faces to choose from; any other target uses face 0.
    // RenderCubemapFaces sets m_CurrentCubeFace before it comes here.
    const int face = texture != nullptr && texture->GetDimension() == kTexDimCUBE ? m_CurrentCubeFace : 0;
    SetActiveRenderTexture(texture, face);
}

void Camera::SetupRender(unsigned flags)
{
    // Image filters get ready first: they may give the target texture below.
    const int path = CalculateRenderingPath();
    const bool deferred = path == kRenderPathPrePass;
    if ((flags & kRenderFlagPrepareImageFilters) != 0 && gHooks.prepareImageFilters != nullptr)
        gHooks.prepareImageFilters(*this, deferred);
    // Forward rendering to the screen draws straight into it when anti-aliased or when it clears to neither skybox nor colour;
    // else it draws into the image filters' texture, if any, or the camera's target.
    Texture* target = GetTargetTexture();
    bool directToScreen = false;
    if (!deferred && target == nullptr)
    {
        // Asking for several samples isn't enough: the device must support them, or the camera may
        // still go through the filters' texture.
        const bool antiAliased = CurrentAntiAliasing() > 1 && GetGraphicsCaps().hasMultiSample;
        directToScreen = antiAliased || (m_ClearFlags != kCameraClearSkybox && m_ClearFlags != kCameraClearSolidColor);
    }
    if (directToScreen)
        m_CurrentTargetTexture = nullptr;
    else
    {
        Texture* chain = gHooks.getImageFilterTexture != nullptr ? gHooks.getImageFilterTexture(*this) : nullptr;
        m_CurrentTargetTexture = chain != nullptr ? chain : target;
    }
    RenderManager& manager = GetRenderManager();
    int viewport[4];
    RectfToViewport(GetScreenViewportRect(), viewport);
    // The manager gets the viewport before any vertical flip; the flip below works on a local
    // copy.
    manager.SetCurrentViewport(viewport);
    GfxDevice& device = GetGfxDevice();
    // The viewport within the target: the screen's, or the render rectangle of a texture.
    if ((flags & kRenderFlagSetRenderTarget) != 0)
    {
        int rect[4];
        if (m_CurrentTargetTexture == nullptr)
        {
            SetCurrentRenderTarget(nullptr);
            std::memcpy(rect, manager.GetCurrentViewport(), sizeof(rect));
        }
        else
        {
            SetCurrentRenderTarget(m_CurrentTargetTexture);
            RectfToViewport(GetRenderRectangle(), rect);
        }
        // Must follow the binding of the target, because the flip depends on whether a render
        // texture is active.
        FlipViewportRectIfNeeded(rect);
        device.SetViewport(rect[0], rect[1], rect[2], rect[3]);
    }
    // Loaded whatever the flags say, so SetupRender(0) can refresh a camera's matrices on a target
    // someone else has bound.
    device.SetProjectionMatrix(GetProjectionMatrix().GetPtr());
    device.SetViewMatrix(GetWorldToCameraMatrix().GetPtr());
    SetCameraShaderValues(*this);
}

void SetCameraShaderValues(const Camera& camera)
{
    // The name lookups run once, at the first call; later calls reuse the indices.
    static const int worldSpaceCameraPos = BuiltinVector("_WorldSpaceCameraPos");
    static const int worldToCamera = BuiltinMatrix("_WorldToCamera");
    static const int cameraToWorld = BuiltinMatrix("_CameraToWorld");
    static const int timeIndex = BuiltinVector("_Time");
    static const int sinTime = BuiltinVector("_SinTime");
    static const int cosTime = BuiltinVector("_CosTime");
    static const int piTime = BuiltinVector("_PiTime");
    static const int projectionParams = BuiltinVector("_ProjectionParams");
    static const int screenParams = BuiltinVector("_ScreenParams");
    static const int zBufferParams = BuiltinVector("_ZBufferParams");

    const Vector3f position = CameraPosition(camera);
    SetBuiltinVector(worldSpaceCameraPos, Vector4f(position.x, position.y, position.z, 0.0f));
    // Built from the transform alone, so unlike GetWorldToCameraMatrix these two carry no z flip
    // and ignore a custom view matrix.
    const Matrix4x4f tr = CameraTRMatrix(camera);
    Matrix4x4f inverse;
    InvertMatrix4x4(tr, inverse);
    SetBuiltinMatrix(worldToCamera, inverse);
    SetBuiltinMatrix(cameraToWorld, tr);
    if (gHooks.setGlobalMatrix != nullptr)
    {
        Matrix4x4f reflection = tr;
        // Mirrors the camera's own vertical axis, as the scale is applied on the camera side of
        // the matrix.
        reflection.Scale(Vector3f(1.0f, -1.0f, 1.0f));
        gHooks.setGlobalMatrix("_Reflection", reflection);
    }

    const float t = (float)GetTimeManager().GetCurTime();
    // The same time at four speeds: at 40 seconds the vector is (2, 40, 80, 120).
    SetBuiltinVector(timeIndex, Vector4f(t / 20.0f, t, t * 2.0f, t * 3.0f));
    SetBuiltinVector(sinTime, Vector4f(std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t)));
    SetBuiltinVector(cosTime, Vector4f(std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t)));
    // Wrapped at pi to keep the numbers small as time grows: at 4 seconds the first component is
    // about 0.858.
    SetBuiltinVector(piTime, Vector4f(std::fmod(t, kPi), std::fmod(2.0f * t, kPi), std::fmod(3.0f * t, kPi), std::fmod(4.0f * t, kPi)));

    const float nearPlane = camera.GetNear();
    const float farPlane = camera.GetFar();
    // The GL devices never flip the projection.
    SetBuiltinVector(projectionParams, Vector4f(1.0f, nearPlane, farPlane, 1.0f / farPlane));
    const Rectf pixels = camera.GetScreenViewportRect();
    // The last two hold one plus the size of a pixel: 800 by 600 gives 1.00125 and about 1.00167.
    SetBuiltinVector(screenParams, Vector4f(pixels.width, pixels.height, 1.0f + 1.0f / pixels.width, 1.0f + 1.0f / pixels.height));
    // Factors that turn a depth value d from 0 to 1 back into distance. Near 1 and far 100 give
    // (-99, 100, -0.99, 1). 1 / (-0.99 * d + 1) is 1 at d = 0 and 100 at d = 1, the distance
    // itself; the first pair gives it as a fraction of the far plane, 0.01 to 1. Doubles keep the
    // precision when the ratio is large.
    const double farOverNear = double(farPlane) / double(nearPlane);
    const double x = 1.0 - farOverNear;
    SetBuiltinVector(zBufferParams, Vector4f(float(x), float(farOverNear), float(x / farPlane), float(farOverNear / farPlane)));
}

void Camera::DoRender(bool explicitReplacement, Shader* shader, const std::string& tag)
{
    if (!IsValidToRender())
        return;
    // Handlers run before the skybox and clear flags are read, so changes to those count in this
    // render. The device already holds the matrices from SetupRender.
    if (!explicitReplacement)
        SendMessageToGameObject(kOnPreRender);
    // Where a skybox will be drawn, the clear leaves colour to it.
    const bool skybox = shader == nullptr && GetCameraSkyboxMaterial() != nullptr;
    ClearViewport((int)m_ClearFlags, GetRenderRectangle(), m_BackGroundColor, skybox, 1.0f, 0);
    // Draw the visible nodes with the replacement shader, or through the render loop.
    if (shader != nullptr)
    {
        if (gHooks.renderReplacement != nullptr)
            gHooks.renderReplacement(*this, m_VisibleNodes, shader, tag);
    }
    else if (m_RenderLoop != nullptr && gHooks.doRenderLoop != nullptr)
        gHooks.doRenderLoop(m_RenderLoop, CalculateRenderingPath(), m_VisibleNodes);
    // Put back the normalization and front face the draws may have changed.
    GetGfxDevice().SetNormalizationAndFrontFace(kNormalizationDisabled, false);
    if (!explicitReplacement)
        SendMessageToGameObject(kOnPostRender);
}

void ClearViewport(int clearMode, const Rectf& rect, const ColorRGBAf& color, bool skyboxFlag, float depth, int stencil)
{
    uint32_t mask;
    // With a skybox to come, only depth and stencil are cleared; without one, the skybox mode
    // clears colour too. Unknown modes clear everything, like a solid colour.
    switch (clearMode)
    {
    case kCameraClearDepthOnly: mask = kGfxClearDepth | kGfxClearStencil; break;
    case kCameraClearNothing: return;
    case kCameraClearSkybox: mask = skyboxFlag ? kGfxClearDepth | kGfxClearStencil : kGfxClearAll; break;
    default: mask = kGfxClearAll; break;
    }
    GfxDevice& device = GetGfxDevice();
    int scissor[4];
    RectfToViewport(rect, scissor);
    FlipViewportRectIfNeeded(scissor);
    // Limits the clear to the camera's rectangle. Without the scissor it would wipe the whole
    // target, including what other cameras have drawn beside it.
    device.SetScissorRect(scissor[0], scissor[1], scissor[2], scissor[3]);
    const uint64_t start = GetGfxTimerTicks();
    device.Clear(mask, color.GetPtr(), depth, stencil);
    device.frameStats.draws.ticks += GetGfxTimerTicks() - start;
    device.DisableScissor();
}

void Camera::ClearFromScript()
{
    Zorva::Material* skybox = GetCameraSkyboxMaterial();
    ClearViewport((int)m_ClearFlags, GetRenderRectangle(), m_BackGroundColor, skybox != nullptr, 1.0f, 0);
    // No render loop runs here, so the skybox has to be drawn at once.
    if (m_ClearFlags == kCameraClearSkybox && skybox != nullptr && gHooks.renderSkybox != nullptr)
        gHooks.renderSkybox(skybox, *this);
}

void ClearWithSkybox(bool clearDepth, Camera* camera)
{
    if (camera == nullptr)
        return;
    Zorva::Material* skybox = camera->GetCameraSkyboxMaterial();
    // Without a skybox nothing happens at all, not even the depth clear that was asked for.
    if (skybox == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(camera->GetProjectionMatrix().GetPtr());
    device.SetViewMatrix(camera->GetWorldToCameraMatrix().GetPtr());
    if (clearDepth)
    {
        // The colour is only there to fill the parameter; the mask leaves the colour buffer
        // untouched.
        const float zero[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
        device.Clear(kGfxClearDepth | kGfxClearStencil, zero, 1.0f, 0);
    }
    if (gHooks.renderSkybox != nullptr)
        gHooks.renderSkybox(skybox, *camera);
}

// Begins with the soft-particle keyword off, because a camera rendered earlier may have left it
// on. The early returns then leave it off unless a condition met before them has turned it on.
void Camera::UpdateDepthTextures()
{
    // Soft particles need a depth texture: their keyword is enabled below only where there is one.
    DisableKeyword("SOFTPARTICLES_ON");
    const bool softParticles = gSettingsHooks.getSoftParticles != nullptr && gSettingsHooks.getSoftParticles();
    // The deferred path makes depth and normals itself: depth is rendered here only where there are no native depth textures.
    int mode = m_DepthTextureMode;
    const bool deferred = CalculateRenderingPath() == kRenderPathPrePass;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (softParticles && deferred)
        EnableKeyword("SOFTPARTICLES_ON");
    if (deferred && !caps.hasNativeDepthTexture)
        mode |= kDepthTexDepthBit;
    if (deferred)
    {
        if (caps.hasNativeDepthTexture)
            mode &= ~kDepthTexDepthBit;
        mode &= ~kDepthTexDepthNormalsBit;
    }
    // Nothing to render, or the device cannot render depth.
    if (mode == 0 || !caps.hasRenderToTexture || caps.shaderCaps < 20 ||
        !caps.supportsRenderTextureFormat[kRTFormatDepth])
        return;
    // Soft particles read the depth texture rendered below.
    if (softParticles && (mode & kDepthTexDepthBit) != 0)
        EnableKeyword("SOFTPARTICLES_ON");
    if (!IsValidToRender())
        return;
    if (gHooks.findSupportedShader == nullptr)
        return;
    // Each texture is a separate pass over the visible nodes, so asking for both means drawing the
    // scene two more times.
    if ((mode & kDepthTexDepthBit) != 0)
        RenderDepthTexture(gHooks.findSupportedShader("Hidden/Camera-DepthTexture"), kRTFormatDepth, m_DepthTexture,
                           ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), "_CameraDepthTexture");
    if ((mode & kDepthTexDepthNormalsBit) != 0)
        RenderDepthTexture(gHooks.findSupportedShader("Hidden/Camera-DepthNormalTexture"), kRTFormatARGB32, m_DepthNormalsTexture,
                           ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), "_CameraDepthNormalsTexture");
}

void Camera::RenderDepthTexture(Shader* shader, int format, Texture*& slot, const ColorRGBAf& clearColor, const char* globalName)
{
    if (shader == nullptr || gHooks.getTemporaryRenderTexture == nullptr)
        return;
    // Gives back a texture still held from before; overwriting the slot would lose it.
    ReleaseTemporary(slot);
    const Rectf window = GetRenderManager().GetWindowRect();
    slot = gHooks.getTemporaryRenderTexture((int)window.width, (int)window.height, 24, format);
    if (slot == nullptr)
        return;
    SetActiveRenderTexture(slot, 0);
    GfxDevice& device = GetGfxDevice();
    // The clear comes first and covers the new texture; SetupRender(0) then loads the camera's
    // matrices without binding another target.
    device.Clear(kGfxClearAll, clearColor.GetPtr(), 1.0f, 0);
    SetupRender(0);
    ++g_InsideRenderOrCull;
    if (gHooks.renderReplacement != nullptr)
        gHooks.renderReplacement(*this, m_VisibleNodes, shader, "RenderType");
    --g_InsideRenderOrCull;
    device.SetNormalizationAndFrontFace(kNormalizationDisabled, false);
    // Published under a global name for the shaders of the main pass. The camera keeps ownership
    // and releases it at the end of Render.
    if (gHooks.setGlobalTexture != nullptr)
        gHooks.setGlobalTexture(globalName, slot);
}

void Camera::RenderFromScript(unsigned renderFlags, Shader* replacementShader, const std::string& replacementTag)
{
    // Queued renderers are brought up to date before the cull.
    if (gHooks.updateQueuedRenderers != nullptr)
        gHooks.updateQueuedRenderers();
    // The device state is put back afterwards unless the caller asks not to.
    const bool restore = (renderFlags & kRenderFlagDontRestore) == 0;
    // Taken before anything below touches the current camera or the device; null when the caller
    // wants the changes to stay.
    std::unique_ptr<SavedDeviceState> saved(restore ? new SavedDeviceState() : nullptr);
    GetRenderManager().SetCurrentCamera(this);
    // The window or the target may have changed size since the last render, and the cull already
    // depends on the aspect.
    UpdateAutomaticAspect();
    CullFromScript();
    // The added flag makes Render run effects and GUI even when the camera itself is disabled.
    Render(renderFlags | kRenderFlagDisabledCamera, replacementShader, replacementTag);
    if (saved != nullptr)
        saved->Restore();
}

void Camera::SetupCurrent()
{
    GetRenderManager().SetCurrentCamera(this);
    // Unlike RenderFromScript, nothing is saved or put back: the camera stays current, with its
    // target bound, for the drawing that follows.
    SetupRender(kRenderFlagDisabledCamera | kRenderFlagSetRenderTarget);
}

void Camera::RenderCubemapFaces(int targetInstanceID, int faceMask, Cubemap* readBackInto)
{
    // Saved before the camera is made current, so that the former one can return.
    SavedDeviceState saved;
    GetRenderManager().SetCurrentCamera(this);
    const RenderTexturePPtr oldTarget = m_TargetTexture;
    const float oldFov = m_FieldOfView;
    const float oldAspect = m_Aspect;
    const bool oldImplicitAspect = m_ImplicitAspect;
    const int oldPath = m_RenderingPath;
    // Written straight into the field, because SetTargetTexture would take the camera out of the
    // manager and add it again.
    m_TargetTexture = RenderTexturePPtr::FromInstanceID(targetInstanceID);
    // 90 degrees with aspect 1 makes each face see exactly its sixth of the surroundings, so that
    // the six images meet at the edges.
    m_FieldOfView = 90.0f;
    m_Aspect = 1.0f;
    m_ImplicitAspect = false;
    if (CalculateRenderingPath() == kRenderPathPrePass)
        m_RenderingPath = kRenderPathForward;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
    GfxDevice& device = GetGfxDevice();
    // The usual view matrix contains a mirroring in z, and the face rotations don't. Triangles
    // therefore come out wound the other way, and the front side has to be swapped while the faces
    // are drawn.
    device.SetUserFrontFaceFlip(true);

    const Vector3f position = CameraPosition(*this);
    for (int face = 0; face < kCubemapFaceCount; ++face)
    {
        // Bit n selects face n: a mask of 5 renders faces 0 and 2, 63 all six.
        if ((faceMask & (1 << face)) == 0)
            continue;
        // Set before the target is bound, since SetCurrentRenderTarget reads it to pick the cube
        // face.
        m_CurrentCubeFace = face;
        SetCurrentRenderTarget(GetTargetTexture());
        const float* r = kCubemapFaceRotations[face];
        Matrix4x4f view;
        view.SetRows3(Vector3f(r[0], r[1], r[2]), Vector3f(r[3], r[4], r[5]), Vector3f(r[6], r[7], r[8]));
        // Moves the world so that the camera sits at the origin, then rotates. On face 0 a point 5
        // units along positive x gets view z -5, which is straight ahead.
        view.Translate(Vector3f(-position.x, -position.y, -position.z));
        SetWorldToCameraMatrix(view);
        CullFromScript();
        Render(kRenderFlagDisabledCamera, nullptr, "");
        // Has to happen inside the loop: with a temporary target that isn't a cube, the next face
        // is drawn over this one.
        if (readBackInto != nullptr && gHooks.readCubemapFace != nullptr)
            gHooks.readCubemapFace(*readBackInto, face, device.ReadbackNeedsVerticalFlip());
    }

    m_TargetTexture = oldTarget;
    m_FieldOfView = oldFov;
    m_Aspect = oldAspect;
    m_ImplicitAspect = oldImplicitAspect;
    m_RenderingPath = oldPath;
    // Drops the last face's matrix, so the view comes from the transform again.
    m_ImplicitWorldToCameraMatrix = true;
    MarkAllMatricesDirty();
    // Comes after the camera's own fields are back, because Restore may run SetupRender on this
    // very camera and would otherwise load the cubemap settings.
    saved.Restore();
    device.SetUserFrontFaceFlip(false);
}

bool Camera::RenderToCubemap(Texture* renderTexture, int faceMask)
{
    if (renderTexture == nullptr || renderTexture->GetDimension() != kTexDimCUBE)
    {
        ErrorString("Render texture must be a cubemap");
        return false;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The third trailing flag marks cube render textures as broken.
    if (!caps.hasCubeTextures || !caps.hasRenderToTexture || !caps.hasRenderToCubemap || caps.trailingFlags[2])
        return false;
    // Draws straight into the faces of the texture, so there is nothing to read back.
    RenderCubemapFaces(renderTexture->GetInstanceID(), faceMask, nullptr);
    return true;
}

bool Camera::RenderToCubemap(Cubemap* cubemap, int faceMask)
{
    if (cubemap == nullptr)
    {
        ErrorString("Cubemap is null");
        return false;
    }
    if (cubemap->GetTextureFormat() != kTexFormatARGB32 && cubemap->GetTextureFormat() != kTexFormatRGB24)
    {
        ErrorString("Unsupported cubemap format - needs to be ARGB32 or RGB24");
        return false;
    }
    if (!GetGraphicsCaps().hasRenderToTexture)
        return false;
    if (gHooks.updateQueuedRenderers != nullptr)
        gHooks.updateQueuedRenderers();
    // A plain texture cube isn't a render target, so the faces are drawn one after another into a
    // temporary texture of the same size and copied over from there.
    Texture* temporary = gHooks.getTemporaryRenderTexture != nullptr
                             ? gHooks.getTemporaryRenderTexture(cubemap->GetDataWidth(), cubemap->GetDataHeight(), 16, kRTFormatARGB32)
                             : nullptr;
    if (temporary == nullptr)
    {
        ErrorString("Error while rendering to cubemap - failed to get temporary render texture");
        return false;
    }
    RenderCubemapFaces(temporary->GetInstanceID(), faceMask, cubemap);
    ReleaseTemporary(temporary);
    // Called once, after the last selected face has been read back.
    if (gHooks.finishCubemap != nullptr)
        gHooks.finishCubemap(*cubemap);
    return true;
}
