/*
 * Carries the serialized fields of a managed script instance through one of four transfers:
 * building a type tree, writing, reading or remapping references. The entry points share one
 * templated walk, which takes parent classes first, then the class's own fields by kind, and
 * recurses into nested objects. What each class level serializes is worked out once and kept per
 * class; type trees made without an instance are kept per class and depth. Both caches have their
 * own mutex and a per-thread memory of the last answer, tied together by one generation counter.
 * Clearing the caches destroys everything handed out by reference, so no walk may be under way
 * then.
 */
#include "Runtime/Mono/MonoBehaviourSerialization.h"

#include <atomic>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/UTF8.h"

namespace
{
// What a field is, as far as the walk is concerned.
enum ScriptFieldKind
{
    // Fields classified so are left out of the layout; the walk also turns a nested field into
    // this kind when its class cannot be nested.
    kSkippedField,
    // An enum over a type other than byte and int: reported, then skipped.
    kUnsupportedEnumField,
    kBoolField,
    kByteField,
    // Kept apart from kByteField because the walk passes it with other meta flags.
    kByteEnumField,
    // Covers enums over int as well, which are transferred as their number.
    kIntField,
    kFloatField,
    kDoubleField,
    kStringField,
    kEngineValueField,
    kCurveField,
    kReferenceField,
    kNestedField,
    kArrayField,
};

// In the order the walk tests them.
const struct
{
    // A member pointer rather than a class, because the classes are only known at run time; it is
    // applied to the CommonScriptingClasses passed in.
    MonoClass* CommonScriptingClasses::*klass;
    ScriptValueKind kind;
} kEngineValueTypes[] = {
    { &CommonScriptingClasses::vector3, kVector3Value },       { &CommonScriptingClasses::vector2, kVector2Value },
    { &CommonScriptingClasses::vector4, kVector4Value },       { &CommonScriptingClasses::rect, kRectValue },
    { &CommonScriptingClasses::quaternion, kQuaternionValue }, { &CommonScriptingClasses::matrix4x4, kMatrix4x4Value },
    { &CommonScriptingClasses::color, kColorValue },           { &CommonScriptingClasses::color32, kColor32Value },
    { &CommonScriptingClasses::layerMask, kLayerMaskValue },
};

// Private (1), assembly (3), family-or-assembly (5) and family (4) fields
// are serialized only when asked for.
bool IsNonPublic(uint32_t access)
{
    // The odd values 1, 3 and 5 share the low bit, so one mask finds them; 4 has to be compared by
    // itself, and public (6) meets neither test.
    return (access & 1) != 0 || access == MONO_FIELD_ATTR_FAMILY;
}

// Takes ownership of the attribute info and frees it, so callers can pass the result of a
// mono_custom_attrs_from call directly. Null info means that there are no attributes.
bool HasAttribute(MonoCustomAttrInfo* attributes, MonoClass* attribute)
{
    if (attributes == nullptr)
        return false;
    // A null attribute class counts as not present, but the info must still be freed on that path,
    // hence no early return.
    const bool has = attribute != nullptr && mono_custom_attrs_has_attr(attributes, attribute);
    mono_custom_attrs_free(attributes);
    return has;
}

// Modifiers decide first, then access. The attribute lookup comes last, so it is made just for
// non-public fields of a class that does not serialize its private ones.
bool IsSerializedScriptField(MonoClass* klass, bool serializePrivate, const CommonScriptingClasses& common,
                             MonoClassField* field)
{
    const uint32_t flags = mono_field_get_flags(field);
    // Constants are static too.
    if ((flags & (MONO_FIELD_ATTR_STATIC | MONO_FIELD_ATTR_INIT_ONLY | MONO_FIELD_ATTR_NOT_SERIALIZED)) != 0)
        return false;
    if (!IsNonPublic(flags & MONO_FIELD_ATTR_FIELD_ACCESS_MASK) || serializePrivate)
        return true;
    return HasAttribute(mono_custom_attrs_from_field(klass, field), common.serializeField);
}

ScriptFieldKind ClassifyValueTypeField(const CommonScriptingClasses& common, MonoClass* fieldClass, ScriptValueKind& valueKind)
{
    // Engine structs are tested before enums; a value type that is neither is skipped without a
    // message.
    valueKind = GetScriptValueKind(common, fieldClass);
    if (valueKind != kNoEngineValueType)
        return kEngineValueField;
    if (!mono_class_is_enum(fieldClass))
        return kSkippedField;
    // The underlying type decides: an enum over byte moves as one byte, one over int as four. An
    // enum over short, for example, would be reported by the walk.
    switch (mono_type_get_type(mono_class_enum_basetype(fieldClass)))
    {
    case MONO_TYPE_U1: return kByteEnumField;
    case MONO_TYPE_I4: return kIntField;
    default: return kUnsupportedEnumField;
    }
}

// What a field of the class is, whatever the depth: a class-typed field
// that is neither a reference, a curve nor of the class itself is a nested
// object, which the walk may still end at or skip.
ScriptFieldKind ClassifyScriptField(const CommonScriptingClasses& common, MonoClass* klass, MonoType* type,
                                    MonoClass*& fieldClass, ScriptValueKind& valueKind)
{
    // Both results are set before the switch, since the caller passes uninitialized members and
    // most cases leave them alone.
    fieldClass = nullptr;
    valueKind = kNoEngineValueType;
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_BOOLEAN: return kBoolField;
    case MONO_TYPE_U1: return kByteField;
    case MONO_TYPE_I4: return kIntField;
    case MONO_TYPE_R4: return kFloatField;
    case MONO_TYPE_R8: return kDoubleField;
    case MONO_TYPE_STRING: return kStringField;
    case MONO_TYPE_VALUETYPE:
        fieldClass = mono_class_from_mono_type(type);
        return ClassifyValueTypeField(common, fieldClass, valueKind);
    case MONO_TYPE_CLASS:
        fieldClass = mono_class_from_mono_type(type);
        // A behaviour script's field of its own class is a reference: the
        // engine-object test comes first.
        if (GetClassIDForScriptingClass(fieldClass) != -1)
            return kReferenceField;
        if (fieldClass == common.animationCurve)
            return kCurveField;
        // Nesting a class in itself would go on until the depth limit. Longer cycles, such as A
        // holding B holding A, are not caught here and are ended by that limit.
        if (fieldClass == klass)
            return kSkippedField;
        return kNestedField;
    // Generic instances are not told apart here; the full type travels on in the entry and is
    // handed to the array transfer.
    case MONO_TYPE_GENERICINST:
    case MONO_TYPE_SZARRAY:
        return kArrayField;
    // Types without a case, such as long, short, char and object, are dropped without a message.
    default:
        return kSkippedField;
    }
}

