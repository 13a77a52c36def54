"""The binding generator on small descriptions: what it writes, and each refusal with its place."""

import contextlib
import io
import os
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "Tools", "BindingGenerator"))
import generate_bindings as generator  # noqa: E402

TABLE = """\
# row file calls classes
1 Utils             2 WWW:2
2 Math              3 Quaternion:3
3 Utils             1 ZorvaLogWriter:1
4 ZorvaEngineObject 3 Object:3
total 4 9
"""

TYPES = """\
int        scalar    int
float      scalar    float
bool       scalar    MonoBoolean  <mono/metadata/object.h>
string     reference MonoString*  <mono/metadata/object.h>
object     reference MonoObject*  <mono/metadata/object.h>
Object     reference MonoObject*  <mono/metadata/object.h>
Type       reference MonoReflectionType* <mono/metadata/object.h>
[]         reference MonoArray*   <mono/metadata/object.h>
Vector3    value     Vector3f     "Runtime/Math/Vector3.h"
Quaternion value     Quaternionf  "Runtime/Math/Quaternion.h"
Arguments  record    void
"""

OBJECT = """\
# The object base.
class ZorvaEngine.Object
file ZorvaEngineObject

private static bool CompareBaseObjects(Object lhs, Object rhs)
public string get_name()
public void set_name(string value)
"""

QUATERNION = """\
struct ZorvaEngine.Quaternion
file Math

private static Quaternion INTERNAL_CALL_AngleAxis(float angle, ref Vector3 axis)
public bool get_isIdentity()
"""

LOG_WRITER = """\
class ZorvaEngine.ZorvaLogWriter
file Utils

public static void WriteStringToZorvaLog(string text)
"""

IMPLEMENTATIONS = ["Math", "Utils", "ZorvaEngineObject"]


class Fixture:
    """A descriptions folder with the files above, some of them replaced."""

    def __init__(self, **replaced):
        self.folder = tempfile.TemporaryDirectory()
        files = {"RegistrationTable.txt": TABLE, "TypeMap.txt": TYPES, "Object.txt": OBJECT,
                 "Quaternion.txt": QUATERNION, "ZorvaLogWriter.txt": LOG_WRITER}
        for name, text in replaced.items():
            files[name.replace("_", ".")] = text
        for name, text in files.items():
            if text is not None:
                with open(self.path(name), "w", encoding="utf-8") as f:
                    f.write(textwrap.dedent(text))

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def bindings(self, implementations=IMPLEMENTATIONS):
        return generator.Bindings(self.folder.name, implementations)

    def close(self):
        self.folder.cleanup()


