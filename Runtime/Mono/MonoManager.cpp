/*
 * Starts and stops the embedded script runtime, loads the managed assemblies into it, and keeps
 * the tables through which native code reaches managed classes and methods. InitializeMonoRuntime
 * has to succeed first; a manager's PostLoad then picks the assemblies and hands them to
 * ReloadAssemblies, which lets go of the old managed objects, opens the images, binds native class
 * IDs to managed classes and fills the common cache, in that order because each step reads what
 * the one before it stored. The class ID tables are also published through file-level pointers, so
 * that the free functions can find a class or allocate a wrapper without the manager. The call
 * helpers at the end invoke managed methods and log the exceptions these throw.
 */
#include "Runtime/Mono/MonoManager.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Mono/AssemblyDigests.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoJitMap.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

IMPLEMENT_CLASS(MonoManager, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(MonoManager)

// The script runtime's collector (the conservative one it is built with).
extern "C" int GC_expand_hp(size_t bytes);

namespace
{
const char kEngineNamespace[] = "ZorvaEngine";

// The collector marks with one thread per core by default: every collection
// wakes them all and waits for those that joined, which on a loaded machine
// took most of a collection (a median of 0.3 to 0.7 ms and 5 ms in one of ten,
// against about 0.1 ms for one marker on the same heap, whose live objects
// are few). The handheld has one or two cores. The collector reads its
// marker count only from the environment while the runtime starts, so it is
// set there, unless whoever started the program chose one.
void MarkScriptHeapOnOneThread()
{
    setenv("GC_MARKERS", "1", 0);
}

// What the runtime prints of its own goes to the engine's console. While the
// root domain is made it says which runtime version it takes in place of the
// one asked for, as it does on every start here: only the verbose console
// shows that.
bool gQuietRuntimeNotes = false;

void PrintRuntimeText(const char* text, mono_bool toStandardOutput)
{
    if (gQuietRuntimeNotes && !IsConsoleVerbose())
        return;
    // Text for standard output goes through the engine's console; the rest goes straight to
    // stderr. The quiet check above applies to both.
    if (toStandardOutput)
        ConsolePrintf("%s", text);
    else
        std::fputs(text, stderr);
}

// The search paths given at start-up, for the platform-assembly callback.
std::vector<std::string> gMonoPaths;

// Runs at the very start of ReloadAssemblies, before any managed object is released. Null means no
// hook.
AssemblyReloadHook gAssemblyReloadHook = nullptr;
// Runs at the end of ReloadAssemblies, and not at all when the engine assembly is missing, so it
// can rely on the class ID table and the common cache being filled.
ScriptAssembliesLoadedHook gAssembliesLoadedHook = nullptr;

// Published so that wrappers can be made for a class ID without the manager.
const std::vector<MonoClass*>* gClassIDToClass = nullptr;
// Indexed like gClassIDToClass. Both point into the manager's own vectors, so they are set
// together and cleared together.
const std::vector<MonoVTable*>* gClassIDToVTable = nullptr;

// Tells the runtime whether an image counts as platform code, judged by its folder alone.
mono_bool IsPlatformAssembly(const char* imageName)
{
    std::string path = imageName ? imageName : "";
    // Separators are unified in the image's path but not in the start-up paths, so those have to
    // be given with forward slashes to match.
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::string directory = PathDirectoryPart(path);
    // The folder must equal a start-up path character for character; a subfolder of one does not
    // count.
    const bool platform = std::find(gMonoPaths.begin(), gMonoPaths.end(), directory) != gMonoPaths.end();
    if (platform)
        ConsolePrintf("Platform assembly: %s (this message is harmless)\n", path.c_str());
    else
        ConsolePrintf("Non platform assembly: %s (this message is harmless)\n", path.c_str());
    return platform;
}

// ---------------------------------------------------------------- the common cache, as data

enum CommonLookup
{
    // Read from the class ID table, so RebuildClassIDTable must have run before the cache is
    // filled.
    kClassIDTableEntry,
    // Looked up in the engine image alone; an absent class is reported as an error and its field
    // stays null.
    kEngineClass,
    // The same lookup without the report: users of such a field must expect null.
    kOptionalEngineClass,
    // Asked of the runtime directly, with no name.
    kRuntimeEnumClass,
    kCorlibClass,
    // Looked up by class and method name across the loaded assemblies, with an error when either
    // is absent.
    kCheckedMethod,
    // The same as kCheckedMethod, but an absent method just leaves the field null.
    kSilentMethod,
};

// One row of the cache: how to look something up, and which member of CommonScriptingClasses
// receives it. A row sets either classField or methodField and leaves the other null; the lookup
// kind decides which one is written through, so the two must agree.
struct CommonEntry
{
    CommonLookup lookup;
    const char* nameSpace;
    const char* className;
    const char* methodName;
    MonoClass* CommonScriptingClasses::*classField;
    MonoMethod* CommonScriptingClasses::*methodField;
};

// The helpers below keep kind and target in step: the class forms fill classField, the method
// forms methodField. Engine rows carry no namespace, since their lookups supply kEngineNamespace
// themselves; core library rows must name theirs.
#define ENGINE_CLASS(field, name) { kEngineClass, nullptr, name, nullptr, &CommonScriptingClasses::field, nullptr }
#define OPTIONAL_CLASS(field, name) { kOptionalEngineClass, nullptr, name, nullptr, &CommonScriptingClasses::field, nullptr }
#define CORLIB_CLASS(field, ns, name) { kCorlibClass, ns, name, nullptr, &CommonScriptingClasses::field, nullptr }
#define CHECKED_METHOD(field, klass, method) { kCheckedMethod, nullptr, klass, method, nullptr, &CommonScriptingClasses::field }
#define SILENT_METHOD(field, klass, method) { kSilentMethod, nullptr, klass, method, nullptr, &CommonScriptingClasses::field }

// In lookup order.
const CommonEntry kCommonEntries[] = {
    { kClassIDTableEntry, nullptr, nullptr, nullptr, &CommonScriptingClasses::monoBehaviour, nullptr },
    ENGINE_CLASS(component, "Component"),
    ENGINE_CLASS(scriptableObject, "ScriptableObject"),
    ENGINE_CLASS(vector2, "Vector2"),
    ENGINE_CLASS(vector3, "Vector3"),
    ENGINE_CLASS(vector4, "Vector4"),
    ENGINE_CLASS(rect, "Rect"),
    ENGINE_CLASS(quaternion, "Quaternion"),
    ENGINE_CLASS(matrix4x4, "Matrix4x4"),
    ENGINE_CLASS(resolution, "Resolution"),
    ENGINE_CLASS(particle, "Particle"),
    ENGINE_CLASS(color, "Color"),
    ENGINE_CLASS(color32, "Color32"),
    OPTIONAL_CLASS(raycastHit, "RaycastHit"),
    OPTIONAL_CLASS(animationState, "AnimationState"),
    OPTIONAL_CLASS(collider, "Collider"),
    ENGINE_CLASS(camera, "Camera"),
    ENGINE_CLASS(renderTexture, "RenderTexture"),
    ENGINE_CLASS(layerMask, "LayerMask"),
    ENGINE_CLASS(serializeField, "SerializeField"),
    { kRuntimeEnumClass, nullptr, nullptr, nullptr, &CommonScriptingClasses::enumClass, nullptr },
    CORLIB_CLASS(iEnumerator, "System.Collections", "IEnumerator"),
    CORLIB_CLASS(uInt16, "System", "UInt16"),
    CORLIB_CLASS(uInt32, "System", "UInt32"),
    CORLIB_CLASS(int16, "System", "Int16"),
    CORLIB_CLASS(int32, "System", "Int32"),
    CORLIB_CLASS(byteClass, "System", "Byte"),
    CORLIB_CLASS(string, "System", "String"),
    CORLIB_CLASS(floatSingle, "System", "Single"),
    CORLIB_CLASS(floatDouble, "System", "Double"),
    ENGINE_CLASS(waitForSeconds, "WaitForSeconds"),
    ENGINE_CLASS(waitForFixedUpdate, "WaitForFixedUpdate"),
    ENGINE_CLASS(waitForEndOfFrame, "WaitForEndOfFrame"),
    OPTIONAL_CLASS(www, "WWW"),
    ENGINE_CLASS(iPhoneKeyboard, "iPhoneKeyboard"),
    OPTIONAL_CLASS(mesh, "Mesh"),
    ENGINE_CLASS(coroutine, "Coroutine"),
    OPTIONAL_CLASS(collision, "Collision"),
    OPTIONAL_CLASS(contactPoint, "ContactPoint"),
    OPTIONAL_CLASS(controllerColliderHit, "ControllerColliderHit"),
    ENGINE_CLASS(event, "Event"),
    ENGINE_CLASS(engineObject, "Object"),
    ENGINE_CLASS(hideInInspector, "HideInInspector"),
    ENGINE_CLASS(serializePrivateVariables, "SerializePrivateVariables"),
    OPTIONAL_CLASS(rpc, "RPC"),
    OPTIONAL_CLASS(hostData, "HostData"),
    OPTIONAL_CLASS(bitStream, "BitStream"),
    OPTIONAL_CLASS(networkPlayer, "NetworkPlayer"),
    OPTIONAL_CLASS(networkViewID, "NetworkViewID"),
    OPTIONAL_CLASS(networkMessageInfo, "NetworkMessageInfo"),
    ENGINE_CLASS(guiStyle, "GUIStyle"),
    ENGINE_CLASS(animationCurve, "AnimationCurve"),
    ENGINE_CLASS(boneWeight, "BoneWeight"),
    CHECKED_METHOD(invokeMember, "SetupCoroutine", "InvokeMember"),
    CHECKED_METHOD(invokeStatic, "SetupCoroutine", "InvokeStatic"),
    CHECKED_METHOD(getRequiredComponents, "AttributeHelperEngine", "GetRequiredComponents"),
    CHECKED_METHOD(checkIsEditorScript, "AttributeHelperEngine", "CheckIsEditorScript"),
    CHECKED_METHOD(extractStackTrace, "StackTraceUtility", "ExtractStackTrace"),
    CHECKED_METHOD(extractStringFromException, "StackTraceUtility", "ExtractStringFromExceptionInternal"),
    CHECKED_METHOD(postprocessStacktrace, "StackTraceUtility", "PostprocessStacktrace"),
    SILENT_METHOD(beginGUI, "GUIUtility", "BeginGUI"),
    SILENT_METHOD(endGUI, "GUIUtility", "EndGUI"),
    SILENT_METHOD(beginWindows, "GUI", "BeginWindows"),
    SILENT_METHOD(beginTabControlSearch, "GUIUtility", "BeginTabControlSearch"),
    SILENT_METHOD(endTabControlSearch, "GUIUtility", "EndTabControlSearch"),
    CHECKED_METHOD(getKeyboardControl, "GUIUtility", "Internal_GetKeyboardControl"),
    CHECKED_METHOD(setKeyboardControl, "GUIUtility", "Internal_SetKeyboardControl"),
    SILENT_METHOD(endWindows, "GUI", "EndWindows"),
    SILENT_METHOD(cullAllTerrains, "Terrain", "CullAllTerrains"),
    SILENT_METHOD(cullAllTerrainsShadowCaster, "Terrain", "CullAllTerrainsShadowCaster"),
    CHECKED_METHOD(callLogCallback, "Application", "CallLogCallback"),
    OPTIONAL_CLASS(detailPrototype, "DetailPrototype"),
    OPTIONAL_CLASS(treePrototype, "TreePrototype"),
    OPTIONAL_CLASS(treeInstance, "TreeInstance"),
    OPTIONAL_CLASS(splatPrototype, "SplatPrototype"),
    ENGINE_CLASS(animationEvent, "AnimationEvent"),
    ENGINE_CLASS(assetBundleRequest, "AssetBundleRequest"),
    ENGINE_CLASS(assetBundleCreateRequest, "AssetBundleCreateRequest"),
    ENGINE_CLASS(asyncOperation, "AsyncOperation"),
    ENGINE_CLASS(cacheIndex, "CacheIndex"),
    OPTIONAL_CLASS(cachedFile, "CachedFile"),
    ENGINE_CLASS(keyframe, "Keyframe"),
    ENGINE_CLASS(idList, "IDList"),
    ENGINE_CLASS(eventCopy, "Event"),
    OPTIONAL_CLASS(proceduralPropertyDescription, "ProceduralPropertyDescription"),
};

#undef ENGINE_CLASS
#undef OPTIONAL_CLASS
#undef CORLIB_CLASS
#undef CHECKED_METHOD
#undef SILENT_METHOD

// Adding or removing a row means changing this number too, so a row lost by accident stops the
// build.
static_assert(sizeof(kCommonEntries) / sizeof(kCommonEntries[0]) == 85, "the common cache has 85 entries");

// The instance ID to log with an exception. Gives 0 for null, for an object that does not derive
// from the engine's Object, and while there is no manager or its cache is empty.
int InstanceIDOfScriptingObject(MonoObject* instance)
{
    MonoManager* manager = GetMonoManagerIfExists();
    MonoClass* engineObject = manager ? manager->GetCommonClasses().engineObject : nullptr;
    if (instance == nullptr || engineObject == nullptr || !ScriptingClassIsSubclassOf(mono_object_get_class(instance), engineObject))
        return 0;
    // Reached after the class check, because an object of another class has no instance ID to
    // read.
    return GetScriptingWrapperInstanceID(instance);
}

// A parameter count of -1 matches any signature, so with overloads the caller gets whichever the
// runtime finds first. A null class gives null, which lets callers pass a failed class lookup
// straight in.
MonoMethod* FindMethodOfClass(MonoClass* klass, const char* methodName)
{
    return klass ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
}
}

// ---------------------------------------------------------------- start-up and shutdown

void SetAssemblyReloadHook(AssemblyReloadHook hook)
{
    // A single slot: a new hook replaces the last one, and null removes it.
    gAssemblyReloadHook = hook;
}

AssemblyReloadHook GetAssemblyReloadHook()
{
    return gAssemblyReloadHook;
}

void SetScriptAssembliesLoadedHook(ScriptAssembliesLoadedHook hook)
{
    gAssembliesLoadedHook = hook;
}

ScriptAssembliesLoadedHook GetScriptAssembliesLoadedHook()
{
    return gAssembliesLoadedHook;
}

// Brings the runtime up on the calling thread, which becomes its main thread. Returns false when
// no path holds the core library, when an assembly digest check fails, or when the root domain
// cannot be made; the first two are found before the runtime starts. Environment variables,
// folders and debug settings all come before the domain, because the runtime reads them while it
// starts.
bool InitializeMonoRuntime(const std::vector<std::string>& paths, const std::string& configDir,
                           InternalCallRegistrar registerInternalCalls)
{
    // Before anything of the runtime's runs: its collector starts with it.
    MarkScriptHeapOnOneThread();
    for (size_t i = 0; i < paths.size(); ++i)
        ConsolePrintf("Mono path[%d] = '%s'\n", (int)i, paths[i].c_str());

    // The first path serves as the runtime's library folder, or null when there are no paths. The
    // configuration folder must be set before the parse below, which looks there for its file.
    mono_set_dirs(paths.empty() ? nullptr : paths[0].c_str(), configDir.c_str());
    // The configuration folder's "mono/config" maps the class libraries' native helpers.
    mono_config_parse(nullptr);

    // The runtime takes its search path as one string split at colons: "/a" and "/b" become
    // "/a:/b".
    std::string joined;
    for (size_t i = 0; i < paths.size(); ++i)
    {
        if (i != 0)
            joined += ":";
        joined += paths[i];
    }
    mono_set_assemblies_path(joined.c_str());

    // Kept before any assembly opens, since IsPlatformAssembly compares against this list.
    gMonoPaths = paths;

    // Without its core library the runtime ends the process itself while
    // making the root domain, before the caller could report the failure.
    bool coreLibraryFound = false;
    // One folder with the library is enough; the others may hold different assemblies.
    for (const std::string& path : paths)
        coreLibraryFound = coreLibraryFound || FileExists(AppendPathName(path, "mscorlib.dll"));
    if (!coreLibraryFound)
        return false;
    // A bundle's assemblies as its data builder wrote them: one missing or
    // damaged is refused before the runtime opens any of them.
    for (const std::string& path : paths)
    {
        // An empty answer means no fault. The first folder with one ends the start-up, after its
        // message is printed.
        const std::string fault = CheckAssemblyDigests(path);
        if (!fault.empty())
        {
            ConsolePrintf("%s\n", fault.c_str());
            return false;
        }
    }
    // The runtime's crash reporter would write its report into the working
    // folder, run a debugger on the process with a command file in the
    // host's temporary folder, and the runtime keeps a shared counter area
    // in the host's shared memory: the report goes to the console alone,
    // and nothing of the runtime is written outside the device.
    setenv("MONO_CRASH_NOFILE", "1", 1);
    setenv("MONO_DISABLE_SHARED_AREA", "1", 1);
    // Options already in the variable are kept and the new one is added after a comma: "a" becomes
    // "a,no-gdb-backtrace", and an unset or empty variable becomes "no-gdb-backtrace" alone. When
    // the option is there already, the variable is left as it is.
    const char* debugOptions = getenv("MONO_DEBUG");
    std::string options = debugOptions != nullptr ? debugOptions : "";
    if (options.find("no-gdb-backtrace") == std::string::npos)
        setenv("MONO_DEBUG", (options.empty() ? options : options + ",").append("no-gdb-backtrace").c_str(), 1);

    // Beyond the runtime's defaults: the SSA passes (with bounds-check
    // removal, loop and alias passes) keep small value types such as vectors
    // in registers across inlined operators instead of copying their stack
    // slots field by field; float evaluation is left as the defaults have it.
    mono_set_defaults(0, mono_parse_default_optimizations("ssa,abcrem,loop,alias-analysis"));
    // Symbol files beside the assemblies give managed stack traces their file and line.
    mono_debug_init(MONO_DEBUG_FORMAT_MONO);
    // A profiler's map of the compiled code, asked for as of the runtime's own program.
    if (IsJitMapAskedFor(getenv("MONO_ENV_OPTIONS")))
    {
        const std::string map = StartJitMap();
        ConsolePrintf("Script runtime: JIT map %s\n", map.empty() ? "cannot be written" : map.c_str());
    }

    // The handler goes in before the domain is made, so that the notes printed during that call
    // already pass through it. The quiet flag covers this one call; later runtime text is shown.
    mono_trace_set_print_handler(&PrintRuntimeText);
    gQuietRuntimeNotes = true;
    MonoDomain* domain = mono_jit_init_version("Zorva Root Domain", "v2.0.50727");
    gQuietRuntimeNotes = false;
    if (domain == nullptr)
        return false;

    // The thread running this function is registered as the runtime's main thread, so start-up has
    // to be called from the program's main thread.
    mono_thread_set_main(mono_thread_current());
    // Enlarges the collector's heap up front, so that the first scripts allocate from room already
    // there instead of making it grow step by step.
    GC_expand_hp(kInitialScriptHeapBytes);

    InstallScriptingInterfaces();
    // The registrar may be null. It runs with the root domain made and the scripting interfaces in
    // place, and before any script assembly is loaded by a manager.
    if (registerInternalCalls != nullptr)
        registerInternalCalls();
    return true;
}

// Takes the scripting side down. The callbacks that lead into scripts go first, so that logging or
// a collision during shutdown does not enter a runtime that is ending.
void CleanupMonoRuntime(MonoRuntimeCleanup cleanup)
{
    SetLogPreprocessCallback(nullptr);
    SetScriptLogCallback(nullptr, false);
    SetCollisionToScriptingConverter(nullptr);
    // Releases that finalizers left in the queue are carried out while the runtime is still whole.
    RunQueuedFinalizerReleases();
    mono_runtime_set_shutting_down();
    // Other cleanup modes leave the root domain standing: the runtime is just marked as shutting
    // down. The interfaces are removed last in either case.
    if (cleanup == kCleanupCompletely)
        mono_jit_cleanup(mono_get_root_domain());
    RemoveScriptingInterfaces();
}

// ---------------------------------------------------------------- MonoManager

MonoManager::MonoManager(BaseAllocator* allocator, int mode)
    : GlobalGameManager(allocator, mode)
{
    // The manager makes itself findable at construction, before any assembly is loaded. The table
    // is therefore sized and published with null entries and the cache is zeroed, so that early
    // lookups get null rather than stale or random pointers.
    SetManagerInContext(ManagerContext::kMonoManager, this);
    RebuildClassIDTable(nullptr);
    ClearCommonClasses();
}

MonoManager::~MonoManager()
{
    // The published pointers are cleared when they still lead to this manager's tables. If a
    // manager built later has published its own, they stay, as clearing them would cut off the
    // live one.
    if (gClassIDToClass == &m_ClassIDToClass)
    {
        gClassIDToClass = nullptr;
        gClassIDToVTable = nullptr;
    }
    SetLogPreprocessCallback(nullptr);
}

// For code that runs while a manager exists, since a reference cannot say that there is none. Code
// that may run earlier or later takes GetMonoManagerIfExists and tests the pointer.
MonoManager& GetMonoManager()
{
    return static_cast<MonoManager&>(GetManagerFromContext(ManagerContext::kMonoManager));
}

MonoManager* GetMonoManagerIfExists()
{
    return static_cast<MonoManager*>(GetManagerPtrFromContext(ManagerContext::kMonoManager));
}

// Chooses which of the named assemblies to load and starts the load.
void MonoManager::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // A program that only reads files runs no script runtime: there is
    // nothing to load the assemblies into.
    if (mono_get_root_domain() == nullptr)
        return;
    // Slots that are neither the engine's nor script slots keep false and are not loaded. The
    // engine is requested without looking for its file, so its absence is reported as a failure; a
    // script assembly with no file is simply not requested and causes no error.
    AssemblyMask available(m_AssemblyNames.size(), false);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (i == kEngineAssembly)
            available[i] = true;
        else if (i >= kFirstScriptAssembly)
            available[i] = FileExists(GetAssemblyPath((int)i));
    }
    ReloadAssemblies(available);
}

