// Text fields in OnGUI passes (Tests/Managed/TextFieldScripts.cs) run by the
// engine's GUI manager on the script host, with an on-screen keyboard the
// test plays: the maximum-length cut in every event, a press opening the
// keyboard with the field's text and flags, repaints copying its text,
// changed only once it is done, the hand-over between two fields, the
// password's mask, and the multiline flags of each text member.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/ExportGenerated/DeviceScripting.h"
#include "Runtime/GUI/GUIClipState.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Tests/Runtime/ExportGenerated/GUI/GUIScriptTestSupport.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

// An on-screen keyboard the test types on: every request is kept, the text
// typed so far and whether the user is done are the test's to set.
class TypingDevice : public DeviceScripting
{
public:
    struct Request
    {
        std::string text;
        int type;
        bool autocorrection, multiline, secure;
    };
    KeyboardRecord* CreateKeyboardRecord(const std::string& text, int type, bool autocorrection, bool multiline, bool secure,
                                         bool, const std::string&) override
    {
        requests.push_back(std::unique_ptr<Request>(new Request{ text, type, autocorrection, multiline, secure }));
        typed = text;
        done = false;
        return reinterpret_cast<KeyboardRecord*>(requests.back().get());
    }
    std::string GetKeyboardRecordText(const KeyboardRecord&) override { return typed; }
    bool IsKeyboardDone() override { return done; }

    std::vector<std::unique_ptr<Request>> requests;
    std::string typed;
    bool done = false;
};

std::string Describe(const TypingDevice::Request& r)
{
    return "'" + r.text + "' type " + std::to_string(r.type) + (r.autocorrection ? " autocorrection" : "") +
           (r.multiline ? " multiline" : "") + (r.secure ? " secure" : "");
}

class TextFieldScriptTest : public ::testing::Test
{
protected:
    // The game skin comes from the default game's built-in resources,
    // which stay open for the program.
    static void SetUpTestSuite()
    {
        OpenGameSkinForScripts();
    }
    void SetUp() override
    {
        m_Host.Start();
        m_PreviousDevice = SetDeviceScripting(&m_Keyboard);
        m_Device = new ScopedGfxDevice(m_Recording);
        CreateScreenManager();
        GetScreenManager().SetSize(320, 480);
        CallProbe("TextFieldProbeCalls", "Reset", {});
        TakeTrace();
    }
    void TearDown() override
    {
        DestroyTestGameObject(m_Object);
        CallProbe("TextFieldProbeCalls", "Reset", {});
        CallProbe("GUIPassProbeCalls", "SetKeyboardControl", { 0 });
        CollectGarbageAndRunReleases();
        DestroyScreenManager();
        // The text meshes the styles drew hold buffers of this device.
        TextMeshGenerator2::FlushCache();
        delete m_Device;
        SetDeviceScripting(m_PreviousDevice);
        m_Host.Stop();
        TakeTrace();
    }
    void AddProbe(const char* mode)
    {
        m_Object = NewActiveGameObject("Text Field Probe");
        MonoBehaviour* probe = AddTestScript(*m_Object, "TextFieldProbe");
        CallScript(*probe, "SetMode", BoxString(mode));
    }
    // One frame of the player: this frame's events, then the repaint.
    std::string Frame(const std::vector<InputEvent>& events = {})
    {
        for (const InputEvent& event : events)
            GetGUIManager().QueueEvent(event);
        GetGUIManager().SendQueuedEvents();
        GetGUIManager().Repaint();
        return TakeTrace();
    }
    std::string Press(float x, float y) { return Frame({ MouseEvent(InputEvent::kMouseDown, x, y) }); }
    std::string Release(float x, float y) { return Frame({ MouseEvent(InputEvent::kMouseUp, x, y) }); }

    GUIScriptHost m_Host;
    TypingDevice m_Keyboard;
    DeviceScripting* m_PreviousDevice = nullptr;
    RecordingGfxDevice m_Recording;
    ScopedGfxDevice* m_Device = nullptr;
    GameObject* m_Object = nullptr;
};
} // namespace

