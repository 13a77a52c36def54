/*
 * Renders each tree prototype into its own cell of one wide texture, seen from the viewing
 * camera's direction, for use as billboards. The constructor lays out the cells and creates the
 * texture and a disabled camera. UpdateImposters compares the view's pitch and yaw with those last
 * rendered and, when they differ enough, clears the strip and lets RenderPrototype draw cell by
 * cell. GetPitchFactors then derives blend values from the stored pitch. The layout stays as
 * constructed, so a changed prototype list needs a new renderer.
 */
#include "Runtime/Terrain/TreeImposterRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ObjectSetup.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainHooks.h"
#include "Runtime/Terrain/TerrainPropertyID.h"

namespace
{
const int kTextureHideFlags = 4;
const int kCameraHideFlags = 13;
const int kPostLoadFromCode = 4;
// Colour ARGB32, a 16-bit depth buffer.
const int kColorFormat = 0;
const int kDepthFormat = 1;
// Render the camera now into its target, leaving the device's state for the draws that follow.
const unsigned kRenderFlags = kRenderFlagSetRenderTarget | kRenderFlagDontRestore;
// A turn of 0.1 degree re-renders.
const float kAngleThreshold = 0.0017453292f;
const ColorRGBAf kClearColor(0.2f, 0.2f, 0.2f, 0.0f);

const TerrainPropertyID kColor("_Color");
const TerrainPropertyID kHalfOverCutoff("_HalfOverCutoff");
const TerrainPropertyID kBendTree("_TerrainEngineBendTree");

// The difference of two angles in radians, wrapped into (-pi, pi]; an
// angle that is not finite differs from every other.
float AngleDifference(float a, float b)
{
    // The remainder lies within one turn of zero, so a single correction is enough: 0.1 and 6.2
    // give -6.1, which becomes about 0.18. An infinite angle gives NaN, which fails both tests and
    // is returned as it is.
    float d = std::fmod(a - b, 2.0f * kPI);
    if (d <= -kPI)
        d += 2.0f * kPI;
    else if (d > kPI)
        d -= 2.0f * kPI;
    return d;
}

// A prototype's share of the strip's height, 1 at most; a prototype of no
// size counts as square.
float StripAspect(float aspect)
{
    // A width over zero height is infinite and capped to 1. Zero over zero is NaN, which fails the
    // comparison and also ends as 1.
    return aspect >= 0.0f ? std::min(aspect, 1.0f) : 1.0f;
}
} // namespace

// Gives each prototype a horizontal share of the texture in proportion to its capped aspect, and
// answers the texture's width in texels. The one added per prototype in the sum leaves room
// between cells, so the shares add up to less than 1.
int TreeImposterRenderer::LayoutStrip(const std::vector<float>& aspectRatios, std::vector<Rectf>& rectangles)
{
    float s = 0.0f;
    for (float aspect : aspectRatios)
        s += float(kCellHeight) * StripAspect(aspect) + 1.0f;
    // No strip is wider than the maximum: the power of two is taken of a
    // size clamped to twice it, which keeps the conversion defined.
    const float clamped = std::min(s + 0.5f, float(2 * kMaxWidth));
    const uint32_t g = static_cast<uint32_t>(clamped);
    const uint32_t P = NextPowerOfTwo(g);
    // Picks the nearer power of two, the larger one on a tie: with P = 512, a g of 300 gives 256
    // and a g of 400 gives 512. An empty list ends at a width of 1 through the lower limit below.
    int width = static_cast<int>(g - P / 2 < P - g ? P / 2 : P);
    width = std::max(1, std::min(width, int(kMaxWidth)));

    rectangles.resize(aspectRatios.size());
    float x = 0.0f;
    for (size_t i = 0; i < aspectRatios.size(); ++i)
    {
        const float share = float(kCellHeight) * StripAspect(aspectRatios[i]) / s;
        // The cell is drawn in by one texel on each side, which keeps neighbouring trees apart
        // when the texture is filtered.
        rectangles[i] = Rectf(x + 1.0f / float(width), 0.0f, share - 2.0f / float(width), 1.0f);
        x += share;
    }
    return width;
}