// A path relative to the working folder; LoadAssemblies makes it absolute before reading. The
// index must be a valid one for m_AssemblyNames, as it is not checked here.
std::string MonoManager::GetAssemblyPath(int index) const
{
    return AppendPathName("Managed", m_AssemblyNames[index]);
}

// Replaces all loaded assemblies by the requested ones. Returns kAssembliesLoaded,
// kSomeAssemblyFailed when a requested one did not load but the engine did, or
// kEngineAssemblyMissing, in which case no class can be looked up in any slot. The order matters:
// managed objects are released before the images change, and the tables are rebuilt after.
int MonoManager::ReloadAssemblies(const AssemblyMask& assemblies)
{
    // Nothing loads in the background while the assemblies change.
    if (gAssemblyReloadHook != nullptr)
        gAssemblyReloadHook();

    // A single filled slot counts as an earlier load. It is reported, and the reload still goes
    // on.
    const bool alreadyLoaded = std::find_if(m_AssemblyImages.begin(), m_AssemblyImages.end(),
                                            [](MonoImage* image) { return image != nullptr; }) != m_AssemblyImages.end();
    if (alreadyLoaded)
        ErrorString("Reload Assembly may not be called multiple times in the player");

    // Every managed object of the old assemblies is let go.
    std::vector<Object*> behaviours;
    // Behaviours come first and go through ReleaseInstance, their own way of giving up the script
    // instance; the pass after this one covers the plain wrappers of all objects.
    Object::FindAllDerivedObjects(ClassID(MonoBehaviour), &behaviours, false);
    for (Object* behaviour : behaviours)
        static_cast<MonoBehaviour*>(behaviour)->ReleaseInstance();
    std::vector<Object*> objects;
    Object::FindAllDerivedObjects(ClassID(Object), &objects, false);
    // Objects without a wrapper are passed over.
    for (Object* object : objects)
        if (object->GetManagedWrapper() != nullptr)
            object->SetManagedWrapper(nullptr);

    // Script field layouts of the old classes go with them.
    ClearScriptClassTypeTreeCache();

    // Set before the images are opened, so that the answer is at hand when the runtime asks about
    // them.
    mono_security_set_core_clr_platform_callback(&IsPlatformAssembly);

    // The old classes go with their images.
    m_EngineClassIDs.clear();
    // With the table empty and its bits at zero, type queries report no match until the common
    // cache is filled again.
    m_EngineClassIDBits = 0;
    LoadAssemblies(assemblies);

    int result = kAssembliesLoaded;
    // Only requested slots can fail. The image list may be shorter than the name list, so a slot
    // past its end counts as not loaded, the same as a null one.
    for (size_t i = 0; i < assemblies.size() && i < m_AssemblyNames.size(); ++i)
    {
        if (!assemblies[i] || (i < m_AssemblyImages.size() && m_AssemblyImages[i] != nullptr))
            continue;
        LogMessageString("Loading script assembly \"" + GetAssemblyPath((int)i) + "\" failed!", 0, ZORVA_SOURCE_FILE, __LINE__,
                         kLogModeAssemblyError, 0, GetInstanceID());
        // The loop goes on, so that each failed assembly gets its own message.
        result = kSomeAssemblyFailed;
    }

    // Clears out the objects let go above, before new ones are made from the new classes.
    CollectScriptingGarbage();

    if (MonoImage* engine = GetEngineImage())
    {
        // The table comes before the cache, because the cache takes the script behaviour class
        // from it.
        RebuildClassIDTable(engine);
        LookupCommonClassesAndMethods();
        // Behaviours and scripts are expected to be loaded after the assemblies they take their
        // classes from. One that exists already is reported, but does not stop the load.
        if (Object::FindAllDerivedObjects(ClassID(MonoBehaviour), nullptr, false) != 0)
            ErrorString("Object::FindAllDerivedObjects (ClassID(MonoBehaviour), NULL) != 0");
        if (Object::FindAllDerivedObjects(ClassID(MonoScript), nullptr, false) != 0)
            ErrorString("Object::FindAllDerivedObjects (ClassID(MonoScript), NULL) != 0");
        if (gAssembliesLoadedHook != nullptr)
            gAssembliesLoadedHook();
        return result;
    }

    // Script images that did open are dropped from their slots as well: without the engine's
    // classes they are of no use, and with all slots null every class lookup in them fails evenly.
    // This result replaces kSomeAssemblyFailed.
    std::fill(m_AssemblyImages.begin(), m_AssemblyImages.end(), nullptr);
    RebuildClassIDTable(nullptr);
    ClearCommonClasses();
    return kEngineAssemblyMissing;
}