// One serialized field of a class, as far as it can be told without an instance.
struct ScriptFieldEntry
{
    MonoClassField* field;
    MonoType* type;
    const char* name;
    // Counted from the start of the managed object, so the walk adds it to the instance pointer as
    // it is.
    int offset;
    ScriptFieldKind kind;
    // Has a meaning only for kEngineValueField.
    ScriptValueKind valueKind;
    // Set for value types and classes; null for primitives, strings and arrays.
    MonoClass* fieldClass;
    // For a nested object: its class may be made to hold the values.
    bool nestable;
};

// The fields a class level serializes, in the order of mono_class_get_fields.
struct ScriptClassLayout
{
    // Walked first; null at the top (below MonoBehaviour or ScriptableObject).
    MonoClass* parent;
    // Belongs to this class level alone: the parent's fields follow the parent's own attribute.
    bool serializePrivate;
    std::vector<ScriptFieldEntry> fields;
};

Mutex& ClassLayoutMutex()
{
    static Mutex mutex;
    return mutex;
}

// Guarded by ClassLayoutMutex. The layouts are handed out by reference, and adding further classes
// does not move them.
std::map<MonoClass*, std::unique_ptr<ScriptClassLayout> >& ClassLayouts()
{
    static std::map<MonoClass*, std::unique_ptr<ScriptClassLayout> > layouts;
    return layouts;
}

// Bumped when the caches are cleared: what a thread remembers of them is then stale.
std::atomic<unsigned>& CacheGeneration()
{
    // Starts at 1 while each thread's remembered generation starts at 0, so a thread's first
    // request cannot match.
    static std::atomic<unsigned> generation(1);
    return generation;
}