// The text is cut to 3 characters as it comes in, in every event, with or
// without a keyboard; the keyboard gets the cut text and its longer text is
// cut again.
TEST_F(TextFieldScriptTest, ATextLongerThanTheMaximumLengthIsCutInEveryEvent)
{
    AddProbe("cut");
    CallProbe("TextFieldProbeCalls", "SetTexts", { 6, 0 });
    EXPECT_EQ("Repaint: 'abc'", Frame());
    CallProbe("TextFieldProbeCalls", "SetTexts", { 6, 0 });
    EXPECT_EQ("MouseUp: 'abc'|Repaint: 'abc'", Release(300, 300));
    CallProbe("TextFieldProbeCalls", "SetTexts", { 6, 0 });
    EXPECT_EQ("MouseDown: 'abc' used|Repaint: 'abc'", Press(20, 15));
    ASSERT_EQ(1u, m_Keyboard.requests.size());
    EXPECT_EQ("'abc' type 0 autocorrection", Describe(*m_Keyboard.requests[0]));
    m_Keyboard.typed = "abcdef";
    EXPECT_EQ("Repaint: 'abc'", Frame());
}

// A press inside opens the keyboard with the field's text, uses the event,
// makes the field hot and gives it the keyboard focus; a press outside does
// nothing. Repaints copy the keyboard's text; changed is set only in the
// repaint in which the keyboard is done, after which the field no longer
// follows it. The release gives the mouse back.
TEST_F(TextFieldScriptTest, APressOpensTheKeyboardAndRepaintsFollowItUntilItIsDone)
{
    AddProbe("fields");
    CallProbe("TextFieldProbeCalls", "SetTexts", { 2, 2 });
    EXPECT_EQ("Repaint: A 'ab', B '12', focus none, hot none", Frame());
    EXPECT_EQ("MouseDown: A 'ab', B '12', focus none, hot none|Repaint: A 'ab', B '12', focus none, hot none", Press(200, 15));
    EXPECT_TRUE(m_Keyboard.requests.empty());

    EXPECT_EQ("MouseDown: A 'ab', B '12' used, focus A, hot focus|Repaint: A 'ab', B '12', focus A, hot focus", Press(20, 15));
    ASSERT_EQ(1u, m_Keyboard.requests.size());
    EXPECT_EQ("'ab' type 0 autocorrection", Describe(*m_Keyboard.requests[0]));
    m_Keyboard.typed = "abX";
    EXPECT_EQ("Repaint: A 'abX', B '12', focus A, hot focus", Frame());
    EXPECT_EQ("MouseUp: A 'abX', B '12' used, focus A, hot none|Repaint: A 'abX', B '12', focus A, hot none",
              Release(20, 15));
    m_Keyboard.typed = "abXY";
    m_Keyboard.done = true;
    EXPECT_EQ("Repaint: A 'abXY' changed, B '12', focus A, hot none", Frame());
    m_Keyboard.typed = "later";
    EXPECT_EQ("Repaint: A 'abXY', B '12', focus A, hot none", Frame());
    EXPECT_EQ(1u, m_Keyboard.requests.size());
}

// Pressing the second field opens the keyboard for it; the first keeps the
// text it last copied and stops following the keyboard.
TEST_F(TextFieldScriptTest, PressingAnotherFieldHandsTheKeyboardOver)
{
    AddProbe("fields");
    CallProbe("TextFieldProbeCalls", "SetTexts", { 2, 2 });
    Press(20, 15);
    m_Keyboard.typed = "typed in A";
    Frame();
    Release(20, 15);
    EXPECT_EQ("MouseDown: A 'typed in A', B '12' used, focus B, hot focus|Repaint: A 'typed in A', B '12', focus B, hot focus",
              Press(20, 55));
    ASSERT_EQ(2u, m_Keyboard.requests.size());
    EXPECT_EQ("'12' type 0 autocorrection", Describe(*m_Keyboard.requests[1]));
    m_Keyboard.typed = "typed in B";
    EXPECT_EQ("Repaint: A 'typed in A', B 'typed in B', focus B, hot focus", Frame());
    m_Keyboard.done = true;
    EXPECT_EQ("Repaint: A 'typed in A', B 'typed in B' changed, focus B, hot focus", Frame());
}

