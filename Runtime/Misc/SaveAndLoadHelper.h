#pragma once
// Engine initialization beside the loaders, the global managers read from
// the main data file, the level managers of each loaded level, the finishing
// steps of the three kinds of level load, and the clean-up of every object
// at shutdown.
#include <string>
#include <vector>

class Object;

// The calls these steps make into areas that own them (graphics, text,
// GUI, shaders, particles, renderers, lightmaps, jobs, keyboard). Each area
// fills its fields when it starts; an empty field is skipped. The particle
// reseed is filled from the start: the generators are the core's.
struct EngineLoadingHooks
{
    // Threaded texture uploads that finished are handed to the graphics side.
    void (*uploadFinishedTextures)();
    void (*flushCuller)();
    void (*flushTextMeshCache)();
    void (*releaseTemporaryRenderTextures)();
    // Every particle emitter once, then the queued renderers.
    void (*updateParticlesAndQueuedRenderers)();
    // Lightmaps of additive levels: the number a lightmap-settings object
    // holds, moving a renderer's lightmap index (renderers without one are
    // left alone), and appending one settings object's lightmaps to another's.
    int (*getLightmapCount)(Object& lightmapSettings);
    void (*shiftRendererLightmapIndex)(Object& renderer, int offset);
    void (*appendLightmaps)(Object& destination, Object& source);
    // Shutdown.
    void (*destroyPendingRendererObject)();
    void (*clearRenderBufferCaches)();
    void (*resetShaderStateCache)();
    void (*releaseMaterialShaderState)(Object& material);
    void (*releaseShaderGlobals)();
    void (*deleteRenderBufferManager)();
    void (*deleteGUIGlobals)();
    void (*destroyJobScheduler)();
    void (*clearGUIClipStack)();
    // Start-up.
    void (*createRenderBufferManager)();
    void (*createGUIGlobals)();
    void (*createJobScheduler)();
    void (*setupShaderGlobals)();
    void (*createInternalDefaultShader)();
    // The player's level switch.
    void (*dismissKeyboard)();
    void (*reseedParticleEmitters)(int a, int b, int c, int d);
};
EngineLoadingHooks& GetEngineLoadingHooks();
inline void CallLoadingHook(void (*hook)())
{
    if (hook != nullptr)
        hook();
}

bool InitializeEngine();
// "" on success, else the text of the first manager that could not be read.
std::string PreloadSettingsManagers(const std::string& path);
bool InitializeEngineGraphics();
std::string PlayerLoadGlobalManagers(const std::string& path);

void CollectManagersIntoContext(const std::vector<int>& managers);
std::string CheckManagerContext();
// A manager of the class with a run-time instance ID, reset and named; null
// when the class cannot be produced.
Object* CreateDefaultManager(int classID);

void DestroySceneObjects();
void FinishLevelLoad(const std::string& levelPath, const std::vector<int>& managers);
void FinishFirstLevelLoad(const std::vector<int>& managers);
void FinishAdditiveLevelLoad(const std::string& levelPath, const std::vector<int>& levelObjects);
void ResetAfterLevelLoad();

void CleanupAllObjects();
void CleanupEngine();

// Closes the files of an asset bundle and destroys the bundle object. With
// unloadAllLoadedObjects every object loaded from them is destroyed; without,
// those objects stay, with their instance IDs but no file identity. The
// loading thread stays idle meanwhile (the preload manager's perform mutex).
class AssetBundle;
void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllLoadedObjects);

// The built-in script asset of that name, or null.
Object* FindBuiltinScript(const std::string& name);

// Source lines of this file's messages.
enum
{
    kManagerNullLine = 370,
    kMultipleManagersLine = 398,
    kUnloadAssetBundleFailedLine = 995,
    kResourceAlreadyUnloadedLine = 1055,
};