void FillScriptClassLayout(ScriptClassLayout& layout, MonoClass* klass, const CommonScriptingClasses& common);

// Answers from the thread's memory without a lock when class and generation match, else from the
// shared map, filling the layout on the first request. The reference ends with the next
// ClearScriptClassTypeTreeCache, so it must not be kept across one.
const ScriptClassLayout& GetScriptClassLayout(MonoClass* klass, const CommonScriptingClasses& common)
{
    // The walk asks for a class's layout twice in a row (its info, then its
    // fields), and objects of one class tend to come in a row.
    thread_local MonoClass* lastClass = nullptr;
    thread_local unsigned lastGeneration = 0;
    thread_local const ScriptClassLayout* last = nullptr;
    // Read before the lock is taken: if the counter is bumped after this read, the value
    // remembered below is already old and the next call looks the class up again.
    const unsigned generation = CacheGeneration().load(std::memory_order_acquire);
    if (last != nullptr && klass == lastClass && generation == lastGeneration)
        return *last;

    Mutex::AutoLock lock(ClassLayoutMutex());
    // Indexing adds an empty pointer for a class seen for the first time, which is the sign that
    // its layout has still to be filled.
    std::unique_ptr<ScriptClassLayout>& layout = ClassLayouts()[klass];
    if (!layout)
    {
        layout.reset(new ScriptClassLayout());
        FillScriptClassLayout(*layout, klass, common);
    }
    lastClass = klass;
    lastGeneration = generation;
    last = layout.get();
    return *last;
}

void FillScriptClassLayout(ScriptClassLayout& layout, MonoClass* klass, const CommonScriptingClasses& common)
{
    MonoClass* parent = mono_class_get_parent(klass);
    // For a script C deriving from B, which derives from MonoBehaviour, C's layout names B and B's
    // names null. A plain nested class goes on up to System.Object, whose parent is null anyway.
    // The parent is kept as a class only; the walk asks for its layout separately.
    layout.parent = parent != common.monoBehaviour && parent != common.scriptableObject ? parent : nullptr;
    layout.serializePrivate = HasAttribute(mono_custom_attrs_from_class(klass), common.serializePrivateVariables);
    // The runtime keeps its position in this pointer; it must start as null and be passed back
    // unchanged until a null field ends the loop.
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        if (!IsSerializedScriptField(klass, layout.serializePrivate, common, field))
            continue;
        ScriptFieldEntry entry;
        entry.field = field;
        entry.type = mono_field_get_type(field);
        entry.name = mono_field_get_name(field);
        entry.offset = static_cast<int>(mono_field_get_offset(field));
        entry.kind = ClassifyScriptField(common, klass, entry.type, entry.fieldClass, entry.valueKind);
        // The answer depends on the assemblies the manager knows at this moment and stays in the
        // cache, so a change of assemblies calls for clearing it.
        entry.nestable = entry.kind == kNestedField && IsNestableScriptClass(entry.fieldClass);
        // Unsupported enums stay in the list so that each walk reports them, and nested fields
        // that are not nestable stay because the walk's depth test must still see them.
        if (entry.kind != kSkippedField)
            layout.fields.push_back(entry);
    }
}

void LogUnsupportedEnum(const char* fieldName)
{
    LogMessageString(FormatString("Unsupported enum type: %s", fieldName), 0, ZORVA_SOURCE_FILE, kUnsupportedEnumFieldLine,
                     kLogModeError, 0, 0);
}

// The walk's per-field work, for each transfer kind.
void TransferArrayField(const ScriptTransferInfo& info, MonoClassField* field, MonoType* type, TypeTreeBuilder& transfer)
{
    // These overloads let the templated walk use one name and reach the array function that fits
    // its transfer.
    TransferScriptArrayFieldForTypeTree(info, field, type, transfer);
}
void TransferArrayField(const ScriptTransferInfo& info, MonoClassField* field, MonoType* type, BinaryStreamWriter& transfer)
{
    TransferScriptArrayFieldForWrite(info, field, type, transfer);
}
void TransferArrayField(const ScriptTransferInfo& info, MonoClassField* field, MonoType* type, BinaryStreamReader& transfer)
{
    TransferScriptArrayFieldForRead(info, field, type, transfer);
}
void TransferArrayField(const ScriptTransferInfo& info, MonoClassField* field, MonoType* type, ReferenceRemapTransfer& transfer)
{
    TransferScriptArrayFieldForRemap(info, field, type, transfer);
}