// With the GUI disabled a press is ignored and opens nothing, but a keyboard
// already open still feeds its field on repaint.
TEST_F(TextFieldScriptTest, ADisabledFieldOpensNoKeyboardButAnOpenOneStillFeedsIt)
{
    AddProbe("fields");
    CallProbe("TextFieldProbeCalls", "SetTexts", { 2, 2 });
    Press(20, 15);
    CallProbe("TextFieldProbeCalls", "Disable", { 1 });
    m_Keyboard.typed = "still typing";
    EXPECT_EQ("Repaint: A 'still typing', B '12', focus A, hot focus", Frame());
    // The unused press takes the keyboard focus away (the GUI manager's rule).
    EXPECT_EQ("MouseDown: A 'still typing', B '12', focus A, hot focus|Repaint: A 'still typing', B '12', focus none, hot other",
              Press(20, 55));
    EXPECT_EQ(1u, m_Keyboard.requests.size());
    m_Keyboard.typed = "still typing on";
    EXPECT_EQ("Repaint: A 'still typing on', B '12', focus none, hot other", Frame());
}

// The mask where the field is drawn or pressed and the password in every
// other event; the keyboard edits the real password in secure mode, and
// the edited text is the result only once the keyboard is done.
TEST_F(TextFieldScriptTest, APasswordShowsItsMaskAndIsTheEditedTextOnlyOnceTheKeyboardIsDone)
{
    AddProbe("password");
    CallProbe("TextFieldProbeCalls", "SetTexts", { 3, 0 });
    EXPECT_EQ("Repaint: shows '***', 'abc'", Frame());
    EXPECT_EQ("MouseUp: shows 'abc', 'abc'|Repaint: shows '***', 'abc'", Release(300, 300));
    EXPECT_EQ("MouseDown: shows '***', 'abc' used|Repaint: shows '***', 'abc'", Press(20, 15));
    ASSERT_EQ(1u, m_Keyboard.requests.size());
    EXPECT_EQ("'abc' type 0 autocorrection secure", Describe(*m_Keyboard.requests[0]));
    m_Keyboard.typed = "abcde";
    EXPECT_EQ("Repaint: shows '***', 'abc'", Frame());
    m_Keyboard.done = true;
    EXPECT_EQ("Repaint: shows '***', 'abcde' changed", Frame());
    EXPECT_EQ("Repaint: shows '*****', 'abcde'", Frame());
}

// Each member's multiline flag as the keyboard gets it: false for the text
// fields but the one with a maximum length and a style, true for the text
// areas but the one with a maximum length and a style.
TEST_F(TextFieldScriptTest, EachTextMemberAsksTheKeyboardForItsOwnNumberOfLines)
{
    AddProbe("overloads");
    const bool multiline[] = { false, false, false, true, true, true, true, false, false };
    const char* texts[] = { "field", "field", "field", "field", "area", "area", "area", "area", "content" };
    for (int row = 0; row < 9; ++row)
    {
        Press(20, 30.0f * row + 10);
        Release(20, 30.0f * row + 10);
        ASSERT_EQ(size_t(row + 1), m_Keyboard.requests.size()) << "row " << row;
        EXPECT_EQ(multiline[row], m_Keyboard.requests.back()->multiline) << "row " << row;
        EXPECT_EQ(texts[row], m_Keyboard.requests.back()->text) << "row " << row;
        EXPECT_FALSE(m_Keyboard.requests.back()->secure) << "row " << row;
    }
}
