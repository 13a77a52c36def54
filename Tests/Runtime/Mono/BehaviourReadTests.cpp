#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

const char* const kMissingScript = "The referenced script on this Behaviour is missing!";

// The bytes a file holds for a behaviour of the script (none for null).
std::vector<uint8_t> StoredBehaviour(MonoScript* script)
{
    MonoBehaviour* stored = Object::Produce<MonoBehaviour>();
    stored->Reset();
    stored->SetScript(PPtr<MonoScript>(script));
    std::vector<uint8_t> bytes = WriteObject(*stored);
    DestroySingleObject(stored);
    return bytes;
}

// A behaviour read from a file has nothing but its bytes: reading them must
// make its managed instance.
TEST(BehaviourRead, ABehaviourReadFromItsBytesBindsToItsScript)
{
    MonoScript* script = GetTestScript("AwakeAndUpdate");
    ASSERT_NE(nullptr, script);
    const std::vector<uint8_t> bytes = StoredBehaviour(script);

    MonoBehaviour* read = Object::Produce<MonoBehaviour>();
    read->Reset();
    LogCapture log;
    ASSERT_TRUE(ReadObject(*read, bytes));
    EXPECT_EQ(script, read->GetScript().Dereference());
    EXPECT_NE(nullptr, read->GetInstance());
    EXPECT_TRUE(read->IsInstanceBound());
    EXPECT_EQ(script->GetClass(), read->GetClass());
    EXPECT_EQ(0u, log.Count());

    // Read again over the bound instance: the same script keeps it.
    MonoObject* instance = read->GetInstance();
    ASSERT_TRUE(ReadObject(*read, bytes));
    EXPECT_EQ(instance, read->GetInstance());
    DestroySingleObject(read);
}

TEST(BehaviourRead, WithoutAScriptItStaysUnboundAndSaysSoInPlayOnly)
{
    const std::vector<uint8_t> bytes = StoredBehaviour(nullptr);
    for (bool playing : { true, false })
    {
        SCOPED_TRACE(playing ? "playing" : "not playing");
        SetWorldPlaying(playing);
        MonoBehaviour* read = Object::Produce<MonoBehaviour>();
        read->Reset();
        LogCapture log;
        ASSERT_TRUE(ReadObject(*read, bytes));
        EXPECT_EQ(nullptr, read->GetInstance());
        EXPECT_EQ(playing ? 1u : 0u, log.CountContaining(kMissingScript));
        DestroySingleObject(read);
    }
    SetWorldPlaying(true);
}
}
