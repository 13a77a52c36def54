// Internal calls of cameras: settings, rectangles, matrices, conversions and
// rays, the render manager's camera lists and renders from scripts.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineCamera.generated.h"

#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Log lines people search for carry their fixed line numbers.
const int kCubemapRTLine = 459;
// Differs from the render texture variant's number, so the two identical "Cubemap must not be
// null" messages can be told apart by their line.
const int kCubemapTextureLine = 472;
const int kCopyFromLine = 505;

// Render from a script: set the camera's target; the second form leaves the
// device set up for the camera.
const unsigned kScriptRenderFlags = kRenderFlagSetRenderTarget;
// Same target handling as the plain render flags with one more bit, so a change to the first set
// normally belongs here too.
const unsigned kScriptRenderDontRestoreFlags = kRenderFlagSetRenderTarget | kRenderFlagDontRestore;

// Length of the layerCullDistances array in both directions. The setter's exception text spells
// out 32 by hand and has to change along with it.
const int kLayerCount = 32;

// Resolves the wrapper to a reference, so the calls below use the camera without a null test of
// their own. Arguments that may be null go through ScriptingWrapperTo instead, which yields a
// pointer to check.
Camera& Receiver(MonoObject* self)
{
    return ScriptingWrapperToReceiver<Camera>(self);
}

// The index is taken by reference and left one past the last written slot, so a second call
// continues where the first stopped. The array must already have room for both lists.
void AppendCameras(MonoArray* array, int& index, const RenderManager::CameraContainer& cameras)
{
    // References go in through mono_array_setref rather than by plain assignment, so that the
    // garbage collector learns of the store.
    for (const PPtr<Camera>& camera : cameras)
        mono_array_setref(array, index++, ObjectToScriptingWrapper(static_cast<Camera*>(camera)));
}

// Scripts may leave out the tag; null becomes the empty string, the same value Render passes when
// no replacement is wanted.
std::string TagString(MonoString* tag)
{
    return tag != nullptr ? ScriptingStringToStdString(tag) : std::string();
}
} // namespace

extern "C" float ZorvaEngine_Camera_get_fieldOfView(MonoObject* self)
{
    return Receiver(self).GetFov();
}

extern "C" void ZorvaEngine_Camera_set_fieldOfView(MonoObject* self, float value)
{
    Receiver(self).SetFov(value);
}

extern "C" float ZorvaEngine_Camera_get_nearClipPlane(MonoObject* self)
{
    return Receiver(self).GetNear();
}

extern "C" void ZorvaEngine_Camera_set_nearClipPlane(MonoObject* self, float value)
{
    Receiver(self).SetNear(value);
}

extern "C" float ZorvaEngine_Camera_get_farClipPlane(MonoObject* self)
{
    return Receiver(self).GetFar();
}

extern "C" void ZorvaEngine_Camera_set_farClipPlane(MonoObject* self, float value)
{
    Receiver(self).SetFar(value);
}

extern "C" int ZorvaEngine_Camera_get_renderingPath(MonoObject* self)
{
    return Receiver(self).GetRenderingPath();
}

extern "C" void ZorvaEngine_Camera_set_renderingPath(MonoObject* self, int value)
{
    Receiver(self).SetRenderingPath(value);
}

extern "C" int ZorvaEngine_Camera_get_actualRenderingPath(MonoObject* self)
{
    // Worked out by the camera at the time of the call, while get_renderingPath returns the
    // setting, so the two can differ.
    return Receiver(self).CalculateRenderingPath();
}

extern "C" float ZorvaEngine_Camera_get_orthographicSize(MonoObject* self)
{
    return Receiver(self).GetOrthographicSize();
}

extern "C" void ZorvaEngine_Camera_set_orthographicSize(MonoObject* self, float value)
{
    Receiver(self).SetOrthographicSize(value);
}

extern "C" MonoBoolean ZorvaEngine_Camera_get_orthographic(MonoObject* self)
{
    return Receiver(self).GetOrthographic();
}

extern "C" void ZorvaEngine_Camera_set_orthographic(MonoObject* self, MonoBoolean value)
{
    Receiver(self).SetOrthographic(value != 0);
}

