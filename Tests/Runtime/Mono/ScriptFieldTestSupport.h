#pragma once
// Script behaviours of the script-field zoo (Tests/Managed/ScriptFieldScripts.cs)
// and their script fields as bytes, type-tree dumps and managed values.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/ScriptFieldStream.h"
#include "Tests/Support/TypeTreeWalk.h"

// A behaviour of the test class, bound (its constructor has run), on no game object.
MonoBehaviour* NewFieldBehaviour(const char* className);

// Behaviours and game objects made by a test, destroyed after it.
class ScriptFieldFixture : public ::testing::Test
{
protected:
    MonoBehaviour* Make(const char* className);
    // A FieldEverything whose fields all differ from their defaults.
    MonoBehaviour* MakeFilled(GameObject* target, MonoBehaviour* peer);
    GameObject* MakeGameObject(const char* name);
    void TearDown() override;

    std::vector<Object*> m_Objects;
    std::vector<GameObject*> m_GameObjects;
};

// The script fields alone described (written and read: Tests/Support/ScriptFieldStream.h),
// as DumpTypeTreeChildren (Tests/Support/TypeTreeWalk.h) prints them.
std::string ScriptFieldTreeDump(MonoBehaviour& behaviour);

// "01 00 00 00" from bytes and back; little-endian words for hand-made streams.
std::string Hex(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> FromHex(const std::string& text);
std::string HexWord(int32_t word);

// A managed field of the behaviour's instance.
MonoObject* GetFieldObject(MonoBehaviour& behaviour, const char* field);
void SetFieldObject(MonoBehaviour& behaviour, const char* field, MonoObject* value);
template<class T> T GetFieldValue(MonoBehaviour& behaviour, const char* field);
MonoClassField* FindInstanceField(MonoObject* object, const char* field);

template<class T> T GetFieldValue(MonoBehaviour& behaviour, const char* field)
{
    T value{};
    MonoObject* instance = behaviour.GetInstance();
    if (MonoClassField* found = FindInstanceField(instance, field))
        mono_field_get_value(instance, found, &value);
    return value;
}
