#pragma once
// Script fields through the four transfer functors: which managed fields of a
// script object are serialized and in which order, and how each kind of field
// is described, written, read and remapped. One walk serves all four
// transfers, so they visit the same fields in the same order; arrays and
// lists of fields are handed to the array part (MonoBehaviourSerialization_Array).
//
// The walk visits the fields of the topmost class below MonoBehaviour or
// ScriptableObject first, then down to the object's own class. Reading has
// no tolerance for a changed class: the stream is consumed in the order the
// current class's fields dictate.
#include <cstdint>
#include <string>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Serialize/SerializeTraits.h"

struct CommonScriptingClasses;
class TypeTree;
class TypeTreeCopier;
class TypeTreeBuilder;
class BinaryStreamWriter;
class BinaryStreamReader;
class ReferenceRemapTransfer;

// What one walk works on.
struct ScriptTransferInfo
{
    // The object whose fields are visited; null only when a type tree is
    // made for a class alone (the element class of an array), where no
    // values are read.
    MonoObject* instance;
    // The class whose declared fields are visited at this step; the walk
    // moves it up the class hierarchy.
    MonoClass* klass;
    // The class carries SerializePrivateVariables.
    bool serializePrivate;
    const CommonScriptingClasses* common;
    // 0 for a behaviour's own instance, one more for each nested object.
    int depth;
};

// The info of a walk over the instance (or the class alone) at a depth.
ScriptTransferInfo MakeScriptTransferInfo(MonoObject* instance, MonoClass* klass, const CommonScriptingClasses& common,
                                          int depth);

// The managed engine value types, which have the memory layout of the
// native ones and are transferred in place as them.
enum ScriptValueKind
{
    kNoEngineValueType,
    kVector2Value,
    kVector3Value,
    kVector4Value,
    kRectValue,
    kQuaternionValue,
    kMatrix4x4Value,
    kColorValue,
    kColor32Value,
    kLayerMaskValue,
};
ScriptValueKind GetScriptValueKind(const CommonScriptingClasses& common, MonoClass* klass);

// Calls visitor with a null pointer of the kind's native type.
template<class Visitor>
void VisitScriptValueKind(ScriptValueKind kind, Visitor&& visitor)
{
    switch (kind)
    {
    case kVector2Value: visitor(static_cast<Vector2f*>(nullptr)); break;
    case kVector3Value: visitor(static_cast<Vector3f*>(nullptr)); break;
    case kVector4Value: visitor(static_cast<Vector4f*>(nullptr)); break;
    case kRectValue: visitor(static_cast<Rectf*>(nullptr)); break;
    case kQuaternionValue: visitor(static_cast<Quaternionf*>(nullptr)); break;
    case kMatrix4x4Value: visitor(static_cast<Matrix4x4f*>(nullptr)); break;
    case kColorValue: visitor(static_cast<ColorRGBAf*>(nullptr)); break;
    case kColor32Value: visitor(static_cast<ColorRGBA32*>(nullptr)); break;
    case kLayerMaskValue: visitor(static_cast<BitField*>(nullptr)); break;
    case kNoEngineValueType: break;
    }
}

// Meta flags of script fields.
enum
{
    kScriptFieldMetaFlags = 0x800,
    // bool and byte fields, arrays of bool.
    kScriptByteFieldMetaFlags = 0x900,
};

// The line of the unsupported-enum error of the field walk.
const int kUnsupportedEnumFieldLine = 467;

// Nested objects exist at depths 1 to 8: an object deeper than this ends its
// walk at its first field that would nest another object.
const int kMaxScriptFieldDepth = 7;

// The walk of one object for one transfer kind. The read and remap forms
// (the latter when it writes back) end a walk over the class GUIStyle by
// calling the instance's "Apply".
void TransferScriptInstanceForTypeTree(ScriptTransferInfo& info, TypeTreeBuilder& transfer);
void TransferScriptInstanceForWrite(ScriptTransferInfo& info, BinaryStreamWriter& transfer);
void TransferScriptInstanceForRead(ScriptTransferInfo& info, BinaryStreamReader& transfer);
void TransferScriptInstanceForRemap(ScriptTransferInfo& info, ReferenceRemapTransfer& transfer);

