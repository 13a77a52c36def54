#pragma once
// The game's scripts in the script host: the engine's test environment with
// the game's three assemblies and the game test scripts loaded after the
// engine's test scripts, and the C# tests of Tests/Managed/Game called by
// name.
#include <map>
#include <string>
#include <vector>


// Call from a namespace-scope initializer of each test file.
bool AddGameScriptTestEnvironment();

// Calls the static C# method className.methodName, with no argument or one
// text, which answers a text: a C# test's failures (empty when every
// expectation held), or what a step reports. An exception the method lets
// out is given as "threw <its text>".
std::string CallGameScript(const char* className, const char* methodName);
std::string CallGameScript(const char* className, const char* methodName, const std::string& argument);

// What the game test scripts traced with GameTrace since the last call
// ("a|b|..."), and a fresh start.
std::string TakeGameTrace();

// One value of the device's preference store file as this test reads it:
// its type code and the number or the text.
struct StoredValue
{
    char type = 0;
    long long integer = 0;
    double number = 0;
    std::string text;
};

// Reads a store file, as "Platform/Foundation/UserDefaults.h" lays it out,
// with a reader of the test's own; false, with what was wrong, when the
// bytes do not hold such a file.
bool ReadStoreFile(const std::string& path, std::map<std::string, StoredValue>& values, std::string& error);

// Writes the whole numbers and texts into the user-defaults store of a
// device home, as a player run would have left them; false when the store
// cannot be written.
bool WriteDeviceStore(const std::string& home, const std::vector<std::pair<std::string, int>>& integers,
                      const std::vector<std::pair<std::string, std::string>>& texts = {});

// The numbers of a probe's answer, split at white space; a word that is no
// number (a failure's text) reads as NaN.
std::vector<float> ProbeFloats(const std::string& text);

// The tags of the board's enemies ("Enemy") and projectiles ("Shot"),
// registered once per program.
void RegisterBoardTags();

// The fixture bundles of the game's progress scenes.
std::string GameFixtureBundle(const char* scene);
