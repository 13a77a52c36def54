/*
 * Checks how a script asset built from a compiled test class validates its message signatures,
 * fills its method table and classifies the class. Each test builds a fresh asset by class name,
 * reads back the log entries, table slots or script type, and destroys the asset. Signature errors
 * are reported during the build itself, which is why BuildScript wraps creation in a log capture.
 * The table holds a fixed number of slots plus one for each known message, and MessageEntry turns
 * a message into its index there.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The call has to come before the tests run, so it hangs on the initialisation of a constant.
const bool gEnvironment = AddMonoTestEnvironment();

MonoClass* TestClass(const char* name)
{
    return GetMonoManager().FindClassInAssemblies("", name);
}

// A fresh script asset for the class, built while the log is captured.
std::vector<CapturedLogEntry> BuildScript(const char* className, MonoScript*& script)
{
    // Capturing ends when the function returns, so only output of the build itself is collected.
    // The entries are returned by value and outlive the capture. The asset is handed out through
    // the reference, and the caller has to destroy it.
    LogCapture log;
    script = CreateMonoScriptForClass(TestClass(className));
    return log.Entries();
}

int MessageEntry(const MessageIdentifier& message)
{
    // Message IDs count from the start of the message slots: ID 3 is slot kMessageMethodsStart +
    // 3.
    return MonoBehaviour::kMessageMethodsStart + message.messageID;
}

TEST(ScriptSignatureTest, FaultySignaturesAreReportedOnceAndTheirEntriesStayEmpty)
{
    struct Case
    {
        const char* script;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        { "BadUpdate", { "Script error: Update() can not take parameters." } },
        { "CoroutineAwake", { "Script error: Awake() can not be a coroutine." } },
        { "MessageSignatures",
          { "Script error: OnCollisionEnter\nThis message parameter has to be of type: Collision\nThe message will be ignored.",
            "Script error: OnLevelWasLoaded\nThe message must have 0 or 1 parameters.\nThe message will be ignored.",
            "Script error: OnApplicationPause\nThis message parameter has to be of type: \nThe message will be ignored.",
            "Script error: OnApplicationQuit\nThe message may not have any parameters.\nThe message will be ignored." } },
        { "GoodMessages", {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        MonoScript* script = nullptr;
        std::vector<CapturedLogEntry> entries = BuildScript(c.script, script);
        std::vector<std::string> messages;
        for (const CapturedLogEntry& entry : entries)
        {
            messages.push_back(entry.message);
            EXPECT_EQ(kLogModeScriptError, entry.mode);
            // Each entry has to name the asset as the object concerned and carry the manager's ID
            // as its identifier.
            EXPECT_EQ(script->GetInstanceID(), entry.instanceID);
            EXPECT_EQ(GetMonoManager().GetInstanceID(), entry.identifier);
            EXPECT_EQ("Runtime/Mono/MonoScript", entry.file);
        }
        // Both sides are sorted, so the order in which the build checks methods doesn't matter.
        // Comparing whole vectors also catches a message reported twice, and for GoodMessages the
        // empty list means that nothing may be logged.
        std::sort(messages.begin(), messages.end());
        std::vector<std::string> expected = c.errors;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, messages);
        DestroySingleObject(script);
    }
}

TEST(ScriptSignatureTest, MethodTableEntries)
{
    struct Case
    {
        const char* script;
        int entry;
        bool set;
    };
    // A coroutine Start fills only kCoroutineStart, while a plain one fills both slots, so a null
    // kStart with a filled kCoroutineStart marks a coroutine. In MessageSignatures the faulty
    // messages stay null but OnTriggerEnter is set: one bad signature does not cost a class its
    // other messages.
    const Case cases[] = {
        { "CoroutineStartOnly", MonoBehaviour::kStart, false },
        { "CoroutineStartOnly", MonoBehaviour::kCoroutineStart, true },
        { "PlainStartOnly", MonoBehaviour::kStart, true },
        { "PlainStartOnly", MonoBehaviour::kCoroutineStart, true },
        { "BadUpdate", MonoBehaviour::kUpdate, false },
        { "CoroutineAwake", MonoBehaviour::kAwake, false },
        { "MessageSignatures", MessageEntry(kOnCollisionEnter), false },
        { "MessageSignatures", MessageEntry(kOnApplicationPause), false },
        { "MessageSignatures", MessageEntry(kOnTriggerEnter), true },
        { "GoodMessages", MessageEntry(kOnApplicationPause), true },
        { "GoodMessages", MessageEntry(kOnLevelWasLoaded), true },
        { "GoodMessages", MessageEntry(kOnWillRenderObject), true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.script) + " entry " + std::to_string(c.entry));
        MonoScript* script = nullptr;
        BuildScript(c.script, script);
        // Checked before indexing, since the message slots lie behind the fixed ones and a shorter
        // table would be read past its end.
        ASSERT_EQ((size_t)MonoScript::kFixedMethodCount + GetMessageHandler().GetMessageCount(), script->GetMethods().size());
        EXPECT_EQ(c.set, script->GetMethods()[c.entry] != nullptr);
        DestroySingleObject(script);
    }
}

TEST(ScriptSignatureTest, DerivedMethodHidesTheBaseMethodOfTheSameName)
{
    MonoScript* script = nullptr;
    BuildScript("DerivedUpdater", script);
    MonoMethod* update = script->GetMethods()[MonoBehaviour::kUpdate];
    ASSERT_NE(nullptr, update);
    // Mono returns the class that declares the method, so this fails if the slot holds the base
    // class's version.
    EXPECT_EQ(TestClass("DerivedUpdater"), mono_method_get_class(update));
    DestroySingleObject(script);
}

TEST(ScriptSignatureTest, ScriptTypesClassifyTheClass)
{
    struct Case
    {
        const char* script;
        int type;
    };
    const Case cases[] = {
        { "LifeCycle", MonoScript::kScriptTypeMonoBehaviourDerived },
        { "Settings", MonoScript::kScriptTypeScriptableObjectDerived },
        { "PlainClass", MonoScript::kScriptTypeNothingDerived },
        { "AbstractScript", MonoScript::kScriptTypeClassIsAbstract },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        MonoScript* script = nullptr;
        BuildScript(c.script, script);
        EXPECT_EQ(c.type, script->GetScriptType());
        DestroySingleObject(script);
    }

    // An editor script may only be a scriptable object.
    MonoScript* editor = nullptr;
    BuildScript("LifeCycle", editor);
    // Setting the identity is followed by Rebuild before the type is read, so that the new name
    // and the editor flag, the last argument, take effect. The one asset goes through three
    // identities: LifeCycle drops from a behaviour to NothingDerived once flagged, Settings
    // becomes the editor variant, and an unknown name gives ClassNotFound.
    editor->SetClassIdentity("LifeCycle", "", "TestScripts.dll", true);
    editor->Rebuild();
    EXPECT_EQ(MonoScript::kScriptTypeNothingDerived, editor->GetScriptType());
    editor->SetClassIdentity("Settings", "", "TestScripts.dll", true);
    editor->Rebuild();
    EXPECT_EQ(MonoScript::kScriptTypeEditorScriptableObjectDerived, editor->GetScriptType());
    editor->SetClassIdentity("NoSuchClass", "", "TestScripts.dll", false);
    editor->Rebuild();
    EXPECT_EQ(MonoScript::kScriptTypeClassNotFound, editor->GetScriptType());
    DestroySingleObject(editor);
}
}