class RefusalTest(unittest.TestCase):
    def refuse(self, implementations=IMPLEMENTATIONS, **replaced):
        fixture = Fixture(**replaced)
        self.addCleanup(fixture.close)
        with self.assertRaises(generator.Refusal) as caught:
            fixture.bindings(implementations)
        return fixture, caught.exception

    def test_each_refusal_names_its_file_line_and_reason(self):
        cases = [
            # (what, replaced files, file refused, line, reason)
            ("unknown class",
             {"Object_txt": None, "Thing_txt": OBJECT.replace("ZorvaEngine.Object", "ZorvaEngine.Thing")},
             "Thing.txt", 2, "unknown class ZorvaEngine.Thing: RegistrationTable.txt has no such class"),
            ("unknown namespace of a known class",
             {"Object_txt": OBJECT.replace("ZorvaEngine.Object", "ZorvaEngineInternal.Object")},
             "Object.txt", 2, "unknown class ZorvaEngineInternal.Object: RegistrationTable.txt has no such class"),
            ("class in the wrong file",
             {"Object_txt": OBJECT.replace("file ZorvaEngineObject", "file Math")},
             "Object.txt", 3, "ZorvaEngine.Object is in file ZorvaEngineObject, not Math"),
            ("duplicate name",
             {"Object_txt": OBJECT + "public string get_name()\n"},
             "Object.txt", 8, "duplicate name ZorvaEngine.Object::get_name (first at line 6)"),
            ("more calls than the count",
             {"Object_txt": OBJECT + "public static void Destroy(Object obj, float t)\n"
                                     "public static void DestroyImmediate(Object obj, bool allowDestroyingAssets)\n"},
             "Object.txt", 8, "more calls than the 3 that RegistrationTable.txt gives ZorvaEngine.Object"),
            ("unknown parameter type",
             {"Object_txt": OBJECT.replace("Object lhs", "GameObject lhs")},
             "Object.txt", 5, "unknown type GameObject (parameter lhs of CompareBaseObjects): map it in TypeMap.txt"),
            ("unknown result type",
             {"Object_txt": OBJECT.replace("public string get_name()", "public Name get_name()")},
             "Object.txt", 6, "unknown type Name (result of get_name): map it in TypeMap.txt"),
            ("unknown array element type",
             {"ZorvaLogWriter_txt": LOG_WRITER.replace("string text", "Text[] text")},
             "ZorvaLogWriter.txt", 4, "unknown type Text[] (parameter text of WriteStringToZorvaLog): map it in TypeMap.txt"),
            ("file out of order",
             {"RegistrationTable_txt": TABLE.replace("3 Utils ", "4 Utils ").replace("4 ZorvaEngineObject", "3 ZorvaEngineObject")},
             "RegistrationTable.txt", 4, "file Utils out of order: row 4 where row 3 is due"),
        ]
        for what, replaced, file, line, reason in cases:
            with self.subTest(what):
                fixture, refusal = self.refuse(**replaced)
                self.assertEqual((fixture.path(file), line), (refusal.path, refusal.line))
                self.assertEqual(reason, refusal.reason)
                self.assertEqual("%s:%d: %s" % (fixture.path(file), line, reason), str(refusal))

    def test_the_more_specific_refusals(self):
        cases = [
            ("value type by value", {"Quaternion_txt": QUATERNION.replace("ref Vector3", "Vector3")},
             "Quaternion.txt", 4, "value type Vector3 of parameter axis crosses by ref or out"),
            ("record by value", {"ZorvaLogWriter_txt": LOG_WRITER.replace("string text", "Arguments arguments")},
             "ZorvaLogWriter.txt", 4, "value type Arguments of parameter arguments crosses by ref or out"),
            ("record as a result", {"ZorvaLogWriter_txt": LOG_WRITER.replace("void WriteStringToZorvaLog", "Arguments WriteStringToZorvaLog")},
             "ZorvaLogWriter.txt", 4, "record Arguments cannot be a result: it crosses by ref or out only"),
            ("unknown kind", {"TypeMap_txt": TYPES + "Thing blob void\n"},
             "TypeMap.txt", 12, "kind 'blob' is none of scalar, reference, value, record"),
            ("ref on a reference", {"ZorvaLogWriter_txt": LOG_WRITER.replace("string text", "ref Object text")},
             "ZorvaLogWriter.txt", 4, "Object of parameter text: ref and out are for value types, scalars and strings"),
            ("ref on an array", {"ZorvaLogWriter_txt": LOG_WRITER.replace("string text", "out int[] text")},
             "ZorvaLogWriter.txt", 4, "int[] of parameter text: ref and out are for value types, scalars and strings"),
            ("instance call of an unmapped value type",
             {"Quaternion_txt": None,
              "Mathf_txt": QUATERNION.replace("Quaternion", "Mathf", 1).replace("private static Quaternion", "private static Vector3"),
              "RegistrationTable_txt": TABLE.replace("Quaternion:3", "Mathf:3")},
             "Mathf.txt", 5, "instance call get_isIdentity of a value type: map Mathf in TypeMap.txt with its native type"),
            ("struct written as class", {"Quaternion_txt": QUATERNION.replace("struct", "class")},
             "Quaternion.txt", 1, "Quaternion is a value type in TypeMap.txt: write 'struct'"),
            ("class written as struct", {"Object_txt": OBJECT.replace("class ZorvaEngine", "struct ZorvaEngine")},
             "Object.txt", 2, "Object is not a value type in TypeMap.txt: write 'class'"),
            ("accessors of different types", {"Object_txt": OBJECT.replace("set_name(string value)", "set_name(int value)")},
             "Object.txt", 7, "accessors of property name differ (other at line 6)"),
            ("accessors of different visibility", {"Object_txt": OBJECT.replace("public void set_name", "private void set_name")},
             "Object.txt", 7, "accessors of property name differ (other at line 6)"),
            ("getter with a parameter", {"Object_txt": OBJECT.replace("get_name()", "get_name(int index)")},
             "Object.txt", 6, "getter get_name takes no parameters and has a result"),
            ("no visibility", {"Object_txt": OBJECT.replace("private static bool", "static bool")},
             "Object.txt", 5, "CompareBaseObjects needs exactly one of public, private, internal, protected"),
            ("static constructor", {"Object_txt": OBJECT + "public static .ctor()\n"},
             "Object.txt", 8, "a constructor is an instance member"),
            ("malformed entry", {"Object_txt": OBJECT.replace("get_name()", "get_name(")},
             "Object.txt", 6, "expected '<visibility> [static] [override] <result> <member>(<parameters>)'"),
            ("description in another file", {"Object_txt": None, "Base_txt": OBJECT},
             "Base.txt", 2, "the description of ZorvaEngine.Object belongs in Object.txt"),
            ("file without implementation", {"Object_txt": OBJECT},
             "Object.txt", 3, "file ZorvaEngineObject has no implementation file "
                              "Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineObject.cpp"),
            ("file total that disagrees", {"RegistrationTable_txt": TABLE.replace("2 Math              3", "2 Math 4")},
             "RegistrationTable.txt", 3, "file Math has 4 calls but its classes add up to 3"),
            ("total that disagrees", {"RegistrationTable_txt": TABLE.replace("total 4 9", "total 4 10")},
             "RegistrationTable.txt", 6, "the total says 4 classes and 10 calls; the rows hold 4 and 9"),
            ("type mapped twice", {"TypeMap_txt": TYPES + "int scalar long\n"},
             "TypeMap.txt", 12, "type int mapped twice (first at line 1)"),
            ("no receiver type", {"TypeMap_txt": TYPES.replace("object     reference MonoObject*  <mono/metadata/object.h>\n", "")},
             "TypeMap.txt", 1, "no reference mapping for object, the receiver of a class's instance calls"),
        ]
        for what, replaced, file, line, reason in cases:
            with self.subTest(what):
                implementations = IMPLEMENTATIONS
                if what == "file without implementation":
                    implementations = ["Math", "Utils"]
                fixture, refusal = self.refuse(implementations, **replaced)
                self.assertEqual((fixture.path(file), line, reason), (refusal.path, refusal.line, refusal.reason))

    def test_an_implementation_file_outside_the_table_is_refused(self):
        fixture = Fixture()
        self.addCleanup(fixture.close)
        with self.assertRaises(generator.Refusal) as caught:
            generator.Bindings(fixture.folder.name, IMPLEMENTATIONS + ["Extras"], "Impl")
        self.assertEqual("Impl/Extras.cpp:1: file Extras is not in RegistrationTable.txt", str(caught.exception))


