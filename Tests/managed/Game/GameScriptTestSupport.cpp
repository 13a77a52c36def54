/*
 * Calls static C# methods by name in the Mono host and turns each outcome, be it an answer, an
 * exception or a failed lookup, into text that a C++ test can compare. Setting up the environment
 * also appends one gtest listener, which uses the same call path before each test to reset the
 * script side after clearing later game objects and going back to the first home folder. The rest
 * prepares and checks a device's preference store: writing goes through the engine's UserDefaults,
 * while reading parses the file's bytes independently, so the two can be held against each other.
 */
#include "Tests/managed/Game/GameScriptTestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/Foundation/UserDefaults.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"

namespace
{
std::vector<int> GameObjectIDs()
{
    std::vector<int> ids;
    Object::FindAllDerivedObjectIDs(ClassID(GameObject), &ids, true);
    return ids;
}

// Every test starts from what a program running only that test would see:
// no game objects but the program's own from before the first test (a
// test's objects, its restored units and its kept settings object go), the
// game's class variables at their first values, and the device's preference
// store read afresh from the home folder of the program's start.
class FreshGameStateEachTest : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        // Without a Mono manager there is no script state to reset, and the snapshot below waits
        // for the first test that starts with one.
        if (GetMonoManagerIfExists() == nullptr)
            return;
        // Taken once, before the first test body runs: later tests may move the home folder, as
        // WriteDeviceStore does, and add objects, so a later snapshot would keep their leftovers.
        if (!m_HomeKnown)
        {
            m_Home = SimulatedDevice::Get().GetHomeFolder();
            m_StartObjects = GameObjectIDs();
            m_HomeKnown = true;
        }
        DestroyLaterGameObjects();
        // The home folder goes back first, so that the store after the reset belongs to it and not
        // to the last test's home.
        SimulatedDevice::Get().SetHomeFolder(m_Home);
        ResetStandardUserDefaultsForTests();
        const std::string reset = CallGameScript("GameStatics", "ResetClassState");
        // Any text means failure, including "no class" and "threw"; it is charged to the test that
        // is starting, whose body still runs.
        if (!reset.empty())
            ADD_FAILURE() << "the game's class state was not reset: " << reset;
    }

    // The binary search needs m_StartObjects in ascending order; keep that order if the way the
    // list is filled changes.
    bool IsStartObject(int id) const { return std::binary_search(m_StartObjects.begin(), m_StartObjects.end(), id); }

    // The tops of the later objects' hierarchies, each with what hangs
    // under it; a later object under one of the program's own stays.
    void DestroyLaterGameObjects() const
    {
        // A few passes reach every top; an object that will not go ends them.
        bool destroyed = true;
        // A pass that destroys something is followed by another, up to eight: with one later
        // object, the first pass removes it, the second finds none and ends the loop.
        for (int pass = 0; destroyed && pass < 8; ++pass)
        {
            destroyed = false;
            // The ids are listed once per pass, so destroying a hierarchy leaves its children's
            // ids in the list; the null check below skips them.
            for (int id : GameObjectIDs())
            {
                if (IsStartObject(id))
                    continue;
                GameObject* go = dynamic_cast<GameObject*>(Object::FindInstanceInMemory(id));
                if (go == nullptr)
                    continue;
                Transform* transform = go->QueryComponent<Transform>();
                if (transform != nullptr && transform->GetParent() != nullptr)
                    continue;
                DestroyGameObjectHierarchy(*go);
                destroyed = true;
            }
        }
    }

    std::string m_Home;
    std::vector<int> m_StartObjects;
    // Guards both m_Home and m_StartObjects, which are filled together.
    bool m_HomeKnown = false;
};
}

