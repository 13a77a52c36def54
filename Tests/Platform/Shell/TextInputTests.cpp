/*
 * Checks how text editors, the shared keyboard and toolbars behave, through one trace of strings
 * that the keyboard observers, the return-key delegate and the button actions append to. Becoming
 * first responder only queues the show, which arrives once a test drains the run loop, while a
 * hide is written during the call that resigns. The tests therefore compare the trace at chosen
 * moments, before or after a drain, and the order of its entries matters as much as their text.
 */
#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/SharedApplication.h"
#include "Platform/Shell/TextInput.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Platform/Shell/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
class TextInputTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        SystemKeyboard& keyboard = SystemKeyboard::Shared();
        // Both observers capture the fixture, so they must not be called once it is gone.
        keyboard.AddDidShowObserver([this](const KeyboardFrame& frame) { trace.push_back("show " + Describe(frame)); });
        keyboard.AddWillHideObserver([this](const KeyboardFrame& frame) { trace.push_back("hide " + Describe(frame)); });
    }

    static std::string Describe(const KeyboardFrame& frame)
    {
        // %g drops trailing zeros, so a centre of 160.0 is written as 160.
        return FormatString("(%g, %g) %gx%g", frame.center.x, frame.center.y, frame.size.width, frame.size.height);
    }

    // What the system delivers before the next frame.
    void Drain() { RunLoop::Main().RunInMode(kRunLoopDefaultMode, 0, false); }

    std::vector<std::string> trace;
};

// Answers the return key by writing it down and, when asked, resigning.
class ReturnRecorder : public TextFieldDelegate
{
public:
    ReturnRecorder(std::vector<std::string>* trace, bool resign) : m_Trace(trace), m_Resign(resign) {}
    bool TextFieldShouldReturn(TextField& field) override
    {
        // Written before resigning, so a hide caused by this same call follows it in the trace.
        m_Trace->push_back("return with '" + field.GetText() + "'");
        if (m_Resign)
            field.ResignFirstResponder();
        return true;
    }

private:
    std::vector<std::string>* m_Trace;
    bool m_Resign;
};

