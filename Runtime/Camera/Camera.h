#pragma once
// The behaviour that looks at the scene: projection, view from its
// transform, the normalized viewport and the pixel rectangle derived from
// it, clear settings, culling mask, depth among cameras, rendering path and
// an optional target texture; its culling and its render of one frame.
#include <string>
#include <vector>

#include "Runtime/Camera/Culler.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"

class BaseRenderer;
class Cubemap;
class Shader;
class Texture;
namespace Zorva { class Material; }
// The camera's hooks and callers name the shader area's material briefly.
using Zorva::Material;

// A serialized reference to a render texture. Render textures are textures:
// the reference resolves through the texture interface.
struct RenderTextureReferenceClass
{
    enum { kClassID = ClassID(RenderTexture) };
};
typedef PPtr<RenderTextureReferenceClass> RenderTexturePPtr;
// Null unless the reference names a live texture of the render-texture class.
Texture* ResolveRenderTextureReference(const RenderTexturePPtr& reference);

// Clear modes.
enum CameraClearMode
{
    kCameraClearSkybox = 1,
    kCameraClearSolidColor = 2,
    kCameraClearDepthOnly = 3,
    kCameraClearNothing = 4,
};

// Rendering paths.
enum RenderingPath
{
    kRenderPathUsePlayerSettings = -1,
    kRenderPathVertex = 0,
    kRenderPathForward = 1,
    kRenderPathPrePass = 2,
};

// Render flags of Camera::Render.
enum
{
    kRenderFlagDisabledCamera = 1,
    kRenderFlagSetRenderTarget = 2,
    kRenderFlagPrepareImageFilters = 4,
    kRenderFlagDontRestore = 8,
};

// Depth-texture mode bits.
enum
{
    kDepthTexDepthBit = 1,
    kDepthTexDepthNormalsBit = 2,
};

class Camera;

// What a camera's render asks of the areas that draw: the render loops,
// replacement rendering, image effects, flares, the GUI layer, the skybox,
// render textures and shaders. A null entry is skipped, as is the step that
// needs it; a null answer counts as "none".
struct CameraRenderHooks
{
    // The camera's render loop: made with the camera, run with the resolved
    // path over the visible nodes, its temporary textures released after
    // the render, and deleted with the camera.
    void* (*createRenderLoop)(Camera& camera);
    void (*deleteRenderLoop)(void* loop);
    void (*doRenderLoop)(void* loop, int renderingPath, VisibleNodes& nodes);
    void (*cleanupRenderLoop)(void* loop);
    void (*renderReplacement)(Camera& camera, VisibleNodes& nodes, Shader* shader, const std::string& tag);

    // Image effects.
    bool (*hasImageEffects)(Camera& camera);
    void (*prepareImageFilters)(Camera& camera, bool force);
    Texture* (*getImageFilterTexture)(Camera& camera);
    void (*grabForImageEffects)(Camera& camera, const Rectf& pixelRect);
    void (*renderImageFilters)(Camera& camera, Texture* finalTarget, bool blitToFinal);

    // The flare layer's flares and the GUI layer's elements.
    void (*renderFlares)(Camera& camera);
    void (*renderGUILayer)(Camera& camera);

    // The skybox: the camera's own, else the render settings' material.
    Zorva::Material* (*getSkyboxMaterial)(Camera& camera);
    Zorva::Material* (*getRenderSettingsSkybox)();
    void (*renderSkybox)(Zorva::Material* material, Camera& camera);

    // Render textures: the active target (null for the screen), the
    // temporary pool and reading a render back into a cube face.
    void (*setActiveRenderTexture)(Texture* texture, int cubeFace);
    Texture* (*getActiveRenderTexture)();
    Texture* (*getTemporaryRenderTexture)(int width, int height, int depthBits, int format);
    void (*releaseTemporaryRenderTexture)(Texture* texture);
    void (*readCubemapFace)(Cubemap& cubemap, int face, bool flipVertically);
    void (*finishCubemap)(Cubemap& cubemap);

    // Shaders.
    Shader* (*findSupportedShader)(const char* name);
    void (*setGlobalTexture)(const char* name, Texture* texture);
    void (*setGlobalMatrix)(const char* name, const Matrix4x4f& matrix);

    // Renderers' queued transform changes are applied.
    void (*updateQueuedRenderers)();
};
// Returns the previous hooks.
CameraRenderHooks SetCameraRenderHooks(const CameraRenderHooks& hooks);
const CameraRenderHooks& GetCameraRenderHooks();

