/*
 * Checks that a described MonoBehaviour can set the fields of its script class by name, and that
 * fields, values and references which do not fit the class are refused. The tests append
 * behaviours to kScripts, a shared description of script assets and target objects. The accepted
 * fields are read back through Mono from the managed instance in a loaded bundle, while the
 * refusals compare the message that BuildText returns. Those messages carry line numbers of the
 * joined text, so adding or removing a line in kScripts shifts them all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"

namespace
{
// Script assets of the field zoo first, then the objects behaviours refer to,
// then the behaviours: a bundle read back object by object resolves its
// references to what it has read already.
const std::string kScripts = "file \"a\"\n"
                             "object MonoScript name=Everything.Script\n"
                             "  m_ClassName = \"FieldEverything\"\n"
                             "  m_AssemblyName = \"BuilderTestScripts.dll\"\n"
                             "object MonoScript name=Int.Script\n"
                             "  m_ClassName = \"FieldInt\"\n"
                             "  m_AssemblyName = \"BuilderTestScripts.dll\"\n"
                             "object MonoScript name=Float.Script\n"
                             "  m_ClassName = \"FieldFloat\"\n"
                             "  m_AssemblyName = \"BuilderTestScripts.dll\"\n"
                             "object MonoScript name=Behaviour.Script\n"
                             "  m_ClassName = \"FieldBehaviour\"\n"
                             "  m_AssemblyName = \"BuilderTestScripts.dll\"\n"
                             "object MonoScript name=Selection.Script\n"
                             "  m_ClassName = \"FieldSelection\"\n"
                             "  m_AssemblyName = \"BuilderTestScripts.dll\"\n"
                             "object MonoScript name=Missing.Script\n"
                             "  m_ClassName = \"NoSuchScript\"\n"
                             "  m_AssemblyName = \"BuilderTestScripts.dll\"\n"
                             "object GameObject name=Target\n"
                             "  m_Name = \"Target\"\n"
                             "  m_Component = [(4, @Target.Transform)]\n"
                             "object Transform name=Target.Transform\n"
                             "  m_GameObject = @Target\n"
                             "object MonoBehaviour name=Float\n"
                             "  m_Script = @Float.Script\n"
                             "object MonoBehaviour name=Int\n"
                             "  m_Script = @Int.Script\n";

// Looks the field up in the object's runtime class, so it serves behaviours as well as plain
// objects such as an array's elements. The result is null when there is no field of that name.
MonoClassField* InstanceField(MonoObject* instance, const char* name)
{
    return mono_class_get_field_from_name(mono_object_get_class(instance), name);
}

// Copies the field's raw value out of the managed instance. T must have the size and layout of the
// managed field, because mono_field_get_value writes as many bytes as the field has: a bool is
// read as uint8_t, and a field of a reference type as a pointer such as MonoObject* or
// MonoString*.
template<class T> T Field(MonoBehaviour& behaviour, const char* name)
{
    // Zeroed first, so a missing field gives 0 or null and not an indeterminate value.
    T value{};
    MonoClassField* field = InstanceField(behaviour.GetInstance(), name);
    // An EXPECT, since ASSERT macros return without a value and cannot be used in a function that
    // returns T. The null check below then does the guarding.
    EXPECT_NE(nullptr, field) << name;
    if (field != nullptr)
        mono_field_get_value(behaviour.GetInstance(), field, &value);
    return value;
}

TEST(ScriptFieldBuild, ScriptFieldsAreSetByNameAndReadBackInTheLoadedBundle)
{
    // Sets one field of each kind: numbers, strings, structs, references, arrays and arrays of
    // objects. Some values are chosen by range: 200 needs an unsigned byte and 300 needs more than
    // one byte. The field ratio is left out, for the default checked at the end.
    const std::string text = kScripts +
                             "object MonoBehaviour name=Everything\n"
                             "  m_Script = @Everything.Script\n"
                             "  flag = true\n"
                             "  small = 200\n"
                             "  number = -5\n"
                             "  intEnum = 300\n"
                             "  precise = 0.125\n"
                             "  text = \"caf\u00e9\"\n"
                             "  v3 = (1, 2, 3)\n"
                             "  rect = (0, 0, 4, 2)\n"
                             "  color32 = (0x04030201)\n"
                             "  layers = (6)\n"
                             "  target = @Target\n"
                             "  other = null\n"
                             "  pair = (9, true)\n"
                             "  numbers = [1, 2, 3]\n"
                             "  floats = [0.5]\n"
                             "  texts = [\"x\", \"\"]\n"
                             "  points = [(1, 0, 0)]\n"
                             "  targets = [@Target, null]\n"
                             "  named = [(\"first\", 1), (\"second\", 2)]\n";
    TemporaryFolder folder;
    BundleDescription bundle;
    std::string error;
    ASSERT_TRUE(ParseBundleDescription(text, "test.txt", bundle, &error)) << error;
    ASSERT_TRUE(BuildBundle(bundle, folder.Path(), &error)) << error;
    LoadedBundle loaded(folder.Path() + "/Data", { "a" });
    ASSERT_TRUE(loaded.IsOpen());

    std::vector<BuiltFile> files;
    // Builds the same text a second time, in memory, to learn the local IDs by which the objects
    // are fetched from the loaded bundle.
    ASSERT_EQ("", BuildText(text, &files));
    const BuiltObject* built = FindBuiltObject(files[0], "Everything");
    ASSERT_NE(nullptr, built);
    MonoBehaviour* behaviour = loaded.Get<MonoBehaviour>("a", built->localID);
    ASSERT_NE(nullptr, behaviour);
    // Field reads from the managed instance, so nothing below can run without one.
    ASSERT_NE(nullptr, behaviour->GetInstance());
    GameObject* target = loaded.Get<GameObject>("a", FindBuiltObject(files[0], "Target")->localID);
    ASSERT_NE(nullptr, target);

    EXPECT_EQ(1, Field<uint8_t>(*behaviour, "flag"));
    EXPECT_EQ(200, Field<uint8_t>(*behaviour, "small"));
    EXPECT_EQ(-5, Field<int>(*behaviour, "number"));
    EXPECT_EQ(300, Field<int>(*behaviour, "intEnum"));
    // 0.125 is a power of two and exact in binary, so it can be compared without a tolerance.
    EXPECT_EQ(0.125, Field<double>(*behaviour, "precise"));
    // The accented letter is not ASCII. It passes through Mono's UTF-16 strings and must come back
    // as the same bytes.
    EXPECT_EQ("caf\u00e9", ScriptingStringToStdString(Field<MonoString*>(*behaviour, "text")));
    const Vector3f v3 = Field<Vector3f>(*behaviour, "v3");
    EXPECT_EQ(Vector3f(1, 2, 3), v3);
    EXPECT_EQ(Rectf(0, 0, 4, 2), Field<Rectf>(*behaviour, "rect"));
    // The four colour bytes are read as a single 32-bit word, in the form in which the description
    // gives them.
    EXPECT_EQ(0x04030201u, Field<uint32_t>(*behaviour, "color32"));
    EXPECT_EQ(6, Field<int>(*behaviour, "layers"));
    // A reference field holds the managed wrapper of the engine object, so the loaded target's own
    // wrapper is what it must equal.
    EXPECT_EQ(ObjectToScriptingWrapper(target), Field<MonoObject*>(*behaviour, "target"));
    EXPECT_EQ(nullptr, Field<MonoObject*>(*behaviour, "other"));
    // The pair is an object of its own: the field holds a pointer to it, and its members are
    // looked up in its class. The described (9, true) puts 9 in first.
    MonoObject* pair = Field<MonoObject*>(*behaviour, "pair");
    ASSERT_NE(nullptr, pair);
    int first = 0;
    mono_field_get_value(pair, InstanceField(pair, "first"), &first);
    EXPECT_EQ(9, first);
    MonoArray* numbers = Field<MonoArray*>(*behaviour, "numbers");
    ASSERT_NE(nullptr, numbers);
    // The length is asserted before index 2, the last of [1, 2, 3], is read.
    ASSERT_EQ(3, GetScriptingArrayLength(numbers));
    EXPECT_EQ(3, GetScriptingArrayElement<int>(numbers, 2));
    MonoArray* targets = Field<MonoArray*>(*behaviour, "targets");
    ASSERT_EQ(2, GetScriptingArrayLength(targets));
    EXPECT_EQ(ObjectToScriptingWrapper(target), mono_array_get(targets, MonoObject*, 0));
    // A null inside an array keeps its place and does not shorten the array, which still has two
    // elements.
    EXPECT_EQ(nullptr, mono_array_get(targets, MonoObject*, 1));
    MonoArray* named = Field<MonoArray*>(*behaviour, "named");
    ASSERT_EQ(2, GetScriptingArrayLength(named));
    // Elements of named are objects with a label and a number. Index 1 is (\"second\", 2), so its
    // label is read through the element's own class.
    MonoObject* second = mono_array_get(named, MonoObject*, 1);
    MonoString* label = nullptr;
    mono_field_get_value(second, InstanceField(second, "label"), &label);
    EXPECT_EQ("second", ScriptingStringToStdString(label));
    // What was not described keeps the class's default.
    EXPECT_EQ(0.0f, Field<float>(*behaviour, "ratio"));
}

// The accepting half of the class check: Int runs the FieldInt script, which is what the field
// value takes. The table below holds the refusing half, where the same field is given @Float.
TEST(ScriptFieldBuild, AReferenceToABehaviourIsCheckedAgainstTheFieldsScriptClass)
{
    EXPECT_EQ("", BuildText(kScripts + "object MonoBehaviour name=Holder\n  m_Script = @Behaviour.Script\n  value = @Int\n"));
}

const RefusalCase kScriptFieldErrors[] = {
    // Fields the class does not serialize.
    { "object MonoBehaviour\n  m_Script = @Everything.Script\n  secret = 1\n",
      "test.txt:31: FieldEverything has no field 'secret'" },
    { "object MonoBehaviour\n  m_Script = @Selection.Script\n  hiddenPrivate = 1\n",
      "test.txt:31: FieldSelection has no field 'hiddenPrivate'" },
    { "object MonoBehaviour\n  m_Script = @Selection.Script\n  unsignedInt = 1\n",
      "test.txt:31: FieldSelection has no field 'unsignedInt'" },
    { "object MonoBehaviour\n  m_Script = @Missing.Script\n  count = 1\n",
      "test.txt:31: MonoBehaviour has no field 'count' (its script's class 'NoSuchScript' is no MonoBehaviour or "
      "ScriptableObject of the loaded assemblies)" },
    // Values of the wrong kind.
    { "object MonoBehaviour\n  m_Script = @Everything.Script\n  number = \"five\"\n",
      "test.txt:31: 'number' takes an integer, not a string" },
    { "object MonoBehaviour\n  m_Script = @Everything.Script\n  small = 300\n",
      "test.txt:31: 300 is out of range for 'small' (UInt8)" },
    // A bool travels as a byte, but reads back as 0 or 1.
    { "object MonoBehaviour\n  m_Script = @Everything.Script\n  flag = 2\n",
      "test.txt:31: the engine reads 'flag' back as another value" },
    { "object MonoBehaviour\n  m_Script = @Everything.Script\n  v3 = (1, 2)\n",
      "test.txt:31: 'v3' takes 3 values, not 2" },
    { "object MonoBehaviour\n  m_Script = @Everything.Script\n  numbers = [1, \"two\"]\n",
      "test.txt:31: 'numbers[1]' takes an integer, not a string" },
    { "object MonoBehaviour\n  m_Script = @Everything.Script\n  text = 3\n",
      "test.txt:31: 'text' takes a string, not a number" },
    // References to objects of another class.
    { "object MonoBehaviour\n  m_Script = @Everything.Script\n  target = @Target.Transform\n",
      "test.txt:31: 'Target.Transform' is a Transform, but 'target' takes a GameObject" },
    { "object MonoBehaviour\n  m_Script = @Behaviour.Script\n  value = @Float\n",
      "test.txt:31: 'Float' is a FieldFloat, but 'value' takes a FieldInt" },
    { "object MonoBehaviour\n  m_Script = @Everything.Script\n  others = [@Int]\n",
      "test.txt:31: 'Int' is a FieldInt, but 'others[0]' takes a FieldEverything" },
};

TEST(ScriptFieldBuild, RefusesFieldsTheScriptDoesNotSerializeAndValuesOfTheWrongKind)
{
    for (const RefusalCase& c : kScriptFieldErrors)
    {
        SCOPED_TRACE(c.text);
        // The whole message is compared, so a build that succeeds fails the case as well, with an
        // empty string.
        EXPECT_EQ(c.message, BuildText(kScripts + c.text));
    }
}
} // namespace