extern "C" float ZorvaEngine_Camera_get_depth(MonoObject* self)
{
    return Receiver(self).GetDepth();
}

extern "C" void ZorvaEngine_Camera_set_depth(MonoObject* self, float value)
{
    Receiver(self).SetDepth(value);
}

extern "C" float ZorvaEngine_Camera_get_aspect(MonoObject* self)
{
    return Receiver(self).GetAspect();
}

extern "C" void ZorvaEngine_Camera_set_aspect(MonoObject* self, float value)
{
    Receiver(self).SetAspect(value);
}

extern "C" int ZorvaEngine_Camera_get_cullingMask(MonoObject* self)
{
    // The camera keeps the mask as unsigned bits and scripts see a signed int; the cast keeps the
    // bits, so a mask with all 32 layers set, 0xFFFFFFFF, reads as -1.
    return (int)Receiver(self).GetCullingMask();
}

extern "C" void ZorvaEngine_Camera_set_cullingMask(MonoObject* self, int value)
{
    // The reverse cast: -1 from a script becomes 0xFFFFFFFF, which selects all 32 layers.
    Receiver(self).SetCullingMask((uint32_t)value);
}

// Struct-valued properties travel through a pointer to the caller's storage, for reading as well
// as writing. The pointer is used unchecked, so the managed side has to supply a valid one.
extern "C" void ZorvaEngine_Camera_INTERNAL_get_backgroundColor(MonoObject* self, ColorRGBAf* value)
{
    *value = Receiver(self).GetBackgroundColor();
}

extern "C" void ZorvaEngine_Camera_INTERNAL_set_backgroundColor(MonoObject* self, ColorRGBAf* value)
{
    Receiver(self).SetBackgroundColor(*value);
}

extern "C" void ZorvaEngine_Camera_INTERNAL_get_rect(MonoObject* self, Rectf* value)
{
    *value = Receiver(self).GetNormalizedViewportRect();
}

extern "C" void ZorvaEngine_Camera_INTERNAL_set_rect(MonoObject* self, Rectf* value)
{
    Receiver(self).SetNormalizedViewportRect(*value);
}

// Works on the viewport in screen units, where the rect property above uses the normalized one;
// both describe the same camera viewport.
extern "C" void ZorvaEngine_Camera_INTERNAL_get_pixelRect(MonoObject* self, Rectf* value)
{
    *value = Receiver(self).GetScreenViewportRect();
}

extern "C" void ZorvaEngine_Camera_INTERNAL_set_pixelRect(MonoObject* self, Rectf* value)
{
    Receiver(self).SetScreenViewportRect(*value);
}

extern "C" MonoObject* ZorvaEngine_Camera_get_targetTexture(MonoObject* self)
{
    return ObjectToScriptingWrapper(Receiver(self).GetTargetTexture());
}

extern "C" void ZorvaEngine_Camera_set_targetTexture(MonoObject* self, MonoObject* value)
{
    // Null is a legal value here and clears the target, so it is not treated as an error.
    RenderTexture* texture = ScriptingWrapperTo<RenderTexture>(value);
    // The camera is given a reference by instance ID rather than a raw pointer; ID 0 stands for no
    // texture.
    Receiver(self).SetTargetTexture(RenderTexturePPtr::FromInstanceID(texture != nullptr ? texture->GetInstanceID() : 0));
}

extern "C" float ZorvaEngine_Camera_get_pixelWidth(MonoObject* self)
{
    // Taken from the same rectangle that pixelRect returns, so width and height agree with that
    // property.
    return Receiver(self).GetScreenViewportRect().width;
}

extern "C" float ZorvaEngine_Camera_get_pixelHeight(MonoObject* self)
{
    return Receiver(self).GetScreenViewportRect().height;
}

extern "C" void ZorvaEngine_Camera_INTERNAL_get_cameraToWorldMatrix(MonoObject* self, Matrix4x4f* value)
{
    *value = Receiver(self).GetCameraToWorldMatrix();
}