// What a camera reads of the player's settings, which the player installs:
// the project's rendering path, and the current quality level's
// anti-aliasing sample count, soft particles, soft vegetation and pixel
// light count. Without them a camera renders forward, without
// anti-aliasing or soft particles, passes that ask for soft vegetation stay
// off and the forward loop lights no object per pixel.
struct CameraSettingsHooks
{
    int (*getPlayerRenderingPath)();
    int (*getAntiAliasing)();
    bool (*getSoftParticles)();
    bool (*getSoftVegetation)();
    int (*getPixelLightCount)();
};
// Returns the previous hooks.
CameraSettingsHooks SetCameraSettingsHooks(const CameraSettingsHooks& hooks);
const CameraSettingsHooks& GetCameraSettingsHooks();

class Camera : public Behaviour
{
    DECLARE_OBJECT_CLASS(Camera, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    Camera(BaseAllocator* allocator, int mode);
    ~Camera() override;

    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    static void InitializeClass();

    // --- Properties
    float GetFov() const { return m_FieldOfView; }
    void SetFov(float fov);
    float GetNear() const { return m_NearClip; }
    void SetNear(float nearPlane);
    float GetFar() const { return m_FarClip; }
    void SetFar(float farPlane);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool orthographic);
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float aspect);
    void ResetAspect();
    // Only while the aspect is implicit.
    void UpdateAutomaticAspect();
    float GetDepth() const { return m_Depth; }
    void SetDepth(float depth);
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    int GetClearFlags() const { return (int)m_ClearFlags; }
    void SetClearFlags(int flags) { m_ClearFlags = (unsigned)flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    int GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int path) { m_RenderingPath = path; }
    // The stored path resolved for this device.
    int CalculateRenderingPath() const;
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(int mode) { m_DepthTextureMode = mode; }
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float distances[32]);
    const Vector3f& GetVelocity() const { return m_Velocity; }
    void SetReplacementShader(Shader* shader, const std::string& tag);
    void ResetReplacementShader();
    // Null once the shader is gone: the camera holds it by reference.
    Shader* GetReplacementShader() const;
    const std::string& GetReplacementTag() const { return m_ReplacementTag; }

    // --- Target texture
    const RenderTexturePPtr& GetTargetTexturePPtr() const { return m_TargetTexture; }
    Texture* GetTargetTexture() const { return ResolveRenderTextureReference(m_TargetTexture); }
    void SetTargetTexture(const RenderTexturePPtr& texture);
    Texture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    int GetCurrentCubeFace() const { return m_CurrentCubeFace; }

    // --- Matrices
    const Matrix4x4f& GetProjectionMatrix() const;
    // The implicit projection with another near plane (the skybox's).
    void GetImplicitProjectionMatrix(float overrideNear, Matrix4x4f& out) const;
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    const Matrix4x4f& GetWorldToClipMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    Matrix4x4f GetClipToWorldMatrix() const;
    bool IsImplicitProjectionMatrix() const { return m_ImplicitProjectionMatrix; }
    bool IsImplicitWorldToCameraMatrix() const { return m_ImplicitWorldToCameraMatrix; }
    bool IsImplicitAspect() const { return m_ImplicitAspect; }

    // --- Rectangles and points
    // The pixel rectangle in the target (the screen or the target texture).
    Rectf GetScreenViewportRect() const;
    void SetScreenViewportRect(const Rectf& pixels);
    // The pixel rectangle, or the whole of an intermediate texture.
    Rectf GetRenderRectangle() const;
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Vector3f ViewportToScreenPoint(const Vector3f& point) const;
    Vector3f WorldToScreenPoint(const Vector3f& point, bool* ok = nullptr) const;
    Vector3f WorldToViewportPoint(const Vector3f& point) const;
    Vector3f ScreenToWorldPoint(const Vector3f& point, bool* ok = nullptr) const;
    Vector3f ViewportToWorldPoint(const Vector3f& point) const;
    Ray ScreenPointToRay(const Vector2f& point) const;
    Ray ViewportPointToRay(const Vector2f& point) const;
    float CalculateFarPlaneWorldSpaceLength() const;

    bool IsValidToRender() const;
    // The enabled Skybox component's material, else the render settings'.
    Zorva::Material* GetCameraSkyboxMaterial() const;

    void CopyFrom(const Camera& other);

    // --- Culling and rendering
    void Cull(const Vector3f& position, const Matrix4x4f* worldToClip, bool usePVS, bool force);
    void StandardCull();
    void CullFromScript();
    void Render(unsigned renderFlags, Shader* replacementShader, const std::string& replacementTag);
    void RenderFromScript(unsigned renderFlags, Shader* replacementShader, const std::string& replacementTag);
    void SetupCurrent();
    void ClearFromScript();
    bool RenderToCubemap(Texture* renderTexture, int faceMask);
    bool RenderToCubemap(Cubemap* cubemap, int faceMask);
    // Loads the matrices and the built-in values; flag 2 the target and viewport.
    void SetupRender(unsigned flags);
    VisibleNodes& GetVisibleNodes() { return m_VisibleNodes; }
    std::vector<BaseRenderer*>& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    Culler* GetCuller() const { return m_Culler; }
    void* GetRenderLoop() const { return m_RenderLoop; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    static void OnTransformChanged(Object* receiver, int messageIndex, MessageData& data);
    void DoRender(bool explicitReplacement, Shader* shader, const std::string& tag);
    void UpdateDepthTextures();
    void RenderDepthTexture(Shader* shader, int depthFormat, Texture*& slot, const ColorRGBAf& clearColor, const char* globalName);
    void SetCurrentRenderTarget(Texture* texture);
    void ReleaseDepthTextures();
    // Faces of faceMask rendered into the render texture of that ID, each
    // read back into the cubemap when one is given.
    void RenderCubemapFaces(int targetInstanceID, int faceMask, Cubemap* readBackInto);
    void MarkAllMatricesDirty();

    // The image effects live with their own area; nothing is kept here.
    VisibleNodes m_VisibleNodes;
    unsigned m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    std::vector<BaseRenderer*> m_IntermediateRenderers;
    BitField m_CullingMask;
    float m_Depth;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    float m_OrthographicSize;
    float m_FieldOfView;
    float m_NearClip;
    float m_FarClip;
    int m_RenderingPath;
    float m_LayerCullDistances[32];
    float m_Aspect;
    Culler* m_Culler;
    void* m_RenderLoop;
    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable bool m_DirtyWorldToCameraMatrix;
    mutable bool m_DirtyProjectionMatrix;
    mutable bool m_DirtyWorldToClipMatrix;
    bool m_ImplicitWorldToCameraMatrix;
    bool m_ImplicitProjectionMatrix;
    bool m_ImplicitAspect;
    bool m_Orthographic;
    RenderTexturePPtr m_TargetTexture;
    Texture* m_CurrentTargetTexture;
    int m_CurrentCubeFace;
    int m_ReplacementShaderID;
    std::string m_ReplacementTag;
    int m_DepthTextureMode;
    Texture* m_DepthTexture;
    Texture* m_DepthNormalsTexture;
};

