/*
 * Fills three tables of function pointers through which cameras, the grab pass and script
 * behaviours reach render textures, the temporary pool, shaders and one another. The functions in
 * the unnamed namespace turn the tables' plain Texture pointers and names into the concrete
 * classes, and check that the managers they use exist. Two static maps keyed by behaviour address
 * remember which behaviours are registered with the render manager and which camera's image chain
 * each one joined. An add that goes through first undoes an earlier registration, and a remove
 * does nothing for a behaviour that was not added.
 */
#include "Runtime/Camera/CameraServices.h"

#include <memory>
#include <unordered_map>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/pass.h"
#include "External/vorlex/Library/properties.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Null for the screen and for a texture of another class.
RenderTexture* AsRenderTexture(Texture* texture)
{
    // The class test must come before the static_cast, which checks nothing itself.
    if (texture == nullptr || !texture->IsDerivedFrom<RenderTexture>())
        return nullptr;
    return static_cast<RenderTexture*>(texture);
}

// --- Render textures and the temporary pool

void SetActiveTarget(Texture* texture, int cubeFace)
{
    // A texture of another class ends up as null here, so it selects the screen just as a null
    // texture does.
    RenderTexture* target = AsRenderTexture(texture);
    // Only a cube map's faces are targets of their own.
    RenderTexture::SetActive(target, target != nullptr && target->IsCubemap() ? cubeFace : -1);
}

Texture* ActiveTarget()
{
    return GetActiveRenderTexture();
}

int DepthFormatForBits(int depthBits)
{
    // Rounds a bit count to one of the two depth formats: 32 and 24 give the 24-bit one, 16 and
    // even 1 give the 16-bit one, 0 or less gives none.
    if (depthBits >= 24)
        return kDepthFormat24;
    return depthBits > 0 ? kDepthFormat16 : kDepthFormatNone;
}

Texture* TakeTemporary(int width, int height, int depthBits, int format)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    // The camera's render counts a null answer as no texture.
    if (pool == nullptr)
        return nullptr;
    return pool->GetTempBuffer(width, height, DepthFormatForBits(depthBits), format, false, true);
}

void ReleaseTemporary(Texture* texture)
{
    // Serves both the camera hooks and the grab pass hooks, since both take their textures from
    // this one pool.
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool != nullptr)
        pool->ReleaseTempBuffer(AsRenderTexture(texture));
}

// The face just rendered into the active target becomes the cube face's
// level 0; mip levels are built once every face is in.
void ReadCubemapFace(Cubemap& cubemap, int face, bool flipVertically)
{
    cubemap.ReadPixels(face, 0, 0, cubemap.GetDataWidth(), cubemap.GetDataHeight(), 0, 0, flipVertically, false);
}

void FinishCubemap(Cubemap& cubemap)
{
    cubemap.Apply(true, false);
}

// --- Shaders and global properties

Shader* FindSupportedShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(name) : nullptr;
    // An unsupported shader is answered like a missing one, so callers need only a null check
    // before using the result.
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}

void SetGlobalTexture(const char* name, Texture* texture)
{
    // A render texture binds itself under the name. Other textures, and null, go straight into the
    // global property sheet.
    if (RenderTexture* renderTexture = AsRenderTexture(texture))
    {
        renderTexture->SetGlobalShaderProperty(name);
        return;
    }
    if (Vorlex::PropertySheet* global = GetGlobalProperties())
        global->SetTexture(GetShaderPropertyID(name), texture);
}

void SetGlobalMatrix(const char* name, const Matrix4x4f& matrix)
{
    // Without a global sheet the matrix is dropped silently.
    if (Vorlex::PropertySheet* global = GetGlobalProperties())
        global->SetMatrix(GetShaderPropertyID(name), matrix.GetPtr());
}

// --- The grab pass