// Fills one image slot per requested name. A failure leaves its slot null and moves on to the
// next, and that null is how ReloadAssemblies learns of it.
void MonoManager::LoadAssemblies(const AssemblyMask& assemblies)
{
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        const bool requested = i < assemblies.size() && assemblies[i];
        if (!requested)
        {
            // An assembly no longer requested loses its old image; a slot the list never reached
            // needs nothing.
            if (i < m_AssemblyImages.size())
                m_AssemblyImages[i] = nullptr;
            continue;
        }
        // The list grows just as far as the last requested slot. With five names and slots 0 and 3
        // requested it ends with four entries, 1 and 2 null. Code that indexes it must therefore
        // check both the size and the entry.
        if (m_AssemblyImages.size() < i + 1)
            m_AssemblyImages.resize(i + 1, nullptr);
        m_AssemblyImages[i] = nullptr;

        const std::string path = GetAssemblyPath((int)i);
        const std::string absolutePath = MakeAbsolutePath(path);
        std::string bytes;
        // Nothing is printed here for an unreadable file; ReloadAssemblies names the assembly in
        // its own message.
        if (!ReadFileToString(bytes, absolutePath))
            continue;

        // Opened under its path so that the runtime finds the symbol file beside it.
        MonoImageOpenStatus status = MONO_IMAGE_OK;
        // The true asks the runtime to copy the data, which it must, since the buffer dies at the
        // end of this pass.
        MonoImage* image = mono_image_open_from_data_with_name(&bytes[0], (uint32_t)bytes.size(), true, &status, false,
                                                               absolutePath.c_str());
        if (image == nullptr || status != MONO_IMAGE_OK)
        {
            ConsolePrintf("Failed loading assembly %s\n", path.c_str());
            if (image)
                mono_image_close(image);
            continue;
        }
        MonoAssembly* assembly = mono_assembly_load_from_full(image, absolutePath.c_str(), &status, false);
        if (assembly == nullptr || status != MONO_IMAGE_OK)
        {
            ConsolePrintf("Failed loading assembly '%s'\n", path.c_str());
            mono_image_close(image);
            continue;
        }
        // The image is taken from the assembly instead of reusing the one opened above, because
        // the runtime decides which image an assembly ends up with.
        m_AssemblyImages[i] = mono_assembly_get_image(assembly);
    }
}

