// Arrays and lists of script fields: single-dimension arrays and the core
// library's List`1, each a counted sequence ("vector" > "Array" > "data" in
// the type tree, a 32-bit count and the elements in the stream). Reading
// always builds storage of exactly the stored length, so a list's capacity
// equals its count afterwards.
#include "Runtime/Mono/MonoBehaviourSerialization.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// ---------------------------------------------------------------- List`1

struct ScriptListLayout
{
    // While this is false, GetScriptListFields refuses every class, so each field of a generic
    // class is left out of all four transfers.
    bool found = false;
    // Names are kept rather than field pointers because each instantiation of the list has fields
    // of its own; GetScriptListFields looks the names up again on the class it is given.
    std::string itemsName;
    std::string countName;
};

// Filled by FindScriptListLayout and read by every walk that meets a generic field, so the search
// has to be done before the first such walk.
ScriptListLayout gListLayout;

const char* const kListItemsName = "_items";
const char* const kListCountName = "_size";

bool IsCoreLibraryList(MonoClass* klass)
{
    // The name of a generic class carries no type arguments, so a list of int and a list of
    // strings both pass. The image test keeps out a script's own class that happens to be named
    // List`1.
    return klass != nullptr && std::strcmp(mono_class_get_name(klass), "List`1") == 0 && mono_class_get_image(klass) == mono_get_corlib();
}

// ---------------------------------------------------------------- resolving the field

// Where the array of a field lives: in the field itself, or behind a list.
struct ResolvedArrayField
{
    // The object holding the array field: the containing instance or the
    // list; null without an instance.
    MonoObject* holder = nullptr;
    // The field that holds the array: the field itself or the list's backing-array field.
    MonoClassField* arrayField = nullptr;
    MonoClass* elementClass = nullptr;
    // The code of the element class itself. An enum has the code of a value type here, not that of
    // its base type, which is why ClassifyArrayElements looks at enums separately.
    int elementTypeCode = 0;
    // The list's count word; null for a plain array.
    std::int32_t* count = nullptr;
    // The list and the field it came from, stored back after the transfer.
    MonoObject* list = nullptr;
    // Set together with list, and only when there is an instance.
    MonoClassField* listField = nullptr;
};

// Reduces a plain array and a list to the same shape, a holder object and the array field in it,
// so the transfer functions below need not tell them apart except for the count word. False means
// the field takes no part in the transfer: a generic class that is not the core list, a list that
// could not be made, or no element class.
bool ResolveArrayOrListField(int typeCode, MonoType* type, const ScriptTransferInfo& info, MonoClassField* field,
                             ResolvedArrayField& resolved)
{
    resolved = ResolvedArrayField();
    resolved.holder = info.instance;
    resolved.arrayField = field;
    if (typeCode == MONO_TYPE_SZARRAY)
    {
        // For a single-dimension array type this call gives the class of the elements, not that of
        // the array.
        resolved.elementClass = mono_type_get_class(type);
    }
    else
    {
        MonoClass* listClass = mono_class_from_mono_type(type);
        MonoClassField* items = nullptr;
        MonoClassField* count = nullptr;
        if (!GetScriptListFields(listClass, items, count))
            return false;
        resolved.arrayField = items;
        resolved.elementClass = mono_type_get_class(mono_field_get_type(items));
        // The array belongs to the list and not to the containing instance. Without an instance
        // there is no list either, and the null holder tells the later steps so.
        resolved.holder = nullptr;
        if (info.instance != nullptr)
        {
            // This runs for writing and remapping too, so a null list field gets an empty list
            // there as well and is written with a count of 0.
            MonoObject* list = GetOrCreateFieldObject(info.instance, field, listClass);
            if (list == nullptr)
                return false;
            resolved.holder = list;
            // The offset of a field in a class object counts from the start of the object, header
            // included, so it is added to the object pointer as it is. The result points into the
            // list: storing through it changes the list's own count.
            resolved.count = reinterpret_cast<std::int32_t*>(reinterpret_cast<char*>(list) + mono_field_get_offset(count));
            resolved.list = list;
            resolved.listField = field;
        }
    }
    if (resolved.elementClass == nullptr)
        return false;
    resolved.elementTypeCode = mono_type_get_type(mono_class_get_type(resolved.elementClass));
    return true;
}