TreeImposterRenderer::TreeImposterRenderer(const TreeDatabase* database, bool billboardsDrawable)
    : m_Database(database)
    , m_CameraObject(nullptr)
    , m_Camera(nullptr)
    , m_Texture(nullptr)
    , m_Supported(false)
    , m_LastPitch(std::numeric_limits<float>::infinity())
    , m_LastYaw(std::numeric_limits<float>::infinity())
    , m_Width(0)
    , m_CameraMatrix(IdentityMatrix4x4)
    , m_RenderCount(0)
{
    const TerrainGameObjectHooks& hooks = GetTerrainGameObjectHooks();
    // Returning here leaves the texture and camera null; UpdateImposters then does nothing and the
    // destructor has nothing to free.
    if (!billboardsDrawable || !AreRenderTexturesAvailable() || hooks.createGameObjectWithHideFlags == nullptr)
        return;
    m_Supported = true;

    std::vector<float> aspects;
    if (database != nullptr)
        for (const TreeDatabase::Prototype* prototype : database->GetPrototypes())
            aspects.push_back(prototype->treeAspectRatio);
    m_Width = LayoutStrip(aspects, m_Rectangles);

    m_Texture = Object::Produce<RenderTexture>();
    m_Texture->Reset();
    m_Texture->SetHideFlags(kTextureHideFlags);
    m_Texture->SetWidth(m_Width);
    m_Texture->SetHeight(kCellHeight);
    m_Texture->SetColorFormat(kColorFormat);
    m_Texture->SetDepthFormat(kDepthFormat);
    m_Texture->SetCubemap(false);
    m_Texture->SetName("Tree Imposter Texture");
    m_Texture->SetMipMap(true);
    m_Texture->SetMipMapBias(-1.0f);
    m_Texture->PostLoad(kPostLoadFromCode);

    static const char* const kComponents[] = { "Camera", nullptr };
    m_CameraObject = hooks.createGameObjectWithHideFlags("Imposter Camera", kCameraHideFlags, kComponents);
    m_Camera = m_CameraObject != nullptr ? m_CameraObject->QueryComponent<Camera>() : nullptr;
    // The texture already exists at this point and stays until the destructor. Clearing
    // m_Supported keeps UpdateImposters away from the null camera.
    if (m_Camera == nullptr)
    {
        m_Supported = false;
        return;
    }
    m_Camera->SetTargetTexture(RenderTexturePPtr::FromInstanceID(m_Texture->GetInstanceID()));
    m_Camera->SetClearFlags(kCameraClearSolidColor);
    m_Camera->SetBackgroundColor(kClearColor);
    m_Camera->SetOrthographic(true);
    // With no layer in the mask the camera draws no scene objects; it only clears and sets up the
    // view, and RenderPrototype draws the meshes itself.
    m_Camera->SetCullingMask(0);
    // A disabled camera is left out of normal rendering and runs only through RenderFromScript.
    m_Camera->SetEnabled(false);
}

TreeImposterRenderer::~TreeImposterRenderer()
{
    const TerrainGameObjectHooks& hooks = GetTerrainGameObjectHooks();
    // The camera goes first, since it still targets the texture destroyed below.
    if (m_CameraObject != nullptr && hooks.destroyObjectImmediateChecked != nullptr)
        hooks.destroyObjectImmediateChecked(m_CameraObject, false);
    if (m_Texture != nullptr)
    {
        if (hooks.destroyObjectImmediateChecked != nullptr)
            hooks.destroyObjectImmediateChecked(m_Texture, false);
        else
            DestroySingleObject(m_Texture);
    }
}

// Infinity makes both angle differences NaN, so the next UpdateImposters renders whatever the view
// is.
void TreeImposterRenderer::Invalidate()
{
    m_LastPitch = std::numeric_limits<float>::infinity();
    m_LastYaw = std::numeric_limits<float>::infinity();
}

void TreeImposterRenderer::UpdateImposters(Camera& camera)
{
    // Past this check both m_Texture and m_Camera have been set up by the constructor.
    if (!m_Supported)
        return;
    const Transform* transform = camera.QueryComponent<Transform>();
    const Vector3f euler = QuaternionToEuler(transform != nullptr ? transform->GetRotation() : Quaternionf::identity);
    const float pitch = euler.x, yaw = euler.y;
    // A texture that is not created has no usable contents and is rendered again even for an
    // unchanged view. The tests ask for a small difference, so a NaN counts as a change.
    if (m_Texture->IsCreated() && std::fabs(AngleDifference(pitch, m_LastPitch)) < kAngleThreshold &&
        std::fabs(AngleDifference(yaw, m_LastYaw)) < kAngleThreshold)
        return;
    // The angles are stored only when rendering, so a slow turn adds up over several calls until
    // it passes the threshold.
    m_LastPitch = pitch;
    m_LastYaw = yaw;
    ++m_RenderCount;

    Transform* imposterTransform = m_Camera->QueryComponent<Transform>();
    // The view's roll is dropped, and the radians are converted to the degrees the transform
    // takes.
    imposterTransform->SetLocalEulerAngles(Vector3f(pitch, yaw, 0.0f) * (180.0f / kPI));
    // RenderPrototype later moves the camera but does not turn it, so the rotation in this matrix
    // holds for every cell.
    m_CameraMatrix = m_Camera->GetCameraToWorldMatrix();
    RenderManager& manager = GetRenderManager();
    Camera* current = manager.GetCurrentCamera();

    // The whole strip cleared first.
    m_Camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    m_Camera->SetClearFlags(kCameraClearSolidColor);
    m_Camera->RenderFromScript(kRenderFlags, nullptr, "");
    if (m_Database != nullptr)
    {
        const std::vector<TreeDatabase::Prototype*>& prototypes = m_Database->GetPrototypes();
        for (size_t i = 0; i < prototypes.size() && i < m_Rectangles.size(); ++i)
            RenderPrototype(m_Rectangles[i], *prototypes[i]);
    }
    // The imposter passes do not restore the state they change, so the camera that was current
    // before has to be set up again.
    if (current != nullptr)
        current->SetupCurrent();
    else
        manager.SetCurrentCamera(nullptr);
}

