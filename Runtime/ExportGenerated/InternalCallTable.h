#pragma once
// Every internal call the managed engine API declares, as data: the
// generated file that implements it, the managed namespace and class, the
// token that names its registrar and implementation, and the member name.
//
// Rows are in registration order: file by file in the order of the files
// below, each file's calls in their order. The registrar of a row is
// Register_<Namespace>_<Class>_<Token>, its implementation the C function
// <Namespace>_<Class>_<Token> of that file; the runtime learns it under
// "<Namespace>.<Class>::<Member>".
//
// Files, in registration order: "Utils" (first group), "Animations",
// "BaseClass", "Graphics", the three GUI files, the device file, "Math", the
// networking, physics, text-asset, procedural-material and terrain files,
// "Utils" (second group), the async-operation file,
// "ZorvaEngineApplication", the behaviour file, "ZorvaEngineCamera",
// "ZorvaEngineDebug", the mono-behaviour file, the input, object, component,
// light, "ZorvaEngineGameObject", transform, time and random files. Areas add
// their rows at their file's place.
#define ZORVA_INTERNAL_CALLS(X) \
    X(BaseClass, ZorvaEngine, Coroutine, ReleaseCoroutine, "ReleaseCoroutine") \
    X(BaseClass, ZorvaEngine, ScriptableObject, ctor, ".ctor") \
    X(BaseClass, ZorvaEngine, ScriptableObject, CreateInstance, "CreateInstance") \
    X(BaseClass, ZorvaEngine, ScriptableObject, CreateInstanceFromType, "CreateInstanceFromType") \
    X(Math, ZorvaEngine, Quaternion, INTERNAL_CALL_AngleAxis, "INTERNAL_CALL_AngleAxis") \
    X(Math, ZorvaEngine, Quaternion, INTERNAL_CALL_FromToRotation, "INTERNAL_CALL_FromToRotation") \
    X(Math, ZorvaEngine, Quaternion, INTERNAL_CALL_LookRotation, "INTERNAL_CALL_LookRotation") \
    X(Math, ZorvaEngine, Quaternion, INTERNAL_CALL_Inverse, "INTERNAL_CALL_Inverse") \
    X(Math, ZorvaEngine, Quaternion, INTERNAL_CALL_Internal_ToEulerRad, "INTERNAL_CALL_Internal_ToEulerRad") \
    X(Math, ZorvaEngine, Quaternion, INTERNAL_CALL_Internal_FromEulerRad, "INTERNAL_CALL_Internal_FromEulerRad") \
    X(Utils, ZorvaEngine, ZorvaLogWriter, WriteStringToZorvaLog, "WriteStringToZorvaLog") \
    X(AsyncOperation, ZorvaEngine, AsyncOperation, InternalDestroy, "InternalDestroy") \
    X(AsyncOperation, ZorvaEngine, AsyncOperation, get_isDone, "get_isDone") \
    X(AsyncOperation, ZorvaEngine, AsyncOperation, get_progress, "get_progress") \
    X(AsyncOperation, ZorvaEngine, AsyncOperation, get_priority, "get_priority") \
    X(AsyncOperation, ZorvaEngine, AsyncOperation, set_priority, "set_priority") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, Quit, "Quit") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, CancelQuit, "CancelQuit") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, get_loadedLevel, "get_loadedLevel") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, get_loadedLevelName, "get_loadedLevelName") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, LoadLevelAsync, "LoadLevelAsync") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, get_isLoadingLevel, "get_isLoadingLevel") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, get_levelCount, "get_levelCount") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, GetStreamProgressForLevelByName, "GetStreamProgressForLevelByName") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, GetStreamProgressForLevel, "GetStreamProgressForLevel") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, get_streamedBytes, "get_streamedBytes") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, CanStreamedLevelBeLoadedByName, "CanStreamedLevelBeLoadedByName") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, CanStreamedLevelBeLoaded, "CanStreamedLevelBeLoaded") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, get_isPlaying, "get_isPlaying") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, get_isEditor, "get_isEditor") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, get_isWebPlayer, "get_isWebPlayer") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, get_platform, "get_platform") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, CaptureScreenshot, "CaptureScreenshot") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, get_runInBackground, "get_runInBackground") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, set_runInBackground, "set_runInBackground") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, DontDestroyOnLoad, "DontDestroyOnLoad") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, get_dataPath, "get_dataPath") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, get_persistentDataPath, "get_persistentDataPath") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, get_temporaryCachePath, "get_temporaryCachePath") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, get_srcValue, "get_srcValue") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, get_absoluteURL, "get_absoluteURL") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, Internal_ExternalCall, "Internal_ExternalCall") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, get_zorvaVersion, "get_zorvaVersion") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, GetBuildZorvaVersion, "GetBuildZorvaVersion") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, GetNumericZorvaVersion, "GetNumericZorvaVersion") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, get_webSecurityEnabled, "get_webSecurityEnabled") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, get_webSecurityHostUrl, "get_webSecurityHostUrl") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, OpenURL, "OpenURL") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, CommitSuicide, "CommitSuicide") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, get_targetFrameRate, "get_targetFrameRate") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, set_targetFrameRate, "set_targetFrameRate") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, get_systemLanguage, "get_systemLanguage") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, SetLogCallbackDefined, "SetLogCallbackDefined") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, get_backgroundLoadingPriority, "get_backgroundLoadingPriority") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, set_backgroundLoadingPriority, "set_backgroundLoadingPriority") \
    X(ZorvaEngineApplication, ZorvaEngine, Application, get_internetReachability, "get_internetReachability") \
    X(ZorvaEngineBehaviour, ZorvaEngine, Behaviour, get_enabled, "get_enabled") \
    X(ZorvaEngineBehaviour, ZorvaEngine, Behaviour, set_enabled, "set_enabled") \
    X(ZorvaEngineDebug, ZorvaEngine, Debug, INTERNAL_CALL_DrawLine, "INTERNAL_CALL_DrawLine") \
    X(ZorvaEngineDebug, ZorvaEngine, Debug, Break, "Break") \
    X(ZorvaEngineDebug, ZorvaEngine, Debug, DebugBreak, "DebugBreak") \
    X(ZorvaEngineDebug, ZorvaEngine, Debug, Internal_Log, "Internal_Log") \
    X(ZorvaEngineDebug, ZorvaEngine, Debug, get_isDebugBuild, "get_isDebugBuild") \
    X(ZorvaEngineMonoBehaviour, ZorvaEngine, MonoBehaviour, Internal_CancelInvokeAll, "Internal_CancelInvokeAll") \
    X(ZorvaEngineMonoBehaviour, ZorvaEngine, MonoBehaviour, Internal_IsInvokingAll, "Internal_IsInvokingAll") \
    X(ZorvaEngineMonoBehaviour, ZorvaEngine, MonoBehaviour, Invoke, "Invoke") \
    X(ZorvaEngineMonoBehaviour, ZorvaEngine, MonoBehaviour, InvokeRepeating, "InvokeRepeating") \
    X(ZorvaEngineMonoBehaviour, ZorvaEngine, MonoBehaviour, CancelInvoke, "CancelInvoke") \
    X(ZorvaEngineMonoBehaviour, ZorvaEngine, MonoBehaviour, IsInvoking, "IsInvoking") \
    X(ZorvaEngineMonoBehaviour, ZorvaEngine, MonoBehaviour, StartCoroutine_Auto, "StartCoroutine_Auto") \
    X(ZorvaEngineMonoBehaviour, ZorvaEngine, MonoBehaviour, StartCoroutine, "StartCoroutine") \
    X(ZorvaEngineMonoBehaviour, ZorvaEngine, MonoBehaviour, StopCoroutine, "StopCoroutine") \
    X(ZorvaEngineMonoBehaviour, ZorvaEngine, MonoBehaviour, StopAllCoroutines, "StopAllCoroutines") \
    X(ZorvaEngineMonoBehaviour, ZorvaEngine, MonoBehaviour, get_useGUILayout, "get_useGUILayout") \
    X(ZorvaEngineMonoBehaviour, ZorvaEngine, MonoBehaviour, set_useGUILayout, "set_useGUILayout") \
    X(ZorvaEngineMonoBehaviour, ZorvaEngine, MonoBehaviour, ctor, ".ctor") \
    X(ZorvaEngineInput, ZorvaEngine, Input, GetMouseButton, "GetMouseButton") \
    X(ZorvaEngineInput, ZorvaEngine, Input, GetMouseButtonDown, "GetMouseButtonDown") \
    X(ZorvaEngineInput, ZorvaEngine, Input, get_mousePosition, "get_mousePosition") \
    X(ZorvaEngineInput, ZorvaEngine, Input, GetTouch, "GetTouch") \
    X(ZorvaEngineInput, ZorvaEngine, Input, get_touchCount, "get_touchCount") \
    X(ZorvaEngineObject, ZorvaEngine, Object, CompareBaseObjects, "CompareBaseObjects") \
    X(ZorvaEngineObject, ZorvaEngine, Object, Internal_CloneSingle, "Internal_CloneSingle") \
    X(ZorvaEngineObject, ZorvaEngine, Object, INTERNAL_CALL_Internal_InstantiateSingle, "INTERNAL_CALL_Internal_InstantiateSingle") \
    X(ZorvaEngineObject, ZorvaEngine, Object, Destroy, "Destroy") \
    X(ZorvaEngineObject, ZorvaEngine, Object, DestroyImmediate, "DestroyImmediate") \
    X(ZorvaEngineObject, ZorvaEngine, Object, FindObjectsOfType, "FindObjectsOfType") \
    X(ZorvaEngineObject, ZorvaEngine, Object, get_name, "get_name") \
    X(ZorvaEngineObject, ZorvaEngine, Object, set_name, "set_name") \
    X(ZorvaEngineObject, ZorvaEngine, Object, DontDestroyOnLoad, "DontDestroyOnLoad") \
    X(ZorvaEngineObject, ZorvaEngine, Object, get_hideFlags, "get_hideFlags") \
    X(ZorvaEngineObject, ZorvaEngine, Object, set_hideFlags, "set_hideFlags") \
    X(ZorvaEngineObject, ZorvaEngine, Object, DestroyObject, "DestroyObject") \
    X(ZorvaEngineObject, ZorvaEngine, Object, FindSceneObjectsOfType, "FindSceneObjectsOfType") \
    X(ZorvaEngineObject, ZorvaEngine, Object, FindObjectsOfTypeIncludingAssets, "FindObjectsOfTypeIncludingAssets") \
    X(ZorvaEngineObject, ZorvaEngine, Object, ToString, "ToString") \
    X(ZorvaEngineTime, ZorvaEngine, Time, get_time, "get_time") \
    X(ZorvaEngineTime, ZorvaEngine, Time, get_deltaTime, "get_deltaTime") \
    X(ZorvaEngineTime, ZorvaEngine, Time, get_frameCount, "get_frameCount")
