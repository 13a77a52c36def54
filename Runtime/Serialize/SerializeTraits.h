#pragma once
// How each field type is visited by the transfer functors: its type-tree
// name, whether it is a basic value, whether references may hide in it, and
// its members in visiting order. A functor's Transfer (field, name, flags)
// looks the field's type up here; basic values end in the functor's
// TransferBasicData and containers in its TransferSTLStyleArray, -Map or -Set.
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/GrowableArray.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

// A record whose bytes in memory are its bytes in the stream (no padding,
// members in visiting order, no alignment inside), so arrays of it are read
// and written in one piece. Types of other areas specialise this.
template<class T> struct IsPlainSerializedRecord : std::false_type {};

// A byte array held in memory of its own or, after reading from a resource
// image, in the image's bytes. Visited as "TypelessData".
class TypelessData : public GrowableArray<uint8_t>
{
};

// A type with a Transfer member and a static GetTypeString.
template<class T, class Enable = void>
struct SerializeTraits
{
    static const char* GetTypeString() { return T::GetTypeString(); }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainReferences = true;
    static constexpr bool kIsPlainRecord = IsPlainSerializedRecord<T>::value;
    static constexpr int kVersion = 1;
    static constexpr int kNodeFlags = 0;
    template<class TransferFunction> static void Transfer(T& data, TransferFunction& transfer) { data.Transfer(transfer); }
};

// ---------------------------------------------------------------- basic values

template<class T>
struct BasicSerializeTraits
{
    static constexpr bool kIsBasicType = true;
    static constexpr bool kMightContainReferences = false;
    static constexpr bool kIsPlainRecord = true;
    static constexpr int kVersion = 1;
    static constexpr int kNodeFlags = 0;
    template<class TransferFunction> static void Transfer(T& data, TransferFunction& transfer) { transfer.TransferBasicData(data); }
};

#define ZORVA_BASIC_SERIALIZE_TRAITS(TYPE, NAME) \
    template<> struct SerializeTraits<TYPE> : BasicSerializeTraits<TYPE> \
    { \
        static const char* GetTypeString() { return NAME; } \
    };

ZORVA_BASIC_SERIALIZE_TRAITS(char, "char")
ZORVA_BASIC_SERIALIZE_TRAITS(uint8_t, "UInt8")
ZORVA_BASIC_SERIALIZE_TRAITS(int16_t, "SInt16")
ZORVA_BASIC_SERIALIZE_TRAITS(uint16_t, "UInt16")
ZORVA_BASIC_SERIALIZE_TRAITS(int32_t, "int")
ZORVA_BASIC_SERIALIZE_TRAITS(uint32_t, "UInt32")
ZORVA_BASIC_SERIALIZE_TRAITS(uint64_t, "UInt64")
ZORVA_BASIC_SERIALIZE_TRAITS(float, "float")
ZORVA_BASIC_SERIALIZE_TRAITS(double, "double")
#undef ZORVA_BASIC_SERIALIZE_TRAITS

// A bool is one byte in the stream; any nonzero byte reads as true.
template<> struct SerializeTraits<bool> : BasicSerializeTraits<bool>
{
    static const char* GetTypeString() { return "bool"; }
    // Not copied in bulk: a stray byte must never become a bool's value.
    static constexpr bool kIsPlainRecord = false;
};

// Enumerations travel as a 4-byte "int".
template<class T>
struct SerializeTraits<T, typename std::enable_if<std::is_enum<T>::value>::type>
{
    static_assert(sizeof(T) == 4, "serialized enumerations are 4 bytes");
    static const char* GetTypeString() { return "int"; }
    static constexpr bool kIsBasicType = true;
    static constexpr bool kMightContainReferences = false;
    static constexpr bool kIsPlainRecord = false;
    static constexpr int kVersion = 1;
    static constexpr int kNodeFlags = 0;
    template<class TransferFunction> static void Transfer(T& data, TransferFunction& transfer)
    {
        int32_t value = static_cast<int32_t>(data);
        transfer.TransferBasicData(value);
        if (transfer.IsReading())
            data = static_cast<T>(value);
    }
};

// ---------------------------------------------------------------- math value types

template<class T, int version = 1, int nodeFlags = 0, bool plain = true>
struct ValueSerializeTraits
{
    static const char* GetTypeString() { return T::GetTypeString(); }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainReferences = false;
    static constexpr bool kIsPlainRecord = plain;
    static constexpr int kVersion = version;
    static constexpr int kNodeFlags = nodeFlags;
    template<class TransferFunction> static void Transfer(T& data, TransferFunction& transfer) { data.Transfer(transfer); }
};

static_assert(sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16 && sizeof(Quaternionf) == 16 &&
                  sizeof(AABB) == 24 && sizeof(Rectf) == 16 && sizeof(ColorRGBAf) == 16 && sizeof(ColorRGBA32) == 4,
              "math value types are copied in bulk as their stream bytes");

template<> struct SerializeTraits<Vector2f> : ValueSerializeTraits<Vector2f> {};
template<> struct SerializeTraits<Vector3f> : ValueSerializeTraits<Vector3f, 1, kCompactValueMask> {};
template<> struct SerializeTraits<Vector4f> : ValueSerializeTraits<Vector4f, 1, kCompactValueMask> {};
template<> struct SerializeTraits<Quaternionf> : ValueSerializeTraits<Quaternionf, 1, kCompactValueMask> {};
template<> struct SerializeTraits<AABB> : ValueSerializeTraits<AABB> {};
template<> struct SerializeTraits<Rectf> : ValueSerializeTraits<Rectf, 2> {};
// Visited row by row, stored column by column: not one piece.
template<> struct SerializeTraits<Matrix4x4f> : ValueSerializeTraits<Matrix4x4f, 1, 0, false> {};

