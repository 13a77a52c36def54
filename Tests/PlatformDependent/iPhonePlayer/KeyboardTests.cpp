/*
 * Exercises the on-screen keyboard against a simulated system keyboard: what a request shows, when
 * it counts as active, visible or done, how its text is read back, and how rotation and level
 * loading affect it. The fixture puts a 320 by 480 window and view in place before it creates the
 * keyboard delegate, and the tests then drive requests through free functions. Two observers write
 * hide and show reports into a shared trace. Opening a request takes effect at once, but its shown
 * report arrives only when the main run loop runs, so tests drain the loop before they check
 * visibility or layout.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/SharedApplication.h"
#include "Platform/Shell/TextInput.h"
#include "Platform/Shell/View.h"
#include "PlatformDependent/iPhonePlayer/Keyboard.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"

namespace
{
// A key window whose GL view is the main view controller's view.
class KeyboardTest : public ::testing::Test
{
protected:
    // The main window is set from a raw pointer while the fixture's shared pointer owns the
    // window, so TearDown has to clear it before the members go. The hide observer samples
    // IsKeyboardDone() at the moment of the report: a plain "hide" in the trace means the request
    // was not yet marked done.
    void SetUp() override
    {
        window = std::make_shared<Window>(MakeViewRect(0, 0, 320, 480));
        view = std::make_shared<View>(MakeViewRect(0, 0, 320, 480), kViewLayerDrawable);
        window->AddSubview(view);
        window->MakeKeyAndVisible();
        SetMainWindow(window.get());
        SystemKeyboard::Shared().AddWillHideObserver([this](const KeyboardFrame&) {
            trace.push_back(IsKeyboardDone() ? "hide after done" : "hide");
        });
        SystemKeyboard::Shared().AddDidShowObserver([this](const KeyboardFrame&) { trace.push_back("show"); });
        CreateKeyboardDelegate();
    }

    // The observers capture this fixture, so nothing may report to them once it is gone. The
    // status bar orientation goes back to 1 because the rotation test leaves it at 3, and the
    // keyboard geometry of later tests depends on it. The last drain runs what is still queued
    // while the fixture's members exist.
    void TearDown() override
    {
        ResetKeyboard();
        SystemKeyboard::Shared().Reset();
        SharedApplication::Get().SetStatusBarOrientation(1);
        SetMainWindow(nullptr);
        Drain();
    }

    // The keyboard's report comes before the next frame.
    static void Drain() { RunLoop::Main().RunInMode(kRunLoopDefaultMode, 0, false); }

    // Dereferences the delegate without a check, so call it only between CreateKeyboardDelegate()
    // and ResetKeyboard().
    static KeyboardDelegate& Delegate() { return *GetKeyboardDelegate(); }

    std::shared_ptr<Window> window;
    std::shared_ptr<View> view;
    // Reports in order of arrival. Tests clear it after their setup steps so that they compare
    // only what follows.
    std::vector<std::string> trace;
};

TEST_F(KeyboardTest, ASingleLineRequestShowsItsFieldInAToolbarAboveTheKeyboard)
{
    // The four flags after the type are autocorrection, multi-line, secure entry and alert
    // appearance, as the trait checks below show. The two true ones come out as secureTextEntry
    // and kKeyboardAppearanceAlert.
    OpenKeyboard(kKeyboardTypeURL, false, false, true, true, "address");
    KeyboardDelegate& delegate = Delegate();
    EXPECT_TRUE(IsKeyboardActive());
    EXPECT_FALSE(IsKeyboardDone());
    EXPECT_FALSE(IsKeyboardVisible()) << "visible once the system reports the keyboard shown";
    EXPECT_EQ(delegate.textField.get(), SystemKeyboard::Shared().GetFirstResponder());
    EXPECT_EQ(view.get(), delegate.fieldToolbar->GetSuperview());
    const TextInputTraits& traits = delegate.textField->GetTraits();
    EXPECT_EQ(kKeyboardTypeURL, traits.keyboardType);
    EXPECT_EQ(kTextAutocorrectionTypeNo, traits.autocorrectionType);
    EXPECT_TRUE(traits.secureTextEntry);
    EXPECT_EQ(kKeyboardAppearanceAlert, traits.keyboardAppearance);
    EXPECT_EQ(kReturnKeyDefault, traits.returnKeyType);
    EXPECT_EQ("address", delegate.textField->GetPlaceholder());

    // The shown report arrives here and brings the geometry with it. The keyboard is 216 high, so
    // it starts at 480 - 216 = 264, and the 48 high toolbar ends there, starting at 264 - 48 =
    // 216. The field is 320 - 36 - 50 = 234 wide.
    Drain();
    EXPECT_TRUE(IsKeyboardVisible());
    EXPECT_TRUE(GetKeyboardArea() == Rectf(0, 264, 320, 216));
    EXPECT_EQ(MakeViewRect(0, 216, 320, 48), delegate.fieldToolbar->GetFrame());
    EXPECT_EQ(320 - 36 - 50, delegate.textField->GetFrame().size.width);
    EXPECT_FALSE(delegate.fieldToolbar->IsHidden());
}

// Hiding takes three things together: the hide flag, a single-line request, and a type other than
// number pad, phone pad or name-phone pad. Where the toolbar is hidden its Done button is out of
// reach, so the return key becomes Done and remains a way to finish.
TEST_F(KeyboardTest, HiddenInputHidesTheFieldOnlyForSingleLineKeyboardsWithAReturnKey)
{
    const struct
    {
        bool hideInput;
        bool multiline;
        int type;
        bool toolbarHidden;
        int returnKey;
    } cases[] = {
        { false, false, kKeyboardTypeDefault, false, kReturnKeyDefault },
        { true, false, kKeyboardTypeDefault, true, kReturnKeyDone },
        { true, false, kKeyboardTypeASCIICapable, true, kReturnKeyDone },
        { true, false, kKeyboardTypeNumbersAndPunctuation, true, kReturnKeyDone },
        { true, false, kKeyboardTypeURL, true, kReturnKeyDone },
        { true, false, kKeyboardTypeNumberPad, false, kReturnKeyDefault },
        { true, false, kKeyboardTypePhonePad, false, kReturnKeyDefault },
        { true, false, kKeyboardTypeNamePhonePad, false, kReturnKeyDefault },
        { true, false, kKeyboardTypeEmailAddress, true, kReturnKeyDone },
        { true, true, kKeyboardTypeDefault, false, kReturnKeyDefault },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + (c.multiline ? " multi-line" : " single-line") +
                     (c.hideInput ? " hidden" : ""));
        // Set before the request opens, since the toolbar and return key are checked for that
        // request. Each row sets its own value, so nothing carries over from the row before.
        SetKeyboardHideInput(c.hideInput);
        OpenKeyboard(c.type, true, c.multiline, false, false, "");
        Drain();
        EXPECT_EQ(c.toolbarHidden, Delegate().toolbar->IsHidden());
        // The return key belongs to the single-line field, so the value in the multi-line row is
        // never compared.
        if (!c.multiline)
        {
            EXPECT_EQ(c.returnKey, Delegate().textField->GetTraits().returnKeyType);
        }
        // Closes the request so that the next row starts from a closed keyboard.
        HideKeyboard();
    }
}

TEST_F(KeyboardTest, ASecondRequestClosesTheFirstBeforeItOpens)
{
    OpenKeyboard(kKeyboardTypeDefault, true, true, false, false, "");
    Drain();
    KeyboardDelegate& delegate = Delegate();
    EXPECT_EQ(view.get(), delegate.textView->GetSuperview());
    // Drops the first request's "show", leaving only what the second request causes.
    trace.clear();

    // The hide of the first request is reported inside this call, while the second "show" waits
    // for the drain. The entry is "hide" and not "hide after done", so the first request was not
    // marked done when the keyboard went away, and the second is not done after the call either.
    OpenKeyboard(kKeyboardTypeDefault, true, false, false, false, "");
    EXPECT_EQ(std::vector<std::string>{"hide"}, trace);
    EXPECT_FALSE(IsKeyboardDone());
    EXPECT_TRUE(IsKeyboardActive());
    EXPECT_EQ(nullptr, delegate.textView->GetSuperview()) << "the multi-line editor is put away";
    EXPECT_EQ(nullptr, delegate.viewToolbar->GetSuperview());
    EXPECT_EQ(view.get(), delegate.fieldToolbar->GetSuperview());
    Drain();
    EXPECT_EQ((std::vector<std::string>{"hide", "show"}), trace);
}

TEST_F(KeyboardTest, TheReturnKeyAndTheDoneButtonsTakeTheTextAndCloseTheRequest)
{
    // A newline ends a single-line request and is left out of its text, so "hello\n" yields
    // "hello". In the multi-line editor it is ordinary text, so "two\nlines" stays whole and only
    // the Done button closes the request.
    const struct
    {
        const char* what;
        bool multiline;
        const char* typed;
        bool tapDone;
        const char* text;
    } cases[] = {
        { "return key", false, "hello\n", false, "hello" },
        { "field's Done", false, "hello", true, "hello" },
        { "view's Done", true, "two\nlines", true, "two\nlines" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        KeyboardRecord* record = CreateKeyboardRecord("", kKeyboardTypeDefault, true, c.multiline, false, false, "");
        Drain();
        SystemKeyboard::Shared().Type(c.typed);
        // After typing, the return key row is already closed, while the two Done rows are still
        // open and need the tap.
        EXPECT_EQ(c.tapDone, IsKeyboardActive());
        if (c.tapDone)
        {
            EXPECT_TRUE(TapDoneButton(*window));
        }
        EXPECT_TRUE(IsKeyboardDone());
        EXPECT_FALSE(IsKeyboardActive());
        EXPECT_FALSE(IsKeyboardVisible());
        EXPECT_TRUE(GetKeyboardArea() == Rectf(0, 0, 0, 0));
        EXPECT_EQ(c.text, Delegate().text);
        EXPECT_EQ(c.text, GetKeyboardRecordText(*record));
        EXPECT_FALSE(TapDoneButton(*window)) << "the toolbar went with the request";
        DestroyKeyboardRecord(record);
    }
}

// Both records share one delegate, and a record's multi-line flag decides whether the text field
// or the text view serves it. When the text view is empty, the read falls back on the last text
// handed over, which is why setting "" on the multi-line record changes its answer from "replaced"
// to "".
TEST_F(KeyboardTest, ARecordGivesItsTextAndTakesNewTextThroughTheEditorOfItsKind)
{
    KeyboardRecord* field = CreateKeyboardRecord("given", kKeyboardTypeDefault, true, false, false, false, "");
    EXPECT_EQ("given", GetKeyboardRecordText(*field));
    SystemKeyboard::Shared().Type(" more");
    EXPECT_EQ("given more", GetKeyboardRecordText(*field));
    SetKeyboardRecordText(*field, "replaced");
    EXPECT_EQ("replaced", Delegate().textField->GetText());

    // A multi-line record reads the text view, which holds nothing yet: the
    // text handed over last stands.
    KeyboardRecord* view = new KeyboardRecord{kKeyboardTypeDefault, "", true, true, false, false};
    // This local view hides the fixture's view of the same name. The record was built directly and
    // not through CreateKeyboardRecord(), so the single-line request stays the open one until
    // ShowKeyboardForRecord() is called.
    EXPECT_EQ("replaced", GetKeyboardRecordText(*view));
    SetKeyboardRecordText(*view, "");
    EXPECT_EQ("", GetKeyboardRecordText(*view));
    EXPECT_EQ("replaced", Delegate().textField->GetText()) << "the field is not the view's editor";

    // Showing the record again opens its own kind of request.
    ShowKeyboardForRecord(*view);
    EXPECT_EQ(Delegate().textView.get(), SystemKeyboard::Shared().GetFirstResponder());
    DestroyKeyboardRecord(view);
    DestroyKeyboardRecord(field);
}

// Hiding for rotation only hides the controls; the request stays active throughout. By the time
// ShowKeyboardAfterRotation() returns, one "hide" has been reported, and the "show" with the new
// geometry follows on the next drain.
TEST_F(KeyboardTest, ARotationHidesTheControlsAndTheKeyboardReportsItsNewPlace)
{
    HideKeyboardForRotation();
    ShowKeyboardAfterRotation();
    EXPECT_TRUE(trace.empty()) << "nothing to turn while nothing is visible";

    OpenKeyboard(kKeyboardTypeDefault, true, true, false, false, "");
    Drain();
    KeyboardDelegate& delegate = Delegate();
    trace.clear();
    HideKeyboardForRotation();
    EXPECT_TRUE(delegate.textView->IsHidden());
    EXPECT_TRUE(delegate.viewToolbar->IsHidden());

    // The orientation has to change between the two calls, because the keyboard is placed anew for
    // the orientation in force when it shows again.
    SharedApplication::Get().SetStatusBarOrientation(3);
    ShowKeyboardAfterRotation();
    EXPECT_FALSE(delegate.textView->IsHidden());
    EXPECT_EQ(std::vector<std::string>{"hide"}, trace);
    Drain();
    EXPECT_EQ((std::vector<std::string>{"hide", "show"}), trace);
    EXPECT_TRUE(IsKeyboardVisible());
    EXPECT_TRUE(IsKeyboardActive());
    // Landscape is 480 by 320 with a 162 high keyboard, so its top is at 320 - 162 = 158. The
    // toolbar starts at 158 - 48 = 110, and the 100 high text view sits on it from 110 - 100 = 10.
    EXPECT_TRUE(GetKeyboardArea() == Rectf(0, 158, 480, 162));
    EXPECT_EQ(MakeViewRect(0, 110, 480, 48), delegate.viewToolbar->GetFrame());
    EXPECT_EQ(MakeViewRect(0, 10, 480, 100), delegate.textView->GetFrame());
}

// The loading code reaches the keyboard through a function pointer in the engine's hooks.
// ResetKeyboard() takes the pointer out again, and a direct DismissKeyboard() after that must cope
// with having no delegate.
TEST_F(KeyboardTest, ALevelLoadDismissesTheKeyboard)
{
    ASSERT_EQ(&DismissKeyboard, GetEngineLoadingHooks().dismissKeyboard);
    OpenKeyboard(kKeyboardTypeDefault, true, false, false, false, "");
    Drain();
    GetEngineLoadingHooks().dismissKeyboard();
    EXPECT_TRUE(IsKeyboardDone());
    EXPECT_FALSE(IsKeyboardVisible());
    EXPECT_EQ(nullptr, SystemKeyboard::Shared().GetFirstResponder());

    ResetKeyboard();
    EXPECT_EQ(nullptr, GetEngineLoadingHooks().dismissKeyboard);
    DismissKeyboard();
    EXPECT_FALSE(IsKeyboardDone()) << "no delegate, nothing to dismiss";
}

TEST_F(KeyboardTest, TheAutorotationFlagsAreKeptPerOrientation)
{
    // Runs one past the valid orientations 1 to 4 at both ends. Writes to 0 and 5 are ignored and
    // read back false, and clearing 2 leaves its neighbours set.
    for (int orientation = 0; orientation <= 5; ++orientation)
        SetKeyboardAutorotateFlag(orientation, true);
    SetKeyboardAutorotateFlag(2, false);
    const bool expected[] = { false, true, false, true, true, false };
    for (int orientation = 0; orientation <= 5; ++orientation)
        EXPECT_EQ(expected[orientation], GetKeyboardAutorotateFlag(orientation)) << orientation;
}
}
