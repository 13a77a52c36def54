// Internal calls of layer names, preferences and system facts, the coroutine
// handle, scriptable objects, the engine's resources and the profiler stubs.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/BaseClass.generated.h"

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/ExportGenerated/DeviceScripting.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PlatformInfo.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const char kProfilerNotSupported[] = "Profiler is not supported in this build";

// What a resource entry gives for a managed type: the object's wrapper when
// its class is the type's class or derives from it (interfaces included);
// else, for a game object, its first component of the type.
struct ResourceMatch
{
    MonoObject* object = nullptr;
    MonoObject* component = nullptr;
};

ResourceMatch MatchScriptingResource(const PPtr<Object>& reference, MonoReflectionType* type, MonoClass* klass)
{
    ResourceMatch match;
    Object* object = reference.Dereference();
    if (object == nullptr)
        return match;
    MonoObject* wrapper = ObjectToScriptingWrapper(object);
    if (wrapper != nullptr && ScriptingClassIsSubclassOf(mono_object_get_class(wrapper), klass))
        match.object = wrapper;
    if (object->GetClassID() == ClassID(GameObject))
        match.component = GetComponentByScriptingType(static_cast<GameObject&>(*object), type);
    return match;
}

// The built-in resource of the type's engine class and that name, when its
// wrapper's class is the type's class or derives from it (interfaces do not count).
MonoObject* GetBuiltinResourceByScriptingType(MonoReflectionType* type, const std::string& path)
{
    MonoClass* klass = ScriptingTypeToClass(type);
    if (klass == nullptr)
        return nullptr;
    const int classID = GetClassIDForScriptingClass(klass);
    if (classID == -1)
        return nullptr;
    MonoObject* wrapper = ObjectToScriptingWrapper(GetBuiltinResourceManager().GetResource(classID, path));
    if (wrapper == nullptr || !mono_class_is_subclass_of(mono_object_get_class(wrapper), klass, false))
        return nullptr;
    return wrapper;
}
}

// --------------------------------------------------------------- layers

extern "C" MonoString* ZorvaEngine_LayerMask_LayerToName(int layer)
{
    return CreateScriptingStringFromStd(LayerToString(layer));
}

extern "C" int ZorvaEngine_LayerMask_NameToLayer(MonoString* layerName)
{
    return StringToLayer(ScriptingStringToStdString(layerName));
}

// --------------------------------------------------------------- preferences

extern "C" MonoBoolean ZorvaEngine_PlayerPrefs_TrySetInt(MonoString* key, int value)
{
    return GetDeviceScripting().SetPreferenceInt(ScriptingStringToStdString(key), value);
}

extern "C" MonoBoolean ZorvaEngine_PlayerPrefs_TrySetFloat(MonoString* key, float value)
{
    return GetDeviceScripting().SetPreferenceFloat(ScriptingStringToStdString(key), value);
}

extern "C" MonoBoolean ZorvaEngine_PlayerPrefs_TrySetSetString(MonoString* key, MonoString* value)
{
    return GetDeviceScripting().SetPreferenceString(ScriptingStringToStdString(key), ScriptingStringToStdString(value));
}

extern "C" int ZorvaEngine_PlayerPrefs_GetInt(MonoString* key, int defaultValue)
{
    return GetDeviceScripting().GetPreferenceInt(ScriptingStringToStdString(key), defaultValue);
}

extern "C" float ZorvaEngine_PlayerPrefs_GetFloat(MonoString* key, float defaultValue)
{
    return GetDeviceScripting().GetPreferenceFloat(ScriptingStringToStdString(key), defaultValue);
}

extern "C" MonoString* ZorvaEngine_PlayerPrefs_GetString(MonoString* key, MonoString* defaultValue)
{
    const std::string value =
        GetDeviceScripting().GetPreferenceString(ScriptingStringToStdString(key), ScriptingStringToStdString(defaultValue));
    return CreateScriptingStringFromStd(value);
}

extern "C" MonoBoolean ZorvaEngine_PlayerPrefs_HasKey(MonoString* key)
{
    return GetDeviceScripting().HasPreference(ScriptingStringToStdString(key));
}

extern "C" void ZorvaEngine_PlayerPrefs_DeleteKey(MonoString* key)
{
    GetDeviceScripting().DeletePreference(ScriptingStringToStdString(key));
}

extern "C" void ZorvaEngine_PlayerPrefs_DeleteAll()
{
    GetDeviceScripting().DeleteAllPreferences();
}

