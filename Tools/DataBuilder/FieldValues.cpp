/*
 * Edits an object's serialized bytes field by field, with the engine's type tree as the map of
 * their layout. DecodeFieldValues turns the bytes into a FieldValue tree, AssignField finds a
 * field by its path and stores a described value there, and EncodeFieldValues writes the tree out
 * again; SameFieldValue compares one field across two trees. All of them choose what to do by the
 * shape tests at the top, so decoding, encoding and assignment must agree on what counts as an
 * array, a basic value or a record. The values point into the type tree, which therefore has to
 * outlive them. Inside an assignment, errors travel as a thrown AssignFailure that the entry
 * points catch.
 */
#include "Tools/DataBuilder/FieldValues.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// ---------------------------------------------------------------- shapes of nodes

bool IsArrayNode(const TypeTree& node)
{
    // The check for children is what lets ArrayElementType take the last child without looking.
    return node.m_IsArray != 0 && !node.m_Children.empty();
}

// The last child describes an element. DecodeNode reads the count itself, so a child ahead of the
// last one is not visited. Call it for nodes that pass IsArrayNode.
const TypeTree& ArrayElementType(const TypeTree& array)
{
    return array.m_Children.back();
}

// The two children are required because AssignReference writes to children 0 and 1 directly.
bool IsReferenceNode(const TypeTree& node)
{
    return node.m_Type.compare(0, 5, "PPtr<") == 0 && node.m_Children.size() == 2;
}

// A string also passes IsContainerNode, so code that treats strings apart has to test for them
// first.
bool IsStringNode(const TypeTree& node)
{
    return node.m_Type == "string" && node.m_Children.size() == 1 && IsArrayNode(node.m_Children.front());
}

// A vector, map or set: one node around one array.
bool IsContainerNode(const TypeTree& node)
{
    return !IsArrayNode(node) && node.m_Children.size() == 1 && IsArrayNode(node.m_Children.front());
}

// A leaf whose size is zero or negative is not basic; it is then handled as a record without
// members and takes up no bytes.
bool IsBasicNode(const TypeTree& node)
{
    return node.m_Children.empty() && node.m_IsArray == 0 && node.m_ByteSize > 0;
}

// ---------------------------------------------------------------- decoding and encoding

void AlignPosition(size_t& position)
{
    // Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
    position = (position + 3) & ~size_t(3);
}

// The caller must have checked that four bytes are left at offset.
uint32_t ReadLittleWord(const std::vector<uint8_t>& bytes, size_t offset)
{
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
           uint32_t(bytes[offset + 3]) << 24;
}

// Reads one node at position and moves position past it. On entry position must not exceed the
// size of bytes, or the subtractions below would wrap around; the final return upholds this for
// the next node. The value must come in empty, as the resized vectors and DecodeFieldValues hand
// it over.
bool DecodeNode(const TypeTree& node, const std::vector<uint8_t>& bytes, size_t& position, FieldValue& value)
{
    value.type = &node;
    if (IsArrayNode(node))
    {
        if (position + 4 > bytes.size())
            return false;
        const int32_t count = static_cast<int32_t>(ReadLittleWord(bytes, position));
        position += 4;
        // Bounds the count before memory is reserved for it, taking an element as at least one
        // byte: a count of 1000 with 12 bytes left is refused here rather than after a large
        // resize.
        if (count < 0 || static_cast<size_t>(count) > bytes.size() - position)
            return false;
        value.children.resize(static_cast<size_t>(count));
        for (FieldValue& element : value.children)
            if (!DecodeNode(ArrayElementType(node), bytes, position, element))
                return false;
    }
    else if (IsBasicNode(node))
    {
        const size_t size = static_cast<size_t>(node.m_ByteSize);
        if (size > bytes.size() - position)
            return false;
        value.bytes.assign(bytes.begin() + position, bytes.begin() + position + size);
        position += size;
    }
    else
    {
        // Children are kept in the order of the type tree's children; AssignRecord and the encoder
        // depend on that order.
        value.children.resize(node.m_Children.size());
        size_t i = 0;
        for (const TypeTree& child : node.m_Children)
            if (!DecodeNode(child, bytes, position, value.children[i++]))
                return false;
    }
    // Padding is counted from the start of the object's bytes and may carry position beyond their
    // end, so data that lacks its last padding fails the return below.
    if (node.m_MetaFlag & kAlignBytesFlag)
        AlignPosition(position);
    return position <= bytes.size();
}