// Whether the transfer's reads of references resolve through the thread-safe lookup.
template<class TransferFunction>
bool ResolvesThreadSafe(TransferFunction& transfer)
{
    return (transfer.GetOptions() & kThreadedSerialization) != 0;
}

// One byte (a bool is kept as 0 or 1), then alignment.
template<class TransferFunction>
void TransferByteField(TransferFunction& transfer, void* address, const char* name, int metaFlags, bool isBool)
{
    std::uint8_t& byte = *static_cast<std::uint8_t*>(address);
    transfer.Transfer(byte, name, metaFlags);
    // Any non-zero byte becomes 1: a 7 in the stream is stored as 1, so the managed bool holds one
    // of its two proper values.
    if (isBool && transfer.IsReading())
        byte = byte != 0 ? 1 : 0;
    transfer.Align();
}

// The text passes through a native string. Remapping has nothing to do, as a string holds no
// references; building a type tree passes an empty string and leaves the instance alone, which may
// be null there.
template<class TransferFunction>
void TransferStringField(const ScriptTransferInfo& info, MonoClassField* field, TransferFunction& transfer, const char* name)
{
    if constexpr (TransferFunction::IsRemapping())
    {
        return;
    }
    else
    {
        std::string text;
        if constexpr (TransferFunction::IsWriting())
        {
            MonoString* value = nullptr;
            // For a reference field the getter fills in a pointer, so it takes its address; the
            // setter below takes the object itself.
            mono_field_get_value(info.instance, field, &value);
            text = ScriptingStringToStdString(value);
        }
        transfer.Transfer(text, name, kScriptFieldMetaFlags);
        if constexpr (TransferFunction::IsReading())
            mono_field_set_value(info.instance, field, ScriptStringFromUTF8(text));
    }
}

// The managed field holds a wrapper while the stream holds a reference, so the value goes through
// a temporary PPtr by instance ID. Only the type tree case works without an instance.
template<class TransferFunction>
void TransferReferenceField(const ScriptTransferInfo& info, MonoClassField* field, MonoClass* fieldClass, void* address,
                            TransferFunction& transfer, const char* name)
{
    if constexpr (TransferFunction::IsBuildingTypeTree())
    {
        transfer.TransferReference(name, MakeScriptPPtrTypeName(fieldClass).c_str(), address, kScriptFieldMetaFlags);
    }
    else
    {
        PPtr<Object> reference;
        if constexpr (TransferFunction::IsWriting() || TransferFunction::IsRemapping())
        {
            MonoObject* value = nullptr;
            mono_field_get_value(info.instance, field, &value);
            reference.SetInstanceID(ScriptWrapperToInstanceID(value));
        }
        transfer.Transfer(reference, name, kScriptFieldMetaFlags);
        bool store = TransferFunction::IsReading();
        // A remap that does not write back only shows the reference to the transfer and leaves the
        // managed field as it was.
        if constexpr (TransferFunction::IsRemapping())
            store = transfer.IsWritingBack();
        // An ID that does not resolve, or resolves to an object of the wrong class, clears the
        // field instead of keeping its old value.
        if (store)
            mono_field_set_value(info.instance, field,
                                 ScriptReferenceToWrapper(reference.GetInstanceID(), fieldClass, ResolvesThreadSafe(transfer)));
    }
}

template<class TransferFunction>
void TransferCurveField(const ScriptTransferInfo& info, MonoClassField* field, MonoClass* fieldClass,
                        TransferFunction& transfer, const char* name)
{
    // Without an instance (or a managed curve that has no native one) the
    // transfer still sees a curve, so the stream stays in step.
    AnimationCurve detached;
    AnimationCurve* curve = &detached;
    if (info.instance != nullptr)
    {
        // A null curve field is given a new curve in every transfer, writing included, so even a
        // write can change the instance.
        MonoObject* value = GetOrCreateFieldObject(info.instance, field, fieldClass);
        // The first field of the managed curve holds the pointer to the native one, which the
        // transfer then works on directly.
        if (value != nullptr && ScriptingObjectFirstField(value) != nullptr)
            curve = static_cast<AnimationCurve*>(ScriptingObjectFirstField(value));
    }
    transfer.Transfer(*curve, name, kScriptFieldMetaFlags);
}