bool GrabPassCurrentCamera(Vorlex::GrabPassCamera& out)
{
    // The output is written only when true is returned; with no manager or no current camera it
    // keeps what the caller put there.
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return false;
    // The render rectangle, not the screen viewport, because the camera may be drawing into an
    // intermediate texture, whose whole area then counts.
    const Rectf rect = camera->GetRenderRectangle();
    out.pixelRect[0] = rect.x;
    out.pixelRect[1] = rect.y;
    out.pixelRect[2] = rect.width;
    out.pixelRect[3] = rect.height;
    out.projection = camera->GetProjectionMatrix();
    return true;
}

bool ActiveRenderTextureSize(int* width, int* height)
{
    // False means the screen is the target, and width and height are left unwritten.
    RenderTexture* active = GetActiveRenderTexture();
    if (active == nullptr)
        return false;
    *width = active->GetWidth();
    *height = active->GetHeight();
    return true;
}

Texture* TakeGrabTexture(int width, int height)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    // The grab texture has a fixed colour and depth format, whatever the active target uses. It
    // goes back to the pool through ReleaseTemporary.
    return pool != nullptr ? pool->GetTempBuffer(width, height, kDepthFormat24, kRTFormatARGB32, false, true) : nullptr;
}

void GrabScreenRect(Texture* texture, int x, int y, int width, int height)
{
    if (RenderTexture* target = AsRenderTexture(texture))
        target->GrabScreenRect(x, y, width, height);
}

Vorlex::TexEnv* BindGlobalTexture(Texture* texture, int propertyID)
{
    // Null tells the grab pass that nothing was bound, either because the texture is of another
    // class or because the render texture itself returned null.
    RenderTexture* renderTexture = AsRenderTexture(texture);
    return renderTexture != nullptr ? renderTexture->SetGlobalShaderProperty(propertyID) : nullptr;
}

// --- Behaviours that want "OnRenderObject"

// A behaviour's entry in the render manager's list.
class BehaviourRenderObject final : public RenderObjectCallback
{
public:
    // The behaviour is held by reference, so the entry must be removed before the behaviour is
    // destroyed.
    explicit BehaviourRenderObject(MonoBehaviour& behaviour) : m_Behaviour(behaviour) {}
    bool HasScriptInstance() const override { return m_Behaviour.GetInstance() != nullptr; }
    // The script may destroy its behaviour, and this entry with it.
    void InvokeOnRenderObject() override { m_Behaviour.CallMethod(MonoBehaviour::kRenderObject); }

private:
    MonoBehaviour& m_Behaviour;
};

std::unordered_map<MonoBehaviour*, std::unique_ptr<BehaviourRenderObject>>& RenderObjectEntries()
{
    // Each entry is a separate heap object, so its address stays the same when the map grows and
    // rehashes.
    static std::unordered_map<MonoBehaviour*, std::unique_ptr<BehaviourRenderObject>> entries;
    return entries;
}

void RemoveRenderObject(MonoBehaviour& behaviour)
{
    auto& entries = RenderObjectEntries();
    auto it = entries.find(&behaviour);
    if (it == entries.end())
        return;
    // The manager has to let go of the entry before the erase deletes it. If the manager is
    // already gone, only the entry is deleted.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveOnRenderObject(*it->second);
    entries.erase(it);
}

void AddRenderObject(MonoBehaviour& behaviour)
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return;
    // A second add replaces the first. Without this removal the reset below would delete an entry
    // the manager still lists.
    RemoveRenderObject(behaviour);
    std::unique_ptr<BehaviourRenderObject>& entry = RenderObjectEntries()[&behaviour];
    entry.reset(new BehaviourRenderObject(behaviour));
    manager->AddOnRenderObject(*entry);
}

// --- Behaviours that want "OnRenderImage"

// Each behaviour in a camera's chain, with the camera's instance ID: the
// behaviour may leave after its camera or its game object are gone.
std::unordered_map<MonoBehaviour*, int>& ImageFilterCameras()
{
    static std::unordered_map<MonoBehaviour*, int> cameras;
    return cameras;
}

