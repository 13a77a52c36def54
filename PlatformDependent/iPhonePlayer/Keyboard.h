#pragma once
// The scripts' on-screen keyboard. One delegate, made at launch and reused for
// every request, owns the editing controls shown with the system keyboard
// (Platform/Shell/TextInput.h): a single-line text field in a toolbar above
// the keyboard, or a multi-line text view with a toolbar holding a Done
// button. A request is open (active, not done) from OpenKeyboard until Done,
// the return key, a script's deactivation, a level load or a movie closes it
// (done); it is visible while the system reports the keyboard shown. A new
// open while one is active closes the old one first. The level loader
// dismisses the keyboard, and the orientation update hides and shows it
// again around a rotation. Main thread only.
#include "Platform/Shell/TextInput.h"
#include "Runtime/Math/Rect.h"

#include <memory>
#include <string>

// The parameters of one script keyboard object's request.
struct KeyboardRecord
{
    int type;
    std::string placeholder;
    bool autocorrection;
    bool multiline;
    bool secure;
    bool alert;
};

class KeyboardDelegate : public TextFieldDelegate
{
public:
    KeyboardDelegate();
    ~KeyboardDelegate() override;
    KeyboardDelegate(const KeyboardDelegate&) = delete;
    KeyboardDelegate& operator=(const KeyboardDelegate&) = delete;

    // The system's notifications.
    void KeyboardDidShow(const KeyboardFrame& frame);
    void KeyboardWillHide();
    // The Done buttons and the return key: the editor's text is taken and
    // the keyboard hidden.
    void TextFieldDone();
    void TextViewDone();
    bool TextFieldShouldReturn(TextField& field) override;

    // The text handed in and, after editing, the text entered (UTF-8).
    std::string text;
    std::shared_ptr<TextView> textView;
    std::shared_ptr<TextField> textField;
    // Whichever editor the current request uses, null before the first.
    TextEditor* inputView;
    std::shared_ptr<Toolbar> viewToolbar;
    std::shared_ptr<Toolbar> fieldToolbar;
    // Whichever toolbar the current request uses.
    std::shared_ptr<Toolbar> toolbar;
    bool multiline;
    bool active;
    bool done;
    bool visible;

private:
    int m_DidShowObserver;
    int m_WillHideObserver;
};

// Makes the delegate and its controls, and installs the level loader's
// dismissal; later calls do nothing.
void CreateKeyboardDelegate();
// Null before CreateKeyboardDelegate.
KeyboardDelegate* GetKeyboardDelegate();

void OpenKeyboard(int type, bool autocorrection, bool multiline, bool secure, bool alert, const std::string& placeholder);
void HideKeyboard();
// The level loader's: HideKeyboard when the delegate exists.
void DismissKeyboard();
void HideKeyboardForRotation();
void ShowKeyboardAfterRotation();

// In points on the screen as the interface shows it; all 0 while hidden.
Rectf GetKeyboardArea();
bool IsKeyboardVisible();
bool IsKeyboardActive();
bool IsKeyboardDone();
void SetKeyboardHideInput(bool hide);
bool GetKeyboardHideInput();
// Orientations 1 portrait, 2 portrait upside down, 3 and 4 landscape;
// other orientations have no flag (false, and setting does nothing).
void SetKeyboardAutorotateFlag(int orientation, bool enabled);
bool GetKeyboardAutorotateFlag(int orientation);

// A script keyboard object's request: the record keeps its parameters, the
// delegate gets the text and opens the keyboard with them.
KeyboardRecord* CreateKeyboardRecord(const std::string& text, int type, bool autocorrection, bool multiline,
                                     bool secure, bool alert, const std::string& placeholder);
void DestroyKeyboardRecord(KeyboardRecord* record);
// Records made and not yet destroyed.
int GetKeyboardRecordCount();
// Opens the keyboard again with the record's parameters.
void ShowKeyboardForRecord(const KeyboardRecord& record);
// The text of the editor of the record's kind when it holds any, else the
// text handed over last.
std::string GetKeyboardRecordText(const KeyboardRecord& record);
void SetKeyboardRecordText(const KeyboardRecord& record, const std::string& text);

// Back to a new process's state (tests): no delegate, no area, settings and
// flags off, the level loader's dismissal removed.
void ResetKeyboard();