// The pointers lead to the vectors themselves, not to their storage, so refilling or resizing the
// tables does not break them. They hold until the manager is destroyed.
void MonoManager::PublishClassIDTables()
{
    gClassIDToClass = &m_ClassIDToClass;
    gClassIDToVTable = &m_ClassIDToVTable;
}

// Binds each native class ID to a managed class, or to null throughout when there is no image.
void MonoManager::RebuildClassIDTable(MonoImage* image)
{
    std::vector<int> classIDs;
    Object::FindAllDerivedClasses(ClassID(Object), classIDs, false);
    int largest = 0;
    for (int classID : classIDs)
        largest = std::max(largest, classID);

    // The tables are indexed by class ID directly: if the largest ID is 114, they get 115 entries,
    // and IDs no class uses stay null.
    m_ClassIDToClass.assign(largest + 1, nullptr);
    m_ClassIDToVTable.assign(largest + 1, nullptr);
    PublishClassIDTables();
    if (image == nullptr)
        return;

    MonoClass* managedBase = mono_class_from_name(image, kEngineNamespace, "Object");
    MonoDomain* domain = mono_domain_get();
    for (int classID : classIDs)
    {
        MonoClass* bound = nullptr;
        // A native class without a managed one of its own takes that of its nearest ancestor. If B
        // derives from A and only A has a managed class, both IDs are bound to A's, and a wrapper
        // for a B object is an A. The walk ends at Object or when there is no base.
        for (int candidate = classID; candidate != -1 && bound == nullptr; candidate = Object::BaseClassIDOf(candidate))
        {
            MonoClass* klass = mono_class_from_name(image, kEngineNamespace, Object::ClassNameOfID(candidate).c_str());
            // A matching name is not enough: a managed class that does not derive from the managed
            // Object could not serve as a wrapper, so the walk goes on to the base.
            if (klass != nullptr && managedBase != nullptr && ScriptingClassIsSubclassOf(klass, managedBase))
                bound = klass;
            if (candidate == ClassID(Object))
                break;
        }
        m_ClassIDToClass[classID] = bound;
        // The vtable is worked out once here, so that making a wrapper later needs no lookup.
        m_ClassIDToVTable[classID] = bound ? mono_class_vtable(domain, bound) : nullptr;
    }
}

