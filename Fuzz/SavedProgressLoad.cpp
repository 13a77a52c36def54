// Gives arbitrary player-preference contents to the game's saved progress
// and loads it, in a player started on a bundle of the game's assemblies
// (Game.dll, and the game test scripts that bring the unit kinds' names).
// The input is a list of entries, each a key and a value: one byte picks
// the key (one of the progress's 48 keys, one of the 18 kinds' names, or
// another), one byte the value's type (an int, a 64-bit int, a float, a
// double or a text), then the value's bytes (a text: one length byte, then
// the text). Whatever the store holds, no error leaves the load, every
// count lies within 0 to 230 and within the numbers stored under its kind,
// and every position is finite. Then a resumed level sets up on what was
// loaded (the game test scripts' level restore, on their grid stand-in):
// no error leaves the restore, and the level can still end, its route open
// and every restored unit on the board.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/Foundation/UserDefaults.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "Runtime/ExportGenerated/RegisterInternalCalls.h"
#include "Runtime/Misc/PlayerInitialization.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/BlockArena.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Fuzz/FuzzCheck.h"

namespace
{
const int kKinds = 18;
const int kCapacity = 230;

struct Progress
{
    MonoObject* instance = nullptr;
    MonoMethod* load = nullptr;
    MonoClassField* counts = nullptr;
    MonoClassField* positions = nullptr;
    std::vector<std::string> keys;
    std::vector<std::string> kindNames;
    MonoMethod* restore = nullptr;
};
Progress gProgress;

std::vector<std::string> StringArray(MonoArray* array)
{
    std::vector<std::string> texts;
    for (uintptr_t i = 0; array != nullptr && i < mono_array_length(array); ++i)
        texts.push_back(ScriptingStringToStdString(mono_array_get(array, MonoString*, i)));
    return texts;
}

// The name of board-object kind code 11 + k, k = 0 to 17.
std::vector<std::string> KindNames(MonoClass* kinds)
{
    MonoMethod* method = mono_class_get_method_from_name(kinds, "KindName", 1);
    FuzzCheck(method != nullptr);
    std::vector<std::string> names;
    for (int code = 11; code < 11 + kKinds; ++code)
    {
        void* args[] = { &code };
        MonoObject* exception = nullptr;
        MonoObject* name = mono_runtime_invoke(method, nullptr, args, &exception);
        FuzzCheck(exception == nullptr && name != nullptr);
        names.push_back(ScriptingStringToStdString(reinterpret_cast<MonoString*>(name)));
    }
    return names;
}

MonoObject* StaticProperty(MonoClass* klass, const char* getter)
{
    MonoMethod* method = mono_class_get_method_from_name(klass, getter, 0);
    FuzzCheck(method != nullptr);
    MonoObject* exception = nullptr;
    MonoObject* value = mono_runtime_invoke(method, nullptr, nullptr, &exception);
    FuzzCheck(exception == nullptr);
    return value;
}

MonoArray* StaticArray(MonoClass* klass, const char* name)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    FuzzCheck(field != nullptr);
    // The class has been initialised by a call into it.
    MonoArray* array = nullptr;
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass), field, &array);
    return array;
}

// Reads little-endian bytes; past the end they are zero.
struct Input
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint64_t Bits(int bytes)
    {
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= uint64_t(Byte()) << (8 * i);
        return value;
    }
};