// Declared ahead because nested fields and whole instances call each other.
template<class TransferFunction> void TransferScriptInstance(ScriptTransferInfo& info, TransferFunction& transfer);

template<class TransferFunction>
void TransferNestedField(const ScriptTransferInfo& info, MonoClassField* field, MonoClass* fieldClass, void* address,
                         TransferFunction& transfer, const char* name)
{
    ScriptTransferInfo nested;
    // Nothing at all is transferred when no object could be made.
    if (!PrepareNestedScriptObject(field, fieldClass, info, nested))
        return;
    if constexpr (TransferFunction::IsBuildingTypeTree())
    {
        transfer.BeginNode(name, mono_class_get_name(fieldClass), address, kScriptFieldMetaFlags);
        TransferScriptInstance(nested, transfer);
        transfer.EndNode();
    }
    else if constexpr (TransferFunction::IsRemapping())
    {
        // Remapping opens no node for the nested object, so the field's meta flags are pushed
        // around its walk and must be popped again.
        transfer.PushFlags(kScriptFieldMetaFlags);
        TransferScriptInstance(nested, transfer);
        transfer.PopFlags();
    }
    else
    {
        // The nested values follow directly, without a mark for null: a null object has been
        // replaced by a new one, so the stream's shape depends on the class and depth and not on
        // the value.
        TransferScriptInstance(nested, transfer);
    }
}

// The order of steps here is the order of the data, and all four transfers share it. A change to
// the order or to the choice of fields therefore changes what is written and what is expected on
// reading alike.
template<class TransferFunction>
void TransferScriptInstance(ScriptTransferInfo& info, TransferFunction& transfer)
{
    const CommonScriptingClasses& common = *info.common;

    const ScriptClassLayout& layout = GetScriptClassLayout(info.klass, common);

    // 1. Parent first, up to the class below MonoBehaviour or ScriptableObject.
    if (layout.parent != nullptr)
    {
        // The same object seen as its parent class: the offsets still count from the same start,
        // and the depth does not grow.
        ScriptTransferInfo parentInfo = MakeScriptTransferInfo(info.instance, layout.parent, common, info.depth);
        TransferScriptInstance(parentInfo, transfer);
    }

    // A type tree without an instance is built over this.
    alignas(16) unsigned char detached[sizeof(Matrix4x4f)] = {};

    // 2. and 3. The class's own serialized fields in declaration order.
    for (const ScriptFieldEntry& entry : layout.fields)
    {
        MonoClassField* field = entry.field;
        const char* name = entry.name;
        MonoClass* fieldClass = entry.fieldClass;
        ScriptFieldKind kind = entry.kind;
        // 4.4: at the depth limit the rest of this object is not transferred,
        // and its end step is not taken.
        if (kind == kNestedField && info.depth > kMaxScriptFieldDepth)
            return;
        // Comes after the depth test on purpose: past the limit, a nested field ends the object
        // even if its class could not be nested. An object at exactly the limit still enters its
        // nested fields; one level deeper, the walk stops at the first of them.
        if (kind == kNestedField && !entry.nestable)
            kind = kSkippedField;
        // An instance at 0x1000 with a field offset of 0x18 gives 0x1018. Without an instance
        // every field shares the zeroed buffer, which is why it has the size of a whole matrix.
        void* address = info.instance != nullptr ? reinterpret_cast<char*>(info.instance) + entry.offset
                                                 : static_cast<void*>(detached);
        switch (kind)
        {
        case kSkippedField:
            break;
        case kUnsupportedEnumField:
            LogUnsupportedEnum(name);
            break;
        case kBoolField:
        case kByteField:
            TransferByteField(transfer, address, name, kScriptByteFieldMetaFlags, kind == kBoolField);
            break;
        case kByteEnumField:
            TransferByteField(transfer, address, name, kScriptFieldMetaFlags, false);
            break;
        case kIntField:
            transfer.Transfer(*static_cast<std::int32_t*>(address), name, kScriptFieldMetaFlags);
            break;
        case kFloatField:
            transfer.Transfer(*static_cast<float*>(address), name, kScriptFieldMetaFlags);
            break;
        case kDoubleField:
            transfer.Transfer(*static_cast<double*>(address), name, kScriptFieldMetaFlags);
            break;
        case kStringField:
            TransferStringField(info, field, transfer, name);
            break;
        case kEngineValueField:
            // The pointer handed to the lambda serves only to name the native type; the value
            // itself is at address and is transferred in place.
            VisitScriptValueKind(entry.valueKind, [&](auto* native) {
                typedef typename std::remove_pointer<decltype(native)>::type Native;
                transfer.Transfer(*static_cast<Native*>(address), name, kScriptFieldMetaFlags);
            });
            break;
        case kCurveField:
            TransferCurveField(info, field, fieldClass, transfer, name);
            break;
        case kReferenceField:
            TransferReferenceField(info, field, fieldClass, address, transfer, name);
            break;
        case kNestedField:
            TransferNestedField(info, field, fieldClass, address, transfer, name);
            break;
        case kArrayField:
            TransferArrayField(info, field, entry.type, transfer);
            break;
        }
    }

    // 5. A style read (or remapped with write-back) applies its fields.
    bool applies = TransferFunction::IsReading();
    // Decided at compile time, so a transfer that does not remap needs no IsWritingBack here.
    if constexpr (TransferFunction::IsRemapping())
        applies = transfer.IsWritingBack();
    // Tested at each class level, so for a class derived from the style class Apply runs when the
    // parent level is done, before the derived fields are transferred.
    if (applies && info.klass == common.guiStyle && info.instance != nullptr)
        CallMethodByName(info.instance, "Apply", nullptr, nullptr);
}

