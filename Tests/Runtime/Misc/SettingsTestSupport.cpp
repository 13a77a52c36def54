/*
 * Gives the settings tests their common tools and registers a global environment that starts the
 * class registry before the tests run. WriteFields and LoadFields pass an object through the
 * binary writer and reader over a byte vector in memory, while TypeTreeFields reads the same
 * object's layout from its type tree. StreamBuilder composes such bytes by hand, so a test can
 * compare them with what the object writes or feed them to a load.
 */
#include "Tests/Runtime/Misc/SettingsTestSupport.h"

#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Support/ClassRegistryStartup.h"

namespace
{
// The engine start-up steps of the class registry, once per test program.
class ClassRegistryEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartClassRegistryForTests();
    }
};

::testing::Environment* const gClassRegistryEnvironment = ::testing::AddGlobalTestEnvironment(new ClassRegistryEnvironment());

// Clears the two alignment bits from the reported flags; alignment shows only in alignedAfter.
const uint32_t kFlagsOfInterest = ~(uint32_t)(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag);
}

Bytes WriteFields(Object& object)
{
    Bytes bytes;
    MemoryCacher cache(bytes);
    BinaryStreamWriter writer(0);
    writer.Init(cache);
    object.TransferWrite(writer);
    writer.CompleteWriting();
    return bytes;
}

bool LoadFields(Object& object, const Bytes& bytes)
{
    // The cacher works on a mutable vector, so the caller's bytes stay as given.
    Bytes copy = bytes;
    MemoryCacher cache(copy);
    BinaryStreamReader reader(0);
    reader.Init(cache, 0, copy.size());
    object.TransferRead(reader);
    const uint64_t consumed = reader.End();
    object.CheckConsistency();
    object.PostLoad(0);
    // Unread bytes at the end make this false, though the checks and post-load have run by then.
    return consumed == bytes.size();
}

std::vector<FieldNode> TypeTreeFields(Object& object, const std::string& record)
{
    TypeTree root;
    TypeTreeBuilder builder(root, 0);
    object.TransferTypeTree(builder);
    const TypeTree* parent = &root;
    if (!record.empty())
    {
        parent = nullptr;
        for (const TypeTree& child : root.m_Children)
            if (child.m_Name == record)
                parent = &child;
        // An unknown record gives an empty list, just as a record without children does.
        if (parent == nullptr)
            return std::vector<FieldNode>();
    }
    std::vector<FieldNode> fields;
    for (const TypeTree& child : parent->m_Children)
        fields.push_back({ child.m_Name, child.m_Type, child.m_MetaFlag & kFlagsOfInterest,
                           (child.m_MetaFlag & kAlignBytesFlag) != 0 });
    return fields;
}

std::vector<std::string> FieldNames(const std::vector<FieldNode>& fields)
{
    std::vector<std::string> names;
    for (const FieldNode& field : fields)
        names.push_back(field.name);
    return names;
}

std::vector<std::string> AlignedFieldNames(const std::vector<FieldNode>& fields)
{
    std::vector<std::string> names;
    for (const FieldNode& field : fields)
        if (field.alignedAfter)
            names.push_back(field.name);
    return names;
}

StreamBuilder& StreamBuilder::Bool(bool value)
{
    m_Bytes.push_back(value ? 1 : 0);
    return *this;
}

StreamBuilder& StreamBuilder::Int(int32_t value)
{
    const uint32_t word = (uint32_t)value;
    // Low byte first on any host: 258 is 0x102 and becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        m_Bytes.push_back((uint8_t)(word >> (8 * i)));
    return *this;
}

StreamBuilder& StreamBuilder::Float(float value)
{
    int32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return Int(word);
}

StreamBuilder& StreamBuilder::String(const std::string& text)
{
    // The length counts the text without its padding: "abc" becomes 03 00 00 00, three letters and
    // one zero.
    Int((int32_t)text.size());
    m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
    return Align();
}

StreamBuilder& StreamBuilder::Strings(const std::vector<std::string>& texts)
{
    Int((int32_t)texts.size());
    for (const std::string& text : texts)
        String(text);
    return *this;
}

StreamBuilder& StreamBuilder::Align()
{
    // Counts from the start of the whole stream, so a size of 5 grows to 8 and a size of 8 stays.
    while (m_Bytes.size() % 4 != 0)
        m_Bytes.push_back(0);
    return *this;
}