// Zeroing the bytes works as long as CommonScriptingClasses holds nothing but plain pointers; a
// member with a constructor would be overwritten. The type index goes too, since it is built from
// these classes.
void MonoManager::ClearCommonClasses()
{
    memset(&m_CommonClasses, 0, sizeof(m_CommonClasses));
    m_EngineClassIDs.clear();
    m_EngineClassIDBits = 0;
}

namespace
{
// The slot a type object's probe starts at, in a table of 2^bits slots.
size_t TypeSlot(const MonoReflectionType* type, int bits)
{
    // The low four bits are dropped, as aligned addresses hardly differ there. The multiplication
    // spreads the rest upwards, and the top bits become the slot: with 3 bits the shift is 61,
    // giving 0 to 7. The bit count must be at least 1, because a shift by 64 is undefined.
    const uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(type) >> 4) * 0x9E3779B97F4A7C15ull;
    return size_t(key >> (64 - bits));
}
}

// The answer of a component query's name lookup (an engine-image class that
// is no script behaviour, by its name) read once for every bound class of
// its own name. Keyed by the class's type object, which the domain makes once
// and keeps while it lives, so that a query compares the pointer it is given
// and calls the runtime for nothing; an open-addressed table at most a
// quarter full, so that the types of script classes miss at once.
void MonoManager::IndexEngineClassIDs()
{
    m_EngineClassIDs.clear();
    m_EngineClassIDBits = 0;
    MonoImage* engine = GetEngineImage();
    if (engine == nullptr)
        return;
    MonoClass* monoBehaviour = m_CommonClasses.monoBehaviour;
    std::vector<TypeClassID> found;
    for (size_t classID = 0; classID < m_ClassIDToClass.size(); ++classID)
    {
        MonoClass* klass = m_ClassIDToClass[classID];
        // An ID bound to an ancestor's class is skipped because the names differ. So a managed
        // class shared by several IDs enters the index once, under the ID whose name it bears.
        if (klass == nullptr || mono_class_get_image(klass) != engine ||
            Object::ClassNameOfID(int(classID)) != mono_class_get_name(klass))
            continue;
        // Classes of script behaviours are left out, so a query for one misses here and has to be
        // answered by looking at script instances.
        if (monoBehaviour != nullptr && ScriptingClassIsSubclassOf(klass, monoBehaviour))
            continue;
        const int named = Object::ClassIDOfName(mono_class_get_name(klass));
        MonoReflectionType* type = mono_type_get_object(mono_domain_get(), mono_class_get_type(klass));
        if (named != -1 && type != nullptr)
            found.push_back(TypeClassID(type, named));
    }
    if (found.empty())
        return;
    // Finds the smallest power of two that is at least four times the entries: 5 entries need 20,
    // so bits reaches 5 and the table has 32 slots; a single entry gets 4. The free slots are what
    // ends a search for an absent type.
    int bits = 2;
    while ((size_t(1) << bits) < found.size() * 4)
        ++bits;
    m_EngineClassIDs.assign(size_t(1) << bits, TypeClassID(nullptr, -1));
    m_EngineClassIDBits = bits;
    const size_t mask = m_EngineClassIDs.size() - 1;
    for (const TypeClassID& entry : found)
    {
        // A taken slot sends the entry on to the next, wrapping at the end through the mask.
        // Lookups walk the same way, so entries must not be removed one by one.
        size_t slot = TypeSlot(entry.first, bits);
        while (m_EngineClassIDs[slot].first != nullptr)
            slot = (slot + 1) & mask;
        m_EngineClassIDs[slot] = entry;
    }
}