template<> struct SerializeTraits<ColorRGBAf> : ValueSerializeTraits<ColorRGBAf, 1, kCompactValueMask>
{
    template<class TransferFunction> static void Transfer(ColorRGBAf& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.r, "r", 1);
        transfer.Transfer(data.g, "g", 1);
        transfer.Transfer(data.b, "b", 1);
        transfer.Transfer(data.a, "a", 1);
    }
};

// One 32-bit word holding the bytes r, g, b, a in memory order.
template<> struct SerializeTraits<ColorRGBA32> : ValueSerializeTraits<ColorRGBA32, 2, kCompactValueMask>
{
    template<class TransferFunction> static void Transfer(ColorRGBA32& data, TransferFunction& transfer)
    {
        uint32_t rgba;
        std::memcpy(&rgba, &data.r, sizeof(rgba));
        transfer.Transfer(rgba, "rgba", 1);
        std::memcpy(&data.r, &rgba, sizeof(rgba));
    }
};

// A 32-bit mask (of layers, for one): "BitField", version 2, holding "m_Bits".
struct BitField
{
    uint32_t m_Bits = 0;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(m_Bits, "m_Bits", 1); }
};
template<> struct SerializeTraits<BitField> : ValueSerializeTraits<BitField, 2> {};

// ---------------------------------------------------------------- references

template<class T> class PPtr;

template<class T>
struct SerializeTraits<PPtr<T> >
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainReferences = true;
    static constexpr bool kIsPlainRecord = false;
    static constexpr int kVersion = 1;
    static constexpr int kNodeFlags = 0;
};

// "PPtr<" + the referenced class's name + ">", built once per class. Object
// references belong to the object model, above the transfer functions: it
// defines this next to PPtr (Runtime/BaseClasses/BaseObject.h), and every file
// that transfers a PPtr<T> has T, and so that definition, in hand.
template<class T>
const char* GetPPtrTypeString();

// ---------------------------------------------------------------- containers

// Arrays of single bytes leave the stream unaligned, so Align follows them.
template<class Element>
constexpr bool ArrayNeedsAlign()
{
    return SerializeTraits<Element>::kIsBasicType && sizeof(Element) == 1;
}

template<>
struct SerializeTraits<std::string>
{
    static const char* GetTypeString() { return "string"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainReferences = false;
    static constexpr bool kIsPlainRecord = false;
    static constexpr int kVersion = 1;
    static constexpr int kNodeFlags = 0;
    template<class TransferFunction> static void Transfer(std::string& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
        transfer.Align();
    }
};

template<class Container, class Element>
struct ArraySerializeTraits
{
    static const char* GetTypeString() { return "vector"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainReferences = SerializeTraits<Element>::kMightContainReferences;
    static constexpr bool kIsPlainRecord = false;
    static constexpr int kVersion = 1;
    static constexpr int kNodeFlags = 0;
    template<class TransferFunction> static void Transfer(Container& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
        if (ArrayNeedsAlign<Element>())
            transfer.Align();
    }
};

template<class T, class A>
struct SerializeTraits<std::vector<T, A> > : ArraySerializeTraits<std::vector<T, A>, T>
{
    static_assert(!std::is_same<T, bool>::value, "vectors of bool have no element references");
};

template<class T>
struct SerializeTraits<GrowableArray<T> > : ArraySerializeTraits<GrowableArray<T>, T> {};

template<class First, class Second>
struct SerializeTraits<std::pair<First, Second> >
{
    static const char* GetTypeString() { return "pair"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainReferences =
        SerializeTraits<First>::kMightContainReferences || SerializeTraits<Second>::kMightContainReferences;
    static constexpr bool kIsPlainRecord = false;
    static constexpr int kVersion = 1;
    static constexpr int kNodeFlags = 0;
    template<class TransferFunction> static void Transfer(std::pair<First, Second>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// Ordered maps and multimaps: a "map" whose "data" elements are pairs.
template<class Map>
struct MapSerializeTraits
{
    static const char* GetTypeString() { return "map"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainReferences = SerializeTraits<typename Map::key_type>::kMightContainReferences ||
                                                    SerializeTraits<typename Map::mapped_type>::kMightContainReferences;
    static constexpr bool kIsPlainRecord = false;
    static constexpr int kVersion = 1;
    static constexpr int kNodeFlags = 0;
    template<class TransferFunction> static void Transfer(Map& data, TransferFunction& transfer) { transfer.TransferSTLStyleMap(data); }
};

template<class Key, class Value, class Compare, class A>
struct SerializeTraits<std::map<Key, Value, Compare, A> > : MapSerializeTraits<std::map<Key, Value, Compare, A> > {};

template<class Key, class Value, class Compare, class A>
struct SerializeTraits<std::multimap<Key, Value, Compare, A> > : MapSerializeTraits<std::multimap<Key, Value, Compare, A> > {};

template<class T, class Compare, class A>
struct SerializeTraits<std::set<T, Compare, A> >
{
    typedef std::set<T, Compare, A> Set;
    static const char* GetTypeString() { return "set"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainReferences = SerializeTraits<T>::kMightContainReferences;
    static constexpr bool kIsPlainRecord = false;
    static constexpr int kVersion = 1;
    static constexpr int kNodeFlags = 0;
    template<class TransferFunction> static void Transfer(Set& data, TransferFunction& transfer) { transfer.TransferSTLStyleSet(data); }
};

// Whether an array's elements can be copied as one block of bytes.
template<class Container>
struct ArrayBulkCopy
{
    typedef typename Container::value_type Element;
    static constexpr bool value = SerializeTraits<Element>::kIsPlainRecord;
};