extern "C" void ZorvaEngine_Camera_INTERNAL_get_worldToCameraMatrix(MonoObject* self, Matrix4x4f* value)
{
    *value = Receiver(self).GetWorldToCameraMatrix();
}

extern "C" void ZorvaEngine_Camera_INTERNAL_set_worldToCameraMatrix(MonoObject* self, Matrix4x4f* value)
{
    Receiver(self).SetWorldToCameraMatrix(*value);
}

extern "C" void ZorvaEngine_Camera_INTERNAL_CALL_ResetWorldToCameraMatrix(MonoObject* self)
{
    Receiver(self).ResetWorldToCameraMatrix();
}

extern "C" void ZorvaEngine_Camera_INTERNAL_get_projectionMatrix(MonoObject* self, Matrix4x4f* value)
{
    *value = Receiver(self).GetProjectionMatrix();
}

extern "C" void ZorvaEngine_Camera_INTERNAL_set_projectionMatrix(MonoObject* self, Matrix4x4f* value)
{
    Receiver(self).SetProjectionMatrix(*value);
}

extern "C" void ZorvaEngine_Camera_INTERNAL_CALL_ResetProjectionMatrix(MonoObject* self)
{
    Receiver(self).ResetProjectionMatrix();
}

extern "C" void ZorvaEngine_Camera_INTERNAL_CALL_ResetAspect(MonoObject* self)
{
    Receiver(self).ResetAspect();
}

extern "C" void ZorvaEngine_Camera_INTERNAL_get_velocity(MonoObject* self, Vector3f* value)
{
    *value = Receiver(self).GetVelocity();
}

extern "C" int ZorvaEngine_Camera_get_clearFlags(MonoObject* self)
{
    return Receiver(self).GetClearFlags();
}

extern "C" void ZorvaEngine_Camera_set_clearFlags(MonoObject* self, int value)
{
    Receiver(self).SetClearFlags(value);
}

// The point conversions take their input by pointer but return the result by value, unlike the
// property getters, which write through their argument.
extern "C" Vector3f ZorvaEngine_Camera_INTERNAL_CALL_WorldToScreenPoint(MonoObject* self, Vector3f* position)
{
    return Receiver(self).WorldToScreenPoint(*position);
}

extern "C" Vector3f ZorvaEngine_Camera_INTERNAL_CALL_WorldToViewportPoint(MonoObject* self, Vector3f* position)
{
    return Receiver(self).WorldToViewportPoint(*position);
}

extern "C" Vector3f ZorvaEngine_Camera_INTERNAL_CALL_ViewportToWorldPoint(MonoObject* self, Vector3f* position)
{
    return Receiver(self).ViewportToWorldPoint(*position);
}

extern "C" Vector3f ZorvaEngine_Camera_INTERNAL_CALL_ScreenToWorldPoint(MonoObject* self, Vector3f* position)
{
    return Receiver(self).ScreenToWorldPoint(*position);
}

extern "C" Vector3f ZorvaEngine_Camera_INTERNAL_CALL_ScreenToViewportPoint(MonoObject* self, Vector3f* position)
{
    return Receiver(self).ScreenToViewportPoint(*position);
}

extern "C" Vector3f ZorvaEngine_Camera_INTERNAL_CALL_ViewportToScreenPoint(MonoObject* self, Vector3f* position)
{
    return Receiver(self).ViewportToScreenPoint(*position);
}

extern "C" Ray ZorvaEngine_Camera_INTERNAL_CALL_ViewportPointToRay(MonoObject* self, Vector3f* position)
{
    // Only x and y pick the ray. A position of (10, 20, 5) gives the same ray as (10, 20, 0).
    return Receiver(self).ViewportPointToRay(Vector2f(position->x, position->y));
}

extern "C" Ray ZorvaEngine_Camera_INTERNAL_CALL_ScreenPointToRay(MonoObject* self, Vector3f* position)
{
    // z is dropped here as well, so the depth that ScreenToWorldPoint receives has no effect on a
    // ray.
    return Receiver(self).ScreenPointToRay(Vector2f(position->x, position->y));
}

