/*
 * Draws the projector's material over the renderers in its view volume, for the render manager's
 * current camera. The transform and the lens settings give a world-to-projector matrix and a
 * projection. Their product culls the scene, and the same parts are combined into the texture,
 * distance and clip matrices. RenderRenderable tests each culled renderer against the camera as
 * well, stores the three matrices for it as built-in shader values, then draws its subsets pass by
 * pass. AddToManager registers the projector under the queue it has at that moment.
 */
#include "Runtime/Camera/Projector.h"

#include <algorithm>

#include "External/vorlex/Library/intshader.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

IMPLEMENT_CLASS(Projector, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Projector)

namespace
{
// Queues: a material at the default geometry queue is drawn after all
// opaque geometry instead.
const int kDefaultMaterialQueue = 2000;
const int kAfterOpaqueQueue = 2501;

int BuiltinMatrixIndex(const char* name)
{
    // Starts at -1 so that a name the lookup does not fill in yields an index that
    // SetBuiltinMatrix skips.
    int index = -1;
    GetBuiltinMatrixParamIndex(name, &index);
    return index;
}

void SetBuiltinMatrix(int index, const Matrix4x4f& value)
{
    if (index >= 0)
        GetGfxDevice().builtinParamValues.matrices[index] = value;
}

// The right factor acts on a point first, so the chains below read from the world-to-projector
// matrix at the end back to the front.
Matrix4x4f Product(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(&a, &b, &out);
    return out;
}

Matrix4x4f Scaling(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// The identity with its first row (0, 0, 1, 0): x becomes the projector-space z.
Matrix4x4f DepthToX()
{
    // The other rows stay as they are: the point (2, 3, 7) becomes (7, 3, 7).
    Matrix4x4f m = IdentityMatrix4x4;
    m.Get(0, 0) = 0.0f;
    m.Get(0, 2) = 1.0f;
    return m;
}

// True only when the parsed shader says so. A slot without a material, shader or parsed shader
// still receives the projection.
bool IgnoresProjectors(Zorva::Material* material)
{
    if (material == nullptr)
        return false;
    Shader* shader = material->GetShader();
    Vorlex::IntShader* parsed = shader != nullptr ? shader->GetIntShader() : nullptr;
    return parsed != nullptr && parsed->ignoreProjector;
}
} // namespace

Projector::Projector(BaseAllocator* allocator, int mode)
    : Behaviour(allocator, mode)
    , m_NearClipPlane(0.1f)
    , m_FarClipPlane(100.0f)
    , m_FieldOfView(60.0f)
    , m_AspectRatio(1.0f)
    , m_Orthographic(false)
    , m_OrthographicSize(10.0f)
{
    // No bit set means that no layer is ignored.
    m_IgnoreLayers.m_Bits = 0;
}

Projector::~Projector()
{
    // Goes through the pointer because the manager may not exist when the projector is destroyed.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveRenderable(this);
}

// Repeats the constructor's defaults, so a default changed in one place must be changed in the
// other. The material is left alone.
void Projector::Reset()
{
    Super::Reset();
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    m_IgnoreLayers.m_Bits = 0;
}

Zorva::Material* Projector::GetMaterial() const
{
    return m_Material;
}

void Projector::SetMaterial(Zorva::Material* material)
{
    m_Material = material;
}

int Projector::GetRenderQueue() const
{
    Zorva::Material* material = m_Material;
    if (material == nullptr)
        return kAfterOpaqueQueue;
    const int queue = material->GetRenderQueue();
    return queue == kDefaultMaterialQueue ? kAfterOpaqueQueue : queue;
}

void Projector::AddToManager()
{
    RenderManager& manager = GetRenderManager();
    // Removing first keeps the projector from being registered twice, and moves it when its
    // material's queue has changed since the last call.
    manager.RemoveRenderable(this);
    manager.AddRenderable(GetRenderQueue(), this);
}

void Projector::RemoveFromManager()
{
    GetRenderManager().RemoveRenderable(this);
}

Matrix4x4f Projector::GetProjectionMatrix() const
{
    Matrix4x4f projection;
    if (m_Orthographic)
    {
        // The orthographic size is half the height. A size of 10 with an aspect ratio of 1.5 spans
        // -15 to 15 across and -10 to 10 up.
        const float x = m_OrthographicSize * m_AspectRatio;
        projection.SetOrtho(-x, x, -m_OrthographicSize, m_OrthographicSize, m_NearClipPlane, m_FarClipPlane);
    }
    else
        projection.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    return projection;
}

Matrix4x4f Projector::GetWorldToProjectorMatrix() const
{
    Transform* transform = QueryComponent<Transform>();
    // Without a transform the projector sits at the world origin, unrotated.
    if (transform == nullptr)
        return IdentityMatrix4x4;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    Matrix4x4f inverse;
    inverse.SetTRInverse(position, rotation);
    return inverse;
}

// The z flip stands between the two matrices because depth grows along the projector's positive z,
// as the distance matrix uses it, while the projection takes it negated.
Matrix4x4f Projector::GetFrustumMatrix() const
{
    return Product(Product(GetProjectionMatrix(), Scaling(1.0f, 1.0f, -1.0f)), GetWorldToProjectorMatrix());
}

void Projector::CalculateMatrices(Matrix4x4f& texture, Matrix4x4f& distance, Matrix4x4f& clip) const
{
    const Matrix4x4f P = GetProjectionMatrix();
    const Matrix4x4f S = Scaling(1.0f, 1.0f, -1.0f);
    const Matrix4x4f W = GetWorldToProjectorMatrix();
    const Matrix4x4f R = DepthToX();
    const float farPlane = m_FarClipPlane;
    const float nearPlane = m_NearClipPlane;
    // Halving x and y and then adding 0.5 takes the projection's -1 to 1 range to 0 to 1. The
    // translation acts before the divide by w, so it adds 0.5 * w, which is 0.5 after the divide.
    texture = Product(Product(Product(Product(Translation(0.5f, 0.5f, 0.0f), P), S), Scaling(0.5f, 0.5f, 1.0f)), W);
    // The x result is depth / far: with a far plane of 100, a point 25 units ahead gives 0.25.
    distance = Product(Product(R, Scaling(1.0f / farPlane, 1.0f / farPlane, 1.0f / farPlane)), W);
    const float range = 1.0f / (farPlane - nearPlane);
    // The x result is (depth - near) / (far - near): 0 at the near plane and 1 at the far plane.
    // With planes 0.1 and 100, a depth of 50.05 gives 49.95 / 99.9 = 0.5.
    clip = Product(Product(Product(R, Scaling(range, range, range)), Translation(-nearPlane, -nearPlane, -nearPlane)), W);
}

void Projector::RenderRenderable(int)
{
    Camera* camera = GetRenderManager().GetCurrentCamera();
    Zorva::Material* material = m_Material;
    // Nothing without a material or for a camera that does not render the projector's layer.
    if (camera == nullptr || material == nullptr || (camera->GetCullingMask() & (1u << GetGameObject().GetLayer())) == 0)
        return;
    // The projector's frustum in world space and the camera's.
    const Matrix4x4f frustum = GetFrustumMatrix();
    Plane cameraPlanes[6];
    ExtractFrustumPlanesFromMatrix(camera->GetWorldToClipMatrix(), cameraPlanes);
    // Kept apart because the loop rewrites the plane's distance for each renderer; adding to the
    // plane itself would accumulate the offsets.
    const float cameraFarDistance = cameraPlanes[5].distance;
    // Texture, distance and clip matrices.
    Matrix4x4f A, B, C;
    CalculateMatrices(A, B, C);
    // The camera's far plane per layer.
    float offsets[32];
    const float* cullDistances = camera->GetLayerCullDistances();
    // A layer distance of 0 means the camera's own far plane. A distance of 300 with a far plane
    // of 1000 gives an offset of -700, which pulls the plane in.
    for (int layer = 0; layer < 32; ++layer)
        offsets[layer] = cullDistances[layer] != 0.0f ? cullDistances[layer] - camera->GetFar() : 0.0f;
    // The device's matrices are put back at the end.
    GfxDevice& device = GetGfxDevice();
    float savedView[16], savedWorld[16];
    std::copy(device.GetViewMatrix(), device.GetViewMatrix() + 16, savedView);
    std::copy(device.GetWorldMatrix(), device.GetWorldMatrix() + 16, savedWorld);
    // The renderers inside the projector's frustum on the layers it projects
    // onto; every layer's far plane is the frustum's.
    const float noOffsets[32] = {};
    m_Nodes.clear();
    m_Culler.Cull(Vector3f(0.0f, 0.0f, 0.0f), frustum, ~m_IgnoreLayers.m_Bits, noOffsets, &camera->GetIntermediateRenderers(),
                  m_Nodes, false, GetTimeManager().GetSceneFrameCount());
    // Looked up once, at the first draw that gets here, and shared by all projectors.
    static const int projectorIndex = BuiltinMatrixIndex("_Projector");
    static const int distanceIndex = BuiltinMatrixIndex("_ProjectorDistance");
    static const int clipIndex = BuiltinMatrixIndex("_ProjectorClip");
    const int passCount = material->GetPassCount();
    for (SceneSlot* node : m_Nodes)
    {
        SceneHandle& handle = *node->handle;
        BaseRenderer* renderer = handle.owner;
        // Inside the camera's frustum, with the far plane of the renderer's layer.
        cameraPlanes[5].distance = cameraFarDistance + offsets[handle.layer & 31];
        if (renderer == nullptr || !IntersectAABBFrustum(handle.worldAABB, cameraPlanes))
            continue;
        // The node was brought up to date when the cull found it.
        // The projector's matrices times the renderer's world matrix.
        const Matrix4x4f& world = node->worldMatrix;
        SetBuiltinMatrix(projectorIndex, Product(A, world));
        SetBuiltinMatrix(distanceIndex, Product(B, world));
        SetBuiltinMatrix(clipIndex, Product(C, world));
        ApplyObjectTransformToDevice(world, node->transformType);
        // Every pass of the material over the slots whose shaders take projections.
        for (int pass = 0; pass < passCount; ++pass)
        {
            // Set anew for each renderer, after its matrices are stored. A pass that returns no
            // channels is skipped.
            const ChannelAssigns* channels = material->SetPass(pass);
            if (channels == nullptr)
                continue;
            for (int slot = 0; slot < renderer->GetMaterialCount(); ++slot)
            {
                // The slot's own material only decides whether the subset takes part; the subset
                // is drawn with the projector's material.
                if (IgnoresProjectors(renderer->GetMaterial(slot)))
                    continue;
                renderer->Render(renderer->GetSubsetIndex(slot), *channels);
            }
        }
    }
    // Leaves no pointers to scene slots behind between calls.
    m_Nodes.clear();
    // The device's matrices back.
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}