// Writes the low byte first, the counterpart of ReadLittleWord: 3 becomes 03 00 00 00.
void PutWord(std::vector<uint8_t>& bytes, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

// Maps and sets come out of the engine's reader in their own order, so a
// comparison of their contents takes the elements in sorted order.
bool IsUnorderedContainer(const TypeTree& node)
{
    return IsContainerNode(node) && (node.m_Type == "map" || node.m_Type == "set");
}

// Mirrors DecodeNode and appends to bytes, so alignment comes out right when the object starts at
// the front of the vector. With unordered set, the result serves comparison and is not meant to be
// read back.
void EncodeNode(const FieldValue& value, std::vector<uint8_t>& bytes, bool unordered)
{
    const TypeTree& node = *value.type;
    if (IsArrayNode(node))
    {
        PutWord(bytes, static_cast<uint32_t>(value.children.size()));
        // The array node does not tell what kind of container it belongs to, so its parent is
        // asked.
        if (unordered && node.m_Father != nullptr && IsUnorderedContainer(*node.m_Father))
        {
            // Elements get buffers of their own so that whole elements can be sorted; their
            // padding then counts from their own start, which is the same for both sides of a
            // comparison.
            std::vector<std::vector<uint8_t> > elements(value.children.size());
            for (size_t i = 0; i < elements.size(); ++i)
                EncodeNode(value.children[i], elements[i], unordered);
            // This is byte order, not numeric order: as little-endian ints, 256 (00 01 00 00)
            // sorts before 1 (01 00 00 00). Any fixed order will do, since both sides are sorted
            // alike.
            std::sort(elements.begin(), elements.end());
            for (const std::vector<uint8_t>& element : elements)
                bytes.insert(bytes.end(), element.begin(), element.end());
        }
        else
            for (const FieldValue& element : value.children)
                EncodeNode(element, bytes, unordered);
    }
    else if (IsBasicNode(node))
        bytes.insert(bytes.end(), value.bytes.begin(), value.bytes.end());
    else
    {
        for (const FieldValue& child : value.children)
            EncodeNode(child, bytes, unordered);
    }
    // Fills up with zeros: 6 bytes grow to 8.
    if (node.m_MetaFlag & kAlignBytesFlag)
        bytes.resize((bytes.size() + 3) & ~size_t(3), 0);
}

// A value of the node's shape with zeros and empty arrays, for new array elements.
FieldValue ZeroValue(const TypeTree& node)
{
    // An array is left without children and so encodes as the count 0. A reference becomes two
    // zero words, the same as an assigned null.
    FieldValue value;
    value.type = &node;
    if (IsArrayNode(node))
        return value;
    if (IsBasicNode(node))
        value.bytes.assign(static_cast<size_t>(node.m_ByteSize), 0);
    else
        for (const TypeTree& child : node.m_Children)
            value.children.push_back(ZeroValue(child));
    return value;
}

// ---------------------------------------------------------------- basic types

enum BasicKind
{
    kBoolKind,
    kSignedKind,
    kUnsignedKind,
    kFloatKind,
};

// Name and size must both match a node, so a type of a known name but another width is not taken
// for this one.
struct BasicType
{
    const char* name;
    int size;
    BasicKind kind;
};

// The types a description can set. A basic type that is not listed still decodes and encodes as
// raw bytes, but AssignBasic refuses it.
const BasicType kBasicTypes[] = {
    { "bool", 1, kBoolKind },       { "char", 1, kSignedKind },      { "SInt8", 1, kSignedKind },
    { "UInt8", 1, kUnsignedKind },  { "SInt16", 2, kSignedKind },    { "UInt16", 2, kUnsignedKind },
    { "int", 4, kSignedKind },      { "SInt32", 4, kSignedKind },    { "UInt32", 4, kUnsignedKind },
    { "unsigned int", 4, kUnsignedKind }, { "SInt64", 8, kSignedKind }, { "UInt64", 8, kUnsignedKind },
    { "float", 4, kFloatKind },     { "double", 8, kFloatKind },
};

const BasicType* FindBasicType(const TypeTree& node)
{
    for (const BasicType& type : kBasicTypes)
        if (node.m_Type == type.name && node.m_ByteSize == type.size)
            return &type;
    return nullptr;
}

// Replaces the old bytes with the low size bytes of value; higher bits are dropped, so the range
// must be checked before. A negative number arrives in two's complement: -2 in two bytes is FE FF.
void StoreLittle(std::vector<uint8_t>& bytes, uint64_t value, int size)
{
    bytes.resize(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// ---------------------------------------------------------------- assignment

struct AssignFailure
{
    // The assignment's line when its path leads nowhere, otherwise the line of the value at fault,
    // which may lie deep inside an array or tuple.
    int line;
    std::string reason;
};

// The phrases complete the sentence "'field' takes ..., not ..." built by WrongKind.
const char* KindName(DescribedValue::Kind kind)
{
    switch (kind)
    {
    case DescribedValue::kNumber: return "a number";
    case DescribedValue::kString: return "a string";
    case DescribedValue::kBool: return "a boolean";
    case DescribedValue::kNull: return "null";
    case DescribedValue::kReference: return "a reference";
    case DescribedValue::kTuple: return "a tuple";
    case DescribedValue::kArray: return "an array";
    }
    return "a value";
}

// Finds fields and stores values in them, recursing through arrays and records. Failures throw
// AssignFailure out of any depth, so a caller outside this class has to catch it.
class Assigner
{
public:
    Assigner(const std::string& className, ReferenceResolver& resolver) : m_ClassName(className), m_Resolver(resolver) {}

    // The order of the tests matters: a string would also pass as a container, and a reference
    // would otherwise be taken for a record of two values. A record whose one member is an array
    // counts as a container, so it takes [...] and not a tuple. The text in where grows with the
    // recursion and serves the messages.
    void Assign(FieldValue& target, const DescribedValue& value, const std::string& where)
    {
        const TypeTree& node = *target.type;
        if (IsReferenceNode(node))
            AssignReference(target, value, where);
        else if (IsStringNode(node))
            AssignString(target, value, where);
        else if (IsArrayNode(node))
            AssignArray(target, value, where);
        else if (IsContainerNode(node))
            AssignArray(target.children.front(), value, where);
        else if (IsBasicNode(node))
            AssignBasic(target, value, where);
        else
            AssignRecord(target, value, where);
    }

    // The value the path names; indices step into existing elements.
    FieldValue& Find(FieldValue& root, const FieldAssignment& assignment)
    {
        // Walks down without changing the tree, so the pointer into the child vectors stays good.
        // For a path like a.b[2], step a finds a member, step b finds a container, and index 2
        // goes through its array to the third element. An empty path yields the root.
        FieldValue* current = &root;
        std::string where;
        for (const FieldPathStep& step : assignment.path)
        {
            const TypeTree& node = *current->type;
            FieldValue* found = nullptr;
            // Arrays, basic values, references and strings have no members to name, so the two
            // words of a reference cannot be set one by one.
            if (!IsArrayNode(node) && !IsBasicNode(node) && !IsReferenceNode(node) && !IsStringNode(node))
                for (FieldValue& child : current->children)
                    if (child.type->m_Name == step.field)
                    {
                        found = &child;
                        break;
                    }
            if (found == nullptr)
            {
                if (where.empty())
                    Fail(assignment.line, m_ClassName + " has no field '" + step.field + "'");
                Fail(assignment.line, "'" + where + "' has no field '" + step.field + "'");
            }
            where += (where.empty() ? "" : ".") + step.field;
            current = found;
            for (int64_t index : step.indices)
            {
                // A container is one node around its array, so an index first steps into the
                // array. This happens for each index, which lets [1][2] reach into a vector of
                // vectors.
                if (IsContainerNode(*current->type))
                    current = &current->children.front();
                if (!IsArrayNode(*current->type))
                    Fail(assignment.line, "'" + where + "' is not an array");
                // The cast makes a negative index huge, so one comparison refuses both ends. An
                // index equal to the element count is refused too: arrays grow by assigning the
                // whole array, not by index.
                if (static_cast<uint64_t>(index) >= current->children.size())
                    Fail(assignment.line, "'" + where + "' has " + std::to_string(current->children.size()) +
                                              " elements; index " + std::to_string(index) + " is out of range");
                current = &current->children[static_cast<size_t>(index)];
                where += "[" + std::to_string(index) + "]";
            }
        }
        return *current;
    }

    [[noreturn]] static void Fail(int line, const std::string& reason) { throw AssignFailure{ line, reason }; }

private:
    [[noreturn]] void WrongKind(const DescribedValue& value, const std::string& where, const std::string& expected)
    {
        Fail(value.line, "'" + where + "' takes " + expected + ", not " + KindName(value.kind));
    }

    // Stores a file index and a local ID. For null the resolver is not asked, and the defaults of
    // ReferenceTarget, 0 and 0, are stored.
    void AssignReference(FieldValue& target, const DescribedValue& value, const std::string& where)
    {
        ReferenceTarget resolved;
        if (value.kind == DescribedValue::kReference)
        {
            if (!m_Resolver.Resolve(value.text, resolved))
                Fail(value.line, "no object is named '" + value.text + "'");
            // "PPtr<Transform>" takes a Transform or a class derived from it;
            // a script field names its managed class after a "$".
            const TypeTree& node = *target.type;
            // Drops the five characters "PPtr<" and the closing ">": "PPtr<Transform>" has 15
            // characters, so 9 are taken from position 5, giving "Transform".
            std::string expected = node.m_Type.substr(5, node.m_Type.size() - 6);
            const bool managed = !expected.empty() && expected[0] == '$';
            if (managed)
                expected.erase(0, 1);
            // A negative ID means that the engine has no class of this name.
            const int expectedID = Object::ClassIDOfName(expected.c_str());
            std::string describedAs = Object::ClassNameOfID(resolved.classID);
            // An engine class is checked by derivation, even when written with a "$". Another
            // managed class is left to the resolver, which may rewrite describedAs for the
            // message. A name that is neither is not checked.
            if ((expectedID >= 0 && !Object::IsClassDerivedFrom(resolved.classID, expectedID)) ||
                (expectedID < 0 && managed && !m_Resolver.IsOfManagedClass(value.text, expected, describedAs)))
                Fail(value.line, "'" + value.text + "' is a " + describedAs + ", but '" + where + "' takes a " + expected);
        }
        else if (value.kind != DescribedValue::kNull)
            WrongKind(value, where, "a reference (@name or null)");
        StoreLittle(target.children[0].bytes, static_cast<uint32_t>(resolved.fileIndex), 4);
        StoreLittle(target.children[1].bytes, static_cast<uint32_t>(resolved.localID), 4);
    }

    void AssignString(FieldValue& target, const DescribedValue& value, const std::string& where)
    {
        if (value.kind != DescribedValue::kString)
            WrongKind(value, where, "a string");
        // The text becomes one array element per byte, replacing the old ones; "abc" encodes as
        // the count 3 and then 61 62 63, plus padding where the type asks for it.
        FieldValue& array = target.children.front();
        const TypeTree& element = ArrayElementType(*array.type);
        array.children.clear();
        for (char c : value.text)
        {
            FieldValue character = ZeroValue(element);
            StoreLittle(character.bytes, static_cast<uint8_t>(c), 1);
            array.children.push_back(character);
        }
    }

    void AssignArray(FieldValue& array, const DescribedValue& value, const std::string& where)
    {
        if (value.kind != DescribedValue::kArray)
            WrongKind(value, where, "an array [...]");
        const TypeTree& element = ArrayElementType(*array.type);
        // Built aside and swapped in at the end, so a bad item leaves the old array whole. New
        // elements start from zeros and take nothing over from the old ones; [] empties the array.
        std::vector<FieldValue> elements;
        for (size_t i = 0; i < value.items.size(); ++i)
        {
            elements.push_back(ZeroValue(element));
            Assign(elements.back(), value.items[i], where + "[" + std::to_string(i) + "]");
        }
        array.children.swap(elements);
    }

    // A tuple must give every member, in the type tree's order. Members are set in place, so when
    // a later one fails, the earlier ones already hold their new values.
    void AssignRecord(FieldValue& target, const DescribedValue& value, const std::string& where)
    {
        const size_t count = target.children.size();
        if (value.kind != DescribedValue::kTuple)
            WrongKind(value, where, "a tuple of " + std::to_string(count) + " values");
        if (value.items.size() != count)
            Fail(value.line, "'" + where + "' takes " + std::to_string(count) + " values, not " +
                                 std::to_string(value.items.size()));
        for (size_t i = 0; i < count; ++i)
            Assign(target.children[i], value.items[i], where + "." + target.children[i].type->m_Name);
    }

    void AssignBasic(FieldValue& target, const DescribedValue& value, const std::string& where)
    {
        const TypeTree& node = *target.type;
        const BasicType* type = FindBasicType(node);
        if (type == nullptr)
            Fail(value.line, "'" + where + "' has the type " + node.m_Type + ", which a description cannot set");
        // The exchange works one way: integer fields accept true and false below, but a bool field
        // does not accept 0 or 1.
        if (type->kind == kBoolKind)
        {
            if (value.kind != DescribedValue::kBool)
                WrongKind(value, where, "true or false");
            StoreLittle(target.bytes, value.boolean ? 1 : 0, 1);
            return;
        }
        // Flags kept in integer fields (a game object's "m_IsActive") may be written as booleans.
        if (value.kind == DescribedValue::kBool && type->kind != kFloatKind)
        {
            StoreLittle(target.bytes, value.boolean ? 1 : 0, type->size);
            return;
        }
        if (value.kind != DescribedValue::kNumber)
            WrongKind(value, where, type->kind == kFloatKind ? "a number" : "an integer");
        if (type->kind == kFloatKind)
            StoreFloat(target, *type, value, where);
        else
            StoreInteger(target, *type, value, where);
    }

    void StoreFloat(FieldValue& target, const BasicType& type, const DescribedValue& value, const std::string& where)
    {
        const char* text = value.text.c_str();
        char* end = nullptr;
        errno = 0;
        const double number = std::strtod(text, &end);
        // An end equal to text means nothing was read, and a character left over means trailing
        // text, as in "1.5x". The finite test catches "inf", "nan" and overflow such as 1e999; the
        // prefix 0x is tested because strtod would read it as hexadecimal.
        if (end == text || *end != '\0' || !std::isfinite(number) || value.text.compare(0, 2, "0x") == 0)
            Fail(value.line, "'" + value.text + "' is not a number");
        if (type.size == 4)
        {
            // Checked while still a double, since converting a value beyond float's range is
            // undefined; 1e39 stops here.
            if (std::fabs(number) > std::numeric_limits<float>::max())
                Fail(value.line, value.text + " is out of range for '" + where + "' (float)");
            const float single = static_cast<float>(number);
            uint32_t bits;
            // Copies the bit pattern instead of converting the number: 1.0 gives 0x3F800000,
            // stored as 00 00 80 3F.
            std::memcpy(&bits, &single, sizeof(bits));
            StoreLittle(target.bytes, bits, 4);
        }
        else
        {
            uint64_t bits;
            std::memcpy(&bits, &number, sizeof(bits));
            StoreLittle(target.bytes, bits, 8);
        }
    }

    // Parses sign, prefix and digits into a magnitude, then checks it against the field's width.
    // Decimal is the default base, so "010" is ten.
    void StoreInteger(FieldValue& target, const BasicType& type, const DescribedValue& value, const std::string& where)
    {
        std::string digits = value.text;
        bool negative = false;
        // The sign is taken off by hand because strtoull accepts a minus and wraps the result,
        // which would turn -1 into the largest 64-bit value.
        if (!digits.empty() && (digits[0] == '-' || digits[0] == '+'))
        {
            negative = digits[0] == '-';
            digits.erase(0, 1);
        }
        int base = 10;
        // A bare "0x" is too short to count as a prefix; it is read as decimal, stops at the x and
        // is refused.
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        {
            base = 16;
            digits.erase(0, 2);
        }
        char* end = nullptr;
        errno = 0;
        // A second sign, as in "--5", is not passed on to strtoull; end then stays null and the
        // test below refuses the text.
        const unsigned long long magnitude = digits.empty() || digits[0] == '-' || digits[0] == '+'
                                                 ? 0
                                                 : std::strtoull(digits.c_str(), &end, base);
        if (digits.empty() || end == nullptr || *end != '\0')
            Fail(value.line, "'" + where + "' takes an integer, not " + value.text);
        const int bits = type.size * 8;
        // On overflow strtoull returns its largest value, which would fit a UInt64, so errno has
        // to be looked at as well.
        bool fits = errno != ERANGE;
        uint64_t stored = 0;
        if (type.kind == kUnsignedKind)
        {
            // Shifting by all 64 bits would be undefined, hence the separate case. For UInt8 the
            // limit is 255; "-0" is accepted, -1 is not.
            const uint64_t max = bits == 64 ? UINT64_MAX : (uint64_t(1) << bits) - 1;
            fits = fits && (!negative || magnitude == 0) && magnitude <= max;
            stored = magnitude;
        }
        else
        {
            // The negative side reaches one further: for SInt8 the limit is 127, so -128 passes
            // and -129 does not. Stored as 0 - 128, its low byte is 80.
            const uint64_t max = (uint64_t(1) << (bits - 1)) - 1;
            fits = fits && magnitude <= (negative ? max + 1 : max);
            stored = negative ? uint64_t(0) - magnitude : magnitude;
        }
        if (!fits)
            Fail(value.line, value.text + " is out of range for '" + where + "' (" + type.name + ")");
        StoreLittle(target.bytes, stored, type.size);
    }

    // Names the object's class when the first step of a path is not found.
    std::string m_ClassName;
    // Held by reference: the resolver belongs to the caller and must outlive the assigner.
    ReferenceResolver& m_Resolver;
};

// Fills the constructor's parameter in SameFieldValue, where Find alone is used and no name is
// resolved.
class NullResolver : public ReferenceResolver
{
public:
    bool Resolve(const std::string&, ReferenceTarget&) override { return false; }
};
}

bool SameFieldValue(const FieldValue& first, const FieldValue& second, const FieldAssignment& assignment)
{
    // Both trees are only looked at; the finder is shared with assignment.
    NullResolver resolver;
    Assigner assigner(std::string(), resolver);
    try
    {
        // Compares encoded bytes, so 0.0 and -0.0 differ. Sorting applies to maps and sets at or
        // below the named field; an index within the path still counts elements in the order they
        // stand.
        std::vector<uint8_t> a, b;
        EncodeNode(assigner.Find(const_cast<FieldValue&>(first), assignment), a, true);
        EncodeNode(assigner.Find(const_cast<FieldValue&>(second), assignment), b, true);
        return a == b;
    }
    catch (const AssignFailure&)
    {
        return false;
    }
}

bool DecodeFieldValues(const TypeTree& tree, const std::vector<uint8_t>& bytes, FieldValue& root)
{
    // Clears what an earlier use left behind, since DecodeNode fills only the parts its node kind
    // needs. After a false return the root may be partly filled.
    root = FieldValue();
    size_t position = 0;
    return DecodeNode(tree, bytes, position, root) && position == bytes.size();
}

// Values decoded and written back unchanged give the same bytes, except that padding comes out as
// zeros whatever it held before.
void EncodeFieldValues(const FieldValue& root, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    EncodeNode(root, bytes, false);
}

// A false return can leave the root partly changed, because records are set member by member. On
// success reason and line are left untouched.
bool AssignField(FieldValue& root, const std::string& className, const FieldAssignment& assignment,
                 ReferenceResolver& resolver, std::string& reason, int& line)
{
    Assigner assigner(className, resolver);
    try
    {
        FieldValue& target = assigner.Find(root, assignment);
        assigner.Assign(target, assignment.value, assignment.pathText);
    }
    catch (const AssignFailure& failure)
    {
        reason = failure.reason;
        line = failure.line;
        return false;
    }
    return true;
}
