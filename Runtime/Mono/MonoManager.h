#pragma once
// The script runtime host: start-up and shutdown of the embedded runtime, the
// script assemblies, the binding of engine class IDs to managed classes, the
// managed classes and methods the engine needs by name, and calls of managed
// methods.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Mono/MonoTypes.h"

class MonoScript;

// The managed classes and static methods the engine looks up by name once
// after the assemblies load; all null while no engine assembly is loaded.
struct CommonScriptingClasses
{
    MonoClass* monoBehaviour;
    MonoClass* component;
    MonoClass* scriptableObject;
    MonoClass* vector2;
    MonoClass* vector3;
    MonoClass* vector4;
    MonoClass* rect;
    MonoClass* quaternion;
    MonoClass* matrix4x4;
    MonoClass* resolution;
    MonoClass* particle;
    MonoClass* color;
    MonoClass* color32;
    MonoClass* raycastHit;
    MonoClass* animationState;
    MonoClass* collider;
    MonoClass* camera;
    MonoClass* renderTexture;
    MonoClass* layerMask;
    MonoClass* serializeField;
    MonoClass* enumClass;
    MonoClass* iEnumerator;
    MonoClass* uInt16;
    MonoClass* uInt32;
    MonoClass* int16;
    MonoClass* int32;
    MonoClass* byteClass;
    MonoClass* string;
    MonoClass* floatSingle;
    MonoClass* floatDouble;
    MonoClass* waitForSeconds;
    MonoClass* waitForFixedUpdate;
    MonoClass* waitForEndOfFrame;
    MonoClass* www;
    MonoClass* iPhoneKeyboard;
    MonoClass* mesh;
    MonoClass* coroutine;
    MonoClass* collision;
    MonoClass* contactPoint;
    MonoClass* controllerColliderHit;
    MonoClass* event;
    MonoClass* engineObject;
    MonoClass* hideInInspector;
    MonoClass* serializePrivateVariables;
    MonoClass* rpc;
    MonoClass* hostData;
    MonoClass* bitStream;
    MonoClass* networkPlayer;
    MonoClass* networkViewID;
    MonoClass* networkMessageInfo;
    MonoClass* guiStyle;
    MonoClass* animationCurve;
    MonoClass* boneWeight;
    MonoMethod* invokeMember;
    MonoMethod* invokeStatic;
    MonoMethod* getRequiredComponents;
    MonoMethod* checkIsEditorScript;
    MonoMethod* extractStackTrace;
    MonoMethod* extractStringFromException;
    MonoMethod* postprocessStacktrace;
    MonoMethod* beginGUI;
    MonoMethod* endGUI;
    MonoMethod* beginWindows;
    MonoMethod* beginTabControlSearch;
    MonoMethod* endTabControlSearch;
    MonoMethod* getKeyboardControl;
    MonoMethod* setKeyboardControl;
    MonoMethod* endWindows;
    MonoMethod* cullAllTerrains;
    MonoMethod* cullAllTerrainsShadowCaster;
    MonoMethod* callLogCallback;
    MonoClass* detailPrototype;
    MonoClass* treePrototype;
    MonoClass* treeInstance;
    MonoClass* splatPrototype;
    MonoClass* animationEvent;
    MonoClass* assetBundleRequest;
    MonoClass* assetBundleCreateRequest;
    MonoClass* asyncOperation;
    MonoClass* cacheIndex;
    MonoClass* cachedFile;
    MonoClass* keyframe;
    MonoClass* idList;
    MonoClass* eventCopy;
    MonoClass* proceduralPropertyDescription;
};

class MonoManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(MonoManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Indexes of m_AssemblyNames.
    enum
    {
        kEngineAssembly = 0,
        // Named in the list but never loaded by the player.
        kEditorAssembly = 1,
        kFirstScriptAssembly = 2,
    };
    // Results of ReloadAssemblies.
    enum
    {
        kAssembliesLoaded = 0,
        kSomeAssemblyFailed = 1,
        kEngineAssemblyMissing = 2,
    };
    // Bit i requests the assembly of name index i.
    typedef std::vector<bool> AssemblyMask;
    // Ordered by instance ID.
    typedef std::set<PPtr<MonoScript> > ScriptSet;

    MonoManager(BaseAllocator* allocator, int mode);
    ~MonoManager() override;

    // Loads every assembly whose file is in the data folder's "Managed" folder.
    void PostLoad(int mode) override;

    int ReloadAssemblies(const AssemblyMask& assemblies);

    // The managed class bound to an engine class ID (null for unbound IDs).
    MonoClass* GetCommonClass(int classID) const;
    const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }
    // The engine's managed API assembly, or null.
    MonoImage* GetEngineImage() const { return m_AssemblyImages.empty() ? nullptr : m_AssemblyImages[kEngineAssembly]; }

    // The engine class ID a query by this type object asks for, when it is
    // the type of one of the engine image's own bound classes (indexed at
    // each assembly load, so neither the class nor its name is looked up);
    // false for any other type.
    bool FindEngineClassIDOfBoundType(MonoReflectionType* type, int& classID) const;

    // The first class of that name in the loaded images, in index order.
    MonoClass* FindClassInAssemblies(const char* nameSpace, const char* name) const;
    // A class of the engine namespace in the engine image; a missing class
    // that is not optional is reported.
    MonoClass* FindEngineClass(const char* name, bool optional = false) const;
    MonoMethod* FindEngineMethod(const char* className, const char* methodName) const;
    MonoMethod* FindEngineMethodChecked(const char* className, const char* methodName) const;
    MonoClass* FindClassByAssemblyName(const std::string& className, const std::string& nameSpace, const std::string& assemblyName) const;
    // -1 when the image is not one of the script assemblies.
    int GetAssemblyIndexFromImage(MonoImage* image) const;
    std::string GetAssemblyPath(int index) const;

    const std::vector<std::string>& GetAssemblyNames() const { return m_AssemblyNames; }
    // The data builder names the assemblies of a bundle.
    void SetAssemblyNames(const std::vector<std::string>& names) { m_AssemblyNames = names; }

    ScriptSet& GetScripts() { return m_Scripts; }
    // Makes this manager's class bindings the ones wrappers are made from
    // again, after another manager of the class was made (the data builder
    // produces the one a bundle describes).
    void PublishClassIDTables();

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    void LoadAssemblies(const AssemblyMask& assemblies);
    // Empty when image is null.
    void RebuildClassIDTable(MonoImage* image);
    void LookupCommonClassesAndMethods();
    void ClearCommonClasses();
    void IndexEngineClassIDs();

    ScriptSet m_Scripts;
    std::vector<std::string> m_AssemblyNames;
    std::vector<MonoImage*> m_AssemblyImages;
    std::vector<MonoClass*> m_ClassIDToClass;
    std::vector<MonoVTable*> m_ClassIDToVTable;
    CommonScriptingClasses m_CommonClasses;
    // The type object of each bound engine class that names its own engine
    // class, with that class's ID, hashed by type object into 2^bits slots
    // (empty slots hold null).
    typedef std::pair<MonoReflectionType*, int> TypeClassID;
    std::vector<TypeClassID> m_EngineClassIDs;
    int m_EngineClassIDBits = 0;
};

