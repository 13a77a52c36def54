#pragma once
// How an engine class joins the class registry.
//
// In the class declaration:
//     class Light : public Behaviour
//     {
//         DECLARE_OBJECT_CLASS(Light, Behaviour)
//         DECLARE_OBJECT_SERIALIZE()          // serializable classes only
//     public:
//         Light(BaseAllocator* allocator, int mode);
//         template<class TransferFunction> void Transfer(TransferFunction& transfer);
//     };
// In the class's .cpp file:
//     IMPLEMENT_CLASS(Light, &Light::InitializeClass, &Light::CleanupClass)   // or nullptr, nullptr
//     IMPLEMENT_OBJECT_SERIALIZE(Light)
//
// IMPLEMENT_CLASS defines the registration callback (it registers the base
// first when needed, then the class with its size and factory) and
// RegisterClassCallbacks_<Name>, which the start-up class list calls. Class ID,
// base and abstract flag come from the class table (ClassIDs.h); the compiler
// checks that the C++ base is the table's base. A built class joins the list
// of built classes in Runtime/Misc/EngineClasses.cpp; until then the start-up
// list registers it from the table alone, without a factory.
#include <new>
#include "Runtime/BaseClasses/BaseObject.h"

#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/BaseAllocator.h"

#define DECLARE_OBJECT_CLASS(TYPE, PARENT) \
public: \
    typedef PARENT Super; \
    enum { kClassID = ClassID(TYPE) }; \
    static const char* GetClassStringStatic() { return #TYPE; } \
    int GetClassID() const override { return kClassID; } \
    static void RegisterClass(); \
private:

template<class T>
Object* ProduceClassInstance(BaseAllocator* allocator, int mode)
{
    void* memory = allocator->Allocate(sizeof(T));
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(allocator, mode);
}

template<class T, bool isAbstract>
constexpr ObjectFactory* ClassFactoryFor()
{
    if constexpr (isAbstract)
        return nullptr;
    else
        return &ProduceClassInstance<T>;
}

#define ZORVA_TABLE_ENTRY(TYPE) (*FindClassTableEntry(ClassID(TYPE)))

#define IMPLEMENT_CLASS(TYPE, INITIALIZE_CALLBACK, CLEANUP_CALLBACK) \
    static_assert(ZORVA_TABLE_ENTRY(TYPE).baseClassID == TYPE::Super::kClassID, \
                  #TYPE " must derive from the base the class table gives it"); \
    void TYPE::RegisterClass() \
    { \
        if (Object::FindClassRecord(Super::kClassID) == nullptr) \
            Super::RegisterClass(); \
        Object::RegisterClass(kClassID, Super::kClassID, #TYPE, (int)sizeof(TYPE), \
                              ClassFactoryFor<TYPE, ZORVA_TABLE_ENTRY(TYPE).isAbstract>(), \
                              ZORVA_TABLE_ENTRY(TYPE).isAbstract); \
    } \
    extern "C" void RegisterClassCallbacks_##TYPE() \
    { \
        Object::RegisterClassCallbacks(TYPE::kClassID, &TYPE::RegisterClass, INITIALIZE_CALLBACK, CLEANUP_CALLBACK); \
    }

// The four transfer operations of a serializable class; each opens the class's
// "Base" node and visits the fields of its Transfer template.
#define DECLARE_OBJECT_SERIALIZE() \
public: \
    void TransferTypeTree(TypeTreeBuilder& transfer) override; \
    void TransferWrite(BinaryStreamWriter& transfer) override; \
    void TransferRead(BinaryStreamReader& transfer) override; \
    void TransferRemap(ReferenceRemapTransfer& transfer) override; \
private:

// The four operations open the class's "Base" node (type name
// T::GetClassStringStatic()), visit object.Transfer(transfer) and close it
// (TransferObjectBase).
#define IMPLEMENT_OBJECT_SERIALIZE(TYPE) \
    void TYPE::TransferTypeTree(TypeTreeBuilder& transfer) { TransferObjectBase(*this, transfer); } \
    void TYPE::TransferWrite(BinaryStreamWriter& transfer) { TransferObjectBase(*this, transfer); } \
    void TYPE::TransferRead(BinaryStreamReader& transfer) { TransferObjectBase(*this, transfer); } \
    void TYPE::TransferRemap(ReferenceRemapTransfer& transfer) { TransferObjectBase(*this, transfer); }