extern "C" MonoObject* ZorvaEngine_Camera_get_main()
{
    return ObjectToScriptingWrapper(FindMainCamera());
}

extern "C" MonoObject* ZorvaEngine_Camera_get_current()
{
    RenderManager* manager = GetRenderManagerPtr();
    // Without a render manager there is no current camera, and the null goes through the same
    // wrapper conversion.
    return ObjectToScriptingWrapper(manager != nullptr ? manager->GetCurrentCamera() : nullptr);
}

extern "C" MonoArray* ZorvaEngine_Camera_get_allCameras()
{
    MonoClass* cameraClass = GetScriptingClassForClassID(ClassID(Camera));
    RenderManager* manager = GetRenderManagerPtr();
    // Scripts get an empty array rather than null, so they can loop over the result without a
    // test.
    if (manager == nullptr)
        return CreateScriptingArray(cameraClass, 0);
    const RenderManager::CameraContainer& screen = manager->GetScreenCameras();
    const RenderManager::CameraContainer& offscreen = manager->GetOffscreenCameras();
    // Sized for both lists together, since a managed array cannot grow while it is being filled.
    MonoArray* array = CreateScriptingArray(cameraClass, (int)(screen.size() + offscreen.size()));
    int index = 0;
    // Screen cameras come first, then offscreen ones. With 2 and 1 of them, the screen cameras
    // take slots 0 and 1 and the offscreen camera slot 2.
    AppendCameras(array, index, screen);
    AppendCameras(array, index, offscreen);
    return array;
}

extern "C" float ZorvaEngine_Camera_GetScreenWidth()
{
    ScreenManager* screen = GetScreenManagerPtr();
    // The integer size is widened to float for the script; 0 means there is no screen manager.
    return screen != nullptr ? (float)screen->GetWidth() : 0.0f;
}

extern "C" float ZorvaEngine_Camera_GetScreenHeight()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? (float)screen->GetHeight() : 0.0f;
}

extern "C" void ZorvaEngine_Camera_DoClear(MonoObject* self)
{
    Receiver(self).ClearFromScript();
}

extern "C" void ZorvaEngine_Camera_Render(MonoObject* self)
{
    // A null shader and an empty tag mean that the camera renders without a replacement.
    Receiver(self).RenderFromScript(kScriptRenderFlags, nullptr, std::string());
}

extern "C" void ZorvaEngine_Camera_RenderWithShader(MonoObject* self, MonoObject* shader, MonoString* replacementTag)
{
    Shader* replacement = ScriptingWrapperTo<Shader>(shader);
    // A null shader is passed on and not rejected; together with a null tag the arguments are then
    // the same as those of Render.
    Receiver(self).RenderFromScript(kScriptRenderFlags, replacement, TagString(replacementTag));
}

extern "C" void ZorvaEngine_Camera_SetReplacementShader(MonoObject* self, MonoObject* shader, MonoString* replacementTag)
{
    Shader* replacement = ScriptingWrapperTo<Shader>(shader);
    // Hands the replacement to the camera without rendering, in contrast to RenderWithShader,
    // which supplies it for a single render.
    Receiver(self).SetReplacementShader(replacement, TagString(replacementTag));
}

extern "C" void ZorvaEngine_Camera_INTERNAL_CALL_ResetReplacementShader(MonoObject* self)
{
    Receiver(self).ResetReplacementShader();
}

extern "C" void ZorvaEngine_Camera_RenderDontRestore(MonoObject* self)
{
    // Differs from Render only in its flags; the caller has to expect changed device state
    // afterwards.
    Receiver(self).RenderFromScript(kScriptRenderDontRestoreFlags, nullptr, std::string());
}

extern "C" void ZorvaEngine_Camera_SetupCurrent(MonoObject* cur)
{
    // The camera is an argument here and not a receiver, so null is a valid request with a meaning
    // of its own.
    Camera* camera = ScriptingWrapperTo<Camera>(cur);
    if (camera != nullptr)
    {
        camera->SetupCurrent();
        return;
    }
    // Null means no camera at all: both the current camera and the active render texture are
    // cleared, so that neither is left over from an earlier setup.
    GetRenderManager().SetCurrentCamera(nullptr);
    RenderTexture::SetActive(nullptr);
}