// ---------------------------------------------------------------- class type trees

// What reading needs of a class's type tree made without an instance.
struct ClassTypeTree
{
    std::uint64_t smallestStreamSize;
    // Held by pointer so that the entry can be moved into the map while the copier keeps its
    // address.
    std::unique_ptr<TypeTreeCopier> copier;
};

Mutex& ClassTypeTreeMutex()
{
    static Mutex mutex;
    return mutex;
}

// The depth is part of the key because the limit cuts nested objects off: the same class met
// deeper down has fewer levels left and so can have a smaller tree.
std::map<std::pair<MonoClass*, int>, ClassTypeTree>& ClassTypeTrees()
{
    static std::map<std::pair<MonoClass*, int>, ClassTypeTree> trees;
    return trees;
}

const ClassTypeTree& FindClassTypeTree(MonoClass* klass, int depth)
{
    // Behaviours of one script tend to come in a row.
    thread_local MonoClass* lastClass = nullptr;
    thread_local int lastDepth = 0;
    thread_local unsigned lastGeneration = 0;
    thread_local const ClassTypeTree* last = nullptr;
    const unsigned generation = CacheGeneration().load(std::memory_order_acquire);
    if (last != nullptr && klass == lastClass && depth == lastDepth && generation == lastGeneration)
        return *last;

    // Building a tree below takes ClassLayoutMutex while this lock is held. Code holding the
    // layout lock must therefore not ask for a type tree, or the two could block each other.
    Mutex::AutoLock lock(ClassTypeTreeMutex());
    std::map<std::pair<MonoClass*, int>, ClassTypeTree>& trees = ClassTypeTrees();
    const std::pair<MonoClass*, int> key(klass, depth);
    std::map<std::pair<MonoClass*, int>, ClassTypeTree>::iterator found = trees.find(key);
    if (found == trees.end())
    {
        TypeTree tree;
        TypeTreeBuilder builder(tree, 0);
        builder.BeginNode("Base", mono_class_get_name(klass), nullptr, 0);
        // With a null instance the walk runs over the zeroed buffer, and nested objects are made
        // only to be walked.
        ScriptTransferInfo info = MakeScriptTransferInfo(nullptr, klass, GetMonoManager().GetCommonClasses(), depth);
        TransferScriptInstanceForTypeTree(info, builder);
        builder.EndNode();
        ClassTypeTree entry;
        entry.smallestStreamSize = GetSmallestStreamSize(tree);
        entry.copier.reset(new TypeTreeCopier(tree));
        found = trees.insert(std::make_pair(key, std::move(entry))).first;
    }
    lastClass = klass;
    lastDepth = depth;
    lastGeneration = generation;
    // Map entries stay where they are when others are added, so the pointer holds until the cache
    // is cleared.
    last = &found->second;
    return *last;
}
} // namespace