// The info of a nested serializable object. Only a class with the
// serializable bit, outside the core library and in one of the script
// assemblies is accepted. With a containing instance a null field is filled
// with a new, constructed object; without one a new object is made without
// its constructor, only to walk its fields.
bool PrepareNestedScriptObject(MonoClassField* field, MonoClass* fieldClass, const ScriptTransferInfo& containing,
                               ScriptTransferInfo& nested);
// The class is one a nested object or an array element may be made of.
bool IsNestableScriptClass(MonoClass* klass);
// The class's own attributes include SerializePrivateVariables (or a class derived from it).
bool HasSerializePrivateVariables(MonoClass* klass, const CommonScriptingClasses& common);
// "PPtr<$" + the class's name without namespace + ">".
std::string MakeScriptPPtrTypeName(MonoClass* klass);

// The managed wrapper a read or remapped reference stands for: null for 0,
// for an object that cannot be found and for one whose managed class is not
// expectedClass nor derived from it. threadSafe finds loaded objects under
// the instance-ID map lock and reads missing ones through the persistent manager.
MonoObject* ScriptReferenceToWrapper(int instanceID, MonoClass* expectedClass, bool threadSafe);
// The instance ID a managed engine object holds; 0 for null.
int ScriptWrapperToInstanceID(MonoObject* wrapper);
// A new managed object of the class whose parameterless constructor has run
// (an exception it throws is logged and the object kept).
MonoObject* NewConstructedScriptObject(MonoClass* klass);
// The object a field of the instance holds; a null field first gets a new,
// constructed object of the class.
MonoObject* GetOrCreateFieldObject(MonoObject* instance, MonoClassField* field, MonoClass* klass);
// A managed string of UTF-8 text, the empty string for text that is not UTF-8.
MonoString* ScriptStringFromUTF8(const std::string& text);

// The script fields of a class as a type tree made without an instance: a
// root whose children are the fields, cached per class and depth until the
// assemblies change. Also the smallest number of bytes an object of the
// class takes in a stream, and the copier of its fields' values. (The walk
// keeps each class's serialized fields, in declaration order, the same way.)
const TypeTree& GetScriptClassTypeTree(MonoClass* klass, int depth);
std::uint64_t GetScriptClassSmallestStreamSize(MonoClass* klass, int depth);
const TypeTreeCopier& GetScriptClassFieldCopier(MonoClass* klass, int depth);
void ClearScriptClassTypeTreeCache();

// ---------------------------------------------------------------- arrays and lists

// Called by the walk for fields of type code 0x15 (a generic instance) and
// 0x1D (a single-dimension array).
void TransferScriptArrayFieldForTypeTree(const ScriptTransferInfo& info, MonoClassField* field, MonoType* type,
                                         TypeTreeBuilder& transfer);
void TransferScriptArrayFieldForWrite(const ScriptTransferInfo& info, MonoClassField* field, MonoType* type,
                                      BinaryStreamWriter& transfer);
void TransferScriptArrayFieldForRead(const ScriptTransferInfo& info, MonoClassField* field, MonoType* type,
                                     BinaryStreamReader& transfer);
void TransferScriptArrayFieldForRemap(const ScriptTransferInfo& info, MonoClassField* field, MonoType* type,
                                      ReferenceRemapTransfer& transfer);

// The line of the unsupported-enum error of the array part.
const int kUnsupportedEnumArrayLine = 424;

// How the core library's List`1 keeps its elements, found by field name
// when the assemblies load; says in the log which fields it uses and
// whether they are the ones the "second field" rule gives.
void FindScriptListLayout();
// The backing-array and count fields of a core-library List`1
// instantiation; false for any other class.
bool GetScriptListFields(MonoClass* klass, MonoClassField*& items, MonoClassField*& count);