class OutputTest(unittest.TestCase):
    def setUp(self):
        self.fixture = Fixture()
        self.addCleanup(self.fixture.close)
        self.outputs = self.fixture.bindings().outputs()

    def test_the_managed_part_declares_each_call_and_joins_accessors_into_one_property(self):
        text = self.outputs["managed/ZorvaEngine/Object.InternalCalls.cs"]
        self.assertIn("namespace ZorvaEngine\n{\n    public partial class Object\n    {\n", text)
        self.assertIn("        [MethodImpl(MethodImplOptions.InternalCall)]\n"
                      "        private static extern bool CompareBaseObjects(Object lhs, Object rhs);\n", text)
        self.assertIn("        public extern string name\n"
                      "        {\n"
                      "            [MethodImpl(MethodImplOptions.InternalCall)] get;\n"
                      "            [MethodImpl(MethodImplOptions.InternalCall)] set;\n"
                      "        }\n", text)
        self.assertNotIn("get_name", text)

    def test_a_value_type_part_is_a_struct_with_ref_arguments(self):
        text = self.outputs["managed/ZorvaEngine/Quaternion.InternalCalls.cs"]
        self.assertIn("    public partial struct Quaternion\n", text)
        self.assertIn("private static extern Quaternion INTERNAL_CALL_AngleAxis(float angle, ref Vector3 axis);", text)
        self.assertIn("public extern bool isIdentity\n", text)

    def test_scalars_cross_by_ref_and_out_as_pointers(self):
        fixture = Fixture(Quaternion_txt=QUATERNION.replace("public bool get_isIdentity()",
                                                            "private static void INTERNAL_CALL_ToAngle(ref Quaternion q, out float angle, ref int turns)"))
        self.addCleanup(fixture.close)
        outputs = fixture.bindings().outputs()
        self.assertIn("private static extern void INTERNAL_CALL_ToAngle(ref Quaternion q, out float angle, ref int turns);",
                      outputs["managed/ZorvaEngine/Quaternion.InternalCalls.cs"])
        self.assertIn('extern "C" void ZorvaEngine_Quaternion_INTERNAL_CALL_ToAngle(Quaternionf* q, float* angle, int* turns);',
                      outputs["Runtime/ExportGenerated/iPhonePlayer-armv7/Math.generated.h"])

    def test_a_string_crosses_by_ref_as_its_slot(self):
        fixture = Fixture(ZorvaLogWriter_txt=LOG_WRITER.replace("string text", "ref string text"))
        self.addCleanup(fixture.close)
        outputs = fixture.bindings().outputs()
        self.assertIn("public static extern void WriteStringToZorvaLog(ref string text);",
                      outputs["managed/ZorvaEngine/ZorvaLogWriter.InternalCalls.cs"])
        self.assertIn('extern "C" void ZorvaEngine_ZorvaLogWriter_WriteStringToZorvaLog(MonoString** text);',
                      outputs["Runtime/ExportGenerated/iPhonePlayer-armv7/Utils.generated.h"])

    def test_a_value_type_of_static_calls_alone_needs_no_type_mapping(self):
        mathf = "struct ZorvaEngine.Mathf\nfile Math\n\npublic static int NextPowerOfTwo(int value)\n"
        fixture = Fixture(Quaternion_txt=None, Mathf_txt=mathf,
                          RegistrationTable_txt=TABLE.replace("3 Quaternion:3", "3 Mathf:3"))
        self.addCleanup(fixture.close)
        outputs = fixture.bindings().outputs()
        self.assertIn("    public partial struct Mathf\n", outputs["managed/ZorvaEngine/Mathf.InternalCalls.cs"])
        self.assertIn('extern "C" int ZorvaEngine_Mathf_NextPowerOfTwo(int value);',
                      outputs["Runtime/ExportGenerated/iPhonePlayer-armv7/Math.generated.h"])

    def test_a_record_of_static_calls_is_a_struct_and_crosses_as_its_data(self):
        arguments = ("struct ZorvaEngine.Arguments\nfile Math\n\n"
                     "private static void INTERNAL_CALL_Fill(out Arguments arguments, Object owner)\n")
        fixture = Fixture(Quaternion_txt=None, Arguments_txt=arguments,
                          RegistrationTable_txt=TABLE.replace("3 Quaternion:3", "3 Arguments:3"))
        self.addCleanup(fixture.close)
        outputs = fixture.bindings().outputs()
        self.assertIn("    public partial struct Arguments\n", outputs["managed/ZorvaEngine/Arguments.InternalCalls.cs"])
        self.assertIn('extern "C" void ZorvaEngine_Arguments_INTERNAL_CALL_Fill(void* arguments, MonoObject* owner);',
                      outputs["Runtime/ExportGenerated/iPhonePlayer-armv7/Math.generated.h"])
        # Its calls stay static: the runtime's record has no native receiver.
        instance = arguments.replace("private static void INTERNAL_CALL_Fill(out Arguments arguments, Object owner)",
                                     "public int get_count()")
        refused = Fixture(Quaternion_txt=None, Arguments_txt=instance,
                          RegistrationTable_txt=TABLE.replace("3 Quaternion:3", "3 Arguments:3"))
        self.addCleanup(refused.close)
        with self.assertRaises(generator.Refusal) as caught:
            refused.bindings()
        self.assertEqual((refused.path("Arguments.txt"), 4), (caught.exception.path, caught.exception.line))
        self.assertIn("instance call get_count of a value type", caught.exception.reason)

    def test_constructors_and_overrides(self):
        fixture = Fixture(Object_txt=OBJECT.replace("public string get_name()", "public .ctor()")
                          .replace("public void set_name(string value)", "public override string ToString()"))
        self.addCleanup(fixture.close)
        outputs = fixture.bindings().outputs()
        text = outputs["managed/ZorvaEngine/Object.InternalCalls.cs"]
        self.assertIn("[MethodImpl(MethodImplOptions.InternalCall)]\n        public extern Object();", text)
        self.assertIn("public override extern string ToString();", text)
        header = outputs["Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineObject.generated.h"]
        self.assertIn('extern "C" void ZorvaEngine_Object_ctor(MonoObject* self);', header)
        self.assertIn('extern "C" MonoString* ZorvaEngine_Object_ToString(MonoObject* self);', header)

    def test_a_constructor_call_may_take_parameters(self):
        fixture = Fixture(Object_txt=OBJECT.replace("public string get_name()", "public .ctor(string url, int version)"))
        self.addCleanup(fixture.close)
        outputs = fixture.bindings().outputs()
        text = outputs["managed/ZorvaEngine/Object.InternalCalls.cs"]
        self.assertIn("public extern Object(string url, int version);", text)
        header = outputs["Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineObject.generated.h"]
        self.assertIn('extern "C" void ZorvaEngine_Object_ctor(MonoObject* self, MonoString* url, int version);', header)

    def test_prototypes_use_the_native_types(self):
        header = self.outputs["Runtime/ExportGenerated/iPhonePlayer-armv7/Math.generated.h"]
        lines = header.splitlines()
        self.assertEqual("#pragma once", lines[1])
        # The headers of the types used, the runtime's first.
        self.assertEqual(['#include <mono/metadata/object.h>', '#include "Runtime/Math/Quaternion.h"',
                          '#include "Runtime/Math/Vector3.h"'], [l for l in lines if l.startswith("#include")])
        expected = [
            # Value types by pointer in, by value out.
            'extern "C" Quaternionf ZorvaEngine_Quaternion_INTERNAL_CALL_AngleAxis(float angle, Vector3f* axis);',
            # A value type's own instance call gets the value's address.
            'extern "C" MonoBoolean ZorvaEngine_Quaternion_get_isIdentity(Quaternionf* self);',
        ]
        for prototype in expected:
            self.assertIn(prototype, lines)
        object_header = self.outputs["Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineObject.generated.h"]
        self.assertIn('extern "C" void ZorvaEngine_Object_set_name(MonoObject* self, MonoString* value);', object_header)

    def test_a_record_crosses_as_the_address_of_its_data_and_its_size_is_not_checked(self):
        fixture = Fixture(ZorvaLogWriter_txt=LOG_WRITER.replace("string text", "ref Arguments arguments"))
        self.addCleanup(fixture.close)
        outputs = fixture.bindings().outputs()
        header = outputs["Runtime/ExportGenerated/iPhonePlayer-armv7/Utils.generated.h"]
        self.assertIn('extern "C" void ZorvaEngine_ZorvaLogWriter_WriteStringToZorvaLog(void* arguments);', header)
        managed = outputs["managed/ZorvaEngine/ZorvaLogWriter.InternalCalls.cs"]
        self.assertIn("public static extern void WriteStringToZorvaLog(ref Arguments arguments);", managed)
        registration = outputs["Runtime/ExportGenerated/InternalCallRegistration.cpp"]
        self.assertNotIn('"Arguments"', registration)

    def test_arrays_of_any_rank_cross_as_arrays_and_keep_their_rank_in_the_managed_part(self):
        fixture = Fixture(ZorvaLogWriter_txt=LOG_WRITER.replace(
            "public static void WriteStringToZorvaLog(string text)",
            "public static float[,] WriteStringToZorvaLog(int[] a, float[,,] b)"))
        self.addCleanup(fixture.close)
        outputs = fixture.bindings().outputs()
        header = outputs["Runtime/ExportGenerated/iPhonePlayer-armv7/Utils.generated.h"]
        self.assertIn('extern "C" MonoArray* ZorvaEngine_ZorvaLogWriter_WriteStringToZorvaLog(MonoArray* a, MonoArray* b);',
                      header)
        managed = outputs["managed/ZorvaEngine/ZorvaLogWriter.InternalCalls.cs"]
        self.assertIn("public static extern float[,] WriteStringToZorvaLog(int[] a, float[,,] b);", managed)
        # An array of an unmapped element type stays unknown, whatever its rank.
        unmapped = Fixture(ZorvaLogWriter_txt=LOG_WRITER.replace("string text", "Vector2[,] values"))
        self.addCleanup(unmapped.close)
        with self.assertRaises(generator.Refusal) as caught:
            unmapped.bindings()
        self.assertIn("unknown type Vector2[,]", caught.exception.reason)

    def test_registrations_run_file_by_file_with_each_group_of_a_file_in_its_place(self):
        text = self.outputs["Runtime/ExportGenerated/InternalCallRegistration.cpp"]
        rows = [line.strip() for line in text.splitlines() if line.strip().startswith('{ "') and "reinterpret_cast" in line]
        self.assertEqual([
            '{ "Math", "ZorvaEngine.Quaternion::INTERNAL_CALL_AngleAxis", reinterpret_cast<const void*>(&ZorvaEngine_Quaternion_INTERNAL_CALL_AngleAxis) },',
            '{ "Math", "ZorvaEngine.Quaternion::get_isIdentity", reinterpret_cast<const void*>(&ZorvaEngine_Quaternion_get_isIdentity) },',
            '{ "Utils", "ZorvaEngine.ZorvaLogWriter::WriteStringToZorvaLog", reinterpret_cast<const void*>(&ZorvaEngine_ZorvaLogWriter_WriteStringToZorvaLog) },',
            '{ "ZorvaEngineObject", "ZorvaEngine.Object::CompareBaseObjects", reinterpret_cast<const void*>(&ZorvaEngine_Object_CompareBaseObjects) },',
            '{ "ZorvaEngineObject", "ZorvaEngine.Object::get_name", reinterpret_cast<const void*>(&ZorvaEngine_Object_get_name) },',
            '{ "ZorvaEngineObject", "ZorvaEngine.Object::set_name", reinterpret_cast<const void*>(&ZorvaEngine_Object_set_name) },',
        ], rows)
        calls = [line.strip() for line in text.splitlines() if line.startswith("    Register_")]
        self.assertEqual(["Register_ZorvaEngine_Quaternion_INTERNAL_CALL_AngleAxis();",
                          "Register_ZorvaEngine_Quaternion_get_isIdentity();",
                          "Register_ZorvaEngine_ZorvaLogWriter_WriteStringToZorvaLog();",
                          "Register_ZorvaEngine_Object_CompareBaseObjects();",
                          "Register_ZorvaEngine_Object_get_name();",
                          "Register_ZorvaEngine_Object_set_name();"], calls)
        self.assertIn('static const char* const kFiles[] = { "Utils", "Math", "Utils", "ZorvaEngineObject" };', text)
        self.assertIn('const char* const kOrder_ZorvaEngine_Object[] = { "CompareBaseObjects", "get_name", "set_name" };', text)
        self.assertIn('{ "ZorvaEngine", "Quaternion", sizeof(Quaternionf) },', text)
        self.assertIn('{ "ZorvaEngine", "Vector3", sizeof(Vector3f) },', text)

    def test_the_bindings_services_are_installed_after_every_call_is_registered(self):
        text = self.outputs["Runtime/ExportGenerated/InternalCallRegistration.cpp"]
        body = text[text.index("void RegisterAllInternalCalls()"):]
        body = body[:body.index("\n}\n")]
        steps = [line.strip() for line in body.splitlines() if line.startswith("    ")]
        self.assertEqual("InstallBindingServices();", steps[-1])
        self.assertEqual(1, sum(1 for step in steps if step == "InstallBindingServices();"))

    def test_the_summary_counts_bound_calls_and_names_complete_classes(self):
        bindings = self.fixture.bindings()
        self.assertEqual("Internal calls bound: 6 of 9; classes complete: 2 of 4 (ZorvaEngine.Object, ZorvaEngine.ZorvaLogWriter)",
                         generator.summary(bindings.table, bindings.descriptions))


