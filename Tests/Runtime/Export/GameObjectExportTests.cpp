/*
 * Checks the functions through which scripts create game objects and add components, by reflected
 * type or by class name, with a live Mono domain. Every test keeps its object in m_GameObject,
 * which TearDown destroys even when an assertion ended the test early. A success shows in the
 * component list, where the Transform made with the object takes index 0. A refusal shows as a
 * null wrapper and, except for a null type, a log entry.
 */
#include <gtest/gtest.h>

#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/LogLineCases.h"

namespace
{
// The initialiser is run for its effect: it adds the Mono environment before the tests start.
const bool gEnvironment = AddMonoTestEnvironment();

// Gives the System.Type object a script would get from typeof, which is the form
// AddComponentForScript takes.
MonoReflectionType* TypeOf(MonoClass* klass)
{
    return mono_type_get_object(mono_domain_get(), mono_class_get_type(klass));
}

class GameObjectExportTest : public ::testing::Test
{
protected:
    void TearDown() override { DestroyTestGameObject(m_GameObject); }
    GameObject* m_GameObject = nullptr;
};

TEST_F(GameObjectExportTest, ANullNameGivesNewGameObjectWithOneTransform)
{
    m_GameObject = CreateGameObjectForScript(nullptr);
    ASSERT_NE(nullptr, m_GameObject);
    EXPECT_STREQ("New Game Object", m_GameObject->GetName());
    ASSERT_EQ(1, m_GameObject->GetComponentCount());
    EXPECT_EQ(ClassID(Transform), m_GameObject->GetComponentClassIDAtIndex(0));
}

TEST_F(GameObjectExportTest, TheScriptsNameIsKept)
{
    m_GameObject = CreateGameObjectForScript(mono_string_new(mono_domain_get(), "Spawner"));
    EXPECT_STREQ("Spawner", m_GameObject->GetName());
}

TEST_F(GameObjectExportTest, AScriptClassIsAddedAsAScriptBehaviourWithItsWrapper)
{
    m_GameObject = NewActiveGameObject("Host");
    MonoClass* klass = GetTestScript("Finder")->GetClass();
    MonoObject* wrapper = AddComponentForScript(*m_GameObject, TypeOf(klass));
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ(klass, mono_object_get_class(wrapper));
    ASSERT_EQ(2, m_GameObject->GetComponentCount());
    // The engine sees the general MonoBehaviour class; which script it is shows in the wrapper's
    // class alone.
    EXPECT_EQ(ClassID(MonoBehaviour), m_GameObject->GetComponentClassIDAtIndex(1));
}

TEST_F(GameObjectExportTest, ANullTypeAddsNothing)
{
    m_GameObject = NewActiveGameObject("Host");
    LogCapture log;
    EXPECT_EQ(nullptr, AddComponentForScript(*m_GameObject, nullptr));
    EXPECT_EQ(1, m_GameObject->GetComponentCount());
    EXPECT_EQ(0u, log.Count());
}

TEST_F(GameObjectExportTest, AFailedAddLogsTheErrorTextWithTheGameObject)
{
    m_GameObject = NewActiveGameObject("Host");
    struct Case { const char* name; int line; } cases[] = {
        {"NoSuchComponentClass", 27},
        {"Transform", 27}, // a second Transform is not allowed
    };
    for (const Case& c : cases)
    {
        // A new capture per case, so the count of exactly one entry is not spoilt by the previous
        // case.
        LogCapture log;
        EXPECT_EQ(nullptr, AddComponentByNameForScript(*m_GameObject, mono_string_new(mono_domain_get(), c.name))) << c.name;
        ASSERT_EQ(1u, log.Count()) << c.name;
        EXPECT_EQ("Runtime/Export/GameObjectExport", log.Entries()[0].file);
        EXPECT_EQ(c.line, log.Entries()[0].line);
        EXPECT_EQ(kLogModeLog, log.Entries()[0].mode);
        // The entry carries the host's instance ID, which ties the message to the object the
        // script tried to change.
        EXPECT_EQ(m_GameObject->GetInstanceID(), log.Entries()[0].instanceID);
        EXPECT_FALSE(log.Entries()[0].message.empty()) << c.name;
    }
    EXPECT_EQ(1, m_GameObject->GetComponentCount());
}
}

namespace
{
TEST_F(GameObjectExportTest, TheAddMessagesNameTheirSourceAndLine)
{
    m_GameObject = NewActiveGameObject("Host");
    GameObject& host = *m_GameObject;
    ExpectLogLines({
        // An engine class that cannot be added: the behaviour base is abstract.
        { "Cannot add component of type 'Behaviour' because it is abstract.", "Runtime/Export/GameObjectExport", 67, kLogModeLog,
          [&host] {
              MonoClass* behaviour = mono_class_from_name(GetMonoManager().GetEngineImage(), "ZorvaEngine", "Behaviour");
              // Inside a lambda a failed ASSERT leaves the lambda and not the whole test.
              ASSERT_NE(nullptr, behaviour);
              EXPECT_EQ(nullptr, AddComponentForScript(host, TypeOf(behaviour)));
          } },
        { "Can't add component because class 'NoSuchComponentClass' doesn't exist!", "Runtime/Export/GameObjectExport", 27, kLogModeLog,
          [&host] {
              EXPECT_EQ(nullptr, AddComponentByNameForScript(host, mono_string_new(mono_domain_get(), "NoSuchComponentClass")));
          } },
    });
}
}