// How many numbers a text of the kind's key splits into.
size_t StoredNumbers(UserDefaults& defaults, const std::string& key)
{
    DefaultsValue value = DefaultsValue::Integer('i', 0);
    if (!defaults.ValueForKey(key, &value) || !value.IsString())
        return 1;
    const std::string& text = value.GetUTF8String();
    size_t parts = 1;
    for (char c : text)
        parts += c == '|';
    return parts;
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string bundle = ZORVA_FUZZ_GAME_BUNDLE_DIR;
    const std::string data = AppendPathName(bundle, "Data");
    const std::string managed = AppendPathName(data, "Managed");
    SetApplicationBundleFolder(bundle);
    // The device answers the scripts' preferences, as the engine entry would have it.
    InstallDevicePlatform();
    // The store lives in memory only: it is never synchronized.
    char home[] = "/tmp/zorva-fuzz-home-XXXXXX";
    FuzzCheck(mkdtemp(home) != nullptr);
    SimulatedDevice::Get().SetHomeFolder(home);
    ResetStandardUserDefaultsForTests();
    FuzzCheck(InitializeMonoRuntime({ managed }, managed, &RegisterAllInternalCalls));
    // As the player starts: the engine and the global managers of
    // "mainData", the script manager with the game's assemblies among them.
    FuzzCheck(PlayerInitEngineNoGraphics(data, bundle));
    FuzzCheck(PlayerInitEngineGraphics());
    // Bad stores log a line each; the console is not what is being tested.
    SetLogConsoleStreamForTests(std::fopen("/dev/null", "w"));

    MonoClass* progress = GetMonoManager().FindClassInAssemblies("", "SavedProgress");
    MonoClass* kinds = GetMonoManager().FindClassInAssemblies("", "PlacedUnit");
    FuzzCheck(progress != nullptr && kinds != nullptr);
    gProgress.instance = StaticProperty(progress, "get_Instance");
    gProgress.load = mono_class_get_method_from_name(progress, "Load", 0);
    gProgress.counts = mono_class_get_field_from_name(progress, "positionCounts");
    gProgress.positions = mono_class_get_field_from_name(progress, "positions");
    FuzzCheck(gProgress.instance && gProgress.load && gProgress.counts && gProgress.positions);
    mono_gchandle_new(gProgress.instance, false);
    gProgress.keys = StringArray(StaticArray(progress, "keys"));
    gProgress.kindNames = KindNames(kinds);
    FuzzCheck(gProgress.keys.size() == 48 && gProgress.kindNames.size() == kKinds);
    MonoClass* restore = GetMonoManager().FindClassInAssemblies("", "LevelRestoreProbe");
    FuzzCheck(restore != nullptr);
    gProgress.restore = mono_class_get_method_from_name(restore, "RestoreLoaded", 1);
    FuzzCheck(gProgress.restore != nullptr);

    // The scripts' preferences are this store: a position given here loads.
    UserDefaults& defaults = UserDefaults::Standard();
    defaults.SetObject(gProgress.keys[12], DefaultsValue::Integer('i', 1));
    defaults.SetObject(gProgress.kindNames[0], DefaultsValue::String("1|2|3"));
    MonoObject* exception = nullptr;
    mono_runtime_invoke(gProgress.load, gProgress.instance, nullptr, &exception);
    MonoArray* counts = nullptr;
    mono_field_get_value(gProgress.instance, gProgress.counts, &counts);
    FuzzCheck(exception == nullptr && counts != nullptr && mono_array_get(counts, int32_t, 0) == 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    UserDefaults& defaults = UserDefaults::Standard();
    for (const auto& entry : defaults.DictionaryRepresentation())
        defaults.RemoveObjectForKey(entry.first);

    Input in{ data, size };
    while (in.More())
    {
        const unsigned pick = in.Byte() % (48 + kKinds + 1);
        const std::string key = pick < 48 ? gProgress.keys[pick] : pick < 48 + kKinds ? gProgress.kindNames[pick - 48] : "other";
        switch (in.Byte() % 5)
        {
        case 0: defaults.SetObject(key, DefaultsValue::Integer('i', (int32_t)in.Bits(4))); break;
        case 1: defaults.SetObject(key, DefaultsValue::Integer('q', (long long)in.Bits(8))); break;
        case 2:
        {
            uint32_t bits = (uint32_t)in.Bits(4);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            defaults.SetObject(key, DefaultsValue::Float(value));
            break;
        }
        case 3:
        {
            uint64_t bits = in.Bits(8);
            double value;
            std::memcpy(&value, &bits, sizeof value);
            defaults.SetObject(key, DefaultsValue::Double(value));
            break;
        }
        default:
        {
            std::string text;
            for (int n = in.Byte(); n > 0 && in.More(); --n)
                text.push_back((char)in.Byte());
            defaults.SetObject(key, DefaultsValue::String(text));
            break;
        }
        }
    }

    MonoObject* exception = nullptr;
    mono_runtime_invoke(gProgress.load, gProgress.instance, nullptr, &exception);
    FuzzCheck(exception == nullptr);

    MonoArray* counts = nullptr;
    MonoArray* positions = nullptr;
    mono_field_get_value(gProgress.instance, gProgress.counts, &counts);
    mono_field_get_value(gProgress.instance, gProgress.positions, &positions);
    FuzzCheck(counts != nullptr && mono_array_length(counts) == kKinds);
    FuzzCheck(positions != nullptr && mono_array_length(positions) == kKinds);
    for (int k = 0; k < kKinds; ++k)
    {
        const int count = mono_array_get(counts, int32_t, k);
        FuzzCheck(count >= 0 && count <= kCapacity);
        FuzzCheck(count == 0 || size_t(count) * 3 <= StoredNumbers(defaults, gProgress.kindNames[k]));
        MonoArray* kind = mono_array_get(positions, MonoArray*, k);
        FuzzCheck(kind != nullptr && mono_array_length(kind) == kCapacity);
        const float* xyz = reinterpret_cast<const float*>(mono_array_addr_with_size(kind, 3 * sizeof(float), 0));
        for (int i = 0; i < 3 * kCapacity; ++i)
            FuzzCheck(std::isfinite(xyz[i]));
    }

    void* args[] = { mono_string_new(mono_domain_get(), "") };
    MonoObject* wrong = mono_runtime_invoke(gProgress.restore, nullptr, args, &exception);
    FuzzCheck(exception == nullptr && wrong != nullptr);
    const std::string problems = ScriptingStringToStdString(reinterpret_cast<MonoString*>(wrong));
    if (!problems.empty())
        std::fprintf(stderr, "level restore: %s\n", problems.c_str());
    FuzzCheck(problems.empty());
    // An execution stands for a frame of the player's, and its end frees
    // what a frame's end does: the per-frame scratch memory (each restored
    // unit's clone takes some) and the records finalizers released.
    RunQueuedFinalizerReleases();
    GetFrameArena().Release(false);
    return 0;
}