// Draws one prototype at the origin into its cell. A prototype without a mesh or imposter
// materials leaves its cell at the clear colour.
void TreeImposterRenderer::RenderPrototype(const Rectf& rectangle, const TreeDatabase::Prototype& prototype)
{
    Mesh* mesh = prototype.mesh;
    if (prototype.imposterMaterials.empty() || mesh == nullptr)
        return;
    const float H = prototype.treeHeight, W = prototype.treeWidth, V = prototype.treeVisibleHeight;
    Transform* transform = m_Camera->QueryComponent<Transform>();
    const Vector3f forward = transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f));
    // V - H / 2 is the height of the bounds' centre: a visible height of 9 and a height of 10 give
    // 4. The view is orthographic, so the distance does not change the tree's size and only has to
    // put the camera outside it.
    transform->SetPosition(Vector3f(0.0f, V - H * 0.5f, 0.0f) - forward * (2.0f * (W + H)));
    // The strip was cleared as a whole beforehand, so this pass only sets the target and the view
    // for the draws below.
    m_Camera->SetClearFlags(kCameraClearNothing);
    m_Camera->SetNormalizedViewportRect(rectangle);
    m_Camera->SetAspect(StripAspect(prototype.treeAspectRatio));
    // The half height covers the larger measure, and the aspect sets the width: H = 10 and W = 6
    // give a view 10 high and 6 wide, while W = 12 gives 12 by 12.
    m_Camera->SetOrthographicSize(std::max(H, W) * 0.5f);
    m_Camera->RenderFromScript(kRenderFlags, nullptr, "");

    for (size_t i = 0; i < prototype.imposterMaterials.size(); ++i)
    {
        Zorva::Material* material = prototype.imposterMaterials[i];
        if (material == nullptr)
            continue;
        // Set sizes these arrays together, so one index serves all of them. The values must be in
        // the material before SetPass applies it.
        material->SetColor(kColor, prototype.baseColors[i]);
        material->SetFloat(kHalfOverCutoff, prototype.inverseCutoffs[i]);
        material->SetMatrix(kBendTree, IdentityMatrix4x4);
        for (int pass = 0; pass < material->GetPassCount(); ++pass)
        {
            if (!IsMaterialPassEnabled(pass, *material))
                continue;
            if (const ChannelAssigns* channels = material->SetPass(pass))
                DrawMeshNow(*channels, *mesh, Vector3f(0.0f, 0.0f, 0.0f), Quaternionf::identity, int(i));
        }
    }
}

// Gives the pair (1 - cos of the pitch, a smooth step over 40 to 90 degrees with a floor of 0.1).
// It reads the pitch of the last render, so UpdateImposters has to run first. A pitch of 65
// degrees gives about 0.58 and 0.5.
Vector2f TreeImposterRenderer::GetPitchFactors() const
{
    float phi = m_LastPitch * (180.0f / kPI);
    // Brings angles just below a full turn to small negative ones: 350 becomes -10, which gives
    // 0.015 and 0.1.
    if (phi > 90.0f)
        phi -= 360.0f;
    const float u = 1.0f - std::cos(phi * (kPI / 180.0f));
    const float a = std::fabs(phi);
    float v = 0.1f;
    if (!(a < 40.0f))
    {
        float t = (a - 40.0f) / 50.0f;
        t = std::max(0.0f, std::min(1.0f, t));
        // The step starts from 0 at 40 degrees, so the floor is needed here too to join the
        // constant 0.1 below that angle without a jump.
        v = std::max(t * t * (3.0f - 2.0f * t), 0.1f);
    }
    return Vector2f(u, v);
}