// Null both when there is no holder and when the field holds no array; ElementCount turns either
// into 0.
MonoArray* GetHeldArray(const ResolvedArrayField& resolved)
{
    MonoArray* array = nullptr;
    if (resolved.holder != nullptr)
        mono_field_get_value(resolved.holder, resolved.arrayField, &array);
    return array;
}

// The list's count when there is one (never past the backing array), else
// the array's length; 0 for a null array.
int ElementCount(const ResolvedArrayField& resolved, MonoArray* array)
{
    const int length = GetScriptingArrayLengthOrZero(array);
    if (resolved.count == nullptr)
        return length;
    // A list with count 3 over a backing array of 8 gives 3, so its spare slots are not
    // transferred. A count of 9 over 8 gives 8, and a negative count gives 0.
    return std::max(0, std::min(*resolved.count, length));
}

// The new array becomes the held one; a list counts all of it.
void StoreArray(const ResolvedArrayField& resolved, MonoArray* array, int count)
{
    // For a reference field the runtime takes the object itself here, whereas reading the field in
    // GetHeldArray takes the address of a variable.
    mono_field_set_value(resolved.holder, resolved.arrayField, array);
    if (resolved.count != nullptr)
        *resolved.count = count;
}

// ---------------------------------------------------------------- element kinds

enum ArrayElementKind
{
    // Nothing goes into the type tree or the stream for such a field, in any of the transfers, so
    // they still agree on the layout.
    kSkippedArray,
    // Takes no space either, but is reported as an error.
    kUnsupportedEnumArray,
    kIntArray,
    kFloatArray,
    kByteArray,
    kStringArray,
    kEngineValueArray,
    // Separate from kByteArray although both move one byte per element: bool arrays have their own
    // meta flags, and their values are brought to 0 or 1 on reading.
    kBoolArray,
    kReferenceArray,
    kObjectArray,
};

// Decides from classes and depth alone, never from the values held, so the type tree, write, read
// and remap passes choose the same kind for a field. The order of the tests matters, since an
// element class can satisfy more than one of them.
ArrayElementKind ClassifyArrayElements(const ScriptTransferInfo& info, const ResolvedArrayField& resolved, ScriptValueKind& valueKind)
{
    valueKind = kNoEngineValueType;
    MonoClass* element = resolved.elementClass;
    switch (resolved.elementTypeCode)
    {
    case MONO_TYPE_I4: return kIntArray;
    case MONO_TYPE_R4: return kFloatArray;
    case MONO_TYPE_U1: return kByteArray;
    case MONO_TYPE_STRING: return kStringArray;
    default: break;
    }
    // Has to come before the MONO_TYPE_CLASS test below, which would skip these types because they
    // are value types.
    valueKind = GetScriptValueKind(*info.common, element);
    if (valueKind != kNoEngineValueType)
        return kEngineValueArray;
    if (resolved.elementTypeCode == MONO_TYPE_BOOLEAN)
        return kBoolArray;
    // Enum elements are stored as plain numbers of their base type: an enum over int is handled
    // exactly like an int array, one over byte like a byte array. Every other base type, such as
    // short, is unsupported.
    if (mono_class_is_enum(element))
    {
        switch (mono_type_get_type(mono_class_enum_basetype(element)))
        {
        case MONO_TYPE_U1: return kByteArray;
        case MONO_TYPE_I4: return kIntArray;
        default: return kUnsupportedEnumArray;
        }
    }
    // Engine objects are classes too, so this test precedes the one for nested objects; otherwise
    // they could be taken for objects to be stored field by field instead of as references. -1
    // means the class stands for no engine class.
    if (GetClassIDForScriptingClass(element) != -1)
        return kReferenceArray;
    // Script structs, arrays of arrays, lists of lists, other primitives.
    if (resolved.elementTypeCode != MONO_TYPE_CLASS)
        return kSkippedArray;
    // Elements sit one level below the containing object: at depth 7 they are still made at depth
    // 8, at depth 8 the array is skipped. Without this limit a class with an array of its own
    // class would make the type tree walk recurse without end.
    if (info.depth > kMaxScriptFieldDepth)
        return kSkippedArray;
    return IsNestableScriptClass(element) ? kObjectArray : kSkippedArray;
}

// ---------------------------------------------------------------- value arrays