class MainTest(unittest.TestCase):
    def run_main(self, fixture):
        implementations = os.path.join(fixture.folder.name, "impl")
        os.makedirs(implementations, exist_ok=True)
        for name in IMPLEMENTATIONS:
            open(os.path.join(implementations, name + ".cpp"), "w").close()
        output = os.path.join(fixture.folder.name, "out")
        stdout, stderr = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(stdout), contextlib.redirect_stderr(stderr):
            status = generator.main(["--descriptions", fixture.folder.name, "--implementations", implementations,
                                     "--output", output, "--stamp", os.path.join(output, "stamp")])
        return status, stdout.getvalue(), stderr.getvalue(), output

    def test_a_refusal_ends_with_status_1_and_writes_nothing(self):
        fixture = Fixture(Object_txt=OBJECT.replace("Object lhs", "Thing lhs"))
        self.addCleanup(fixture.close)
        status, stdout, stderr, output = self.run_main(fixture)
        self.assertEqual(1, status)
        self.assertEqual("%s:5: unknown type Thing (parameter lhs of CompareBaseObjects): map it in TypeMap.txt\n"
                         % fixture.path("Object.txt"), stderr)
        self.assertFalse(os.path.exists(output))

    def test_a_run_writes_every_file_and_rewrites_only_changed_ones(self):
        fixture = Fixture()
        self.addCleanup(fixture.close)
        status, stdout, _, output = self.run_main(fixture)
        self.assertEqual(0, status)
        self.assertTrue(stdout.startswith("Internal calls bound: 6 of 9"))
        written = sorted(os.path.relpath(os.path.join(d, f), output) for d, _, fs in os.walk(output) for f in fs)
        self.assertEqual(["Runtime/ExportGenerated/InternalCallRegistration.cpp",
                          "Runtime/ExportGenerated/iPhonePlayer-armv7/Math.generated.h",
                          "Runtime/ExportGenerated/iPhonePlayer-armv7/Utils.generated.h",
                          "Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineObject.generated.h",
                          "managed/ZorvaEngine/Object.InternalCalls.cs",
                          "managed/ZorvaEngine/Quaternion.InternalCalls.cs",
                          "managed/ZorvaEngine/ZorvaLogWriter.InternalCalls.cs",
                          "stamp"], written)
        managed = os.path.join(output, "managed/ZorvaEngine/Object.InternalCalls.cs")
        other = os.path.join(output, "managed/ZorvaEngine/ZorvaLogWriter.InternalCalls.cs")
        os.utime(managed, (1, 1))
        os.utime(other, (1, 1))
        with open(fixture.path("Object.txt"), "w", encoding="utf-8") as f:
            f.write(OBJECT.replace("Object lhs", "Object first"))
        self.assertEqual(0, self.run_main(fixture)[0])
        self.assertNotEqual(1, os.stat(managed).st_mtime)
        self.assertEqual(1, os.stat(other).st_mtime)
        with open(managed, encoding="utf-8") as f:
            self.assertIn("private static extern bool CompareBaseObjects(Object first, Object rhs);", f.read())


