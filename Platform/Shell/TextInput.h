#pragma once
// Text entry as the system's view kit offers it: single-line text fields,
// multi-line text views, toolbars with a Done button, and the on-screen
// keyboard that comes up while an editor is first responder.
//
// The keyboard. When an editor becomes first responder (the one before it
// resigns first), the keyboard comes up; once it is on the screen its
// "did show" observers are told, with the keyboard's centre and size, by a
// source on the main run loop (RunLoop.h), as the system tells them after
// its animation: an editor that resigned meanwhile gets no "did show". When
// the first responder resigns, the "will hide" observers are told at once.
// The keyboard covers the bottom of the screen as the status-bar orientation
// shows it (SharedApplication.h): the screen's width, 216 points high in
// portrait and 162 in landscape; its centre is given in those coordinates.
//
// Typing. The simulated user types with SystemKeyboard::Type (the device
// script's text lines): the characters go into the first responder; in a
// text field a new line is the return key, which asks the field's delegate
// and is never inserted. With no first responder there are no keys to type
// on and the text is lost. Characters are kept as typed, whatever the
// keyboard's type (the script says what the user typed).
//
// Done buttons. TapDoneButton is the user's tap on the Done button of the
// frontmost toolbar that is on the screen. Main thread only.
#include "Platform/Shell/ObserverList.h"
#include "Platform/Shell/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The system's values.
enum KeyboardType
{
    kKeyboardTypeDefault = 0,
    kKeyboardTypeASCIICapable = 1,
    kKeyboardTypeNumbersAndPunctuation = 2,
    kKeyboardTypeURL = 3,
    kKeyboardTypeNumberPad = 4,
    kKeyboardTypePhonePad = 5,
    kKeyboardTypeNamePhonePad = 6,
    kKeyboardTypeEmailAddress = 7,
};

enum TextAutocorrectionType
{
    kTextAutocorrectionTypeDefault = 0,
    kTextAutocorrectionTypeNo = 1,
    kTextAutocorrectionTypeYes = 2,
};

enum KeyboardAppearance
{
    kKeyboardAppearanceDefault = 0,
    kKeyboardAppearanceAlert = 1,
};

enum ReturnKeyType
{
    kReturnKeyDefault = 0,
    kReturnKeyDone = 9,
};

enum TextBorderStyle
{
    kTextBorderStyleNone = 0,
    kTextBorderStyleRoundedRect = 3,
};

enum TextFieldViewMode
{
    kTextFieldViewModeNever = 0,
    kTextFieldViewModeWhileEditing = 1,
};

// How the keyboard behaves while an editor is first responder.
struct TextInputTraits
{
    int keyboardType = kKeyboardTypeDefault;
    int autocorrectionType = kTextAutocorrectionTypeDefault;
    bool secureTextEntry = false;
    int keyboardAppearance = kKeyboardAppearanceDefault;
    int returnKeyType = kReturnKeyDefault;
};

// What both editors share: their text (UTF-8), keyboard settings, font size
// and the first-responder state.
class TextEditor : public View
{
public:
    explicit TextEditor(const ViewRect& frame);
    ~TextEditor() override;

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text) { m_Text = text; }
    TextInputTraits& GetTraits() { return m_Traits; }
    const TextInputTraits& GetTraits() const { return m_Traits; }
    float GetFontSize() const { return m_FontSize; }
    void SetFontSize(float size) { m_FontSize = size; }

    // True: it is the first responder now.
    bool BecomeFirstResponder();
    // True: it is not the first responder now.
    bool ResignFirstResponder();
    bool IsFirstResponder() const;

protected:
    friend class SystemKeyboard;
    // Characters the user typed, without a new line in a text field.
    virtual void Type(const std::string& characters) = 0;

    std::string m_Text;

private:
    TextInputTraits m_Traits;
    float m_FontSize;
};

class TextField;

