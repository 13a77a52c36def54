/*
 * Holds the engine's table of internal call registrations against three references: the
 * declarations in the engine assembly's metadata, the function pointers the Mono runtime resolves,
 * and hand-written order lists. Each test fetches the table afresh and shares no mutable state
 * with the others. The first two tests walk the assembly's method definitions and match them to
 * the table by full name, so they need a running Mono environment. The two order tests read only
 * the table and move a cursor forward through a list, which lets entries be absent but not
 * swapped.
 */
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "Runtime/ExportGenerated/RegisterInternalCalls.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"

namespace
{
// Exists for its side effect: the initialiser runs during static initialisation, before the test
// bodies ask for the engine image. Nothing here reads the value.
const bool gEnvironment = AddMonoTestEnvironment();

// Every method the engine assembly declares as an internal call, by its
// registered name, with its method.
std::multimap<std::string, MonoMethod*> DeclaredInternalCalls()
{
    // A multimap keeps overloads apart, since the name carries no parameter types and two
    // overloads would otherwise collapse into one entry.
    std::multimap<std::string, MonoMethod*> declared;
    MonoImage* image = GetMonoManager().GetEngineImage();
    const int types = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    // Metadata rows count from 1, row 0 being the null token, hence the inclusive bound. Row 5
    // gives the type token 0x02000005.
    for (int row = 1; row <= types; ++row)
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | row);
        // The calls of a class that does not load are left out, so their registrations then show
        // up in the first test as declared 0 times.
        if (klass == nullptr)
            continue;
        // Mono keeps its place in this pointer, which has to start as null for each class.
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            uint32_t implementationFlags = 0;
            // The return value holds the ordinary method flags and is dropped; the internal call
            // bit is in the implementation flags, delivered through the pointer.
            mono_method_get_flags(method, &implementationFlags);
            if ((implementationFlags & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL) == 0)
                continue;
            // Builds the key in the form the table uses, such as ZorvaEngine.Time::get_time.
            const std::string name = std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass) +
                                     "::" + mono_method_get_name(method);
            declared.insert(std::make_pair(name, method));
        }
    }
    return declared;
}

TEST(InternalCallRegistrationTest, EveryDeclaredInternalCallHasExactlyOneRegistrationAndEveryRegistrationADeclaration)
{
    size_t count = 0;
    const InternalCallRegistration* registrations = GetInternalCallRegistrations(count);
    // A missing key starts at 0, so a name listed twice ends at 2 and fails the first expectation
    // below.
    std::map<std::string, int> registered;
    for (size_t i = 0; i < count; ++i)
        ++registered[registrations[i].name];

    const std::multimap<std::string, MonoMethod*> declared = DeclaredInternalCalls();
    // With both sides empty the two loops would pass without checking anything.
    ASSERT_FALSE(declared.empty());
    for (const auto& entry : registered)
    {
        SCOPED_TRACE(entry.first);
        EXPECT_EQ(1, entry.second) << "registered more than once";
        // A count of 0 is a registration without a declaration; 2 means overloads that a lookup by
        // name alone cannot tell apart.
        EXPECT_EQ(1u, declared.count(entry.first)) << "declared " << declared.count(entry.first) << " times";
    }
    // The opposite direction. The map holds a name at most once, so this count is 0 or 1, and
    // duplicates are left to the loop above.
    for (const auto& entry : declared)
        EXPECT_EQ(1u, registered.count(entry.first)) << entry.first << " is declared but not registered";
}

TEST(InternalCallRegistrationTest, TheRuntimeFindsEachRegistrationsOwnImplementation)
{
    size_t count = 0;
    const InternalCallRegistration* registrations = GetInternalCallRegistrations(count);
    std::map<std::string, const void*> implementations;
    for (size_t i = 0; i < count; ++i)
        implementations[registrations[i].name] = registrations[i].implementation;

    for (const auto& entry : DeclaredInternalCalls())
    {
        SCOPED_TRACE(entry.first);
        // Indexing inserts a null pointer for a declared name that has no registration, so that
        // null is what the runtime's answer is compared with.
        EXPECT_EQ(implementations[entry.first], mono_lookup_internal_call(entry.second));
    }
}