class ProjectDescriptionsTest(unittest.TestCase):
    """The project's own descriptions, as the build reads them."""

    ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "..")
    AUDIO = {"AudioSettings": 4, "AudioClip": 5, "AudioListener": 8, "AudioSource": 51, "AudioReverbZone": 34,
             "AudioLowPassFilter": 4, "AudioHighPassFilter": 4, "AudioDistortionFilter": 2, "AudioEchoFilter": 8,
             "AudioChorusFilter": 16, "AudioReverbFilter": 32}

    def test_the_audio_calls_are_all_bound_in_base_class_and_their_classes_complete(self):
        descriptions = os.path.join(self.ROOT, "Runtime", "ExportGenerated", "Descriptions")
        implementations = os.path.join(self.ROOT, "Runtime", "ExportGenerated", "iPhonePlayer-armv7")
        files = sorted(os.path.splitext(n)[0] for n in os.listdir(implementations) if n.endswith(".cpp"))
        bindings = generator.Bindings(descriptions, files, implementations)
        audio = {d.name: d for d in bindings.descriptions if d.name in self.AUDIO}
        self.assertEqual(sorted(self.AUDIO), sorted(audio))
        self.assertEqual(168, sum(len(d.entries) for d in audio.values()))
        text = generator.summary(bindings.table, bindings.descriptions)
        complete = text.split("(", 1)[1].rstrip(")").split(", ")
        for name, count in self.AUDIO.items():
            self.assertEqual(count, len(audio[name].entries), name)
            self.assertEqual("BaseClass", audio[name].file, name)
            self.assertIn("ZorvaEngine." + name, complete)

    def test_the_animations_file_binds_all_its_calls(self):
        descriptions = os.path.join(self.ROOT, "Runtime", "ExportGenerated", "Descriptions")
        implementations = os.path.join(self.ROOT, "Runtime", "ExportGenerated", "iPhonePlayer-armv7")
        files = sorted(os.path.splitext(n)[0] for n in os.listdir(implementations) if n.endswith(".cpp"))
        bindings = generator.Bindings(descriptions, files, implementations)
        row = next(r for r in bindings.table.rows if r.file == "Animations")
        self.assertEqual(105, row.calls)
        bound = {d.full_name: len(d.entries) for d in bindings.descriptions}
        for table_class in row.classes:
            self.assertEqual(table_class.count, bound.get(table_class.full_name, 0), table_class.full_name)
        complete = generator.summary(bindings.table, bindings.descriptions).split("(", 1)[1].rstrip(")").split(", ")
        for name in ("Animation", "AnimationClip", "AnimationCurve", "AnimationEvent", "AnimationState"):
            self.assertIn("ZorvaEngine." + name, complete)

    def test_the_physics_file_binds_the_queries_bodies_colliders_and_materials_completely(self):
        descriptions = os.path.join(self.ROOT, "Runtime", "ExportGenerated", "Descriptions")
        implementations = os.path.join(self.ROOT, "Runtime", "ExportGenerated", "iPhonePlayer-armv7")
        files = sorted(os.path.splitext(n)[0] for n in os.listdir(implementations) if n.endswith(".cpp"))
        bindings = generator.Bindings(descriptions, files, implementations)
        expected = {"Physics": 27, "RaycastHit": 1, "Rigidbody": 62, "ConstantForce": 8, "Collider": 12,
                    "BoxCollider": 4, "SphereCollider": 4, "CapsuleCollider": 8, "MeshCollider": 6,
                    "RaycastCollider": 4, "PhysicMaterial": 17}
        bound = {d.name: d for d in bindings.descriptions if d.name in expected}
        complete = generator.summary(bindings.table, bindings.descriptions).split("(", 1)[1].rstrip(")").split(", ")
        for name, count in expected.items():
            with self.subTest(name):
                self.assertEqual(count, len(bound[name].entries))
                self.assertEqual("Physics", bound[name].file)
                self.assertIn("ZorvaEngine." + name, complete)

    def test_the_terrain_file_binds_its_112_calls_and_the_networking_file_its_113_so_every_call_is_bound(self):
        descriptions = os.path.join(self.ROOT, "Runtime", "ExportGenerated", "Descriptions")
        implementations = os.path.join(self.ROOT, "Runtime", "ExportGenerated", "iPhonePlayer-armv7")
        files = sorted(os.path.splitext(n)[0] for n in os.listdir(implementations) if n.endswith(".cpp"))
        bindings = generator.Bindings(descriptions, files, implementations)
        row = next(r for r in bindings.table.rows if r.file == "Terrain")
        self.assertEqual(112, row.calls)
        bound = {d.full_name: len(d.entries) for d in bindings.descriptions}
        for table_class in row.classes:
            self.assertEqual(table_class.count, bound.get(table_class.full_name, 0), table_class.full_name)
        networking = next(r for r in bindings.table.rows if r.file == "Networking")
        self.assertEqual(113, networking.calls)
        for table_class in networking.classes:
            self.assertEqual(table_class.count, bound.get(table_class.full_name, 0), table_class.full_name)
        self.assertEqual(bindings.table.total_calls, sum(bound.values()))


if __name__ == "__main__":
    unittest.main()
