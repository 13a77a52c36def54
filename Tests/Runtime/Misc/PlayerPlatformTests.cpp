/*
 * Puts the same series of questions to the player's platform layer twice, once with empty hooks
 * and once with hooks that record their calls, and compares the answers. Ask gathers the results
 * in a plain struct while the hooks under test are installed. The tests put the previous hooks
 * back before checking anything, so a failed check cannot leave the wrong ones behind.
 */
#include "Runtime/Misc/PlayerPlatform.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// One list shared by the recording hooks and Ask; being a function static, it is made on first
// use.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// A device whose every answer differs from the defaults.
PlayerPlatformHooks RecordingPlatform()
{
    PlayerPlatformHooks hooks = {};
    hooks.updateInput = [] { Calls().push_back("update input"); };
    hooks.cleanupInput = [] { Calls().push_back("clean up input"); };
    hooks.resetInputAxes = [] { Calls().push_back("reset axes"); };
    hooks.getTouchCount = [] { return 2; };
    hooks.getTouch = [](int index, TouchRecord& touch) {
        // The finger is written even for an index that is then refused, so a caller has to go by
        // the returned bool.
        touch.fingerId = 10 + index;
        return index < 2;
    };
    hooks.savePreferences = [] {
        Calls().push_back("save");
        // False on purpose: without a hook the answer is true, so the two cases can be told apart.
        return false;
    };
    // Knows a single key. Any other key hands back the caller's default, which is how "other"
    // gives 1 while "stored" gives 7.
    hooks.getPreferenceInt = [](const std::string& key, int defaultValue) { return key == "stored" ? 7 : defaultValue; };
    hooks.setPreferenceInt = [](const std::string& key, int value) {
        Calls().push_back("set " + key + "=" + std::to_string(value));
        return true;
    };
    hooks.openURL = [](const std::string& url) { Calls().push_back("open " + url); };
    hooks.getSystemLanguage = [] { return static_cast<int>(kSystemLanguageFinnish); };
    hooks.getInternetReachability = [] { return static_cast<int>(kReachableViaLocalAreaNetwork); };
    return hooks;
}

struct Answers
{
    std::vector<std::string> calls;
    int touches;
    bool touch1;
    int touch1Finger;
    bool touch2;
    bool saved;
    int stored;
    int unstored;
    int language;
    int reachability;
};

Answers Ask()
{
    Calls().clear();
    Answers answers = {};
    PlayerPlatform::UpdateInput();
    PlayerPlatform::CleanupInput();
    PlayerPlatform::ResetInputAxes();
    answers.touches = PlayerPlatform::GetTouchCount();
    TouchRecord touch = {};
    // A marker that no hook produces: if it is still -1 afterwards, GetTouch left the record
    // alone.
    touch.fingerId = -1;
    answers.touch1 = PlayerPlatform::GetTouch(1, touch);
    // Read before the next call, which reuses the record: the recording hook would overwrite
    // finger 11 with 12.
    answers.touch1Finger = touch.fingerId;
    answers.touch2 = PlayerPlatform::GetTouch(2, touch);
    answers.saved = PlayerPlatform::SavePreferences();
    PlayerPlatform::SetPreferenceInt("level", 3);
    answers.stored = PlayerPlatform::GetPreferenceInt("stored", 1);
    answers.unstored = PlayerPlatform::GetPreferenceInt("other", 1);
    PlayerPlatform::OpenURL("http://example.invalid/");
    answers.language = PlayerPlatform::GetSystemLanguage();
    answers.reachability = PlayerPlatform::GetInternetReachability();
    // Copied, because the next Ask clears the shared list.
    answers.calls = Calls();
    return answers;
}

TEST(PlayerPlatform, WithoutTheDeviceEveryQuestionHasTheAnswerOfADeviceWithoutThatPart)
{
    const PlayerPlatformHooks previous = SetPlayerPlatformHooks(PlayerPlatformHooks());
    const Answers answers = Ask();
    SetPlayerPlatformHooks(previous);
    EXPECT_TRUE(answers.calls.empty());
    EXPECT_EQ(0, answers.touches);
    EXPECT_FALSE(answers.touch1);
    // The marker survived, so a missing hook does not touch the caller's record.
    EXPECT_EQ(-1, answers.touch1Finger);
    EXPECT_TRUE(answers.saved);
    EXPECT_EQ(1, answers.stored);
    EXPECT_EQ(1, answers.unstored);
    EXPECT_EQ(kSystemLanguageUnknown, answers.language);
    EXPECT_EQ(kNotReachable, answers.reachability);
}

TEST(PlayerPlatform, TheInstalledDeviceAnswersEveryQuestion)
{
    const PlayerPlatformHooks previous = SetPlayerPlatformHooks(RecordingPlatform());
    const Answers answers = Ask();
    SetPlayerPlatformHooks(previous);
    // The list holds the calls in the order Ask makes them; the hooks that only answer questions
    // leave no entry.
    EXPECT_EQ((std::vector<std::string>{ "update input", "clean up input", "reset axes", "save", "set level=3",
                                         "open http://example.invalid/" }),
              answers.calls);
    EXPECT_EQ(2, answers.touches);
    EXPECT_TRUE(answers.touch1);
    EXPECT_EQ(11, answers.touch1Finger);
    EXPECT_FALSE(answers.touch2);
    EXPECT_FALSE(answers.saved);
    EXPECT_EQ(7, answers.stored);
    EXPECT_EQ(1, answers.unstored);
    EXPECT_EQ(kSystemLanguageFinnish, answers.language);
    EXPECT_EQ(kReachableViaLocalAreaNetwork, answers.reachability);
}
}