TEST(InternalCallRegistrationTest, FilesRegisterInTheirFixedOrder)
{
    // Utils stands at positions 0 and 14, so its calls may register in two separate runs, the
    // second after Terrain.
    const std::vector<std::string> fileOrder = {
        "Utils", "Animations", "BaseClass", "Graphics", "GUI", "GUIUtility", "GUIGizmos", "Device", "Math",
        "Networking", "Physics", "TextAsset", "ProceduralMaterial", "Terrain", "Utils", "AsyncOperation",
        "ZorvaEngineApplication", "ZorvaEngineBehaviour", "ZorvaEngineCamera", "ZorvaEngineDebug",
        "ZorvaEngineMonoBehaviour", "ZorvaEngineInput", "ZorvaEngineObject", "ZorvaEngineComponent", "ZorvaEngineLight",
        "ZorvaEngineGameObject", "ZorvaEngineTransform", "ZorvaEngineTime", "ZorvaEngineRandom",
    };
    size_t count = 0;
    const InternalCallRegistration* registrations = GetInternalCallRegistrations(count);
    size_t position = 0;
    std::string current;
    for (size_t i = 0; i < count; ++i)
    {
        // Neighbouring registrations from one file form a single run; only the start of a new run
        // moves the cursor.
        if (registrations[i].file == current)
            continue;
        current = registrations[i].file;
        // Skips files that register nothing. Utils followed by Graphics moves the cursor from 1 to
        // 3; an Animations run after that finds no match ahead and reaches the end.
        while (position < fileOrder.size() && fileOrder[position] != current)
            ++position;
        ASSERT_LT(position, fileOrder.size()) << current << " registers out of order or is not a known file";
        // Stepping past the match keeps a file from opening a second run unless the list names it
        // again.
        ++position;
    }
}

// Each class's calls in their fixed registration order; a class registers a
// subset of its calls while the rest of its API is not built yet.
struct ClassOrder
{
    // Without the namespace, which the test puts in front.
    const char* className;
    std::vector<std::string> members;
};