void RenderBehaviourImage(Object* effect, RenderTexture* source, RenderTexture* destination)
{
    // An earlier effect of the chain may have destroyed this one.
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(effect);
    // Until the lookup succeeds the pointer serves only as a key and is not followed, which is why
    // leaving the map must come before destruction.
    if (ImageFilterCameras().count(behaviour) != 0)
        behaviour->CallOnRenderImage(source, destination);
}

// The chain runs in the order of the components on the game object.
int BehaviourImageOrder(Object* effect)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(effect);
    GameObject* go = behaviour->GetGameObjectPtr();
    // With no game object there is no component index, and -1 stands in for it.
    return go != nullptr ? go->GetComponentIndex(behaviour) : -1;
}

ImageFilter BehaviourImageFilter(MonoBehaviour& behaviour)
{
    // Add and remove both build the filter here, so the chain is given the same three values each
    // time.
    return ImageFilter{ &behaviour, &RenderBehaviourImage, &BehaviourImageOrder };
}

void RemoveImageFilterBehaviour(MonoBehaviour& behaviour)
{
    auto& cameras = ImageFilterCameras();
    auto it = cameras.find(&behaviour);
    if (it == cameras.end())
        return;
    // The camera is looked up again from its ID. If it no longer exists, there is no chain to
    // leave and only the map entry goes.
    if (Camera* camera = PPtr<Camera>::FromInstanceID(it->second).Dereference())
        RemoveCameraImageFilter(*camera, BehaviourImageFilter(behaviour));
    cameras.erase(it);
}

void AddImageFilterBehaviour(MonoBehaviour& behaviour)
{
    GameObject* go = behaviour.GetGameObjectPtr();
    Camera* camera = go != nullptr ? go->QueryComponent<Camera>() : nullptr;
    if (camera == nullptr)
        return;
    // The map holds one camera per behaviour. The old chain must be left before the ID is
    // overwritten, or that camera could no longer be found to remove the filter from it.
    RemoveImageFilterBehaviour(behaviour);
    AddCameraImageFilter(*camera, BehaviourImageFilter(behaviour));
    ImageFilterCameras()[&behaviour] = camera->GetInstanceID();
}
} // namespace

void InstallCameraServices()
{
    // Starts from the installed table, not an empty one, so entries set elsewhere, such as those
    // for image effects, the GUI layer and the skybox, survive.
    CameraRenderHooks camera = GetCameraRenderHooks();
    camera.setActiveRenderTexture = &SetActiveTarget;
    camera.getActiveRenderTexture = &ActiveTarget;
    camera.getTemporaryRenderTexture = &TakeTemporary;
    camera.releaseTemporaryRenderTexture = &ReleaseTemporary;
    camera.readCubemapFace = &ReadCubemapFace;
    camera.finishCubemap = &FinishCubemap;
    camera.findSupportedShader = &FindSupportedShader;
    camera.setGlobalTexture = &SetGlobalTexture;
    camera.setGlobalMatrix = &SetGlobalMatrix;
    SetCameraRenderHooks(camera);

    // This table starts out zeroed and replaces the installed one whole, so an entry not assigned
    // below is null.
    Vorlex::GrabPassHooks grab = {};
    grab.getCurrentCamera = &GrabPassCurrentCamera;
    grab.getActiveRenderTextureSize = &ActiveRenderTextureSize;
    grab.getTempBuffer = &TakeGrabTexture;
    grab.releaseTempBuffer = &ReleaseTemporary;
    grab.grabScreenRect = &GrabScreenRect;
    grab.bindGlobalTexture = &BindGlobalTexture;
    Vorlex::SetGrabPassHooks(grab);

    // Also built from zero: hooks installed earlier for behaviours are not kept.
    MonoBehaviourListHooks behaviours = {};
    behaviours.addRenderObject = &AddRenderObject;
    behaviours.removeRenderObject = &RemoveRenderObject;
    behaviours.addImageFilter = &AddImageFilterBehaviour;
    behaviours.removeImageFilter = &RemoveImageFilterBehaviour;
    SetMonoBehaviourListHooks(behaviours);
}
