/*
 * Exercises the conversions between native engine data and managed scripts: strings, arrays, class
 * lookups, object wrappers, raised exceptions and stack traces. Many checks go through a managed
 * class, ScriptingProbe, whose static methods are invoked from here and call back into the native
 * functions registered below. ProbeMethod does that registration on its first use, so probe
 * methods have to be reached through it, CallProbe or ProbeString. Other tests call the native
 * helpers directly and compare their results with what the Mono runtime itself reports.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The initializer is run for its side effect, at static initialization, so that the environment
// call is made before the test bodies, which use the Mono domain without setting it up themselves.
const bool gEnvironment = AddMonoTestEnvironment();

// ---------------------------------------------------------------- the probe's internal calls

void ProbeRaise(int which, MonoString* text)
{
    // The text is copied into a plain array because most of the calls below leave the function by
    // raising. The std::string is a temporary that is already destroyed when its statement ends,
    // so no native object is waiting for a destructor at the raise. Text longer than 255 bytes is
    // cut.
    char buffer[256];
    snprintf(buffer, sizeof(buffer), "%s", ScriptingStringToStdString(text).c_str());
    // The raising cases need no break, as control doesn't come back from them. Case 1 has a return
    // because a defined tag, such as "Player", raises nothing; without it that call would run on
    // into case 2.
    switch (which)
    {
    case 0: RaiseNullReferenceException();
    case 1: TagNameToIDChecked(text); return;
    case 2: RaiseIndexOutOfRangeException("index %s", buffer);
    case 3: RaiseZorvaException("zorva %s", buffer);
    case 4: RaiseSecurityException("security %s", buffer);
    default: RaiseNullReferenceExceptionFormat("null %s", buffer);
    }
}

// A null argument comes back as an empty string, not as null, because the std::string in between
// can't tell the two apart.
MonoString* ProbeRoundTrip(MonoString* text)
{
    return CreateScriptingStringFromStd(ScriptingStringToStdString(text));
}

// The receiver of a value type's own instance call, as the generated
// prototypes take it: the value's address, through which it can be changed.
float ProbeSumAndBump(Vector4f* self)
{
    // The sum is taken before the change. For the value 1, 2, 3, 4 the result is 10, while the
    // caller's first field reads 11 afterwards; the other order would return 20.
    const float sum = self->x + self->y + self->z + self->w;
    self->x += 10.0f;
    return sum;
}

// Finds a method of the managed probe class by name. The parameter count of -1 matches a method
// with any number of parameters, so a probe method's name should not be overloaded: the count
// can't pick between overloads.
MonoMethod* ProbeMethod(const char* name)
{
    // The internal calls have to be known to the runtime before a script method that uses them is
    // first called, so registration comes ahead of the lookup, and the flag keeps it to one time.
    static bool registered = false;
    if (!registered)
    {
        AddInternalCall("ScriptingProbe::Raise", reinterpret_cast<const void*>(&ProbeRaise));
        AddInternalCall("ScriptingProbe::RoundTrip", reinterpret_cast<const void*>(&ProbeRoundTrip));
        AddInternalCall("ProbeValue::SumAndBump", reinterpret_cast<const void*>(&ProbeSumAndBump));
        registered = true;
    }
    MonoClass* probe = GetMonoManager().FindClassInAssemblies("", "ScriptingProbe");
    return mono_class_get_method_from_name(probe, name, -1);
}

// Invokes a static probe method, hence the null receiver. By Mono's convention each entry of args
// is the object itself for a reference type and the address of the value for a value type. An
// exception that escapes the script fails the test without ending it.
MonoObject* CallProbe(const char* name, void** args = nullptr)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(ProbeMethod(name), nullptr, args, &exception);
    EXPECT_EQ(nullptr, exception);
    return result;
}

// The cast is unchecked, so this is only for probe methods that return a string.
std::string ProbeString(const char* name, void** args = nullptr)
{
    return ScriptingStringToStdString(reinterpret_cast<MonoString*>(CallProbe(name, args)));
}

// Looks in the global namespace, where the test scripts keep their classes; engine classes need
// their namespace given instead.
MonoClass* TestClass(const char* name)
{
    return GetMonoManager().FindClassInAssemblies("", name);
}

// ---------------------------------------------------------------- strings

TEST(ScriptingStringTest, StringsCrossAsTheirUTF8)
{
    // The lengths 256 and 300 are there for the conversion of longer strings. The last two cases
    // hold sequences of two, three and four bytes; the four-byte one becomes a surrogate pair in
    // the managed string, so it also checks that pairs are joined again on the way back.
    const std::string cases[] = {
        "",
        "short ascii",
        std::string(256, 'a'),
        std::string(300, 'b'),
        "h\xc3\xa9llo",
        "\xe2\x82\xac and \xf0\x9f\x98\x80",
    };
    for (const std::string& text : cases)
    {
        SCOPED_TRACE(text);
        // Each text is checked twice: first converted there and back by native code alone, then
        // passed as an argument through the registered internal call and returned from it.
        MonoString* managed = CreateScriptingStringFromStd(text);
        EXPECT_EQ(text, ScriptingStringToStdString(managed));
        void* args[] = { managed };
        EXPECT_EQ(text, ProbeString("RoundTrip", args));
    }
}

TEST(ScriptingStringTest, ANulCharacterIsKeptNotCut)
{
    // The expected strings give their length explicitly, since a constructor taking only a literal
    // would stop at the NUL. In the second case the ten bytes are 2 for U+00E9, 1 for the NUL, 3
    // for U+20AC and 4 for the surrogate pair. The long case has its NUL at index 150 of 300,
    // leaving 149 characters after it.
    const struct
    {
        const char* name;
        std::vector<mono_unichar2> units;
        std::string utf8;
    } cases[] = {
        { "short ascii", { 'a', 0, 'b' }, std::string("a\0b", 3) },
        { "not ascii", { 0xE9, 0, 0x20AC, 0xD83D, 0xDE00 }, std::string("\xc3\xa9\0\xe2\x82\xac\xf0\x9f\x98\x80", 10) },
        // Past the short strings' own conversion.
        { "long", [] { std::vector<mono_unichar2> u(300, 'x'); u[150] = 0; return u; }(),
          std::string(150, 'x') + std::string(1, '\0') + std::string(149, 'x') },
    };
    for (const auto& c : cases)
    {
        // Built from UTF-16 units with a count, so the NUL is an ordinary character of the managed
        // string and does not end it.
        MonoString* managed = mono_string_new_utf16(mono_domain_get(), c.units.data(), (int)c.units.size());
        EXPECT_EQ(c.utf8, ScriptingStringToStdString(managed)) << c.name;
    }
}

TEST(ScriptingStringTest, NullsBecomeEmptyStrings)
{
    EXPECT_EQ("", ScriptingStringToStdString(nullptr));
    // A null C string gives a real managed string of length 0, so a script receives an object it
    // can use and not a null reference.
    MonoString* empty = CreateScriptingString(nullptr);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0, mono_string_length(empty));
    void* args[] = { nullptr };
    EXPECT_EQ("", ProbeString("RoundTrip", args));
    // The byte count decides the length: three of the six characters are taken although no NUL
    // follows them.
    EXPECT_EQ("abc", ScriptingStringToStdString(CreateScriptingStringFromBytes("abcdef", 3)));
}

TEST(ScriptingStringTest, NarrowingStopsAtTheFirstNonAsciiUnit)
{
    // 127 is the highest unit that still counts as ASCII. The other input has its accented unit in
    // the middle, so a check of the first or last unit alone would miss it.
    const mono_unichar2 ascii[] = { 'o', 'k', 127 };
    const mono_unichar2 accented[] = { 'o', 0xE9, 'k' };
    // There is no room for a terminator and none is expected, which is why the result is read back
    // with its length. After a failed conversion only the return value is tested, so callers
    // shouldn't rely on the contents of out.
    char out[3];
    EXPECT_TRUE(NarrowAsciiUTF16(out, ascii, 3));
    EXPECT_EQ(std::string("ok\x7f", 3), std::string(out, 3));
    EXPECT_FALSE(NarrowAsciiUTF16(out, accented, 3));
}

// ---------------------------------------------------------------- value types

TEST(ScriptingValueTypeTest, AValueTypesOwnInstanceCallReceivesTheValuesAddress)
{
    // Sum 1 + 2 + 3 + 4, and the first field changed in the caller's value.
    EXPECT_EQ("10,11", ProbeString("ValueReceiver"));
}

// ---------------------------------------------------------------- arrays and types

TEST(ScriptingArrayTest, ArraysAreCopiesOfTheirData)
{
    const int32_t values[] = { 4, 5, 6 };
    MonoArray* array = CreateScriptingArrayFromData(values, 3, mono_get_int32_class());
    ASSERT_EQ(3, GetScriptingArrayLength(array));
    EXPECT_EQ(6, GetScriptingArrayElement<int32_t>(array, 2));
    // Null data gives an empty array even though a count of 3 is passed, so the count is not
    // trusted without data.
    EXPECT_EQ(0, GetScriptingArrayLength(CreateScriptingArrayFromData(nullptr, 3, mono_get_int32_class())));
    EXPECT_EQ(0, GetScriptingArrayLengthOrZero(nullptr));

    // The length of an array with several dimensions is its total number of elements, here 2 * 3 =
    // 6 and below 2 * 2 * 2 = 8. The rank is what tells the grid from a flat array of six.
    MonoArray* grid = CreateScripting2DArray(2, 3, mono_get_single_class());
    EXPECT_EQ(6, GetScriptingArrayLength(grid));
    EXPECT_EQ(2, mono_class_get_rank(mono_object_get_class(reinterpret_cast<MonoObject*>(grid))));
    MonoArray* cube = CreateScripting3DArray(2, 2, 2, mono_get_byte_class());
    EXPECT_EQ(8, GetScriptingArrayLength(cube));
}

// The collector's next full collection, run from managed code.
void CollectFromScript()
{
    // The parameter count 0 selects the overload of GC.Collect that takes no arguments; the class
    // has others of the same name.
    MonoClass* gc = mono_class_from_name(mono_get_corlib(), "System", "GC");
    MonoObject* exception = nullptr;
    mono_runtime_invoke(mono_class_get_method_from_name(gc, "Collect", 0), nullptr, nullptr, &exception);
    EXPECT_EQ(nullptr, exception);
}

// Reads the length as a script would, through the Array.Length getter, and not from the native
// accessor. The getter returns a boxed int, which is unboxed only if nothing was thrown; otherwise
// the result is -1, which no array length can equal.
int ManagedLength(MonoArray* array)
{
    MonoObject* exception = nullptr;
    MonoObject* length = mono_runtime_invoke(mono_class_get_method_from_name(mono_get_array_class(), "get_Length", 0),
                                             array, nullptr, &exception);
    EXPECT_EQ(nullptr, exception);
    return exception == nullptr ? *static_cast<int*>(mono_object_unbox(length)) : -1;
}

// An array to fill is an ordinary array of its class and length to the
// runtime and to scripts, whether or not its elements came cleared; arrays of
// elements holding references come cleared.
TEST(ScriptingArrayTest, ArraysToFillAreOrdinaryArraysOfTheirClassAndLength)
{
    const CommonScriptingClasses& common = GetMonoManager().GetCommonClasses();
    MonoClass* combineInstance = GetMonoManager().FindClassInAssemblies("ZorvaEngine", "CombineInstance");
    struct Case
    {
        const char* what;
        MonoClass* element;
        bool holdsReferences;
    } cases[] = {
        { "int", mono_get_int32_class(), false },
        { "byte", mono_get_byte_class(), false },
        { "double", mono_get_double_class(), false },
        { "Color32", common.color32, false },
        { "Vector3", common.vector3, false },
        { "Particle", common.particle, false },
        { "string", mono_get_string_class(), true },
        { "CombineInstance (holds a mesh)", combineInstance, true },
    };
    // Small ones, and one past the collector's large-object size.
    const int lengths[] = { 0, 1, 7, 70000 };
    // What is looked up for a class is remembered between its arrays: each
    // class comes round again after the others and then beside another, so
    // that it is found first, further back, or already forgotten.
    std::vector<const Case*> order;
    // With eight classes the order has 24 entries: one pass over all of them, then each class
    // followed by the one three places on, wrapping round. Index 0 is followed by 3, and index 6
    // by (6 + 3) % 8 = 1. The entries point into cases, which outlives them.
    for (const Case& c : cases)
        order.push_back(&c);
    for (const Case& c : cases)
    {
        order.push_back(&c);
        order.push_back(&cases[(&c - cases + 3) % (sizeof(cases) / sizeof(cases[0]))]);
    }
    for (const Case* each : order)
    {
        const Case& c = *each;
        ASSERT_NE(nullptr, c.element) << c.what;
        const int elementSize = mono_class_array_element_size(c.element);
        for (int length : lengths)
        {
            SCOPED_TRACE(std::string(c.what) + " x " + std::to_string(length));
            MonoArray* array = CreateScriptingArrayToFill(c.element, length);
            // An array made by the runtime's own allocator serves as the reference: the class, the
            // vtable and the place of the first element are compared with it.
            MonoArray* made = mono_array_new(mono_domain_get(), c.element, length);
            ASSERT_NE(nullptr, array);
            EXPECT_EQ(mono_object_get_class(reinterpret_cast<MonoObject*>(made)),
                      mono_object_get_class(reinterpret_cast<MonoObject*>(array)));
            EXPECT_EQ(mono_object_get_vtable(reinterpret_cast<MonoObject*>(made)),
                      mono_object_get_vtable(reinterpret_cast<MonoObject*>(array)));
            EXPECT_EQ(length, GetScriptingArrayLength(array));
            EXPECT_EQ(length, ManagedLength(array));
            // At index 0 the element size has no effect on the address, so 1 will do. The
            // difference is the distance from the object's start to its data.
            EXPECT_EQ(mono_array_addr_with_size(made, 1, 0) - reinterpret_cast<char*>(made),
                      mono_array_addr_with_size(array, 1, 0) - reinterpret_cast<char*>(array));
            if (length == 0)
                continue;
            char* elements = mono_array_addr_with_size(array, elementSize, 0);
            const size_t bytes = size_t(length) * size_t(elementSize);
            if (c.holdsReferences)
            {
                // The collector would follow leftover bytes in these elements as references, so
                // every byte must be zero before the array is handed out. For the same reason the
                // byte pattern below is never written to such an array.
                EXPECT_EQ(std::vector<char>(bytes, 0), std::vector<char>(elements, elements + bytes));
                continue;
            }
            // Filled with a pattern, the array keeps it through a collection
            // while held, and a script's copy of it holds the same bytes.
            for (size_t i = 0; i < bytes; ++i)
                elements[i] = char(i * 7 + 3);
            // The pattern runs 3, 10, 17 and so on, and repeats only after 256 bytes because 7 is
            // odd, so data shifted by a few bytes would not compare equal. This copy is in native
            // memory, out of the collector's reach.
            const std::vector<char> written(elements, elements + bytes);
            CollectFromScript();
            EXPECT_EQ(written, std::vector<char>(elements, elements + bytes));
            MonoObject* exception = nullptr;
            // Array.Clone goes through the runtime's own copying, which relies on the array's
            // header and length being right, so it tests more than the bytes alone.
            MonoArray* copy = reinterpret_cast<MonoArray*>(mono_runtime_invoke(
                mono_class_get_method_from_name(mono_get_array_class(), "Clone", 0), array, nullptr, &exception));
            ASSERT_EQ(nullptr, exception);
            ASSERT_EQ(length, GetScriptingArrayLength(copy));
            const char* copied = mono_array_addr_with_size(copy, elementSize, 0);
            EXPECT_EQ(written, std::vector<char>(copied, copied + bytes));
        }
    }
}

TEST(ScriptingTypeTest, ManagedClassesMapToTheirEngineClassIDs)
{
    struct Case
    {
        MonoClass* klass;
        int classID;
    };
    // Script classes map to the class ID of MonoBehaviour, while engine classes map to their own.
    // A class that has no engine counterpart gives -1, as does null.
    const Case cases[] = {
        { TestClass("Settings"), ClassID(MonoBehaviour) },
        { TestClass("LifeCycle"), ClassID(MonoBehaviour) },
        { GetMonoManager().GetCommonClasses().component, ClassID(Component) },
        { GetMonoManager().GetCommonClasses().engineObject, ClassID(Object) },
        { TestClass("PlainClass"), -1 },
        { nullptr, -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.classID);
        EXPECT_EQ(c.classID, GetClassIDForScriptingClass(c.klass));
    }
    EXPECT_TRUE(IsEngineScriptingClass(GetMonoManager().GetCommonClasses().component));
    // The MonoBehaviour class itself is not counted as an engine class here, and neither is a
    // script class derived from it, although both belong to an engine class ID.
    EXPECT_FALSE(IsEngineScriptingClass(GetMonoManager().GetCommonClasses().monoBehaviour));
    EXPECT_FALSE(IsEngineScriptingClass(TestClass("LifeCycle")));
    EXPECT_EQ(nullptr, ScriptingTypeToClass(nullptr));
    // Goes from the class to its type and on to the reflection object a script would pass, then
    // expects the same class pointer back.
    MonoReflectionType* type = mono_type_get_object(mono_domain_get(), mono_class_get_type(TestClass("LifeCycle")));
    EXPECT_EQ(TestClass("LifeCycle"), ScriptingTypeToClass(type));
}

TEST(ScriptingTypeTest, ListItemsFieldOnlyForCoreLibraryLists)
{
    // The list comes from a script so that its class is a constructed generic one made by the
    // runtime; its type is then read from the object.
    MonoObject* list = CallProbe("MakeList");
    MonoType* listType = mono_class_get_type(mono_object_get_class(list));
    MonoClassField* items = GetListItemsField(mono_type_get_type(listType), listType);
    ASSERT_NE(nullptr, items);
    EXPECT_STREQ("_items", mono_field_get_name(items));
    MonoType* plain = mono_class_get_type(TestClass("PlainClass"));
    EXPECT_EQ(nullptr, GetListItemsField(mono_type_get_type(plain), plain));
}

// ---------------------------------------------------------------- wrappers

class ScriptingWrapperTest : public ::testing::Test
{
protected:
    // Runs even when an ASSERT has ended the test early, so a test should store its object in
    // m_GameObject as soon as it is created. A test that destroys the object itself still passes
    // through here with the same member.
    void TearDown() override { DestroyTestGameObject(m_GameObject); }
    GameObject* m_GameObject = nullptr;
};

TEST_F(ScriptingWrapperTest, AnEngineObjectHasOneWrapper)
{
    m_GameObject = NewActiveGameObject("Wrapped");
    MonoObject* wrapper = ObjectToScriptingWrapper(m_GameObject);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ(wrapper, ObjectToScriptingWrapper(m_GameObject));
    EXPECT_EQ(m_GameObject->GetInstanceID(), GetScriptingWrapperInstanceID(wrapper));
    EXPECT_EQ(m_GameObject, GetScriptingWrapperCachedPtr(wrapper));
    EXPECT_EQ(GetScriptingClassForClassID(ClassID(GameObject)), mono_object_get_class(wrapper));
    EXPECT_STREQ("GameObject", mono_class_get_name(mono_object_get_class(wrapper)));
    EXPECT_EQ(nullptr, ObjectToScriptingWrapper(nullptr));
    EXPECT_EQ(wrapper, InstanceIDToScriptingWrapper(m_GameObject->GetInstanceID()));
    EXPECT_EQ(nullptr, InstanceIDToScriptingWrapper(0));

    // This behaviour is given no script, so there is no managed class to wrap it in and the result
    // is null. It isn't held by the fixture and has to be destroyed here.
    MonoBehaviour* unbound = Object::Produce<MonoBehaviour>();
    EXPECT_EQ(nullptr, ObjectToScriptingWrapper(unbound));
    DestroySingleObject(unbound);
}

TEST_F(ScriptingWrapperTest, WrappersResolveByPointerThenByInstanceID)
{
    m_GameObject = NewActiveGameObject("Resolved");
    MonoObject* wrapper = ObjectToScriptingWrapper(m_GameObject);
    EXPECT_EQ(m_GameObject, ScriptingWrapperToObject(wrapper, ClassID(GameObject)));
    // Without the cached pointer the instance ID is resolved and the class tested.
    SetScriptingWrapperFields(wrapper, m_GameObject->GetInstanceID(), nullptr);
    EXPECT_EQ(m_GameObject, ScriptingWrapperToObject(wrapper, ClassID(GameObject)));
    // The same instance ID resolves to a GameObject, which is not a Component, so the class test
    // turns it into null instead of returning an object of the wrong class.
    EXPECT_EQ(nullptr, ScriptingWrapperToObject(wrapper, ClassID(Component)));
    // The pointer is put back so that the destruction below has something to clear; left null, the
    // check after it would pass without proving anything.
    SetScriptingWrapperFields(wrapper, m_GameObject->GetInstanceID(), m_GameObject);
    EXPECT_EQ(nullptr, ScriptingWrapperToObject(nullptr, ClassID(Object)));

    // Destroying the object clears the pointer: the wrapper resolves to nothing.
    DestroyTestGameObject(m_GameObject);
    EXPECT_EQ(nullptr, GetScriptingWrapperCachedPtr(wrapper));
    EXPECT_EQ(nullptr, ScriptingWrapperToObject(wrapper, ClassID(Object)));
}

TEST_F(ScriptingWrapperTest, TwoThreadsBindingOneObjectShareTheFirstWrapper)
{
    m_GameObject = NewGameObject("Contended");
    struct Race
    {
        GameObject* object;
        MonoObject* candidates[2];
        MonoObject* results[2];
        std::atomic<int> ready;
    };
    // Static, like kIndexes below, because the thread function is a lambda without captures, as
    // its conversion to a plain function pointer requires, and it can still name static variables.
    static Race race;
    race.object = m_GameObject;
    race.ready = 0;
    uint32_t handles[2];
    for (int i = 0; i < 2; ++i)
    {
        race.candidates[i] = NewScriptingObjectForClassID(ClassID(GameObject));
        // The candidates are otherwise referred to from native memory only, so pinned handles keep
        // both of them alive and in place until the results have been compared.
        handles[i] = mono_gchandle_new(race.candidates[i], true);
    }
    static const int kIndexes[2] = { 0, 1 };
    Thread threads[2];
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(threads[i].Run([](void* data) -> void* {
            const int index = *static_cast<const int*>(data);
            // A thread started by native code must be attached to the runtime before it touches
            // managed objects, and is detached again before it ends.
            MonoThread* attached = mono_thread_attach(mono_get_root_domain());
            ++race.ready;
            // Each thread counts itself in and spins until the other has done so too, so that both
            // bind at nearly the same moment. Without this the first could finish before the
            // second had started, and there would be no contest.
            while (race.ready < 2)
            {
            }
            race.results[index] = BindScriptingWrapper(race.candidates[index], race.object);
            mono_thread_detach(attached);
            return nullptr;
        }, const_cast<int*>(&kIndexes[i]), 0, -1));
    // The results may be read only after both threads have ended. Whichever candidate won, both
    // calls must return it, and it must be the wrapper the object itself now holds.
    for (Thread& thread : threads)
        thread.WaitForExit(false);
    EXPECT_EQ(race.results[0], race.results[1]);
    EXPECT_EQ(reinterpret_cast<MonoObject*>(m_GameObject->GetManagedWrapper()), race.results[0]);
    for (uint32_t handle : handles)
        mono_gchandle_free(handle);
}

TEST(ScriptingTrackedRecordTest, ARecordIsShownAsOneManagedObject)
{
    // A zeroed record has no managed object yet. The first call creates one and later calls find
    // it through the record's handle, so the second returns the same pointer.
    TrackedScriptingRecord record = { 0 };
    MonoClass* klass = TestClass("PlainClass");
    MonoObject* first = GetOrCreateTrackedScriptingObject(&record, klass);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, GetOrCreateTrackedScriptingObject(&record, klass));
    EXPECT_EQ(&record, ScriptingObjectFirstField(first));
    EXPECT_EQ(nullptr, GetOrCreateTrackedScriptingObject(nullptr, klass));
    // The record is a plain local that does not release its handle, so the test has to.
    FreeScriptingGCHandle(record.gcHandle);
}

// ---------------------------------------------------------------- exceptions

TEST(ScriptingExceptionTest, RaisesReachTheCallingScriptWithTheirMessages)
{
    struct Case
    {
        int which;
        const char* text;
        const char* caught;
    };
    // The expected text is the caught exception's full type name, a colon and its message. The
    // number selects a case in ProbeRaise, and 5 reaches its default branch.
    const Case cases[] = {
        { 0, "", "System.NullReferenceException:" },
        { 1, "Nope", "ZorvaEngine.ZorvaException:Tag: Nope is not defined!" },
        { 2, "7", "System.IndexOutOfRangeException:index 7" },
        { 3, "here", "ZorvaEngine.ZorvaException:zorva here" },
        { 4, "web", "System.Security.SecurityException:security web" },
        { 5, "list", "System.NullReferenceException:null list" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.caught);
        // The int is passed by address and the string as the object itself, following the invoke
        // convention for value and reference types.
        void* args[] = { const_cast<int*>(&c.which), CreateScriptingString(c.text) };
        EXPECT_EQ(c.caught, ProbeString("RaiseAndCatch", args));
    }
    // A defined tag raises nothing.
    int tagCase = 1;
    void* args[] = { &tagCase, CreateScriptingString("Player") };
    EXPECT_EQ("not raised", ProbeString("RaiseAndCatch", args));
}

TEST(ScriptingExceptionTest, EngineExceptionsCarryTheirResultCode)
{
    EXPECT_EQ("80004003|80004003|80004003|80131501", ProbeString("HResults"));
}

TEST(ScriptingExceptionTest, LoggedExceptionsNameTheInnermostExceptionAndKeepBothTraces)
{
    // The capture has to exist before the first exception is logged. The probe methods return
    // their exceptions as objects and do not let them escape, since CallProbe would count that as
    // a failure.
    LogCapture log;
    LogScriptingException(CallProbe("Nested"), 0, "prefix: ");
    LogScriptingException(CallProbe("WithoutMessage"), 0, "");
    std::vector<CapturedLogEntry> entries = log.Entries();
    ASSERT_EQ(2u, entries.size());
    // The message names the inner exception, while the outer one survives in the stack trace as a
    // "Rethrow as" line. The second entry has no message and shows the class name alone, without a
    // colon.
    EXPECT_EQ("prefix: ArgumentException: inner", entries[0].message);
    EXPECT_NE(std::string::npos, entries[0].stackTrace.find("Rethrow as InvalidOperationException: outer\n"));
    EXPECT_EQ(TestScriptSourcePath("ScriptingProbe.cs"), entries[0].file);
    EXPECT_EQ("SpacedException", entries[1].message);
}

TEST(ScriptingStackTraceTest, PostprocessingRewritesFramesForTheLog)
{
    const std::string folder = GetTestDataFolder() + "/";
    struct Case
    {
        std::string raw;
        std::string processed;
    };
    // The data folder's prefix is removed and backslashes become slashes, so folder +
    // "Scripts\Player.cs" turns into "Scripts/Player.cs"; a path outside the folder, such as
    // /x/E.cs, stays absolute. Frames of runtime wrappers are dropped, and blank lines leave
    // nothing behind.
    const Case cases[] = {
        { "", "" },
        { "\n\n  \n", "" },
        { "  at Game.Player.Hit () [0x00012] in " + folder + "Scripts\\Player.cs:31 ",
          "Game.Player.Hit () (at Scripts/Player.cs:31)\n" },
        // A run of library frames keeps its last frame, cut before its offset.
        { "System.A.B () [0x00001] in <abc>:0\nSystem.C.D () [0x00002] in <abc>:0\nGame.E.F () [0x00003] in /x/E.cs:4\n",
          "System.C.D ()\nGame.E.F () (at /x/E.cs:4)\n" },
        { "  at (wrapper managed-to-native) System.Object:Call ()\n  at Game.G.H () [0x00000] in G.cs:1", "Game.G.H () (at G.cs:1)\n" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.raw);
        std::string processed;
        // Success is expected for empty and blank traces too: an empty result is not a failure.
        ASSERT_TRUE(PostprocessStackTrace(c.raw.c_str(), processed));
        EXPECT_EQ(c.processed, processed);
    }
}

TEST(ScriptingStackTraceTest, TheLocationIsTheFirstProjectFrame)
{
    struct Case
    {
        const char* trace;
        const char* file;
        int line;
    };
    // A relative path counts as a project file, and so does an absolute one under the data folder,
    // which is returned unshortened. If no frame qualifies, the first location found is used, as
    // with Lib.cs in the fourth case.
    const Case cases[] = {
        { "A.B () (at Scripts/Player.cs:31)\n", "Scripts/Player.cs", 31 },
        { "A.B () (at /data/Scripts/Player.cs:7)\n", "/data/Scripts/Player.cs", 7 },
        // Outside the data folder: the first later relative location wins.
        { "A.B () (at /usr/src/Lib.cs:3)\nC.D () (at Scripts/Game.cs:12)\n", "Scripts/Game.cs", 12 },
        { "A.B () (at /usr/src/Lib.cs:3)\nC.D () (at /usr/src/Other.cs:5)\n", "/usr/src/Lib.cs", 3 },
        { "A.B ()\n", "", -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.trace);
        std::string file;
        // Starts at 0 so that the expected -1 of the last case proves the function sets the line
        // even when the trace has no location.
        int line = 0;
        ExtractStackTraceLocation(c.trace, "/data", file, line);
        EXPECT_EQ(c.file, file);
        EXPECT_EQ(c.line, line);
    }
}
}