const ClassOrder kClassOrders[] = {
    { "AsyncOperation", { "InternalDestroy", "get_isDone", "get_progress", "get_priority", "set_priority" } },
    { "Quaternion",
      { "INTERNAL_CALL_AngleAxis", "INTERNAL_CALL_FromToRotation", "INTERNAL_CALL_LookRotation", "INTERNAL_CALL_Slerp",
        "INTERNAL_CALL_Lerp", "INTERNAL_CALL_UnclampedSlerp", "INTERNAL_CALL_Inverse", "INTERNAL_CALL_Internal_ToEulerRad",
        "INTERNAL_CALL_Internal_FromEulerRad", "INTERNAL_CALL_Internal_ToAxisAngleRad", "INTERNAL_CALL_AxisAngle" } },
    { "Application",
      { "Quit", "CancelQuit", "get_loadedLevel", "get_loadedLevelName", "LoadLevelAsync", "get_isLoadingLevel",
        "get_levelCount", "GetStreamProgressForLevelByName", "GetStreamProgressForLevel", "get_streamedBytes",
        "CanStreamedLevelBeLoadedByName", "CanStreamedLevelBeLoaded", "get_isPlaying", "get_isEditor", "get_isWebPlayer",
        "get_platform", "CaptureScreenshot", "get_runInBackground", "set_runInBackground", "DontDestroyOnLoad",
        "get_dataPath", "get_persistentDataPath", "get_temporaryCachePath", "get_srcValue", "get_absoluteURL",
        "Internal_ExternalCall", "get_zorvaVersion", "GetBuildZorvaVersion", "GetNumericZorvaVersion",
        "get_webSecurityEnabled", "get_webSecurityHostUrl", "OpenURL", "CommitSuicide", "get_targetFrameRate",
        "set_targetFrameRate", "get_systemLanguage", "SetLogCallbackDefined", "get_backgroundLoadingPriority",
        "set_backgroundLoadingPriority", "get_internetReachability" } },
    { "Behaviour", { "get_enabled", "set_enabled" } },
    { "Debug", { "INTERNAL_CALL_DrawLine", "Break", "DebugBreak", "Internal_Log", "get_isDebugBuild" } },
    { "MonoBehaviour",
      { "Internal_CancelInvokeAll", "Internal_IsInvokingAll", "Invoke", "InvokeRepeating", "CancelInvoke", "IsInvoking",
        "StartCoroutine_Auto", "StartCoroutine", "StopCoroutine", "StopAllCoroutines", "get_useGUILayout",
        "set_useGUILayout", ".ctor" } },
    { "Input",
      { "mainGyroIndex_Internal", "GetKeyInt", "GetKeyString", "GetKeyUpInt", "GetKeyUpString", "GetKeyDownInt",
        "GetKeyDownString", "GetAxis", "GetAxisRaw", "GetButton", "get_isGyroAvailable", "GetButtonDown", "GetButtonUp",
        "GetJoystickNames", "GetMouseButton", "GetMouseButtonDown", "GetMouseButtonUp", "ResetInputAxes",
        "get_mousePosition", "get_anyKey", "get_anyKeyDown", "get_inputString", "get_acceleration",
        "GetAccelerationEvent", "get_accelerationEventCount", "GetTouch", "get_touchCount",
        "get_eatKeyPressOnTextFieldFocus", "set_eatKeyPressOnTextFieldFocus", "get_multiTouchEnabled",
        "set_multiTouchEnabled", "get_deviceOrientation", "GetRotation", "GetPosition", "get_imeCompositionMode",
        "set_imeCompositionMode", "get_compositionString", "INTERNAL_get_compositionCursorPos",
        "INTERNAL_set_compositionCursorPos" } },
    { "Object",
      { "CompareBaseObjects", "Internal_CloneSingle", "INTERNAL_CALL_Internal_InstantiateSingle", "Destroy",
        "DestroyImmediate", "FindObjectsOfType", "get_name", "set_name", "DontDestroyOnLoad", "get_hideFlags",
        "set_hideFlags", "DestroyObject", "FindSceneObjectsOfType", "FindObjectsOfTypeIncludingAssets", "ToString" } },
    { "Time",
      { "get_time", "get_timeSinceLevelLoad", "get_deltaTime", "get_fixedTime", "get_fixedDeltaTime",
        "set_fixedDeltaTime", "get_maximumDeltaTime", "set_maximumDeltaTime", "get_smoothDeltaTime", "get_timeScale",
        "set_timeScale", "get_frameCount", "get_renderedFrameCount", "get_realtimeSinceStartup", "get_captureFramerate",
        "set_captureFramerate" } },
};

TEST(InternalCallRegistrationTest, EachClassRegistersItsCallsInTheirFixedOrder)
{
    size_t count = 0;
    const InternalCallRegistration* registrations = GetInternalCallRegistrations(count);
    for (const ClassOrder& order : kClassOrders)
    {
        SCOPED_TRACE(order.className);
        const std::string prefix = std::string("ZorvaEngine.") + order.className + "::";
        size_t position = 0;
        // Scans the whole table, so a class's calls need not be adjacent; only their relative
        // order counts, and a class with no registrations passes.
        for (size_t i = 0; i < count; ++i)
        {
            const std::string name = registrations[i].name;
            // The prefix is matched from the start and ends in the colons, so Behaviour does not
            // pick up MonoBehaviour, and the DontDestroyOnLoad of Application and of Object stay
            // apart.
            if (name.compare(0, prefix.size(), prefix) != 0)
                continue;
            const std::string member = name.substr(prefix.size());
            while (position < order.members.size() && order.members[position] != member)
                ++position;
            // A call registered twice fails here too, because the cursor has already passed its
            // only place in the list.
            ASSERT_LT(position, order.members.size()) << member << " registers out of order or is not a call of the class";
            ++position;
        }
    }
}
}