// Asks for the class's layout and so may build it and take its lock. The info keeps a pointer to
// common, which has to outlive it.
ScriptTransferInfo MakeScriptTransferInfo(MonoObject* instance, MonoClass* klass, const CommonScriptingClasses& common, int depth)
{
    return ScriptTransferInfo{ instance, klass, GetScriptClassLayout(klass, common).serializePrivate, &common, depth };
}

ScriptValueKind GetScriptValueKind(const CommonScriptingClasses& common, MonoClass* klass)
{
    // Must come first: a common class that is itself null would otherwise match a null class.
    if (klass == nullptr)
        return kNoEngineValueType;
    for (const auto& type : kEngineValueTypes)
        if (klass == common.*type.klass)
            return type.kind;
    return kNoEngineValueType;
}

// The instance may be null here, as it is when FindClassTypeTree builds a tree for a class alone.
void TransferScriptInstanceForTypeTree(ScriptTransferInfo& info, TypeTreeBuilder& transfer)
{
    TransferScriptInstance(info, transfer);
}

// Needs an instance, because strings and references are fetched from it through the runtime. Null
// curves and nested objects are created and stored in it on the way.
void TransferScriptInstanceForWrite(ScriptTransferInfo& info, BinaryStreamWriter& transfer)
{
    TransferScriptInstance(info, transfer);
}

void TransferScriptInstanceForRead(ScriptTransferInfo& info, BinaryStreamReader& transfer)
{
    TransferScriptInstance(info, transfer);
}

// Needs an instance too. Whether changed references reach it depends on the transfer writing back.
void TransferScriptInstanceForRemap(ScriptTransferInfo& info, ReferenceRemapTransfer& transfer)
{
    TransferScriptInstance(info, transfer);
}

bool IsNestableScriptClass(MonoClass* klass)
{
    const uint32_t flags = mono_class_get_flags(klass);
    // An abstract class or an interface cannot be made to hold the values.
    if ((flags & MONO_TYPE_ATTR_SERIALIZABLE) == 0 || (flags & (MONO_TYPE_ATTR_ABSTRACT | MONO_TYPE_ATTR_INTERFACE)) != 0)
        return false;
    MonoImage* image = mono_class_get_image(klass);
    // Many corlib classes carry the serializable flag, so the flag alone would let them in.
    if (image == mono_get_corlib())
        return false;
    MonoManager* manager = GetMonoManagerIfExists();
    // Without a manager no class is nestable, which holds for layouts filled at that time too.
    return manager != nullptr && manager->GetAssemblyIndexFromImage(image) != -1;
}

bool PrepareNestedScriptObject(MonoClassField* field, MonoClass* fieldClass, const ScriptTransferInfo& containing,
                               ScriptTransferInfo& nested)
{
    // The walk has already tested this through its layout; the check is repeated for callers that
    // come without one.
    if (!IsNestableScriptClass(fieldClass))
        return false;
    MonoObject* object = nullptr;
    if (containing.instance != nullptr)
        object = GetOrCreateFieldObject(containing.instance, field, fieldClass);
    else
        object = NewScriptingObject(fieldClass);
    // A field object of an instance at depth 0 gets depth 1. The info is filled in even when the
    // object is null, so it may be used only after a true result.
    nested = MakeScriptTransferInfo(object, fieldClass, *containing.common, containing.depth + 1);
    return object != nullptr;
}

// Reads the attribute afresh and does not touch the layout cache.
bool HasSerializePrivateVariables(MonoClass* klass, const CommonScriptingClasses& common)
{
    return HasAttribute(mono_custom_attrs_from_class(klass), common.serializePrivateVariables);
}