bool AddGameScriptTestEnvironment()
{
    // Each test file calls this function, but a second listener would repeat the whole reset
    // before every test. Gtest owns the appended listener and deletes it.
    static bool added = false;
    if (!added)
    {
        ::testing::UnitTest::GetInstance()->listeners().Append(new FreshGameStateEachTest);
        added = true;
    }
    // The game's three assemblies in their order, then the game test scripts.
    return AddMonoTestEnvironmentWithAssemblies({ AppendPathName(ZORVA_GAME_TEST_MANAGED_DIR, "Game.First.dll"),
                                                  AppendPathName(ZORVA_GAME_TEST_MANAGED_DIR, "Game.Second.dll"),
                                                  AppendPathName(ZORVA_GAME_TEST_MANAGED_DIR, "Game.dll"),
                                                  AppendPathName(ZORVA_GAME_TEST_MANAGED_DIR, "GameTestScripts.dll") });
}

namespace
{
// A null argument selects the overload without parameters; an empty string still counts as one
// argument. Methods are matched by name and parameter count only, so two overloads with the same
// count cannot be told apart here.
std::string Call(const char* className, const char* methodName, const std::string* argument)
{
    MonoClass* klass = GetMonoManager().FindClassInAssemblies("", className);
    if (klass == nullptr)
        return std::string("no class ") + className;
    MonoMethod* method = mono_class_get_method_from_name(klass, methodName, argument ? 1 : 0);
    if (method == nullptr)
        return std::string("no method ") + className + "." + methodName;
    // Mono takes a reference-type argument as the object pointer itself, not as a pointer to it.
    void* args[] = { argument ? CreateScriptingStringFromStd(*argument) : nullptr };
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, argument ? args : nullptr, &exception);
    // Checked before the result, which has no meaning once the method has thrown.
    if (exception != nullptr)
    {
        // The exception's own ToString may throw too; that is caught here, and the answer is then
        // just "threw ".
        MonoObject* textException = nullptr;
        MonoString* text = ScriptingObjectToString(exception, &textException);
        return "threw " + (text ? ScriptingStringToStdString(text) : std::string());
    }
    // A null or void return becomes "no answer", so it cannot pass for the empty text that means
    // success. The cast is unchecked: the method must return a string.
    return result ? ScriptingStringToStdString(reinterpret_cast<MonoString*>(result)) : std::string("no answer");
}
}

std::string CallGameScript(const char* className, const char* methodName)
{
    return Call(className, methodName, nullptr);
}

std::string CallGameScript(const char* className, const char* methodName, const std::string& argument)
{
    return Call(className, methodName, &argument);
}

bool WriteDeviceStore(const std::string& home, const std::vector<std::pair<std::string, int>>& integers,
                      const std::vector<std::pair<std::string, std::string>>& texts)
{
    InstallDevicePlatform();
    // The home is set before the reset so that the values below land in this home's store. It
    // stays the process's home until the listener restores the first one at the next test's start.
    SimulatedDevice::Get().SetHomeFolder(home);
    ResetStandardUserDefaultsForTests();
    UserDefaults& store = UserDefaults::Standard();
    for (const auto& entry : integers)
        store.SetObject(entry.first, DefaultsValue::Integer('i', entry.second));
    for (const auto& entry : texts)
        store.SetObject(entry.first, DefaultsValue::String(entry.second));
    return store.Synchronize();
}

void RegisterBoardTags()
{
    static bool registered = false;
    if (registered)
        return;
    RegisterTag(kFirstUserTag + 40, "Enemy");
    RegisterTag(kFirstUserTag + 41, "Shot");
    registered = true;
}

std::string TakeGameTrace()
{
    return CallGameScript("GameTrace", "Take");
}

namespace
{
// A cursor over the file's bytes. It refers to the data without copying, so the string must
// outlive it, and at never passes the end.
struct Bytes
{
    const std::string& data;
    size_t at = 0;