template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", 2048);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", 2048);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", 2048);
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
}

// The device-pixel form of a rectangle: x and y floored after adding a
// half, width and height truncated after adding a half.
void RectfToViewport(const Rectf& rect, int out[4]);
// Flips a viewport to the device's bottom-up convention when drawing to the
// screen on a device that asks for it.
void FlipViewportRectIfNeeded(int viewport[4]);
// Rounds, flips and sets the device viewport.
void SetViewportFromRect(const Rectf& rect);
// The pixel matrix over the rectangle (near -1, far 100), as the device projection.
void LoadPixelOrthoMatrix(const Rectf& rect, bool setIdentityView, bool flipY);
void LoadFullScreenOrthoMatrix(float nearPlane, float farPlane, bool halfPixelOffset = true);
// The viewport over the render manager's window, with the pixel matrix.
void SetupPixelCorrectCoordinates();
// The camera's clear of one rectangle under a scissor.
void ClearViewport(int clearMode, const Rectf& rect, const ColorRGBAf& color, bool skyboxFlag, float depth, int stencil);
void ClearWithSkybox(bool clearDepth, Camera* camera);

// Records the device's world, view and projection matrices and puts them back.
class DeviceMatricesSaver
{
public:
    DeviceMatricesSaver();
    ~DeviceMatricesSaver();
    DeviceMatricesSaver(const DeviceMatricesSaver&) = delete;
    DeviceMatricesSaver& operator=(const DeviceMatricesSaver&) = delete;

private:
    float m_World[16];
    float m_View[16];
    float m_Projection[16];
};

// The built-in camera values of the device's parameter block.
void SetCameraShaderValues(const Camera& camera);

// The rotation of cube face 0..5, as three rows.
const float* GetCubemapFaceRotation(int face);