// On false, classID is left untouched: the type is null, is not in the index, or the index is
// empty. False does not mean that the type is no engine class, just that the slower lookup must
// decide.
bool MonoManager::FindEngineClassIDOfBoundType(MonoReflectionType* type, int& classID) const
{
    if (m_EngineClassIDs.empty() || type == nullptr)
        return false;
    const size_t mask = m_EngineClassIDs.size() - 1;
    // There is no end condition because the table has free slots by construction, and an empty one
    // stops the search.
    for (size_t slot = TypeSlot(type, m_EngineClassIDBits);; slot = (slot + 1) & mask)
    {
        const TypeClassID& entry = m_EngineClassIDs[slot];
        if (entry.first == type)
        {
            classID = entry.second;
            return true;
        }
        if (entry.first == nullptr)
            return false;
    }
}

// Fills the cache row by row, then sets up what depends on it. Needs the images loaded and the
// class ID table rebuilt. It also runs managed code, so it must come after the runtime and its
// internal calls are ready.
void MonoManager::LookupCommonClassesAndMethods()
{
    ClearCommonClasses();
    MonoImage* corlib = mono_get_corlib();
    for (const CommonEntry& entry : kCommonEntries)
    {
        switch (entry.lookup)
        {
        case kClassIDTableEntry:
            m_CommonClasses.*entry.classField = GetCommonClass(ClassID(MonoBehaviour));
            break;
        case kEngineClass:
        case kOptionalEngineClass:
            // Both kinds do the same search; the flag just turns off the error message.
            m_CommonClasses.*entry.classField = FindEngineClass(entry.className, entry.lookup == kOptionalEngineClass);
            break;
        case kRuntimeEnumClass:
            m_CommonClasses.*entry.classField = mono_get_enum_class();
            break;
        case kCorlibClass:
            m_CommonClasses.*entry.classField = mono_class_from_name(corlib, entry.nameSpace, entry.className);
            break;
        case kCheckedMethod:
            m_CommonClasses.*entry.methodField = FindEngineMethodChecked(entry.className, entry.methodName);
            break;
        case kSilentMethod:
            m_CommonClasses.*entry.methodField = FindEngineMethod(entry.className, entry.methodName);
            break;
        }
    }

    // Comes after the loop, because the index leaves out script behaviours by comparing with the
    // monoBehaviour field filled there.
    IndexEngineClassIDs();
    FindScriptListLayout();

    if (MonoClass* objectClass = m_CommonClasses.engineObject)
    {
        MonoClassField* instanceID = mono_class_get_field_from_name(objectClass, "instanceID");
        MonoClassField* cachedPtr = mono_class_get_field_from_name(objectClass, "cachedPtr");
        // The offsets are handed over as a pair or not at all, so that native code does not work
        // with one new and one old offset.
        if (instanceID && cachedPtr)
            SetScriptingWrapperFieldOffsets((int)mono_field_get_offset(instanceID), (int)mono_field_get_offset(cachedPtr));
    }

    if (MonoMethod* setProjectFolder = FindEngineMethodChecked("StackTraceUtility", "SetProjectFolder"))
    {
        // Stack traces get the working folder with a slash at its end: "/data/app" is passed as
        // "/data/app/". An empty folder stays empty, as a lone slash would mean the root.
        std::string folder = GetCurrentDirectory();
        if (!folder.empty())
            folder += "/";
        void* args[] = { CreateScriptingStringFromStd(folder) };
        CallScriptingMethod(setProjectFolder, args);
    }

    // Console writes of scripts go to the engine's console from the first script on.
    if (MonoMethod* consoleSetup = FindEngineMethod("ScriptConsoleSetup", "Run"))
        CallScriptingMethod(consoleSetup, nullptr);
}