extern "C" void ZorvaEngine_PlayerPrefs_Save()
{
    GetDeviceScripting().SavePreferences();
}

// --------------------------------------------------------------- system facts

extern "C" MonoString* ZorvaEngine_SystemInfo_get_operatingSystem()
{
    return CreateScriptingStringFromStd(GetDeviceScripting().GetOperatingSystem());
}

extern "C" MonoString* ZorvaEngine_SystemInfo_get_processorType()
{
    return CreateScriptingStringFromStd(GetDeviceScripting().GetProcessorType());
}

extern "C" int ZorvaEngine_SystemInfo_get_processorCount()
{
    return GetProcessorCount();
}

extern "C" int ZorvaEngine_SystemInfo_get_systemMemorySize()
{
    return GetDeviceScripting().GetSystemMemorySize();
}

extern "C" int ZorvaEngine_SystemInfo_get_graphicsMemorySize()
{
    return static_cast<int>(GetGraphicsCaps().videoMemoryMB);
}

extern "C" MonoString* ZorvaEngine_SystemInfo_get_graphicsDeviceName()
{
    return CreateScriptingStringFromStd(GetGraphicsCaps().rendererString);
}

extern "C" MonoString* ZorvaEngine_SystemInfo_get_graphicsDeviceVendor()
{
    return CreateScriptingStringFromStd(GetGraphicsCaps().vendorString);
}

extern "C" int ZorvaEngine_SystemInfo_get_graphicsDeviceID()
{
    return GetGraphicsCaps().rendererID;
}

extern "C" int ZorvaEngine_SystemInfo_get_graphicsDeviceVendorID()
{
    return GetGraphicsCaps().vendorID;
}

extern "C" MonoString* ZorvaEngine_SystemInfo_get_graphicsDeviceVersion()
{
    return CreateScriptingStringFromStd(GetGraphicsCaps().fixedVersionString);
}

extern "C" int ZorvaEngine_SystemInfo_get_graphicsShaderLevel()
{
    return GetGraphicsCaps().shaderCaps;
}

// The device gives no fill-rate figure.
extern "C" int ZorvaEngine_SystemInfo_get_graphicsPixelFillrate()
{
    return -1;
}

extern "C" MonoBoolean ZorvaEngine_SystemInfo_SupportsRenderTextureFormat(int format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasRenderToTexture || format < 0 || format >= kRenderTextureFormatCount)
        return false;
    return caps.supportsRenderTextureFormat[format];
}

// Shadows render into a depth render texture.
extern "C" MonoBoolean ZorvaEngine_SystemInfo_get_supportsShadows()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasRenderToTexture && caps.hasAdvancedRenderingPaths && caps.supportsRenderTextureFormat[kRTFormatDepth];
}

extern "C" MonoBoolean ZorvaEngine_SystemInfo_get_supportsRenderTextures()
{
    return GetGraphicsCaps().hasRenderToTexture;
}

// Image effects draw into screen-sized, so not power-of-two, render textures.
extern "C" MonoBoolean ZorvaEngine_SystemInfo_get_supportsImageEffects()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasRenderToTexture && caps.npotSupport > 0;
}

extern "C" MonoBoolean ZorvaEngine_SystemInfo_get_supportsVertexPrograms()
{
    return GetGraphicsCaps().hasVertexPrograms;
}

extern "C" MonoString* ZorvaEngine_SystemInfo_get_deviceUniqueIdentifier()
{
    return CreateScriptingStringFromStd(GetDeviceScripting().GetDeviceUniqueIdentifier());
}

extern "C" MonoString* ZorvaEngine_SystemInfo_get_deviceName()
{
    return CreateScriptingStringFromStd(GetDeviceScripting().GetDeviceName());
}

extern "C" MonoString* ZorvaEngine_SystemInfo_get_deviceModel()
{
    return CreateScriptingStringFromStd(GetDeviceScripting().GetDeviceModel());
}

// --------------------------------------------------------------- coroutines and scriptable objects

// Runs on the runtime's finalizer thread: the record is released on the main thread.
extern "C" void ZorvaEngine_Coroutine_ReleaseCoroutine(MonoObject* self)
{
    Coroutine* record = nullptr;
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(self), "nativePtr"))
        mono_field_get_value(self, field, &record);
    if (record != nullptr)
        QueueReleaseFromFinalizer(&ReleaseCoroutineFromManaged, record);
}

