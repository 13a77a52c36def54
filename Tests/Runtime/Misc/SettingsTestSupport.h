#pragma once
// Fixtures of the settings tests: the class registry started once per
// program, settings objects that destroy themselves, the serialized bytes
// a main data file holds for an object, and a writer of such bytes by hand.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"

typedef std::vector<uint8_t> Bytes;

struct ObjectDestroyer
{
    void operator()(Object* object) const { DestroySingleObject(object); }
};
template<class T> using ObjectHolder = std::unique_ptr<T, ObjectDestroyer>;

// A run-time object of the class, fresh from the factory.
template<class T> ObjectHolder<T> NewObject()
{
    return ObjectHolder<T>(Object::Produce<T>());
}

// A settings manager is found through its context slot while it is there
// and no longer once it is destroyed.
template<class T>
void ExpectManagerOfSlot(int slot, T* (*getPointer)(), T& (*get)())
{
    ASSERT_EQ(nullptr, getPointer());
    ObjectHolder<T> manager = NewObject<T>();
    SetManagerInContext(slot, manager.get());
    EXPECT_EQ(manager.get(), getPointer());
    EXPECT_EQ(manager.get(), &get());
    manager.reset();
    EXPECT_EQ(nullptr, getPointer());
}

// The object's fields as the binary writer stores them.
Bytes WriteFields(Object& object);

// Reads the object's fields from the bytes and then, as loading from a file
// does, runs its consistency check and its post-load. Returns whether the
// read took exactly the bytes given.
bool LoadFields(Object& object, const Bytes& bytes);

// One field below the object's root in its type tree.
struct FieldNode
{
    std::string name;
    std::string type;
    uint32_t metaFlags;
    bool alignedAfter;
};
// The object's fields in visiting order; the record's children when a
// record name is given.
std::vector<FieldNode> TypeTreeFields(Object& object, const std::string& record = std::string());
// Just the names, in order.
std::vector<std::string> FieldNames(const std::vector<FieldNode>& fields);
// The names of the fields followed by alignment, in order.
std::vector<std::string> AlignedFieldNames(const std::vector<FieldNode>& fields);

// Serialized bytes written field by field, little-endian, with the stream's
// alignment to four bytes where the caller asks for it.
class StreamBuilder
{
public:
    StreamBuilder& Bool(bool value);
    StreamBuilder& Int(int32_t value);
    StreamBuilder& Float(float value);
    // Length, bytes, then alignment.
    StreamBuilder& String(const std::string& text);
    StreamBuilder& Strings(const std::vector<std::string>& texts);
    StreamBuilder& Align();
    const Bytes& Get() const { return m_Bytes; }

private:
    Bytes m_Bytes;
};
