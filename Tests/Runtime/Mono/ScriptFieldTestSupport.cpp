/*
 * Makes behaviours of the test script classes and turns their script fields into type-tree dumps,
 * hex text and managed values that tests can compare. What the fixture makes it also destroys in
 * TearDown, while a behaviour from NewFieldBehaviour belongs to the caller. Field access goes
 * through the behaviour's managed instance by field name.
 */
#include "Tests/Runtime/Mono/ScriptFieldTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"

MonoBehaviour* NewFieldBehaviour(const char* className)
{
    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    behaviour->Reset();
    behaviour->SetScript(PPtr<MonoScript>(GetTestScript(className)));
    return behaviour;
}

MonoBehaviour* ScriptFieldFixture::Make(const char* className)
{
    MonoBehaviour* behaviour = NewFieldBehaviour(className);
    m_Objects.push_back(behaviour);
    return behaviour;
}

MonoBehaviour* ScriptFieldFixture::MakeFilled(GameObject* target, MonoBehaviour* peer)
{
    MonoBehaviour* behaviour = Make("FieldEverything");
    // Reference arguments go in as the objects themselves, so a missing peer arrives in the script
    // as null.
    void* args[] = { ObjectToScriptingWrapper(target), peer ? peer->GetInstance() : nullptr };
    MonoObject* exception = nullptr;
    mono_runtime_invoke(behaviour->FindMethod("Fill"), behaviour->GetInstance(), args, &exception);
    EXPECT_EQ(nullptr, exception);
    return behaviour;
}

GameObject* ScriptFieldFixture::MakeGameObject(const char* name)
{
    GameObject* go = NewActiveGameObject(name);
    m_GameObjects.push_back(go);
    return go;
}

void ScriptFieldFixture::TearDown()
{
    for (Object* object : m_Objects)
        DestroySingleObject(object);
    for (GameObject*& go : m_GameObjects)
        DestroyTestGameObject(go);
    TakeTrace();
}

std::string ScriptFieldTreeDump(MonoBehaviour& behaviour)
{
    TypeTree root;
    TypeTreeBuilder builder(root, 0);
    // Only the children of this root are dumped, so "Base" does not show up in the result.
    builder.BeginNode("Base", "MonoBehaviour", nullptr, 0);
    behaviour.TransferScriptFieldsForTypeTree(builder);
    builder.EndNode();
    return DumpTypeTreeChildren(root);
}

std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string out;
    // Room for a space, two digits and the terminator, as in " AB".
    char byte[4];
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        std::snprintf(byte, sizeof(byte), i == 0 ? "%02X" : " %02X", bytes[i]);
        out += byte;
    }
    return out;
}

std::vector<uint8_t> FromHex(const std::string& text)
{
    std::vector<uint8_t> bytes;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte)
        bytes.push_back(static_cast<uint8_t>(std::strtoul(byte.c_str(), nullptr, 16)));
    return bytes;
}

std::string HexWord(int32_t word)
{
    // Unsigned before shifting, then lowest byte first: -2 becomes "FE FF FF FF".
    const uint32_t bits = static_cast<uint32_t>(word);
    return Hex({ static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
                 static_cast<uint8_t>(bits >> 24) });
}

MonoClassField* FindInstanceField(MonoObject* object, const char* field)
{
    // The search starts at the object's own class, so a derived field wins over a base field of
    // the same name; a null object gives null.
    for (MonoClass* klass = object ? mono_object_get_class(object) : nullptr; klass != nullptr; klass = mono_class_get_parent(klass))
        if (MonoClassField* found = mono_class_get_field_from_name(klass, field))
            return found;
    return nullptr;
}

MonoObject* GetFieldObject(MonoBehaviour& behaviour, const char* field)
{
    return GetFieldValue<MonoObject*>(behaviour, field);
}

void SetFieldObject(MonoBehaviour& behaviour, const char* field, MonoObject* value)
{
    MonoObject* instance = behaviour.GetInstance();
    // A name that is not found changes nothing. Mono takes a reference value as the object itself,
    // not its address.
    if (MonoClassField* found = FindInstanceField(instance, field))
        mono_field_set_value(instance, found, value);
}