TEST_F(TextInputTest, TheKeyboardComesUpAfterTheEditorBecomesFirstResponderAndCoversTheBottomOfTheScreen)
{
    // The centre follows from a keyboard flush with the bottom edge: upright, 480 - 216 / 2 = 372;
    // in orientation 3 the screen is 320 high, so 320 - 162 / 2 = 239.
    const struct
    {
        int orientation;
        const char* shown;
    } cases[] = {
        { 1, "show (160, 372) 320x216" },
        { 3, "show (240, 239) 480x162" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        trace.clear();
        SharedApplication::Get().SetStatusBarOrientation(c.orientation);
        TextField field(MakeViewRect(0, 0, 100, 30));
        EXPECT_TRUE(field.BecomeFirstResponder());
        EXPECT_TRUE(field.IsFirstResponder());
        EXPECT_TRUE(SystemKeyboard::Shared().IsUp());
        EXPECT_TRUE(trace.empty()) << "the keyboard is shown after its animation, not inside the call";
        Drain();
        EXPECT_EQ((std::vector<std::string>{c.shown}), trace);
        field.BecomeFirstResponder();
        Drain();
        EXPECT_EQ(1u, trace.size()) << "becoming again while first responder changes nothing";
        field.ResignFirstResponder();
        EXPECT_FALSE(SystemKeyboard::Shared().IsUp());
        // There is no drain between resigning and this count, so the hide must have been delivered
        // inside the call.
        EXPECT_EQ(2u, trace.size());
    }
}

TEST_F(TextInputTest, ASecondEditorTakesOverAndAnEditorGoneBeforeItsShowIsNeverShown)
{
    TextField field(MakeViewRect(0, 0, 100, 30));
    TextView view(MakeViewRect(0, 0, 100, 100));
    field.BecomeFirstResponder();
    view.BecomeFirstResponder();
    EXPECT_FALSE(field.IsFirstResponder());
    EXPECT_EQ(&view, SystemKeyboard::Shared().GetFirstResponder());
    Drain();
    // The hide belongs to the field, although its own show never arrived. The one show is the
    // view's, because the field's queued show was dropped when it lost its place.
    EXPECT_EQ((std::vector<std::string>{"hide (160, 372) 320x216", "show (160, 372) 320x216"}), trace);

    trace.clear();
    {
        TextField brief(MakeViewRect(0, 0, 100, 30));
        brief.BecomeFirstResponder();
    }
    Drain();
    EXPECT_EQ((std::vector<std::string>{"hide (160, 372) 320x216", "hide (160, 372) 320x216"}), trace)
        << "the view resigned for the field, the field resigned as it went, and nothing was shown";
    EXPECT_EQ(nullptr, SystemKeyboard::Shared().GetFirstResponder());
}

TEST_F(TextInputTest, TypedTextGoesToTheFirstResponderAndANewLineInAFieldIsItsReturnKey)
{
    const struct
    {
        const char* what;
        bool multiline;
        bool resignOnReturn;
        const char* typed;
        const char* text;
        // A new line in a field calls the delegate and adds nothing to the text: "ab\ncd\n" leaves
        // "abcd" and two returns. When the delegate resigns at the first return, the remaining
        // "cd" has no receiver and is lost.
        std::vector<std::string> trace;
    } cases[] = {
        { "field", false, false, "ab\ncd\n", "abcd", { "return with 'ab'", "return with 'abcd'" } },
        { "field closed by its return", false, true, "ab\ncd", "ab", { "return with 'ab'", "hide (160, 372) 320x216" } },
        { "view", true, false, "one\ntwo\n", "one\ntwo\n", {} },
        { "utf-8 passes whole", false, false, "caf\xC3\xA9", "caf\xC3\xA9", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        trace.clear();
        // Declared before the field that points to it, so it is destroyed after the field.
        ReturnRecorder recorder(&trace, c.resignOnReturn);
        TextField field(MakeViewRect(0, 0, 100, 30));
        TextView view(MakeViewRect(0, 0, 100, 100));
        field.SetDelegate(&recorder);
        // The two branches have unrelated types, so one is cast to the common base and the other
        // converts to match.
        TextEditor& editor = c.multiline ? static_cast<TextEditor&>(view) : field;
        editor.BecomeFirstResponder();
        SystemKeyboard::Shared().Type(c.typed);
        EXPECT_EQ(c.text, editor.GetText());
        // Compared before the resign below, which would add a hide. No show appears because
        // nothing drains the run loop.
        EXPECT_EQ(c.trace, trace);
        editor.ResignFirstResponder();
    }
    TextField idle(MakeViewRect(0, 0, 100, 30));
    SystemKeyboard::Shared().Type("lost");
    EXPECT_EQ("", idle.GetText()) << "without a first responder there are no keys";
}

TEST_F(TextInputTest, TheUserTapsTheDoneButtonOfTheFrontmostToolbarOnTheScreen)
{
    Window window(MakeViewRect(0, 0, 320, 480));
    EXPECT_FALSE(TapDoneButton(window));
    auto back = std::make_shared<Toolbar>(MakeViewRect(0, 0, 320, 44));
    // The toolbars do not overlap, so which one is in front is decided by the order of adding, not
    // by position.
    auto front = std::make_shared<Toolbar>(MakeViewRect(0, 100, 320, 44));
    auto field = std::make_shared<TextField>(MakeViewRect(0, 0, 200, 30));
    back->SetItems({ BarButtonItem::DoneButton([this]() { trace.push_back("back"); }) });
    front->SetItems({ BarButtonItem::WithCustomView(field), BarButtonItem::DoneButton([this]() { trace.push_back("front"); }) });
    EXPECT_EQ(front.get(), field->GetSuperview()) << "a custom view is the toolbar's subview";
    window.AddSubview(back);
    window.AddSubview(front);
    EXPECT_FALSE(TapDoneButton(window)) << "a window that is not shown shows nothing";

    window.MakeKeyAndVisible();
    EXPECT_TRUE(TapDoneButton(window));
    front->SetHidden(true);
    EXPECT_TRUE(TapDoneButton(window));
    back->SetHidden(true);
    EXPECT_FALSE(TapDoneButton(window));
    // Just the two taps that returned true ran an action; the three refused ones left no entry.
    EXPECT_EQ((std::vector<std::string>{"front", "back"}), trace);

    // Dropping the items also takes the custom view out of the toolbar; the field itself lives on
    // through the local pointer.
    front->SetItems({});
    EXPECT_EQ(nullptr, field->GetSuperview());
}
}
