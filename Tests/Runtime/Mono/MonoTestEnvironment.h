#pragma once
// A host for tests that run scripts: the scene start-up, then the script
// runtime started on a temporary bundle whose "Managed" folder holds the
// engine assembly, the class libraries and the test scripts, and a stand-in
// for the player loop's script phases.
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Support/ClassRegistryStartup.h"

// Call from a namespace-scope initializer of each test file; the first call
// counts. Without the manager the program makes its own managers, and its
// end shuts the runtime down.
bool AddMonoTestEnvironment(bool withManager = true);
// The same for a program with test classes of its own, registered as
// AddSceneTestEnvironment registers them.
bool AddMonoTestEnvironmentWithClasses(RegisterTestClassesFunction registerTestClasses);

// The same with further script assemblies (paths; the symbol file beside
// each is linked too when there is one), loaded after the test scripts in
// the order given.
bool AddMonoTestEnvironmentWithAssemblies(const std::vector<std::string>& assemblyPaths);

// What the runtime's start-up printed on the console.
const std::string& GetStartupConsoleText();

// The temporary bundle and its data folder (the base folder of relative paths).
const std::string& GetTestBundleFolder();
const std::string& GetTestDataFolder();
// Where the test scripts' sources are, as their stack traces name them.
std::string TestScriptSourcePath(const char* fileName);

// The script asset of a test class (made once per class).
MonoScript* GetTestScript(const char* className);
// A script behaviour of the class added to the game object at run time:
// bound, then attached (its PostLoad comes from the game object).
MonoBehaviour* AddTestScript(GameObject& gameObject, const char* className);
// A game object and a script behaviour on it as a level load leaves them:
// read (the game object active), bound, then PostLoad with mode 0.
MonoBehaviour* LoadTestScript(const char* className, GameObject*& gameObject);
// An active game object with a transform.
GameObject* NewActiveGameObject(const char* name);

// Destroys the game object the way the engine does (its components are told
// first, then deleted) and clears the pointer; null does nothing.
void DestroyTestGameObject(GameObject*& gameObject);

// The scripts' trace since the last call ("Awake|OnEnable|...").
std::string TakeTrace();
void AddTraceMark(const std::string& mark);

// Game time 0, frame 0, no pending calls, and an empty trace.
void ResetScriptTime();
// One frame of the player loop's script phases, dt seconds of game time on.
void RunFrame();
void RunFrames(int count);
const double kFrameStep = 1.0 / 32.0;

// A full collection with its finalizers run, then the releases they queued.
void CollectGarbageAndRunReleases();
// The same without the releases: they wait in the main thread's queue.
void CollectGarbageAndRunFinalizers();

// Calls the test scripts' static method className.methodName (double[]) ->
// double[] with the arguments and gives its result. The numbers cross
// exactly: every float and 32-bit int is a double, and so are booleans as 0
// and 1. An exception thrown by the method fails the test (its type and
// message in the failure) and gives an empty result.
std::vector<double> CallProbe(const char* className, const char* methodName, const std::vector<double>& arguments);
// The same for an instance method of the behaviour's script.
std::vector<double> CallScriptProbe(MonoBehaviour& behaviour, const char* methodName, const std::vector<double>& arguments);

// Calls a script method by name with at most one argument.
void CallScript(MonoBehaviour& behaviour, const char* methodName, MonoObject* argument = nullptr);
MonoObject* BoxInt(int value);
MonoObject* BoxFloat(float value);
MonoObject* BoxDouble(double value);
MonoObject* BoxBool(bool value);
MonoObject* BoxString(const char* text);