// How the managed elements of a value array become native ones and back.
template<class Native>
struct PlainElements
{
    // Copies raw bytes, so Native has to be trivially copyable and no larger than the managed
    // element. The stride, not sizeof(Native), finds the element.
    static Native Get(MonoArray* array, size_t stride, int i)
    {
        Native value;
        std::memcpy(&value, GetScriptingArrayElementAddress(array, stride, i), sizeof(Native));
        return value;
    }
    static void Set(MonoArray* array, size_t stride, int i, const Native& value)
    {
        std::memcpy(GetScriptingArrayElementAddress(array, stride, i), &value, sizeof(Native));
    }
};

struct BoolElements
{
    static std::uint8_t Get(MonoArray* array, size_t stride, int i) { return PlainElements<std::uint8_t>::Get(array, stride, i); }
    static void Set(MonoArray* array, size_t stride, int i, std::uint8_t value)
    {
        // A stored byte of 2 becomes 1, so managed code sees only the two values a bool is meant
        // to have.
        PlainElements<std::uint8_t>::Set(array, stride, i, value != 0 ? 1 : 0);
    }
};

struct StringElements
{
    // The stride is not needed: the elements are object references, and the runtime's own accessor
    // finds them.
    static std::string Get(MonoArray* array, size_t, int i)
    {
        return ScriptingStringToStdString(mono_array_get(array, MonoString*, i));
    }
    static void Set(MonoArray* array, size_t, int i, const std::string& value)
    {
        // A reference is stored through the runtime's setter, which informs the garbage collector
        // where it needs to know; a plain memory copy as in PlainElements would not.
        mono_array_setref(array, i, ScriptStringFromUTF8(value));
    }
};

// The fewest bytes an element takes in the stream.
template<class Native> std::uint64_t SmallestElementSize() { return sizeof(Native); }
// An empty string still takes its 32-bit length, 4 bytes. sizeof(std::string) would give the size
// of the C++ object, which has nothing to do with the stream.
template<> std::uint64_t SmallestElementSize<std::string>() { return sizeof(std::int32_t); }