// Null for an ID outside the table and for one with no managed class, so callers need no range
// check of their own.
MonoClass* MonoManager::GetCommonClass(int classID) const
{
    if (classID < 0 || (size_t)classID >= m_ClassIDToClass.size())
        return nullptr;
    return m_ClassIDToClass[classID];
}

// Slots are searched in order and the first match wins: a class in a lower slot hides one of the
// same full name in a higher slot.
MonoClass* MonoManager::FindClassInAssemblies(const char* nameSpace, const char* name) const
{
    for (MonoImage* image : m_AssemblyImages)
    {
        if (image == nullptr)
            continue;
        if (MonoClass* klass = mono_class_from_name(image, nameSpace, name))
            return klass;
    }
    return nullptr;
}

// Looks in the engine image alone, so a script class of the same name cannot be taken for the
// engine's. Also null when no engine image is loaded.
MonoClass* MonoManager::FindEngineClass(const char* name, bool optional) const
{
    MonoImage* engine = GetEngineImage();
    MonoClass* klass = engine ? mono_class_from_name(engine, kEngineNamespace, name) : nullptr;
    if (klass == nullptr && !optional)
        ErrorString(FormatString("Mono Class %s couldn't be found! This might lead to random crashes later on!", name));
    return klass;
}

// Unlike FindEngineClass, this searches all loaded assemblies, so the class may come from a script
// assembly that uses the engine's namespace.
MonoMethod* MonoManager::FindEngineMethod(const char* className, const char* methodName) const
{
    return FindMethodOfClass(FindClassInAssemblies(kEngineNamespace, className), methodName);
}

// The message is the same whether the class or just the method is absent.
MonoMethod* MonoManager::FindEngineMethodChecked(const char* className, const char* methodName) const
{
    MonoMethod* method = FindEngineMethod(className, methodName);
    if (method == nullptr)
        ErrorString(FormatString("Mono Class %s and method %s couldn't be found! This might lead to random crashes later on!",
                                 className, methodName));
    return method;
}

// Takes either a name from the manager's own list or the display name of an assembly the runtime
// has loaded. A listed name is settled by its slot: when that holds no image the answer is null,
// without asking the runtime.
MonoClass* MonoManager::FindClassByAssemblyName(const std::string& className, const std::string& nameSpace,
                                                const std::string& assemblyName) const
{
    std::vector<std::string>::const_iterator it = std::find(m_AssemblyNames.begin(), m_AssemblyNames.end(), assemblyName);
    if (it != m_AssemblyNames.end())
    {
        const size_t index = it - m_AssemblyNames.begin();
        if (index >= m_AssemblyImages.size() || m_AssemblyImages[index] == nullptr)
            return nullptr;
        return mono_class_from_name(m_AssemblyImages[index], nameSpace.c_str(), className.c_str());
    }

    // A full display name of an assembly the runtime already loaded. A
    // program that only reads files runs no runtime to ask.
    if (mono_get_root_domain() == nullptr)
        return nullptr;
    MonoAssemblyName* name = mono_assembly_name_new(assemblyName.c_str());
    if (name == nullptr)
        return nullptr;
    // This finds assemblies already in the runtime and loads nothing.
    MonoAssembly* assembly = mono_assembly_loaded(name);
    // The first call frees what the name structure holds, the second the structure itself, so
    // their order cannot be swapped.
    mono_assembly_name_free(name);
    mono_free(name);
    if (assembly == nullptr)
        return nullptr;
    return mono_class_from_name(mono_assembly_get_image(assembly), nameSpace.c_str(), className.c_str());
}

int MonoManager::GetAssemblyIndexFromImage(MonoImage* image) const
{
    // A null image is ruled out explicitly, since it would otherwise match the first empty slot.
    for (size_t i = 0; i < m_AssemblyImages.size(); ++i)
        if (image != nullptr && m_AssemblyImages[i] == image)
            return (int)i;
    return -1;
}

// ---------------------------------------------------------------- free functions

MonoClass* GetScriptingClassForClassID(int classID)
{
    // The pointer is null before the first manager is built and after it is destroyed.
    if (gClassIDToClass == nullptr || classID < 0 || (size_t)classID >= gClassIDToClass->size())
        return nullptr;
    return (*gClassIDToClass)[classID];
}

// Allocates the wrapper without running a constructor, so its fields start as zero and the caller
// has to tie it to its native object. Null when the ID has no managed class.
MonoObject* NewScriptingObjectForClassID(int classID)
{
    if (gClassIDToVTable == nullptr || classID < 0 || (size_t)classID >= gClassIDToVTable->size())
        return nullptr;
    MonoVTable* vtable = (*gClassIDToVTable)[classID];
    return vtable ? mono_object_new_specific(vtable) : nullptr;
}

MonoMethod* FindEngineOrEditorMethod(const char* className, const char* methodName)
{
    MonoManager* manager = GetMonoManagerIfExists();
    if (manager == nullptr)
        return nullptr;
    static const char* const kNamespaces[] = { "ZorvaEngine", "ZorvaEditor", "ZorvaEditorInternal" };
    // The first namespace that has the class settles the search: if the class there lacks the
    // method, the result is null and the later namespaces are not tried.
    for (const char* nameSpace : kNamespaces)
        if (MonoClass* klass = manager->FindClassInAssemblies(nameSpace, className))
            return FindMethodOfClass(klass, methodName);
    return nullptr;
}

// For static methods, as no instance is passed; the method must not be null. The exception is
// logged here and also handed back. A null result can equally be a method's own null or a void
// return, so callers who care must test the exception.
MonoObject* CallScriptingMethodWithException(MonoMethod* method, void** args, MonoObject** exception)
{
    *exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, args, exception);
    if (*exception != nullptr)
    {
        LogScriptingException(*exception, 0, "");
        return nullptr;
    }
    return result;
}

MonoObject* CallScriptingMethod(MonoMethod* method, void** args)
{
    MonoObject* exception = nullptr;
    return CallScriptingMethodWithException(method, args, &exception);
}