// A class Door gives "PPtr<$Door>"; the namespace is not part of it.
std::string MakeScriptPPtrTypeName(MonoClass* klass)
{
    return std::string("PPtr<$") + mono_class_get_name(klass) + ">";
}

// Null for ID 0, for an ID without a wrapper and for a wrapper of an unrelated class. A null
// expectedClass turns the class test off.
MonoObject* ScriptReferenceToWrapper(int instanceID, MonoClass* expectedClass, bool threadSafe)
{
    if (instanceID == 0)
        return nullptr;
    MonoObject* wrapper = InstanceIDToScriptingWrapperThreadSafe(instanceID, expectedClass, -1, nullptr, nullptr, threadSafe);
    // A reference to an object of another class would put a wrong-typed
    // object into a typed managed field.
    if (wrapper == nullptr || (expectedClass != nullptr && !ScriptingClassIsSubclassOf(mono_object_get_class(wrapper), expectedClass)))
        return nullptr;
    return wrapper;
}

// Null becomes 0, which ScriptReferenceToWrapper turns back into null, so an empty reference
// survives a round trip.
int ScriptWrapperToInstanceID(MonoObject* wrapper)
{
    return wrapper != nullptr ? GetScriptingWrapperInstanceID(wrapper) : 0;
}

MonoObject* NewConstructedScriptObject(MonoClass* klass)
{
    MonoObject* object = NewScriptingObject(klass);
    // The outcome of the constructor is not looked at: null comes back only when the object could
    // not be made.
    if (object != nullptr)
        RunDefaultConstructorLogged(object);
    return object;
}

MonoObject* GetOrCreateFieldObject(MonoObject* instance, MonoClassField* field, MonoClass* klass)
{
    MonoObject* value = nullptr;
    mono_field_get_value(instance, field, &value);
    if (value == nullptr)
    {
        value = NewConstructedScriptObject(klass);
        // Stored before the caller fills it, so that what is put into the object afterwards
        // belongs to the instance. If creation failed, the field simply stays null.
        mono_field_set_value(instance, field, value);
    }
    return value;
}

MonoString* ScriptStringFromUTF8(const std::string& text)
{
    // Checked here, so that text the runtime would take apart differently is refused alike.
    std::vector<uint16_t> units;
    // The UTF-16 units are thrown away; the conversion only tells whether the text is well formed.
    // Malformed text gives an empty string, not a partial one.
    if (text.empty() || !ConvertUTF8StringToUTF16(text, units))
        return mono_string_empty(mono_domain_get());
    // The length form keeps NUL characters, and enters the runtime's
    // collector-aware state as an allocation from native code must.
    MonoString* string = mono_string_new_len(mono_domain_get(), text.data(), static_cast<unsigned>(text.size()));
    // A failed allocation also falls back to the empty string, so the field is not set to null.
    return string != nullptr ? string : mono_string_empty(mono_domain_get());
}

// The first request for a class and depth builds its type tree; later ones find it. The depth is
// that of the object itself, as in ScriptTransferInfo.
std::uint64_t GetScriptClassSmallestStreamSize(MonoClass* klass, int depth)
{
    return FindClassTypeTree(klass, depth).smallestStreamSize;
}

// The copier belongs to the cache and goes with it at the next clear.
const TypeTreeCopier& GetScriptClassFieldCopier(MonoClass* klass, int depth)
{
    return *FindClassTypeTree(klass, depth).copier;
}

// The keys are bare class pointers, so entries must not outlive their classes: a new class at a
// reused address would be given the old one's fields.
void ClearScriptClassTypeTreeCache()
{
    // Bumped before anything is destroyed, so that pointers remembered under the old generation
    // are no longer followed.
    CacheGeneration().fetch_add(1, std::memory_order_acq_rel);
    {
        // The inner scope lets go of this lock before the layout lock is taken, so the two are not
        // held together here.
        Mutex::AutoLock lock(ClassTypeTreeMutex());
        ClassTypeTrees().clear();
    }
    Mutex::AutoLock lock(ClassLayoutMutex());
    ClassLayouts().clear();
}