extern "C" void ZorvaEngine_ScriptableObject_ctor(MonoObject* self)
{
    ScriptableObjectConstructed(self);
}

// The player keeps no record of changed objects: resolving the object is all.
extern "C" void ZorvaEngine_ScriptableObject_INTERNAL_CALL_SetDirty(MonoObject* instance)
{
    ScriptingWrapperToReceiver<MonoBehaviour>(instance);
}

extern "C" MonoObject* ZorvaEngine_ScriptableObject_CreateInstance(MonoString* className)
{
    return CreateScriptableObjectFromName(ScriptingStringToStdString(className));
}

extern "C" MonoObject* ZorvaEngine_ScriptableObject_CreateInstanceFromType(MonoReflectionType* type)
{
    return CreateScriptableObjectFromType(type);
}

// --------------------------------------------------------------- resources

extern "C" MonoArray* ZorvaEngine_Resources_FindObjectsOfTypeAll(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, kFindAllObjects);
}

extern "C" MonoObject* ZorvaEngine_Resources_Load(MonoString* path, MonoReflectionType* type)
{
    MonoClass* klass = ScriptingTypeToClass(type);
    if (klass == nullptr)
        RaiseNullReferenceException();
    ResourceManager* resources = GetResourceManagerPtr();
    if (resources == nullptr)
        return nullptr;
    const ResourceManager::Range range = resources->FindByPath(ScriptingStringToStdString(path));
    for (ResourceManager::Container::const_iterator i = range.first; i != range.second; ++i)
    {
        const ResourceMatch match = MatchScriptingResource(i->second, type, klass);
        if (match.object != nullptr)
            return match.object;
        if (match.component != nullptr)
            return match.component;
    }
    return nullptr;
}

extern "C" MonoArray* ZorvaEngine_Resources_LoadAll(MonoString* path, MonoReflectionType* type)
{
    MonoClass* klass = ScriptingTypeToClass(type);
    if (klass == nullptr)
        RaiseNullReferenceException();
    std::vector<MonoObject*> found;
    if (ResourceManager* resources = GetResourceManagerPtr())
    {
        const std::string folder = ToLowerString(ScriptingStringToStdString(path));
        for (const ResourceManager::Container::value_type& entry : resources->GetContainer())
        {
            if (!ResourceManager::IsInFolder(entry.first, folder))
                continue;
            const ResourceMatch match = MatchScriptingResource(entry.second, type, klass);
            if (match.object != nullptr)
                found.push_back(match.object);
            if (match.component != nullptr)
                found.push_back(match.component);
        }
    }
    MonoArray* array = CreateScriptingArray(GetMonoManager().GetCommonClasses().engineObject, (int)found.size());
    for (size_t i = 0; i < found.size(); ++i)
        mono_array_setref(array, i, found[i]);
    return array;
}

extern "C" MonoObject* ZorvaEngine_Resources_GetBuiltinResource(MonoReflectionType* type, MonoString* path)
{
    return GetBuiltinResourceByScriptingType(type, ScriptingStringToStdString(path));
}

// The player has no asset database.
extern "C" MonoObject* ZorvaEngine_Resources_LoadAssetAtPath(MonoString*, MonoReflectionType*)
{
    return nullptr;
}

extern "C" MonoObject* ZorvaEngine_Resources_UnloadUnusedAssets()
{
    return CreateScriptingAsyncOperation(UnloadUnusedAssetsAsync());
}

// --------------------------------------------------------------- profiler and reproduction

extern "C" MonoBoolean ZorvaEngine_Profiler_get_supported()
{
    return false;
}

extern "C" MonoString* ZorvaEngine_Profiler_get_logFile()
{
    return nullptr;
}

extern "C" void ZorvaEngine_Profiler_set_logFile(MonoString*)
{
    ErrorString(kProfilerNotSupported);
}

extern "C" MonoBoolean ZorvaEngine_Profiler_get_enabled()
{
    return false;
}

extern "C" void ZorvaEngine_Profiler_set_enabled(MonoBoolean)
{
    ErrorString(kProfilerNotSupported);
}

extern "C" void ZorvaEngine_Profiler_BeginSample(MonoString*)
{
}

extern "C" void ZorvaEngine_Profiler_EndSample()
{
}

extern "C" int ZorvaEngine_Profiler_get_usedHeapSize()
{
    return 0;
}

extern "C" void ZorvaEngineInternal_Reproduction_CaptureScreenshot()
{
    RaiseZorvaException("This method only works with internal development builds.");
}