// When the method is not found, the error is logged and the exception stays null, so a null
// exception does not prove that the call took place.
MonoObject* CallStaticMethodByName(const char* className, const char* methodName, void** args, MonoObject** exception)
{
    *exception = nullptr;
    MonoMethod* method = FindEngineOrEditorMethod(className, methodName);
    if (method == nullptr)
    {
        ErrorString(FormatString("Couldn't call method %s because the class %s couldn't be found.", methodName, className));
        return nullptr;
    }
    return CallScriptingMethodWithException(method, args, exception);
}

MonoObject* CallStaticMethodByName(const char* className, const char* methodName, void** args)
{
    MonoObject* exception = nullptr;
    return CallStaticMethodByName(className, methodName, args, &exception);
}

// Calls a method that takes no parameter or one, on an instance or, for static methods, on the
// class. Calls that cannot be made are logged against contextObject and give null, as does a call
// that throws. The argument may be null only for methods without parameters.
MonoObject* CallMethodWithOneArgument(MonoClass* klass, MonoObject* instance, MonoMethod* method, MonoObject* argument,
                                      Object* contextObject)
{
    const int contextID = contextObject ? contextObject->GetInstanceID() : 0;
    if (method == nullptr)
    {
        LogMessage("Failed to call function because it was null", 0, ZORVA_SOURCE_FILE, __LINE__, kLogModeError, contextID, 0);
        return nullptr;
    }
    const char* methodName = mono_method_get_name(method);
    const bool isStatic = (mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_STATIC) != 0;
    if (!isStatic)
    {
        if (instance == nullptr)
        {
            LogMessageString(FormatString("Failed to call function %s because the instance was null", methodName), 0,
                             ZORVA_SOURCE_FILE, __LINE__, kLogModeError, contextID, 0);
            return nullptr;
        }
        // For an instance method the object's own class replaces whatever the caller passed; klass
        // matters for static methods alone.
        klass = mono_object_get_class(instance);
    }
    else if (klass == nullptr)
    {
        LogMessageString(FormatString("Failed to call function %s because the class was null", methodName), 0,
                         ZORVA_SOURCE_FILE, __LINE__, kLogModeError, contextID, 0);
        return nullptr;
    }

    MonoMethodSignature* signature = mono_method_signature(method);
    const int parameterCount = (int)mono_signature_get_param_count(signature);
    MonoObject* exception = nullptr;
    MonoObject* result = nullptr;
    if (parameterCount == 0)
    {
        // A method without parameters is called even when an argument was given; the argument is
        // dropped.
        result = mono_runtime_invoke(method, isStatic ? nullptr : instance, nullptr, &exception);
    }
    else if (parameterCount != 1 || argument == nullptr)
    {
        // Reached with two or more parameters, or with one and no argument. A method of two
        // parameters called with an argument logs "with 1 parameter but the function requires 2";
        // a method of one called with null logs "no parameters" and 1.
        std::string message = FormatString("Failed to call function %s of class %s\n", methodName, mono_class_get_name(klass));
        if (argument == nullptr)
            message += FormatString("Calling function %s with no parameters but the function requires %d.", methodName, parameterCount);
        else
            message += FormatString("Calling function %s with 1 parameter but the function requires %d.", methodName, parameterCount);
        LogMessageString(message, 0, ZORVA_SOURCE_FILE, __LINE__, kLogModeError, contextID, 0);
        return nullptr;
    }
    else
    {
        void* iterator = nullptr;
        MonoType* parameterType = mono_signature_get_params(signature, &iterator);
        ScriptArgument prepared = PrepareScriptArgument(parameterType, argument, false);
        // A direct argument is already in the form the parameter needs, so the method is invoked
        // at once.
        if (prepared.kind == ScriptArgument::kDirect)
        {
            void* args[] = { prepared.pointer };
            result = mono_runtime_invoke(method, isStatic ? nullptr : instance, args, &exception);
        }
        else
        {
            const CommonScriptingClasses& common = GetMonoManager().GetCommonClasses();
            // Otherwise the managed SetupCoroutine helpers make the call by name and sort out the
            // argument there. For a static method they get the class's type object in place of an
            // instance.
            MonoObject* target = isStatic ? reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)))
                                          : instance;
            void* args[] = { target, CreateScriptingString(methodName), argument };
            MonoMethod* binder = isStatic ? common.invokeStatic : common.invokeMember;
            // If the helper was not found, no call is made and the result is null; the failed
            // lookup was already reported while the cache was filled.
            if (binder != nullptr)
                result = mono_runtime_invoke(binder, nullptr, args, &exception);
        }
    }

    if (exception != nullptr)
    {
        // Logged with the ID of the instance, not of contextObject; a static call without an
        // instance logs 0.
        LogScriptingException(exception, InstanceIDOfScriptingObject(instance), "");
        return nullptr;
    }
    return result;
}

MonoObject* CallMethodByName(MonoObject* instance, const char* methodName, MonoObject* argument, Object* contextObject)
{
    if (instance == nullptr)
    {
        LogMessageString(FormatString("Failed to call function %s because the instance was null", methodName), 0,
                         ZORVA_SOURCE_FILE, __LINE__, kLogModeError, contextObject ? contextObject->GetInstanceID() : 0, 0);
        return nullptr;
    }
    // A name that is not found gives a null method, which the call below reports. It also gets a
    // null class, which is enough for instance methods; a static method found this way is refused
    // there with a message.
    MonoMethod* method = FindMethodByName(mono_object_get_class(instance), methodName, false);
    return CallMethodWithOneArgument(nullptr, instance, method, argument, contextObject);
}

// Makes a managed object around a native record and returns a GC handle to it, or 0 when the
// object cannot be created.
uint32_t CreateManagedObjectWithNativePointer(void* nativeRecord, MonoClass* klass)
{
    MonoObject* object = NewScriptingObject(klass);
    if (object == nullptr)
        return 0;
    // Looks for a constructor with exactly one parameter. Without one the object is still
    // returned, but it has not been given the record.
    if (MonoMethod* constructor = mono_class_get_method_from_name(klass, ".ctor", 1))
    {
        // The runtime takes value arguments by address, so the constructor's pointer-sized
        // parameter is read from nativeRecord itself; passing the pointer directly would hand over
        // the record's first bytes.
        void* args[] = { &nativeRecord };
        MonoObject* exception = nullptr;
        mono_runtime_invoke(constructor, object, args, &exception);
        // An exception in the constructor is logged and the handle is made all the same, so a
        // nonzero result does not prove that the constructor finished.
        if (exception != nullptr)
            LogScriptingException(exception, 0, "");
    }
    return NewScriptingGCHandle(object, false);
}