    bool Take(size_t count, std::string& error, const char* what)
    {
        // Subtracting keeps a huge length from overflowing, as at + count could; it relies on at
        // being no greater than the size. Take only checks, and the caller moves at.
        if (data.size() - at < count)
        {
            error = std::string("the file ends inside ") + what;
            return false;
        }
        return true;
    }
    bool U32(uint32_t& value, std::string& error, const char* what)
    {
        if (!Take(4, error, what))
            return false;
        value = 0;
        // Least significant byte first: 01 02 00 00 gives 0x0201, or 513. The uint8_t cast stops
        // bytes from 0x80 up from being sign-extended.
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | (uint8_t)data[at + i];
        at += 4;
        return true;
    }
    bool U64(uint64_t& value, std::string& error, const char* what)
    {
        uint32_t low = 0, high = 0;
        if (!U32(low, error, what) || !U32(high, error, what))
            return false;
        value = (uint64_t(high) << 32) | low;
        return true;
    }
    bool Text(std::string& value, std::string& error, const char* what)
    {
        uint32_t length = 0;
        if (!U32(length, error, what) || !Take(length, error, what))
            return false;
        value = data.substr(at, length);
        at += length;
        return true;
    }
};
}

bool ReadStoreFile(const std::string& path, std::map<std::string, StoredValue>& values, std::string& error)
{
    std::string data;
    if (!ReadWholeFile(path, data))
    {
        error = path + ": cannot be read";
        return false;
    }
    Bytes in{ data };
    uint32_t version = 0, count = 0;
    // A file shorter than four bytes also compares unequal, so at can be set to 4 afterwards.
    if (data.compare(0, 4, "ZUDF") != 0)
    {
        error = "no ZUDF tag";
        return false;
    }
    in.at = 4;
    if (!in.U32(version, error, "the version") || !in.U32(count, error, "the count"))
        return false;
    if (version != 1)
    {
        error = "version " + std::to_string(version);
        return false;
    }
    // Failures up to here leave the caller's map untouched; later ones leave the entries read so
    // far.
    values.clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string key;
        if (!in.Text(key, error, "a key") || !in.Take(1, error, "a type code"))
            return false;
        StoredValue value;
        value.type = data[in.at++];
        uint64_t bits = 0;
        if (value.type == '@')
        {
            if (!in.Text(value.text, error, "a text"))
                return false;
        }
        else if (value.type == 'f')
        {
            uint32_t floatBits = 0;
            if (!in.U32(floatBits, error, "a float"))
                return false;
            float f;
            // Copies the bit pattern; converting the integer's value would give a different
            // number.
            std::memcpy(&f, &floatBits, sizeof f);
            value.number = f;
        }
        else if (value.type == 'd')
        {
            if (!in.U64(bits, error, "a double"))
                return false;
            std::memcpy(&value.number, &bits, sizeof value.number);
        }
        else if (std::strchr("cCsSiIlLqQ", value.type) != nullptr && value.type != 0)
        {
            if (!in.U64(bits, error, "an integer"))
                return false;
            value.integer = (long long)bits;
        }
        else
        {
            error = std::string("type code ") + value.type + " of " + key;
            return false;
        }
        // emplace keeps the first value, so a repeated key is reported, not overwritten.
        if (!values.emplace(key, value).second)
        {
            error = "key " + key + " twice";
            return false;
        }
    }
    if (in.at != data.size())
    {
        error = "bytes after the last entry";
        return false;
    }
    return true;
}

std::string GameFixtureBundle(const char* scene)
{
    return AppendPathName(ZORVA_GAME_FIXTURE_BUNDLES_DIR, scene);
}

std::vector<float> ProbeFloats(const std::string& text)
{
    std::vector<float> values;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
    {
        char* end = nullptr;
        const float value = std::strtof(word.c_str(), &end);
        // When strtof converts nothing, end stays at the word's start: "1.5 no 2" gives 1.5, NaN,
        // 2. NaN keeps the later numbers in their places and fails ordinary comparisons.
        values.push_back(end != word.c_str() ? value : NAN);
    }
    return values;
}
