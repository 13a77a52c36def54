/*
 * Pins down how a behaviour's script fields are serialized: which fields are chosen, the bytes
 * they write, the type-tree nodes that describe them, what reading puts back and how references
 * are remapped. A typical test makes a behaviour of a test class, compares its tree dump and its
 * written bytes with literal text, then reads the bytes into a second behaviour and writes that
 * one again. Bytes and tree are checked side by side because both describe one layout. The fixture
 * destroys the behaviours it made, and trace and log text is compared right after the passes that
 * produced it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Mono/ScriptFieldTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TypeTreeWalk.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

// Little-endian floats of the zoo's values.
const char* const k0 = "00 00 00 00";
const char* const k05 = "00 00 00 3F";
const char* const k1 = "00 00 80 3F";
const char* const k2 = "00 00 00 40";
const char* const k3 = "00 00 40 40";
const char* const k4 = "00 00 80 40";
// The int that follows many of the values, 0x01020304. Its four bytes all differ, so padding of
// the wrong length in front of it shows up as a shift.
const char* const kAfter = "04 03 02 01";

// A list's backing array and its count; null for what is not a list.
MonoArray* ListBackingArray(MonoObject* list, int& count)
{
    MonoClassField* items = nullptr;
    MonoClassField* countField = nullptr;
    // Stays -1 when the object is null or its class is not a list, so a caller cannot mistake that
    // for an empty list.
    count = -1;
    if (list == nullptr || !GetScriptListFields(mono_object_get_class(list), items, countField))
        return nullptr;
    MonoArray* backing = nullptr;
    mono_field_get_value(list, items, &backing);
    // The array's length is the list's capacity and may exceed this count, which is why callers
    // get both.
    mono_field_get_value(list, countField, &count);
    return backing;
}

std::string Join(std::initializer_list<std::string> parts)
{
    std::string out;
    // The separator goes in only once there is text, so Join({ k1, k2 }) gives "00 00 80 3F 00 00
    // 00 40" with no blank at either end.
    for (const std::string& part : parts)
        out += (out.empty() ? "" : " ") + part;
    return out;
}

// The nodes of a value of four floats named after the children.
std::string FourFloats(const char* type, const char* flags, const char* childFlags, const char* names[4], const char* version = "")
{
    // A dump line is the name, type, byte size and flags, then the version if there is one: the
    // rectangle's first line reads "value Rectf 16 0x800 v2". Children follow, indented by two
    // more spaces.
    std::string out = std::string("value ") + type + " 16 " + flags + version + "\n";
    for (int i = 0; i < 4; ++i)
        out += std::string("  ") + names[i] + " float 4 " + childFlags + "\n";
    return out;
}

const char* kXYZW[4] = { "x", "y", "z", "w" };
const char* kRect[4] = { "x", "y", "width", "height" };
const char* kRGBA[4] = { "r", "g", "b", "a" };

std::string MatrixTree(const std::string& indent, const std::string& name)
{
    // Sixteen floats of 4 bytes make the 64. The row is the outer loop, so e01 follows e00 and e10
    // comes fifth. The indent lets the same text serve as a field and as an array element.
    std::string out = indent + name + " Matrix4x4f 64 0x800\n";
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out += indent + "  e" + std::to_string(row) + std::to_string(column) + " float 4 0x800\n";
    return out;
}

// Below the string node: a count and then its bytes. The array's length varies, so its size is
// given as -1.
const std::string kStringNodes = "  Array Array -1 0x4800\n"
                                 "    size SInt32 4 0x800\n"
                                 "    data char 1 0x800\n";

typedef ScriptFieldFixture ScriptFieldTest;

struct FieldKindCase
{
    const char* className;
    // What the class writes with its own initial values; the test sets no field itself.
    std::string bytes;
    std::string tree;
};

TEST_F(ScriptFieldTest, EveryFieldKindHasItsBytesAndItsNodes)
{
    // Numbers are little-endian: "FE FF FF FF" is -2 and "2C 01 00 00" is 300. The curve is a
    // count of 2, two keys of four floats each and two infinity codes, 4 + 32 + 8 = 44 bytes.
    // FieldPair is described with size 5, its int and its byte added up, although padding after
    // the byte makes it take 8 bytes in the stream.
    const FieldKindCase cases[] = {
        // A bool or byte is one byte, then zeros to the next multiple of 4.
        { "FieldBool", Join({ "01 00 00 00", kAfter }), "value UInt8 1 0x4900\nafter int 4 0x800\n" },
        { "FieldByte", Join({ "AB 00 00 00", kAfter }), "value UInt8 1 0x4900\nafter int 4 0x800\n" },
        { "FieldByteEnum", Join({ "07 00 00 00", kAfter }), "value UInt8 1 0x4800\nafter int 4 0x800\n" },
        { "FieldInt", "FE FF FF FF", "value int 4 0x800\n" },
        { "FieldIntEnum", "2C 01 00 00", "value int 4 0x800\n" },
        { "FieldFloat", "00 00 C0 3F", "value float 4 0x800\n" },
        { "FieldDouble", "00 00 00 00 00 00 02 40", "value double 8 0x800\n" },
        // "h\u00e9": three UTF-8 bytes, then alignment.
        { "FieldString", Join({ "03 00 00 00 68 C3 A9 00", kAfter }),
          "value string -1 0x8800\n" + kStringNodes + "after int 4 0x800\n" },
        { "FieldNullString", "00 00 00 00", "value string -1 0x8800\n" + kStringNodes },
        { "FieldVector2", Join({ k1, k2 }), "value Vector2f 8 0x800\n  x float 4 0x800\n  y float 4 0x800\n" },
        { "FieldVector3", Join({ k1, k2, k3 }),
          "value Vector3f 12 0x2800\n  x float 4 0x2800\n  y float 4 0x2800\n  z float 4 0x2800\n" },
        { "FieldVector4", Join({ k1, k2, k3, k4 }), FourFloats("Vector4f", "0x2800", "0x2800", kXYZW) },
        { "FieldRect", Join({ k1, k2, k3, k4 }), FourFloats("Rectf", "0x800", "0x800", kRect, " v2") },
        { "FieldQuaternion", Join({ k0, k0, k0, k1 }), FourFloats("Quaternionf", "0x2800", "0x2800", kXYZW) },
        { "FieldColor", Join({ k0, k05, k1, k2 }), FourFloats("ColorRGBA", "0x2800", "0x2801", kRGBA) },
        { "FieldColor32", "01 02 03 04", "value ColorRGBA 4 0x2800 v2\n  rgba UInt32 4 0x2801\n" },
        { "FieldLayerMask", "21 00 00 00", "value BitField 4 0x800 v2\n  m_Bits UInt32 4 0x801\n" },
        // The matrix goes by rows: e00 e01 e02 e03 e10 ..., here 0 to 15.
        { "FieldMatrix",
          Join({ k0, k1, k2, k3, k4, "00 00 A0 40", "00 00 C0 40", "00 00 E0 40", "00 00 00 41", "00 00 10 41",
                 "00 00 20 41", "00 00 30 41", "00 00 40 41", "00 00 50 41", "00 00 60 41", "00 00 70 41" }),
          MatrixTree("", "value") },
        { "FieldCurve",
          Join({ "02 00 00 00", k0, k1, k0, k0, k1, k2, k05, "00 00 00 BF", "02 00 00 00", "02 00 00 00" }),
          "value AnimationCurve -1 0x800 v2\n"
          "  m_Curve vector -1 0x801\n"
          "    Array Array -1 0x801\n"
          "      size SInt32 4 0x801\n"
          "      data Keyframe 16 0x801\n"
          "        time float 4 0x801\n"
          "        value float 4 0x801\n"
          "        inSlope float 4 0x801\n"
          "        outSlope float 4 0x801\n"
          "  m_PreInfinity int 4 0x801\n"
          "  m_PostInfinity int 4 0x801\n" },
        // A nested object has no node or marker of its own in the stream.
        { "FieldNested", "05 00 00 00 01 00 00 00 09 00 00 00",
          "value FieldPair 5 0x8800\n  first int 4 0x800\n  second UInt8 1 0x4900\nafter int 4 0x800\n" },
    };
    for (const FieldKindCase& c : cases)
    {
        SCOPED_TRACE(c.className);
        MonoBehaviour* behaviour = Make(c.className);
        ASSERT_NE(nullptr, behaviour->GetInstance());
        // The tree is taken before the write, from the same instance, so both describe one set of
        // values.
        EXPECT_EQ(c.tree, ScriptFieldTreeDump(*behaviour));
        EXPECT_EQ(c.bytes, Hex(WriteScriptFields(*behaviour)));
    }
}

TEST_F(ScriptFieldTest, ReadingTakesTheBytesBackIntoAFreshInstance)
{
    const char* const classes[] = { "FieldBool", "FieldByte", "FieldByteEnum", "FieldIntEnum", "FieldDouble", "FieldString",
                                    "FieldVector3", "FieldRect", "FieldColor32", "FieldLayerMask", "FieldMatrix", "FieldCurve",
                                    "FieldNested" };
    for (const char* className : classes)
    {
        SCOPED_TRACE(className);
        const std::vector<uint8_t> written = WriteScriptFields(*Make(className));
        // Zeros of the same length, read, then the stored bytes read over them.
        MonoBehaviour* fresh = Make(className);
        ReadScriptFields(*fresh, std::vector<uint8_t>(written.size(), 0));
        // A fresh instance already writes the expected bytes, so without this step a read that
        // stored nothing would pass. The zero read's return value is not compared because zeros
        // can use up less: of FieldString's 12 bytes, a zero length and the int after it take 8.
        EXPECT_NE(Hex(written), Hex(WriteScriptFields(*fresh)));
        // The returned count must cover the whole stream; stopping early would mean that the
        // reader and the writer disagree on the layout.
        EXPECT_EQ(written.size(), ReadScriptFields(*fresh, written));
        EXPECT_EQ(Hex(written), Hex(WriteScriptFields(*fresh)));
    }
}

TEST_F(ScriptFieldTest, AnyNonZeroByteReadsAsTrue)
{
    MonoBehaviour* behaviour = Make("FieldBool");
    ReadScriptFields(*behaviour, FromHex("7F 00 00 00 00 00 00 00"));
    // Looked at as a raw byte: the 7F of the stream has to be stored as 1, not copied into the
    // managed bool as it is.
    EXPECT_EQ(1, GetFieldValue<uint8_t>(*behaviour, "value"));
}

TEST_F(ScriptFieldTest, NullStringsAndCurvesAreWrittenEmptyAndReadBackAsObjects)
{
    MonoBehaviour* strings = Make("FieldNullString");
    EXPECT_EQ(nullptr, GetFieldObject(*strings, "value"));
    // The null string is written as a zero length. Reading that length back makes an empty string
    // object, so null does not survive the round trip.
    ReadScriptFields(*strings, WriteScriptFields(*strings));
    MonoString* text = reinterpret_cast<MonoString*>(GetFieldObject(*strings, "value"));
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(0, mono_string_length(text));

    // Every pass makes a missing curve; the type tree pass too.
    MonoBehaviour* curves = Make("FieldNullCurve");
    EXPECT_EQ(nullptr, GetFieldObject(*curves, "value"));
    ScriptFieldTreeDump(*curves);
    MonoObject* curve = GetFieldObject(*curves, "value");
    ASSERT_NE(nullptr, curve);
    // The managed curve's first field holds the pointer to its native curve, so the pass must have
    // made both halves, not just the managed object.
    EXPECT_NE(nullptr, ScriptingObjectFirstField(curve));
    // A curve made by a pass has no keys and carries the code 2 at both ends.
    EXPECT_EQ(Join({ "00 00 00 00", "02 00 00 00", "02 00 00 00" }), Hex(WriteScriptFields(*curves)));
    // The stream holds the internal wrap codes: 1 repeat, 0 ping-pong.
    ReadScriptFields(*curves, FromHex(Join({ "01 00 00 00", k1, k2, k3, k4, "01 00 00 00", "00 00 00 00" })));
    const AnimationCurve& native = *static_cast<AnimationCurve*>(ScriptingObjectFirstField(GetFieldObject(*curves, "value")));
    ASSERT_EQ(1, native.GetKeyCount());
    // The fourth float of the key, after time, value and inSlope, so k4 comes out as 4.
    EXPECT_EQ(4.0f, native.GetKey(0).outSlope);
    EXPECT_EQ(AnimationCurve::kInternalRepeat, native.m_PreInfinity);
    EXPECT_EQ(AnimationCurve::kInternalPingPong, native.m_PostInfinity);
    // The getters translate the internal codes, so the public names are checked beside the raw
    // members: the stored 1 reads as loop and the stored 0 as ping-pong.
    EXPECT_EQ(AnimationCurve::kWrapLoop, native.GetPreInfinity());
    EXPECT_EQ(AnimationCurve::kWrapPingPong, native.GetPostInfinity());
}

TEST_F(ScriptFieldTest, TextThatIsNotUTF8ReadsAsTheEmptyString)
{
    struct
    {
        // C3 opens a two-byte character, but 28 cannot continue one, and FF does not occur in
        // UTF-8 at all. The third text is valid although it has a zero in the middle, and its
        // length of 4 shows that the text is not cut off there.
        const char* bytes;
        int length;
    } const cases[] = {
        { "02 00 00 00 C3 28 00 00", 0 },
        { "01 00 00 00 FF 00 00 00", 0 },
        { "04 00 00 00 61 00 62 63", 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        // This class starts with a null string, so an empty string afterwards can only have come
        // from the read.
        MonoBehaviour* behaviour = Make("FieldNullString");
        ReadScriptFields(*behaviour, FromHex(c.bytes));
        MonoString* text = reinterpret_cast<MonoString*>(GetFieldObject(*behaviour, "value"));
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(c.length, mono_string_length(text));
    }
}

// ---------------------------------------------------------------- which fields

std::vector<std::string> TopLevelFields(MonoBehaviour& behaviour)
{
    // Built like ScriptFieldTreeDump, but only the names directly below the root are kept, in the
    // order in which the walk visited them. Fields inside nested objects do not appear.
    TypeTree root;
    TypeTreeBuilder builder(root, 0);
    builder.BeginNode("Base", "MonoBehaviour", nullptr, 0);
    behaviour.TransferScriptFieldsForTypeTree(builder);
    builder.EndNode();
    std::vector<std::string> names;
    for (const TypeTree& child : root.m_Children)
        names.push_back(child.m_Name);
    return names;
}

TEST_F(ScriptFieldTest, SelectionRulesPerClassLevel)
{
    const struct
    {
        const char* className;
        std::vector<std::string> fields;
    } cases[] = {
        // Non-public fields only with SerializeField; static, readonly, const,
        // not-serialized, the integer kinds other than int and byte, object,
        // script structs, classes that cannot nest, dictionaries, arrays of
        // arrays, lists of lists, arrays of structs and square arrays never.
        { "FieldSelection", { "shownPrivate", "shownProtected", "shownInternal", "shownProtectedInternal", "open", "last" } },
        // The attribute counts for the class that carries it, not for the classes derived from it.
        { "FieldPrivateDerived", { "basePrivate", "baseProtected", "baseInternal", "basePublic", "ownShown", "ownPublic" } },
        { "FieldPrivateAgain",
          { "basePrivate", "baseProtected", "baseInternal", "basePublic", "ownShown", "ownPublic", "againPrivate" } },
        // Base fields first; MonoBehaviour's own are never visited.
        { "FieldDerived", { "fromBase", "fromDerived" } },
        { "FieldSelfNesting", { "node" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.className);
        // The lists are compared in order, so a derived field visited ahead of a base field fails
        // just as a missing one does.
        EXPECT_EQ(c.fields, TopLevelFields(*Make(c.className)));
    }
}

TEST_F(ScriptFieldTest, AnEnumOverShortIsReportedInEachTransferAndTheNextFieldGoesOn)
{
    MonoBehaviour* behaviour = Make("FieldShortEnum");
    std::vector<uint8_t> bytes;
    {
        LogCapture log;
        EXPECT_EQ("before int 4 0x800\nafter int 4 0x800\n", ScriptFieldTreeDump(*behaviour));
        bytes = WriteScriptFields(*behaviour);
        EXPECT_EQ(bytes.size(), ReadScriptFields(*behaviour, bytes));
        RemapObjectReferences(*behaviour, nullptr, 0, 0);
        const std::vector<CapturedLogEntry> entries = log.Entries();
        // One report from each of the four passes above: tree, write, read and remap.
        ASSERT_EQ(4u, entries.size());
        for (const CapturedLogEntry& entry : entries)
        {
            EXPECT_EQ("Unsupported enum type: value", entry.message);
            EXPECT_EQ("Runtime/Mono/MonoBehaviourSerialization", entry.file);
            EXPECT_EQ(467, entry.line);
            EXPECT_EQ(kLogModeError, entry.mode);
        }
    }
    // The int before is 1 and the int after is 2, with nothing between them. The enum leaves no
    // bytes, just as it left no node, so tree and stream still agree.
    EXPECT_EQ("01 00 00 00 02 00 00 00", Hex(bytes));
}

TEST_F(ScriptFieldTest, TwoClassesHoldingEachOtherNestDownToDepthEight)
{
    MonoBehaviour* behaviour = Make("FieldDepth");
    // Depth 1 is the behaviour's field; the object at depth 8 stops at its
    // first field that would nest another object.
    std::string expected;
    // Odd depths hold a FieldChainA and even ones a FieldChainB. The text starts "chain
    // FieldChainA|  a|  next FieldChainB|    b", each depth adding two spaces.
    for (int depth = 1; depth <= 8; ++depth)
    {
        const std::string indent(static_cast<size_t>(depth - 1) * 2, ' ');
        const bool isA = depth % 2 == 1;
        expected += (depth == 1 ? "" : "|") + indent + (depth == 1 ? "chain" : "next") + (isA ? " FieldChainA" : " FieldChainB");
        expected += "|" + indent + "  " + (isA ? "a" : "b");
    }
    // Starts at 7 because the object at depth 8 ends its walk at the link and never gets to its
    // afterNext. The others finish from the inside out, each at the indent of its own object's
    // fields.
    for (int depth = 7; depth >= 1; --depth)
        expected += "|" + std::string(static_cast<size_t>(depth) * 2, ' ') + "afterNext";
    expected += "|last";

    std::string names;
    std::istringstream lines(ScriptFieldTreeDump(*behaviour));
    std::string line;
    while (std::getline(lines, line))
    {
        // The leading blanks are skipped first, so the space found here ends the name and not the
        // indent.
        const size_t nameEnd = line.find(' ', line.find_first_not_of(' '));
        const size_t typeEnd = line.find(' ', nameEnd + 1);
        std::string shown = line.substr(0, nameEnd);
        // The type is kept only for the chain's own classes: a line "a int 4 0x800" shrinks to
        // "a", while a link keeps its class name. The expected text can then leave out sizes and
        // flags.
        if (line.compare(nameEnd + 1, 5, "Field") == 0)
            shown += " " + line.substr(nameEnd + 1, typeEnd - nameEnd - 1);
        names += (names.empty() ? "" : "|") + shown;
    }
    EXPECT_EQ(expected, names);

    // The stream: a and b down the chain, the fields after each link back up.
    std::string bytes;
    // An A holds 1 and 2 around its link and a B holds 3 and 4. The way down writes 1 3 1 3 1 3 1
    // 3, the way back up writes 2 4 2 4 2 4 2, and the behaviour's own last field adds 5: sixteen
    // words in all.
    for (int depth = 1; depth <= 8; ++depth)
        bytes += std::string(bytes.empty() ? "" : " ") + HexWord(depth % 2 == 1 ? 1 : 3);
    for (int depth = 7; depth >= 1; --depth)
        bytes += " " + HexWord(depth % 2 == 1 ? 2 : 4);
    bytes += " " + HexWord(5);
    EXPECT_EQ(bytes, Hex(WriteScriptFields(*behaviour)));
}

TEST_F(ScriptFieldTest, ASerializableClassSkipsAFieldOfItsOwnClass)
{
    MonoBehaviour* behaviour = Make("FieldSelfNesting");
    // Two ints make the 8 bytes. The field of the class's own type has neither a node nor bytes,
    // and the walk goes on to the field after it.
    EXPECT_EQ("node FieldSelfNode 8 0x800\n  value int 4 0x800\n  after int 4 0x800\n", ScriptFieldTreeDump(*behaviour));
    EXPECT_EQ("06 00 00 00 07 00 00 00", Hex(WriteScriptFields(*behaviour)));
    // Only the inner field is skipped; the behaviour's own node object is there.
    EXPECT_NE(nullptr, GetFieldObject(*behaviour, "node"));
}

// ---------------------------------------------------------------- references

TEST_F(ScriptFieldTest, ReferencesToEngineObjectsAndBehaviours)
{
    GameObject* go = MakeGameObject("Target");
    MonoBehaviour* peer = Make("FieldInt");
    MonoObject* goWrapper = ObjectToScriptingWrapper(go);
    const struct
    {
        const char* className;
        const char* nodeType;
        MonoObject* value;
        int instanceID;
        const char* after;
    } cases[] = {
        { "FieldGameObject", "PPtr<$GameObject>", goWrapper, go->GetInstanceID(), "" },
        { "FieldComponent", "PPtr<$Component>", nullptr, 0, "" },
        // A field typed as a script class is a reference with the class's name in the node type.
        { "FieldBehaviour", "PPtr<$FieldInt>", peer->GetInstance(), peer->GetInstanceID(), "" },
        { "FieldOwnClass", "PPtr<$FieldOwnClass>", nullptr, 0, "after int 4 0x800\n" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.className);
        MonoBehaviour* behaviour = Make(c.className);
        // A null value is expected to be written with the ID 0.
        SetFieldObject(*behaviour, "value", c.value);
        EXPECT_EQ(std::string("value ") + c.nodeType + " 8 0x800\n  m_FileID SInt32 4 0x801\n  m_PathID SInt32 4 0x801\n" +
                      c.after,
                  ScriptFieldTreeDump(*behaviour));
        const std::vector<uint8_t> bytes = WriteScriptFields(*behaviour);
        // Eight bytes as hex text take 16 digits and 7 blanks, 23 characters. Cutting there leaves
        // out the int that FieldOwnClass has after its reference. No file is involved, so the
        // first word is the instance ID itself and the second is zero.
        EXPECT_EQ(HexWord(c.instanceID) + " 00 00 00 00", Hex(bytes).substr(0, 23));

        MonoBehaviour* fresh = Make(c.className);
        ReadScriptFields(*fresh, bytes);
        // The ID is resolved among the objects in memory, so the field gets the very same managed
        // object that was written.
        EXPECT_EQ(c.value, GetFieldObject(*fresh, "value"));
    }
}

TEST_F(ScriptFieldTest, AReadReferenceToAnObjectOfAnotherClassIsStoredAsNull)
{
    GameObject* go = MakeGameObject("Target");
    MonoBehaviour* other = Make("FieldFloat");
    // Gets no script and therefore no managed instance. It is made without the fixture's Make, so
    // it has to be added to the list by hand to be destroyed.
    MonoBehaviour* unbound = Object::Produce<MonoBehaviour>();
    m_Objects.push_back(unbound);
    const struct
    {
        const char* className;
        int instanceID;
    } cases[] = {
        // A game object in a Component field, a component in a GameObject
        // field, a behaviour of another script in a script-typed field, and
        // a behaviour without an instance (whose wrapper is that instance).
        { "FieldComponent", go->GetInstanceID() },
        { "FieldGameObject", go->QueryComponent<Transform>()->GetInstanceID() },
        { "FieldBehaviour", other->GetInstanceID() },
        { "FieldBehaviour", unbound->GetInstanceID() },
        { "FieldGameObject", -999998 },
    };
    // The last row's ID belongs to no object made here, so an ID that leads nowhere must end as
    // null just like an object of the wrong class.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.className);
        MonoBehaviour* behaviour = Make(c.className);
        ReadScriptFields(*behaviour, FromHex(HexWord(c.instanceID) + " 00 00 00 00"));
        EXPECT_EQ(nullptr, GetFieldObject(*behaviour, "value"));
    }
    // The same class reads back.
    MonoBehaviour* behaviour = Make("FieldComponent");
    // The field that turned down a game object above takes a behaviour: a class derived from the
    // field's class is accepted, not just the class itself.
    ReadScriptFields(*behaviour, FromHex(HexWord(other->GetInstanceID()) + " 00 00 00 00"));
    EXPECT_EQ(other->GetInstance(), GetFieldObject(*behaviour, "value"));

    // Elements alike: an array of game objects given a component, a list of
    // one script's behaviours given a behaviour of another; the element of
    // the right class beside them stays.
    const struct
    {
        const char* className;
        int wrongID;
        int rightID;
        // Null means that the expected object is looked up through rightID when the element is
        // checked.
        MonoObject* right;
    } elements[] = {
        { "ArrayGameObject", go->QueryComponent<Transform>()->GetInstanceID(), go->GetInstanceID(),
          ObjectToScriptingWrapper(go) },
        { "ListBehaviour", other->GetInstanceID(), Make("FieldInt")->GetInstanceID(), nullptr },
    };
    for (const auto& c : elements)
    {
        SCOPED_TRACE(c.className);
        MonoBehaviour* holder = Make(c.className);
        // A count of 2 and then two references of 8 bytes, the wrong one first. Dropping the wrong
        // one instead of storing null would move the right one to index 0.
        ReadScriptFields(*holder, FromHex("02 00 00 00 " + HexWord(c.wrongID) + " 00 00 00 00 " + HexWord(c.rightID) +
                                          " 00 00 00 00"));
        MonoObject* value = GetFieldObject(*holder, "value");
        ASSERT_NE(nullptr, value);
        int count = -1;
        MonoArray* array = ListBackingArray(value, count);
        // Null here means that the value is no list, so it is the array itself and its length
        // stands in for the count.
        if (array == nullptr)
        {
            array = reinterpret_cast<MonoArray*>(value);
            count = GetScriptingArrayLength(array);
        }
        // For a list this is the capacity, which must match the count checked next.
        ASSERT_EQ(2, GetScriptingArrayLength(array));
        EXPECT_EQ(2, count);
        EXPECT_EQ(nullptr, mono_array_get(array, MonoObject*, 0));
        MonoObject* expected =
            c.right != nullptr ? c.right : static_cast<MonoBehaviour*>(Object::FindInstanceInMemory(c.rightID))->GetInstance();
        EXPECT_EQ(expected, mono_array_get(array, MonoObject*, 1));
    }
}

// ---------------------------------------------------------------- styles

TEST_F(ScriptFieldTest, AStyleIsAppliedOnceAfterItsFieldsAreReadAndNotWhenWritten)
{
    MonoBehaviour* behaviour = Make("FieldStyle");
    // Clears what is left in the trace, so the empty trace expected below speaks for the write
    // alone.
    TakeTrace();
    const std::vector<uint8_t> written = WriteScriptFields(*behaviour);
    EXPECT_EQ("", TakeTrace());
    // A style with an empty name (its first field), then an empty array.
    ASSERT_GT(written.size(), 8u);
    EXPECT_EQ("00 00 00 00", Hex(std::vector<uint8_t>(written.begin(), written.begin() + 4)));
    EXPECT_EQ("00 00 00 00", Hex(std::vector<uint8_t>(written.end() - 4, written.end())));
    // The style's name "x", then two styles named "y" and "zz", each with
    // the written style's other fields.
    const std::string rest = Hex(std::vector<uint8_t>(written.begin() + 4, written.end() - 4));
    // The first 4 bytes cut from rest are the empty name's length and the last 4 are the empty
    // array's count. A name "x" is a length of 1, the letter 78 and three zeros of padding, so
    // rest follows at a multiple of 4 as it did before. After the single style come a count of 2
    // and two more styles built the same way.
    ReadScriptFields(*behaviour, FromHex("01 00 00 00 78 00 00 00 " + rest + " 02 00 00 00 01 00 00 00 79 00 00 00 " + rest +
                                         " 02 00 00 00 7A 7A 00 00 " + rest));
    // Each style appears once and with its new name, so it was applied after its own fields were
    // read. The single field comes before the array's elements.
    EXPECT_EQ("Apply x|Apply y|Apply zz", TakeTrace());
}

// ---------------------------------------------------------------- arrays and lists

struct ArrayCase
{
    const char* className;
    std::string bytes;
    std::string tree;
};

std::string VectorOf(const std::string& data, const char* vectorFlags = "0x800", const char* arrayFlags = "0x800",
                     const char* sizeFlags = "0x800")
{
    // Wraps element lines, which callers indent by four spaces, in the nodes common to the arrays.
    // The flags are parameters because byte, bool and string elements carry other ones on these
    // outer nodes.
    return std::string("value vector -1 ") + vectorFlags + "\n  Array Array -1 " + arrayFlags + "\n    size SInt32 4 " +
           sizeFlags + "\n" + data;
}

TEST_F(ScriptFieldTest, EveryElementKindOfArraysAndLists)
{
    // Padding follows the last byte element, not each one: five bytes take three zeros, where a
    // lone byte field takes three of its own. Strings are padded one by one: "a" takes 8 bytes,
    // the empty string 4 and "bcd" 8. A null or empty array writes just a zero count, yet its tree
    // still describes an element, since the nodes come from the declared type.
    const ArrayCase cases[] = {
        { "ArrayInt", "03 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00", VectorOf("    data int 4 0x800\n") },
        // A list writes its count of elements, not its capacity.
        { "ListInt", "03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00", VectorOf("    data int 4 0x800\n") },
        { "ArrayNullInt", "00 00 00 00", VectorOf("    data int 4 0x800\n") },
        { "ListNullFloat", "00 00 00 00", VectorOf("    data float 4 0x800\n") },
        { "ArrayFloat", Join({ "02 00 00 00", k05, "00 00 80 BF" }), VectorOf("    data float 4 0x800\n") },
        { "ArrayByte", "05 00 00 00 01 02 03 04 05 00 00 00 09 00 00 00",
          VectorOf("    data UInt8 1 0x800\n", "0x8800", "0x4800") + "after int 4 0x800\n" },
        // bool elements travel as bytes, with the bool flags.
        { "ArrayBool", "03 00 00 00 01 00 01 00 09 00 00 00",
          VectorOf("    data UInt8 1 0x900\n", "0x8900", "0x4900", "0x900") + "after int 4 0x800\n" },
        { "ArrayString", "03 00 00 00 01 00 00 00 61 00 00 00 00 00 00 00 03 00 00 00 62 63 64 00",
          VectorOf("    data string -1 0x8800\n      Array Array -1 0x4800\n        size SInt32 4 0x800\n"
                   "        data char 1 0x800\n",
                   "0x8800", "0x8800") },
        { "ArrayVector2", Join({ "01 00 00 00", k1, k2 }),
          VectorOf("    data Vector2f 8 0x800\n      x float 4 0x800\n      y float 4 0x800\n") },
        { "ArrayVector3", Join({ "01 00 00 00", k1, k2, k3 }),
          VectorOf("    data Vector3f 12 0x2800\n      x float 4 0x2800\n      y float 4 0x2800\n      z float 4 0x2800\n") },
        { "ArrayVector4", Join({ "01 00 00 00", k1, k2, k3, k4 }),
          VectorOf("    data Vector4f 16 0x2800\n      x float 4 0x2800\n      y float 4 0x2800\n      z float 4 0x2800\n"
                   "      w float 4 0x2800\n") },
        { "ArrayQuaternion", Join({ "01 00 00 00", k0, k0, k0, k1 }),
          VectorOf("    data Quaternionf 16 0x2800\n      x float 4 0x2800\n      y float 4 0x2800\n      z float 4 0x2800\n"
                   "      w float 4 0x2800\n") },
        { "ArrayMatrix", Join({ "01 00 00 00", k1, k0, k0, k0, k0, k1, k0, k0, k0, k0, k1, k0, k0, k0, k0, k1 }),
          VectorOf(MatrixTree("    ", "data")) },
        { "ArrayColor", Join({ "01 00 00 00", k0, k05, k1, k2 }),
          VectorOf("    data ColorRGBA 16 0x2800\n      r float 4 0x2801\n      g float 4 0x2801\n      b float 4 0x2801\n"
                   "      a float 4 0x2801\n") },
        { "ArrayColor32", "02 00 00 00 01 02 03 04 05 06 07 08",
          VectorOf("    data ColorRGBA 4 0x2800 v2\n      rgba UInt32 4 0x2801\n") },
        { "ArrayRect", Join({ "01 00 00 00", k1, k2, k3, k4 }),
          VectorOf("    data Rectf 16 0x800 v2\n      x float 4 0x800\n      y float 4 0x800\n      width float 4 0x800\n"
                   "      height float 4 0x800\n") },
        { "ArrayLayerMask", "02 00 00 00 03 00 00 00 05 00 00 00",
          VectorOf("    data BitField 4 0x800 v2\n      m_Bits UInt32 4 0x801\n") },
        { "ArrayByteEnum", "02 00 00 00 01 07 00 00 09 00 00 00",
          VectorOf("    data UInt8 1 0x800\n", "0x8800", "0x4800") + "after int 4 0x800\n" },
        { "ArrayIntEnum", "01 00 00 00 2C 01 00 00", VectorOf("    data int 4 0x800\n") },
        { "ArrayGameObject", "00 00 00 00",
          VectorOf("    data PPtr<$GameObject> 8 0x800\n      m_FileID SInt32 4 0x801\n      m_PathID SInt32 4 0x801\n") },
        { "ListBehaviour", "00 00 00 00",
          VectorOf("    data PPtr<$FieldInt> 8 0x800\n      m_FileID SInt32 4 0x801\n      m_PathID SInt32 4 0x801\n") },
        // Serializable objects: the class name, then "Generic Mono" elements.
        { "ArrayNamedValue", "00 00 00 00",
          "value FieldNamedValue -1 0x8800\n  Array Array -1 0x8800\n    size SInt32 4 0x800\n"
          "    data Generic Mono -1 0x8800\n      label string -1 0x8800\n        Array Array -1 0x4800\n"
          "          size SInt32 4 0x800\n          data char 1 0x800\n      amount float 4 0x800\n" },
    };
    for (const ArrayCase& c : cases)
    {
        SCOPED_TRACE(c.className);
        MonoBehaviour* behaviour = Make(c.className);
        EXPECT_EQ(c.tree, ScriptFieldTreeDump(*behaviour));
        const std::vector<uint8_t> bytes = WriteScriptFields(*behaviour);
        EXPECT_EQ(c.bytes, Hex(bytes));
        MonoBehaviour* fresh = Make(c.className);
        // The second instance has to use up the whole stream and then write the same bytes again,
        // so the reader is checked against the literal text too.
        EXPECT_EQ(bytes.size(), ReadScriptFields(*fresh, bytes));
        EXPECT_EQ(c.bytes, Hex(WriteScriptFields(*fresh)));
    }
}

TEST_F(ScriptFieldTest, AnEnumArrayOverShortIsReportedAndSkipped)
{
    MonoBehaviour* behaviour = Make("ArrayShortEnum");
    LogCapture log;
    EXPECT_EQ("after int 4 0x800\n", ScriptFieldTreeDump(*behaviour));
    // Just the int after the array, 9. Not even a count is written for the skipped array, which
    // matches its missing node.
    EXPECT_EQ("09 00 00 00", Hex(WriteScriptFields(*behaviour)));
    const std::vector<CapturedLogEntry> entries = log.Entries();
    // One report for the tree pass and one for the write. They name another source file than the
    // reports for a single enum field do.
    ASSERT_EQ(2u, entries.size());
    for (const CapturedLogEntry& entry : entries)
    {
        EXPECT_EQ("Unsupported enum type: value", entry.message);
        EXPECT_EQ("Runtime/Mono/MonoBehaviourSerialization_Array", entry.file);
        EXPECT_EQ(424, entry.line);
    }
}

TEST_F(ScriptFieldTest, ListsComeBackWithCapacityEqualToCountAndMissingListsAreMade)
{
    MonoBehaviour* list = Make("ListInt");
    ReadScriptFields(*list, FromHex("02 00 00 00 07 00 00 00 08 00 00 00"));
    int count = 0;
    MonoArray* backing = ListBackingArray(GetFieldObject(*list, "value"), count);
    EXPECT_EQ(2, count);
    ASSERT_NE(nullptr, backing);
    // The backing array's length is the list's capacity, so there is no spare room behind the two
    // elements 7 and 8.
    EXPECT_EQ(2, GetScriptingArrayLength(backing));
    EXPECT_EQ(8, GetScriptingArrayElement<int>(backing, 1));

    // A null list field is filled with an empty list by any pass.
    for (int pass = 0; pass < 4; ++pass)
    {
        SCOPED_TRACE(pass);
        // Made anew for each pass, because the first pass to run fills the field and would hide
        // whether the next one does so as well.
        MonoBehaviour* empty = Make("ListNullFloat");
        ASSERT_EQ(nullptr, GetFieldObject(*empty, "value"));
        if (pass == 0)
            ScriptFieldTreeDump(*empty);
        else if (pass == 1)
            WriteScriptFields(*empty);
        else if (pass == 2)
            ReadScriptFields(*empty, FromHex("00 00 00 00"));
        else
            RemapObjectReferences(*empty, nullptr, 0, 0);
        EXPECT_NE(nullptr, GetFieldObject(*empty, "value"));
    }

    // A null array reads back empty, not null.
    MonoBehaviour* array = Make("ArrayNullInt");
    // The null array is written as a count of zero, and reading zero makes an array of length 0.
    ReadScriptFields(*array, WriteScriptFields(*array));
    MonoArray* read = reinterpret_cast<MonoArray*>(GetFieldObject(*array, "value"));
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(0, GetScriptingArrayLength(read));
}

TEST_F(ScriptFieldTest, AnArrayOfReferencesKeepsItsNullElement)
{
    GameObject* a = MakeGameObject("A");
    GameObject* b = MakeGameObject("B");
    MonoBehaviour* behaviour = Make("ArrayGameObject");
    // New Mono arrays start out as nulls, and slot 1 is never set below.
    MonoArray* array = CreateScriptingArray(GetMonoManager().GetCommonClass(ClassID(GameObject)), 3);
    // References go in through mono_array_setref so that the garbage collector hears of the store.
    mono_array_setref(array, 0, ObjectToScriptingWrapper(a));
    mono_array_setref(array, 2, ObjectToScriptingWrapper(b));
    SetFieldObject(*behaviour, "value", reinterpret_cast<MonoObject*>(array));
    const std::vector<uint8_t> bytes = WriteScriptFields(*behaviour);
    // The count is 3 and the null element takes its full 8 bytes of zeros, which keeps B at index
    // 2.
    EXPECT_EQ("03 00 00 00 " + HexWord(a->GetInstanceID()) + " 00 00 00 00 00 00 00 00 00 00 00 00 " +
                  HexWord(b->GetInstanceID()) + " 00 00 00 00",
              Hex(bytes));
    MonoBehaviour* fresh = Make("ArrayGameObject");
    ReadScriptFields(*fresh, bytes);
    MonoArray* read = reinterpret_cast<MonoArray*>(GetFieldObject(*fresh, "value"));
    ASSERT_NE(nullptr, read);
    ASSERT_EQ(3, GetScriptingArrayLength(read));
    EXPECT_EQ(ObjectToScriptingWrapper(a), mono_array_get(read, MonoObject*, 0));
    EXPECT_EQ(nullptr, mono_array_get(read, MonoObject*, 1));
    EXPECT_EQ(ObjectToScriptingWrapper(b), mono_array_get(read, MonoObject*, 2));
}

TEST_F(ScriptFieldTest, ObjectArraysKeepTheirElementsWhenTheLengthMatches)
{
    MonoBehaviour* behaviour = MakeFilled(nullptr, nullptr);
    // "a" 1.0 and "b" 2.0: written, then read back at the same length.
    const std::vector<uint8_t> bytes = WriteScriptFields(*behaviour);
    MonoArray* named = reinterpret_cast<MonoArray*>(GetFieldObject(*behaviour, "named"));
    ASSERT_NE(nullptr, named);
    // Remembered so that the read can be shown to fill this very object; equal values alone would
    // not tell it from a new one.
    MonoObject* first = mono_array_get(named, MonoObject*, 0);
    EXPECT_EQ(bytes.size(), ReadScriptFields(*behaviour, bytes));
    MonoArray* same = reinterpret_cast<MonoArray*>(GetFieldObject(*behaviour, "named"));
    EXPECT_EQ(named, same);
    EXPECT_EQ(first, mono_array_get(same, MonoObject*, 0));

    // Another length: a new array whose elements are all new.
    MonoBehaviour* values = Make("ArrayNamedValue");
    // Hands over the array of two elements, so the stream's count of 1 below cannot match its
    // length.
    SetFieldObject(*values, "value", reinterpret_cast<MonoObject*>(named));
    // One element: a label of length 1, the letter "c" (63) with its padding, and the float 3 as
    // 00 00 40 40.
    ReadScriptFields(*values, FromHex("01 00 00 00 01 00 00 00 63 00 00 00 00 00 40 40"));
    MonoArray* replaced = reinterpret_cast<MonoArray*>(GetFieldObject(*values, "value"));
    ASSERT_NE(nullptr, replaced);
    EXPECT_NE(named, replaced);
    ASSERT_EQ(1, GetScriptingArrayLength(replaced));
    MonoObject* element = mono_array_get(replaced, MonoObject*, 0);
    // The new array must not take over the old first element, although it has a slot at the same
    // index.
    EXPECT_NE(first, element);
    MonoClassField* amount = mono_class_get_field_from_name(mono_object_get_class(element), "amount");
    float value = 0.0f;
    mono_field_get_value(element, amount, &value);
    EXPECT_EQ(3.0f, value);
}

TEST_F(ScriptFieldTest, AnArrayOfObjectsBelowDepthSevenIsSkippedAndTheWalkGoesOn)
{
    MonoBehaviour* behaviour = Make("ArrayDepth");
    TypeTree root;
    TypeTreeBuilder builder(root, 0);
    builder.BeginNode("Base", "MonoBehaviour", nullptr, 0);
    behaviour->TransferScriptFieldsForTypeTree(builder);
    builder.EndNode();
    // The behaviour's first field is the object at depth 1.
    const TypeTree* node = &root.m_Children.front();
    std::vector<std::vector<std::string> > levels;
    for (;;)
    {
        std::vector<std::string> names;
        // Stays null on a level without a "next" child, which is what ends the descent after that
        // level's names have been kept.
        const TypeTree* next = nullptr;
        for (const TypeTree& child : node->m_Children)
        {
            names.push_back(child.m_Name);
            if (child.m_Name == "next")
                next = &child;
        }
        levels.push_back(names);
        if (next == nullptr)
            break;
        node = next;
    }
    ASSERT_EQ(8u, levels.size());
    for (size_t depth = 1; depth <= 7; ++depth)
        EXPECT_EQ((std::vector<std::string>{ "pairs", "tail", "next" }), levels[depth - 1]) << depth;
    // At depth 8 the array "pairs" is missing, but the "tail" after it is still there: an array of
    // objects that is too deep is passed over. A single object that is too deep ends the walk of
    // its level, so "next" is missing as well.
    EXPECT_EQ((std::vector<std::string>{ "tail" }), levels[7]);
}

// ---------------------------------------------------------------- the four passes together

TEST_F(ScriptFieldTest, EverythingWrittenReadsBackIntoAFreshInstanceWithEqualValues)
{
    GameObject* go = MakeGameObject("Target");
    MonoBehaviour* peer = Make("FieldEverything");
    MonoBehaviour* behaviour = MakeFilled(go, peer);

    const std::vector<uint8_t> bytes = WriteScriptFields(*behaviour);
    MonoBehaviour* fresh = Make("FieldEverything");
    // Starts out true, so the false expected below shows that the read reported its outcome.
    bool outOfRange = true;
    EXPECT_EQ(bytes.size(), ReadScriptFields(*fresh, bytes, &outOfRange));
    EXPECT_FALSE(outOfRange);
    EXPECT_EQ(Hex(bytes), Hex(WriteScriptFields(*fresh)));
    EXPECT_EQ(ObjectToScriptingWrapper(go), GetFieldObject(*fresh, "target"));
    EXPECT_EQ(peer->GetInstance(), GetFieldObject(*fresh, "other"));
    // The two special characters take two and three bytes in UTF-8, so a length counted in
    // characters instead of bytes would cut the text short.
    EXPECT_EQ("caf\u00e9 \u2603", ScriptingStringToStdString(reinterpret_cast<MonoString*>(GetFieldObject(*fresh, "text"))));
    int count = 0;
    MonoArray* backing = ListBackingArray(GetFieldObject(*fresh, "floats"), count);
    ASSERT_NE(nullptr, backing);
    EXPECT_EQ(2, count);
    EXPECT_EQ(2, GetScriptingArrayLength(backing));
}

TEST_F(ScriptFieldTest, TheTypeTreeWalkedOverTheBytesConsumesThemAndMeetsTheReferencesTheRemapPassMeets)
{
    GameObject* go = MakeGameObject("Target");
    MonoBehaviour* peer = Make("FieldEverything");
    MonoBehaviour* behaviour = MakeFilled(go, peer);

    // The whole behaviour, its own fields included.
    TypeTree tree;
    GenerateTypeTree(*behaviour, tree);
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*behaviour, bytes);
    std::vector<WalkedField> fields;
    // The walk follows the tree alone, so ending exactly at the last byte shows that every size,
    // count and padding in the tree matches what the write produced.
    ASSERT_EQ(bytes.size(), WalkTypeTree(tree, bytes, &fields));
    std::vector<int> walked;
    // The suffix is 9 characters long, hence the 9s, and the longer-than test keeps the
    // subtraction from running below zero. Written without a file, the word found there is the
    // instance ID of the reference.
    for (const WalkedField& field : fields)
        if (field.path.size() > 9 && field.path.compare(field.path.size() - 9, 9, ".m_FileID") == 0)
            walked.push_back(static_cast<int>(ReadWord(bytes, field.offset)));

    // Hands each ID back unchanged and notes it with its flags, so the remap pass serves purely as
    // a listing of the references it meets.
    struct Recorder : GenerateIDFunctor
    {
        int GenerateInstanceID(int id, int metaFlags) override
        {
            met.push_back(id);
            flags.push_back(metaFlags);
            return id;
        }
        std::vector<int> met;
        std::vector<int> flags;
    } recorder;
    // The last argument turns write-back off, so the behaviour keeps its fields while the
    // references are listed.
    ReferenceRemapTransfer remap(&recorder, 0, false);
    behaviour->TransferRemap(remap);
    // Equal vectors mean the same references in the same order, null ones included. A field that
    // one of the two passes left out would show up here.
    EXPECT_EQ(walked, recorder.met);
    // After the behaviour's own references, the script with its own flags,
    // then the game object, the peer, the three array elements and the two
    // list elements, each with the script fields' flags.
    const std::vector<int>::const_iterator script =
        std::find(recorder.met.begin(), recorder.met.end(), GetTestScript("FieldEverything")->GetInstanceID());
    ASSERT_NE(recorder.met.end(), script);
    // The references before this index belong to the behaviour's engine fields; those behind it
    // come from the script fields.
    const size_t first = static_cast<size_t>(script - recorder.met.begin());
    EXPECT_EQ(0x22, recorder.flags[first]);
    const int goID = go->GetInstanceID();
    const int peerID = peer->GetInstanceID();
    // The single fields target and other come first, then the array as go, 0, go, then the list as
    // the peer and the behaviour itself. The null element is met as ID 0 and not left out.
    EXPECT_EQ((std::vector<int>{ goID, peerID, goID, 0, goID, peerID, behaviour->GetInstanceID() }),
              std::vector<int>(recorder.met.begin() + first + 1, recorder.met.end()));
    for (size_t i = first + 1; i < recorder.flags.size(); ++i)
        EXPECT_EQ(0x800, recorder.flags[i]) << i;
}

TEST_F(ScriptFieldTest, TheRemapPassReplacesReferencesAndStoresTheNewWrappers)
{
    GameObject* from = MakeGameObject("From");
    GameObject* to = MakeGameObject("To");
    MonoBehaviour* peer = Make("FieldEverything");
    MonoBehaviour* replacement = Make("FieldEverything");
    MonoBehaviour* behaviour = MakeFilled(from, peer);

    std::vector<InstanceIDRemapPair> table = { { from->GetInstanceID(), to->GetInstanceID() },
                                               { peer->GetInstanceID(), replacement->GetInstanceID() } };
    // Instance IDs come in no order the test could rely on, so the pairs are sorted before the
    // table is handed over.
    std::sort(table.begin(), table.end());
    RemapObjectReferences(*behaviour, table, 0);
    EXPECT_EQ(ObjectToScriptingWrapper(to), GetFieldObject(*behaviour, "target"));
    // The field has to hold the replacement's managed instance, not merely its ID, since scripts
    // see the object itself.
    EXPECT_EQ(replacement->GetInstance(), GetFieldObject(*behaviour, "other"));
    MonoArray* targets = reinterpret_cast<MonoArray*>(GetFieldObject(*behaviour, "targets"));
    ASSERT_EQ(3, GetScriptingArrayLength(targets));
    EXPECT_EQ(ObjectToScriptingWrapper(to), mono_array_get(targets, MonoObject*, 0));
    // A null element has no pair in the table and stays null between its two replaced neighbours.
    EXPECT_EQ(nullptr, mono_array_get(targets, MonoObject*, 1));
    EXPECT_EQ(ObjectToScriptingWrapper(to), mono_array_get(targets, MonoObject*, 2));

    // Without write-back nothing changes.
    struct Everything : GenerateIDFunctor
    {
        // Answers 0 for every reference, so with write-back on, the target checked below would be
        // cleared.
        int GenerateInstanceID(int, int) override { return 0; }
    } clearing;
    ReferenceRemapTransfer look(&clearing, 0, false);
    behaviour->TransferRemap(look);
    EXPECT_EQ(ObjectToScriptingWrapper(to), GetFieldObject(*behaviour, "target"));
}
} // namespace