MonoManager& GetMonoManager();
MonoManager* GetMonoManagerIfExists();

// Runs before the assemblies change: the player's background loading
// finishes what it has queued and stops. The preload manager installs it
// while it exists; without it nothing loads in the background.
typedef void (*AssemblyReloadHook)();
void SetAssemblyReloadHook(AssemblyReloadHook hook);
AssemblyReloadHook GetAssemblyReloadHook();

// Runs after the script assemblies loaded with the engine's: the GUI makes
// the managed list of its in-game windows then.
typedef void (*ScriptAssembliesLoadedHook)();
void SetScriptAssembliesLoadedHook(ScriptAssembliesLoadedHook hook);
ScriptAssembliesLoadedHook GetScriptAssembliesLoadedHook();

// Registers the internal calls with the runtime; the script bindings above
// this area give theirs (RegisterAllInternalCalls, Runtime/ExportGenerated).
typedef void (*InternalCallRegistrar)();

// The script heap the runtime starts with. The collector hands out the heap's
// free blocks in turn and collects when none is left, so a new array (every
// whole-channel, pixel or particle read makes one) lands where the heap was
// last used about this many bytes of allocation ago: past about 8 MB that
// memory is out of the caches and copies into it run two to two and a half
// times slower, while a smaller heap collects more often (a collection costs
// about 5 us per megabyte of heap here, with one marker). Pages are only
// touched as the heap fills; the heap grows past this when live objects need it.
const size_t kInitialScriptHeapBytes = 8 * 1024 * 1024;

// Starts the runtime with the search paths (the first one is also the
// runtime's assembly folder) and runs the registrar once the root domain
// exists, before any managed code. False when the root domain could not be
// made.
bool InitializeMonoRuntime(const std::vector<std::string>& paths, const std::string& configDir,
                           InternalCallRegistrar registerInternalCalls);

// How far the shutdown takes the runtime down.
enum MonoRuntimeCleanup
{
    // The process ends right after: every step of the engine's is taken, the
    // runtime's own final cleanup is not. That cleanup waits two seconds on
    // this runtime's collector build, for a finalizer thread that never
    // reports itself gone, and says so on the console.
    kCleanupBeforeProcessExit,
    // The runtime's own cleanup too, for a program that goes on afterwards
    // without scripts; the runtime cannot be started again.
    kCleanupCompletely,
};
void CleanupMonoRuntime(MonoRuntimeCleanup cleanup);

// The managed class bound to an engine class ID, through the tables the
// manager publishes; null when none is bound or no manager exists.
MonoClass* GetScriptingClassForClassID(int classID);
// A new, unconstructed object of the managed class bound to the class ID.
MonoObject* NewScriptingObjectForClassID(int classID);

// Tries the engine, editor and internal editor namespaces in turn.
MonoMethod* FindEngineOrEditorMethod(const char* className, const char* methodName);

// Static calls; an exception is logged and null returned.
MonoObject* CallScriptingMethodWithException(MonoMethod* method, void** args, MonoObject** exception);
MonoObject* CallScriptingMethod(MonoMethod* method, void** args);
MonoObject* CallStaticMethodByName(const char* className, const char* methodName, void** args, MonoObject** exception);
MonoObject* CallStaticMethodByName(const char* className, const char* methodName, void** args);

// Calls a method with at most one argument, converting it or letting the
// managed binder convert it; errors name the context object.
MonoObject* CallMethodWithOneArgument(MonoClass* klass, MonoObject* instance, MonoMethod* method, MonoObject* argument, Object* contextObject);
MonoObject* CallMethodByName(MonoObject* instance, const char* methodName, MonoObject* argument, Object* contextObject);

// A new object of the class constructed with the native record's address;
// returns a GC handle to it (0 on failure).
uint32_t CreateManagedObjectWithNativePointer(void* nativeRecord, MonoClass* klass);

template<class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Scripts, "m_Scripts");
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}