extern "C" MonoBoolean ZorvaEngine_Camera_Internal_RenderToCubemapRT(MonoObject* self, MonoObject* cubemap, int faceMask)
{
    RenderTexture* texture = ScriptingWrapperTo<RenderTexture>(cubemap);
    // Tested before the receiver is resolved, so a null cubemap is logged and answered with false
    // even when the receiver is missing too.
    if (texture == nullptr)
    {
        LogMessage("Cubemap must not be null", 0, ZORVA_SOURCE_FILE, kCubemapRTLine, kLogModeError, 0, 0);
        return false;
    }
    // The render texture goes in as its Texture base. The face mask is passed on as the script
    // gave it.
    return Receiver(self).RenderToCubemap(static_cast<Texture*>(texture), faceMask);
}

extern "C" MonoBoolean ZorvaEngine_Camera_Internal_RenderToCubemapTexture(MonoObject* self, MonoObject* cubemap, int faceMask)
{
    Cubemap* texture = ScriptingWrapperTo<Cubemap>(cubemap);
    // Same order as in the render texture variant: the cubemap is checked first, and nothing is
    // rendered without one.
    if (texture == nullptr)
    {
        LogMessage("Cubemap must not be null", 0, ZORVA_SOURCE_FILE, kCubemapTextureLine, kLogModeError, 0, 0);
        return false;
    }
    return Receiver(self).RenderToCubemap(texture, faceMask);
}

extern "C" MonoArray* ZorvaEngine_Camera_get_layerCullDistances(MonoObject* self)
{
    const float* distances = Receiver(self).GetLayerCullDistances();
    MonoArray* array = CreateScriptingArray(mono_get_single_class(), kLayerCount);
    // Copies 32 floats, 128 bytes, into a new array. The script owns that copy, so changing an
    // element has no effect on the camera until the array is assigned back.
    std::memcpy(mono_array_addr(array, float, 0), distances, sizeof(float) * kLayerCount);
    return array;
}

extern "C" void ZorvaEngine_Camera_set_layerCullDistances(MonoObject* self, MonoArray* value)
{
    // Has to come before the length check, which reads the array itself. Both raises leave the
    // function, so the code below can rely on a proper array.
    if (value == nullptr)
        RaiseNullReferenceException();
    // The length must match exactly, so 31 and 33 elements both raise. A shorter array would make
    // the copy below read past its end.
    if (mono_array_length(value) != (uintptr_t)kLayerCount)
        RaiseZorvaException(" Array needs to contain exactly 32 floats for layerCullDistances.");
    // The camera is given a native copy on the stack and not a pointer into managed memory. The
    // copy ends with this call, so the camera must take the values and not keep the pointer.
    float distances[kLayerCount];
    std::memcpy(distances, mono_array_addr(value, float, 0), sizeof(distances));
    Receiver(self).SetLayerCullDistances(distances);
}

extern "C" void ZorvaEngine_Camera_CopyFrom(MonoObject* self, MonoObject* other)
{
    Camera* source = ScriptingWrapperTo<Camera>(other);
    // A missing source is logged as an error without raising, and the receiver keeps its settings.
    if (source == nullptr)
    {
        LogMessage("Camera to copy from must not be null", 0, ZORVA_SOURCE_FILE, kCopyFromLine, kLogModeError, 0, 0);
        return;
    }
    Receiver(self).CopyFrom(*source);
}

extern "C" int ZorvaEngine_Camera_get_depthTextureMode(MonoObject* self)
{
    return Receiver(self).GetDepthTextureMode();
}

extern "C" void ZorvaEngine_Camera_set_depthTextureMode(MonoObject* self, int value)
{
    Receiver(self).SetDepthTextureMode(value);
}

// Both arguments are ignored and the answer is true for every pair.
extern "C" MonoBoolean ZorvaEngine_Camera_IsFiltered(MonoObject*, MonoObject*)
{
    return true;
}