// Type tree and writing go through a native vector, whose own transfer defines the format. Reading
// does not build that vector but fills the managed array directly, so its steps (count, elements,
// alignment) have to stay in line with what the vector's transfer writes.
template<class Native, class Elements, class TransferFunction>
void TransferValueArray(const ResolvedArrayField& resolved, const char* name, int metaFlags, void* address,
                        TransferFunction& transfer)
{
    typedef std::vector<Native> NativeVector;
    if constexpr (TransferFunction::IsBuildingTypeTree())
    {
        // An empty vector is enough to describe the element type; no held array is looked at.
        NativeVector described;
        transfer.Transfer(described, name, metaFlags);
        (void)address;
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        MonoArray* array = GetHeldArray(resolved);
        // A null array counts 0 and is written like an empty one. After reading it is therefore an
        // empty array, not null.
        const int count = ElementCount(resolved, array);
        const size_t stride = count > 0 ? mono_class_array_element_size(resolved.elementClass) : 0;
        NativeVector values(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            values[static_cast<size_t>(i)] = Elements::Get(array, stride, i);
        transfer.Transfer(values, name, metaFlags);
    }
    else if constexpr (TransferFunction::IsReading())
    {
        const std::uint32_t count = transfer.ReadArraySize(SmallestElementSize<Native>());
        // A new array is made even when the length is unchanged, so script code that kept the old
        // array still sees the old values.
        MonoArray* array = CreateScriptingArray(resolved.elementClass, static_cast<int>(count));
        const size_t stride = mono_class_array_element_size(resolved.elementClass);
        // For plain records the bytes in the stream are taken to be the bytes in memory. Strings
        // and other types need the element-wise transfer below.
        if constexpr (SerializeTraits<Native>::kIsPlainRecord && !std::is_same<Native, std::string>::value)
        {
            // One block from the stream straight into the managed elements.
            if (stride == sizeof(Native))
            {
                // An empty array has no element 0 whose address could be taken. Three 32-bit ints
                // are one read of 12 bytes.
                if (count > 0)
                    transfer.Read(GetScriptingArrayElementAddress(array, stride, 0), static_cast<size_t>(count) * sizeof(Native));
                // The block read put the stream's bytes into the array unchanged; passing each one
                // through Set brings it to 0 or 1.
                if constexpr (std::is_same<Elements, BoolElements>::value)
                    for (std::uint32_t i = 0; i < count; ++i)
                        Elements::Set(array, stride, static_cast<int>(i), Elements::Get(array, stride, static_cast<int>(i)));
            }
            else
            {
                // The managed elements are spaced differently from the native ones, so each is
                // read by itself and placed by the stride.
                for (std::uint32_t i = 0; i < count; ++i)
                {
                    Native value;
                    transfer.Read(value);
                    Elements::Set(array, stride, static_cast<int>(i), value);
                }
            }
        }
        else
        {
            for (std::uint32_t i = 0; i < count; ++i)
            {
                Native value{};
                transfer.Transfer(value, "data");
                Elements::Set(array, stride, static_cast<int>(i), value);
            }
        }
        // Done once behind the last element, also for an empty array, so that the next field is
        // read from the position where the writer put it.
        if (ArrayNeedsAlign<Native>())
            transfer.Align();
        // The field receives the array only after all elements are in it.
        StoreArray(resolved, array, static_cast<int>(count));
    }
    // Value arrays hold no references: the remap pass has nothing to do.
}

template<class TransferFunction>
void TransferEngineValueArray(const ResolvedArrayField& resolved, ScriptValueKind kind, const char* name, void* address,
                              TransferFunction& transfer)
{
    // The pointer passed to the lambda is null and serves only to name the type; it must not be
    // dereferenced.
    VisitScriptValueKind(kind, [&](auto* native) {
        typedef typename std::remove_pointer<decltype(native)>::type Native;
        TransferValueArray<Native, PlainElements<Native> >(resolved, name, kScriptFieldMetaFlags, address, transfer);
    });
}

// ---------------------------------------------------------------- arrays of references

template<class TransferFunction>
void TransferReferenceArray(const ScriptTransferInfo& info, const ResolvedArrayField& resolved, const char* name,
                            void* address, TransferFunction& transfer)
{
    // Passed on to ScriptReferenceToWrapper by the read and remap branches, where it selects how
    // objects are looked up.
    const bool threadSafe = (transfer.GetOptions() & kThreadedSerialization) != 0;
    if constexpr (TransferFunction::IsBuildingTypeTree())
    {
        transfer.BeginNode(name, "vector", address, kScriptFieldMetaFlags);
        transfer.BeginArray("Array", "Array", 0);
        // The type name is made from the declared element class, so all elements share one
        // description whatever objects they refer to.
        transfer.TransferReference("data", MakeScriptPPtrTypeName(resolved.elementClass).c_str(), nullptr, 0);
        transfer.EndVariableSizeNode();
        transfer.EndNode();
        (void)threadSafe;
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        MonoArray* array = GetHeldArray(resolved);
        const int count = ElementCount(resolved, array);
        transfer.Write(static_cast<std::int32_t>(count));
        for (int i = 0; i < count; ++i)
        {
            // A null element has instance ID 0 and is written as such, so it keeps its place and
            // the count stays true.
            PPtr<Object> reference = PPtr<Object>::FromInstanceID(ScriptWrapperToInstanceID(mono_array_get(array, MonoObject*, i)));
            transfer.Transfer(reference, "data");
        }
        (void)threadSafe;
    }
    else if constexpr (TransferFunction::IsReading())
    {
        // A reference takes at least two 32-bit numbers in the stream, 8 bytes.
        const std::uint32_t count = transfer.ReadArraySize(2 * sizeof(std::int32_t));
        MonoArray* array = CreateScriptingArray(resolved.elementClass, static_cast<int>(count));
        for (std::uint32_t i = 0; i < count; ++i)
        {
            PPtr<Object> reference;
            transfer.Transfer(reference, "data");
            // A reference that cannot be resolved, or whose object is of an unsuitable class,
            // leaves null in its slot. The array keeps the stored length and later elements keep
            // their index.
            mono_array_setref(array, i, ScriptReferenceToWrapper(reference.GetInstanceID(), resolved.elementClass, threadSafe));
        }
        StoreArray(resolved, array, static_cast<int>(count));
    }
    else
    {
        if (resolved.holder == nullptr)
            return;
        MonoArray* array = GetHeldArray(resolved);
        const int count = ElementCount(resolved, array);
        // The IDs are taken out first and remapped in this copy, so the managed array stays
        // untouched until it is known whether the pass writes back.
        std::vector<int> ids(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            ids[static_cast<size_t>(i)] = ScriptWrapperToInstanceID(mono_array_get(array, MonoObject*, i));
        transfer.PushFlags(kScriptFieldMetaFlags);
        for (int& id : ids)
        {
            PPtr<Object> reference = PPtr<Object>::FromInstanceID(id);
            transfer.Transfer(reference, "data");
            id = reference.GetInstanceID();
        }
        // Has to stand before the early return below, or the pushed flags would remain in force
        // for the fields that follow.
        transfer.PopFlags();
        if (!transfer.IsWritingBack())
            return;
        // A null array has count 0, so this makes an empty one: after a pass that writes back, the
        // field is no longer null.
        if (array == nullptr)
            array = CreateScriptingArray(resolved.elementClass, count);
        // The existing array is reused, unlike on reading. For a list with count 3 over 8 slots,
        // the first three are set again and the backing array stays at 8.
        for (int i = 0; i < count; ++i)
            mono_array_setref(array, i, ScriptReferenceToWrapper(ids[static_cast<size_t>(i)], resolved.elementClass, threadSafe));
        StoreArray(resolved, array, count);
        (void)info;
    }
}

// ---------------------------------------------------------------- arrays of serializable objects

struct ScriptArrayTransferInfo
{
    // May be null. ResizeScriptObjectArray can replace it, so the element loops use this pointer
    // and not one fetched earlier.
    MonoArray* array;
    MonoClass* elementClass;
    const CommonScriptingClasses* common;
    // Points at the caller's local variable, so this struct must not outlive the transfer of the
    // field.
    const ResolvedArrayField* resolved;
    // The containing walk's depth + 1.
    int depth;
};

ScriptArrayTransferInfo PrepareNestedScriptArray(const ScriptTransferInfo& info, const ResolvedArrayField& resolved)
{
    return ScriptArrayTransferInfo{ GetHeldArray(resolved), resolved.elementClass, info.common, &resolved, info.depth + 1 };
}

// Element i, made and stored when it is null.
ScriptTransferInfo GetOrCreateArrayElementObject(const ScriptArrayTransferInfo& array, int i)
{
    // Needs a non-null array, which the loops ensure: for a null array the count is 0, and reading
    // resizes first. As writing and remapping come here too, null elements are replaced in the
    // script's own array and then stored as newly constructed objects.
    MonoObject* element = mono_array_get(array.array, MonoObject*, i);
    if (element == nullptr)
    {
        element = NewConstructedScriptObject(array.elementClass);
        mono_array_setref(array.array, i, element);
    }
    // The declared element class is given, not the object's own, in keeping with the single
    // element description in the type tree.
    return MakeScriptTransferInfo(element, array.elementClass, *array.common, array.depth);
}

// On reading: an array of another length is replaced by a new one of that
// length whose elements are all null; one of the same length keeps its elements.
void ResizeScriptObjectArray(ScriptArrayTransferInfo& array, int length)
{
    // The length compared is that of the backing array, not the list's count. A list with count 3
    // over 4 slots that reads 3 elements gets a new array; if it reads 4, it keeps the array and
    // any objects in it.
    if (array.array == nullptr || GetScriptingArrayLength(array.array) != length)
        array.array = CreateScriptingArray(array.elementClass, length);
    // Stored before the elements are read, so new objects are put into an array the field already
    // holds.
    StoreArray(*array.resolved, array.array, length);
}

template<class TransferFunction>
void TransferObjectArray(const ScriptTransferInfo& info, const ResolvedArrayField& resolved, const char* name, void* address,
                         TransferFunction& transfer)
{
    ScriptArrayTransferInfo array = PrepareNestedScriptArray(info, resolved);
    if constexpr (TransferFunction::IsBuildingTypeTree())
    {
        // The outer node is named after the element class, where an array of references has
        // "vector".
        transfer.BeginNode(name, mono_class_get_name(resolved.elementClass), address, kScriptFieldMetaFlags);
        transfer.BeginArray("Array", "Array", 0);
        transfer.BeginNode("data", "Generic Mono", nullptr, 0);
        // One element is described without an instance. It has the depth real elements will have,
        // so nested fields are cut off at the same level as in the stream.
        ScriptTransferInfo element = MakeScriptTransferInfo(nullptr, resolved.elementClass, *info.common, array.depth);
        TransferScriptInstanceForTypeTree(element, transfer);
        transfer.EndNode();
        transfer.EndVariableSizeNode();
        transfer.EndNode();
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        const int count = ElementCount(resolved, array.array);
        transfer.Write(static_cast<std::int32_t>(count));
        for (int i = 0; i < count; ++i)
        {
            ScriptTransferInfo element = GetOrCreateArrayElementObject(array, i);
            TransferScriptInstanceForWrite(element, transfer);
        }
    }
    else if constexpr (TransferFunction::IsReading())
    {
        // The depth is part of the question because deeper objects may leave out nested fields and
        // so take fewer bytes. A class without serialized fields can come to 0, which is raised to
        // 1.
        const std::uint64_t smallest = GetScriptClassSmallestStreamSize(resolved.elementClass, array.depth);
        const int count = static_cast<int>(transfer.ReadArraySize(std::max<std::uint64_t>(1, smallest)));
        ResizeScriptObjectArray(array, count);
        for (int i = 0; i < count; ++i)
        {
            // An element kept from before is read into in place, so fields that are not serialized
            // retain their values.
            ScriptTransferInfo element = GetOrCreateArrayElementObject(array, i);
            TransferScriptInstanceForRead(element, transfer);
        }
    }
    else
    {
        if (resolved.holder == nullptr)
            return;
        // Only the references inside the elements are remapped; neither the array nor the list's
        // count is replaced.
        const int count = ElementCount(resolved, array.array);
        transfer.PushFlags(kScriptFieldMetaFlags);
        for (int i = 0; i < count; ++i)
        {
            ScriptTransferInfo element = GetOrCreateArrayElementObject(array, i);
            TransferScriptInstanceForRemap(element, transfer);
        }
        transfer.PopFlags();
    }
}

// ---------------------------------------------------------------- the field

template<class TransferFunction>
void TransferScriptArrayField(const ScriptTransferInfo& info, MonoClassField* field, MonoType* type, TransferFunction& transfer)
{
    ResolvedArrayField resolved;
    // Generic fields other than core lists, a Dictionary for example, end here without a trace in
    // the tree or the stream.
    if (!ResolveArrayOrListField(mono_type_get_type(type), type, info, field, resolved))
        return;
    // Without an instance (the type tree of a class alone) nothing is read or written.
    if (resolved.holder == nullptr && !TransferFunction::IsBuildingTypeTree())
        return;
    const char* name = mono_field_get_name(field);
    // The address of the field in the containing object, for a list as well: it is not that of the
    // list's array. Only the type tree branches make use of it.
    void* address = info.instance != nullptr ? reinterpret_cast<char*>(info.instance) + mono_field_get_offset(field) : nullptr;
    ScriptValueKind valueKind = kNoEngineValueType;
    switch (ClassifyArrayElements(info, resolved, valueKind))
    {
    case kSkippedArray:
        break;
    case kUnsupportedEnumArray:
        LogMessageString(FormatString("Unsupported enum type: %s", name), 0, ZORVA_SOURCE_FILE, kUnsupportedEnumArrayLine,
                         kLogModeError, 0, 0);
        break;
    case kIntArray:
        TransferValueArray<std::int32_t, PlainElements<std::int32_t> >(resolved, name, kScriptFieldMetaFlags, address, transfer);
        break;
    case kFloatArray:
        TransferValueArray<float, PlainElements<float> >(resolved, name, kScriptFieldMetaFlags, address, transfer);
        break;
    case kByteArray:
        TransferValueArray<std::uint8_t, PlainElements<std::uint8_t> >(resolved, name, kScriptFieldMetaFlags, address, transfer);
        break;
    case kStringArray:
        TransferValueArray<std::string, StringElements>(resolved, name, kScriptFieldMetaFlags, address, transfer);
        break;
    case kEngineValueArray:
        TransferEngineValueArray(resolved, valueKind, name, address, transfer);
        break;
    case kBoolArray:
        TransferValueArray<std::uint8_t, BoolElements>(resolved, name, kScriptByteFieldMetaFlags, address, transfer);
        break;
    case kReferenceArray:
        TransferReferenceArray(info, resolved, name, address, transfer);
        break;
    case kObjectArray:
        TransferObjectArray(info, resolved, name, address, transfer);
        break;
    }
    // 6. A list made for the field stays in it.
    if (resolved.list != nullptr)
        mono_field_set_value(info.instance, resolved.listField, resolved.list);
}
} // namespace

// The four entry points differ only in the transfer type; each one instantiates the shared
// template, which can therefore stay private to this source.
void TransferScriptArrayFieldForTypeTree(const ScriptTransferInfo& info, MonoClassField* field, MonoType* type,
                                         TypeTreeBuilder& transfer)
{
    TransferScriptArrayField(info, field, type, transfer);
}

void TransferScriptArrayFieldForWrite(const ScriptTransferInfo& info, MonoClassField* field, MonoType* type,
                                      BinaryStreamWriter& transfer)
{
    TransferScriptArrayField(info, field, type, transfer);
}

void TransferScriptArrayFieldForRead(const ScriptTransferInfo& info, MonoClassField* field, MonoType* type,
                                     BinaryStreamReader& transfer)
{
    TransferScriptArrayField(info, field, type, transfer);
}

void TransferScriptArrayFieldForRemap(const ScriptTransferInfo& info, MonoClassField* field, MonoType* type,
                                      ReferenceRemapTransfer& transfer)
{
    TransferScriptArrayField(info, field, type, transfer);
}

void FindScriptListLayout()
{
    // Starts from nothing, so a search that fails does not leave the names of an earlier one in
    // use.
    gListLayout = ScriptListLayout();
    MonoClass* list = mono_class_from_name(mono_get_corlib(), "System.Collections.Generic", "List`1");
    if (list == nullptr)
    {
        ConsolePrintf("List`1 is not in the core library: list fields are not serialized\n");
        return;
    }
    MonoClassField* items = mono_class_get_field_from_name(list, kListItemsName);
    MonoClassField* count = mono_class_get_field_from_name(list, kListCountName);
    void* iterator = nullptr;
    // The iterator hands out one field per call. The first is passed over, the next is the
    // candidate for the elements, and the iterator stays there so that the fallback below can ask
    // for the one after it.
    mono_class_get_fields(list, &iterator);
    MonoClassField* second = mono_class_get_fields(list, &iterator);
    const char* secondName = second ? mono_field_get_name(second) : "(none)";
    if (items != nullptr && count != nullptr)
    {
        gListLayout.found = true;
        gListLayout.itemsName = kListItemsName;
        gListLayout.countName = kListCountName;
        // Names and rule agreeing is the usual case: only the verbose console says so.
        if (second == items && IsConsoleVerbose())
            ConsolePrintf("List`1: elements '%s' and count '%s' found by name; the second field is the elements, as the "
                          "second-field rule says\n",
                          kListItemsName, kListCountName);
        else if (second != items)
            ConsolePrintf("List`1: elements '%s' and count '%s' found by name; the second field is '%s', not the "
                          "elements: the names are used\n",
                          kListItemsName, kListCountName, secondName);
        return;
    }
    // Without those names, the second field and the integer after it.
    MonoClassField* after = nullptr;
    if (second != nullptr)
        after = mono_class_get_fields(list, &iterator);
    // Position alone is not enough: the pair is accepted only if it is an array followed by a
    // 32-bit int, since the count is later read and written as one.
    if (second != nullptr && after != nullptr && mono_type_get_type(mono_field_get_type(second)) == MONO_TYPE_SZARRAY &&
        mono_type_get_type(mono_field_get_type(after)) == MONO_TYPE_I4)
    {
        gListLayout.found = true;
        gListLayout.itemsName = secondName;
        gListLayout.countName = mono_field_get_name(after);
        ConsolePrintf("List`1: no fields '%s' and '%s'; the second-field rule gives elements '%s' and count '%s'\n",
                      kListItemsName, kListCountName, gListLayout.itemsName.c_str(), gListLayout.countName.c_str());
        return;
    }
    ConsolePrintf("List`1: neither the names '%s' and '%s' nor the second-field rule give its elements: list fields "
                  "are not serialized\n",
                  kListItemsName, kListCountName);
}

// Looks the fields up on the given instantiation, because the element class is taken from the type
// of its backing array: a list of int has an int array there, while the generic definition has
// only a type parameter. Both fields must exist for the result to be true; after false the two
// outputs are not to be used.
bool GetScriptListFields(MonoClass* klass, MonoClassField*& items, MonoClassField*& count)
{
    items = nullptr;
    count = nullptr;
    if (!gListLayout.found || !IsCoreLibraryList(klass))
        return false;
    items = mono_class_get_field_from_name(klass, gListLayout.itemsName.c_str());
    count = mono_class_get_field_from_name(klass, gListLayout.countName.c_str());
    return items != nullptr && count != nullptr;
}