class TextFieldDelegate
{
public:
    virtual ~TextFieldDelegate() {}
    // The return key; the answer tells whether the field does its default
    // (nothing more here: a field never holds a new line).
    virtual bool TextFieldShouldReturn(TextField& field) = 0;
};

class TextField : public TextEditor
{
public:
    explicit TextField(const ViewRect& frame);

    const std::string& GetPlaceholder() const { return m_Placeholder; }
    void SetPlaceholder(const std::string& placeholder) { m_Placeholder = placeholder; }
    int GetBorderStyle() const { return m_BorderStyle; }
    void SetBorderStyle(int style) { m_BorderStyle = style; }
    int GetClearButtonMode() const { return m_ClearButtonMode; }
    void SetClearButtonMode(int mode) { m_ClearButtonMode = mode; }
    // Not owned.
    void SetDelegate(TextFieldDelegate* delegate) { m_Delegate = delegate; }
    TextFieldDelegate* GetDelegate() const { return m_Delegate; }

    // The return key, as the keyboard presses it.
    void PressReturn();

protected:
    void Type(const std::string& characters) override;

private:
    std::string m_Placeholder;
    int m_BorderStyle;
    int m_ClearButtonMode;
    TextFieldDelegate* m_Delegate;
};

// A multi-line editor: new lines are text like any other character.
class TextView : public TextEditor
{
public:
    explicit TextView(const ViewRect& frame) : TextEditor(frame) {}

protected:
    void Type(const std::string& characters) override { m_Text += characters; }
};

// An item of a toolbar: a view of the caller's, or the system's Done button
// with the action its tap runs.
struct BarButtonItem
{
    std::shared_ptr<View> customView;
    bool isDoneButton = false;
    std::function<void()> action;

    static BarButtonItem WithCustomView(const std::shared_ptr<View>& view);
    static BarButtonItem DoneButton(std::function<void()> action);
};

// A bar of items; custom views become its subviews, in item order.
class Toolbar : public View
{
public:
    explicit Toolbar(const ViewRect& frame) : View(frame) {}

    void SetItems(const std::vector<BarButtonItem>& items);
    const std::vector<BarButtonItem>& GetItems() const { return m_Items; }

private:
    std::vector<BarButtonItem> m_Items;
};

// True when the window shows a toolbar with a Done button: the frontmost
// one (later subviews lie above earlier ones) has its action run.
bool TapDoneButton(Window& window);

// What the keyboard's observers are told: its centre and size, in points on
// the screen as the status-bar orientation shows it.
struct KeyboardFrame
{
    ViewPoint center;
    ViewSize size;
};

class SystemKeyboard
{
public:
    static SystemKeyboard& Shared();

    typedef ObserverList<const KeyboardFrame&>::Observer Observer;
    int AddDidShowObserver(Observer observer) { return m_DidShow.Add(std::move(observer)); }
    int AddWillHideObserver(Observer observer) { return m_WillHide.Add(std::move(observer)); }
    void RemoveDidShowObserver(int identifier) { m_DidShow.Remove(identifier); }
    void RemoveWillHideObserver(int identifier) { m_WillHide.Remove(identifier); }

    TextEditor* GetFirstResponder() const { return m_FirstResponder; }
    // Up from the first responder's becoming one until it resigns.
    bool IsUp() const { return m_FirstResponder != nullptr; }
    KeyboardFrame GetFrame() const;

    // The user types the text (see the top of this file).
    void Type(const std::string& text);

    // Back to a new process's state (tests): no first responder, no observers.
    void Reset();

private:
    friend class TextEditor;
    SystemKeyboard() = default;

    void Become(TextEditor* editor);
    void Resign(TextEditor* editor);

    TextEditor* m_FirstResponder = nullptr;
    // Counts becomings, so a "did show" can tell the keyboard went meanwhile.
    uint64_t m_Showings = 0;
    ObserverList<const KeyboardFrame&> m_DidShow;
    ObserverList<const KeyboardFrame&> m_WillHide;
};
