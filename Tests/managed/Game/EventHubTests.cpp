// The event hub and the game event record, from the C# tests of
// Tests/Managed/Game/EventHubTests.cs.
#include <gtest/gtest.h>

#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
// Runs script-side checks of the event hub and the event record as native tests. Each test passes
// one method name to HubTest, which calls it on the script class EventHubTests and hands back its
// text. The environment is registered during static initialisation, before a test can call into
// the scripts.
const bool gEnvironment = AddGameScriptTestEnvironment();

std::string HubTest(const char* test)
{
    // An empty result means the check passed; other text fails the EXPECT_EQ and is printed with
    // it.
    return CallGameScript("EventHubTests", test);
}

TEST(EventHubTest, DeliversInRegistrationOrderToEveryCopyAndIgnoresRemovalsOfAbsentObjects)
{
    EXPECT_EQ("", HubTest("DeliversInRegistrationOrderToEveryCopy"));
}

TEST(EventHubTest, AnyChangeOfTheListDuringABroadcastEndsItWithTheListChangedErrorAtTheSender)
{
    EXPECT_EQ("", HubTest("AChangeOfTheListDuringABroadcastEndsItAtTheSender"));
}

TEST(EventHubTest, ChangingAnotherHubOrBroadcastingAgainInsideAHandlerIsFine)
{
    EXPECT_EQ("", HubTest("ChangingAnotherHubInsideAHandlerIsFine"));
}

TEST(EventHubTest, ANonListenerANullElementOrAFailingHandlerEndsTheBroadcastWithItsError)
{
    EXPECT_EQ("", HubTest("ABadElementOrAFailingHandlerEndsTheBroadcastWithItsError"));
}

TEST(EventHubTest, ADestroyedComponentListenerIsRemovedByItsOwnReference)
{
    EXPECT_EQ("", HubTest("ADestroyedComponentListenerIsFoundByItsOwnReference"));
}

TEST(GameEventTest, TenZeroedFieldsAndFourteenStaticTypeFieldsInOrder)
{
    EXPECT_EQ("", HubTest("TheEventRecordStartsAtZeroAndItsTypesAreStaticFields"));
}
}
