/*
 * Drives a single reusable on-screen keyboard for scripts. Opening a request picks the text field
 * or the text view as the editor, loads it with the delegate's text, adds its toolbar to the main
 * view and makes the editor first responder. The system's did-show report then lays out and
 * reveals the controls, and Done, the return key or a dismissal goes through HideKeyboard to take
 * them down. Settings, the keyboard area and the record count live in one shared state beside the
 * delegate, so records carry only parameters and share the same text and editors.
 */
#include "PlatformDependent/iPhonePlayer/Keyboard.h"

#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"

namespace
{
// Frames of the device's 320-point-wide screen; the keyboard's report moves
// the toolbars to where they belong.
const ViewRect kTextViewFrame = MakeViewRect(0, 480, 480, 30);
const ViewRect kToolbarFrame = MakeViewRect(0, 160, 320, 64);
const ViewRect kTextFieldFrame = MakeViewRect(0, 0, 480, 30);
const float kTextViewFontSize = 18;
const float kTextFieldFontSize = 20;
const float kToolbarHeight = 48;
const float kTextViewHeight = 100;
// The Done button and the margins beside the field.
const float kFieldWidthTakenByButton = 50;
const float kFieldWidthTakenByMargins = 36;

struct KeyboardState
{
    // Null until CreateKeyboardDelegate runs and again after ResetKeyboard, which is why the
    // functions below check for it before use.
    std::unique_ptr<KeyboardDelegate> delegate;
    Rectf area = Rectf(0, 0, 0, 0);
    // The scripts' setting. OpenKeyboard reads it once for each request, so a change while the
    // keyboard is up takes effect at the next open.
    bool hideInput = false;
    // Of the current request: the player types without seeing the field.
    bool hiddenInput = false;
    // Indexed by orientation minus one, so orientation 3 uses autorotate[2].
    bool autorotate[4] = { false, false, false, false };
    int records = 0;
};

KeyboardState& State()
{
    // Never destroyed: the views and observers it holds would outlive the
    // keyboard they belong to at exit.
    static KeyboardState* state = new KeyboardState();
    return *state;
}

// Number pads and phone pads keep their field: they have no return key.
bool TypeHidesInput(int type)
{
    return type == kKeyboardTypeDefault || type == kKeyboardTypeASCIICapable ||
           type == kKeyboardTypeNumbersAndPunctuation || type == kKeyboardTypeURL || type == kKeyboardTypeEmailAddress;
}

// The two editors are reused between requests, so all four traits are written each time; otherwise
// a secure request would leave its setting on the next one. The return key is not covered here, as
// only the text field sets it.
void ApplyTraits(TextEditor& editor, int type, bool autocorrection, bool secure, bool alert)
{
    TextInputTraits& traits = editor.GetTraits();
    traits.keyboardType = type;
    traits.autocorrectionType = autocorrection ? kTextAutocorrectionTypeDefault : kTextAutocorrectionTypeNo;
    traits.secureTextEntry = secure;
    traits.keyboardAppearance = alert ? kKeyboardAppearanceAlert : kKeyboardAppearanceDefault;
}

// Without a main view nothing is added, and the request carries on regardless.
void AddToMainView(const std::shared_ptr<View>& view)
{
    if (View* main = GetMainGLView())
        main->AddSubview(view);
}

// The editor of a request's kind.
TextEditor* EditorOfKind(bool multiline)
{
    KeyboardDelegate* delegate = GetKeyboardDelegate();
    if (delegate == nullptr)
        return nullptr;
    // The cast gives both branches the common base type; TextView and TextField pointers would not
    // combine in one conditional expression by themselves.
    return multiline ? static_cast<TextEditor*>(delegate->textView.get()) : delegate->textField.get();
}
}

// ---------------------------------------------------------------- delegate

KeyboardDelegate::KeyboardDelegate()
    : inputView(nullptr), multiline(false), active(false), done(false), visible(false), m_DidShowObserver(0),
    m_WillHideObserver(0)
{
    // The controls are built once and start hidden; KeyboardDidShow reveals those the request
    // needs. The text field is not hidden itself, because it sits inside fieldToolbar and follows
    // that toolbar.
    textView = std::make_shared<TextView>(kTextViewFrame);
    textView->SetFontSize(kTextViewFontSize);
    textView->SetHidden(true);

    viewToolbar = std::make_shared<Toolbar>(kToolbarFrame);
    viewToolbar->SetHidden(true);
    viewToolbar->SetItems({ BarButtonItem::DoneButton([this]() { TextViewDone(); }) });

    textField = std::make_shared<TextField>(kTextFieldFrame);
    // Routes the field's return key to TextFieldShouldReturn. The destructor clears this pointer
    // again, since the field is shared and may outlive the delegate.
    textField->SetDelegate(this);
    textField->SetBorderStyle(kTextBorderStyleRoundedRect);
    textField->SetFontSize(kTextFieldFontSize);
    textField->SetClearButtonMode(kTextFieldViewModeWhileEditing);

    fieldToolbar = std::make_shared<Toolbar>(kToolbarFrame);
    fieldToolbar->SetHidden(true);
    fieldToolbar->SetItems({ BarButtonItem::WithCustomView(textField),
                             BarButtonItem::DoneButton([this]() { TextFieldDone(); }) });

    SystemKeyboard& keyboard = SystemKeyboard::Shared();
    // Both callbacks capture this, so the ids are kept for the destructor to remove them.
    m_DidShowObserver = keyboard.AddDidShowObserver([this](const KeyboardFrame& frame) { KeyboardDidShow(frame); });
    m_WillHideObserver = keyboard.AddWillHideObserver([this](const KeyboardFrame&) { KeyboardWillHide(); });
}

KeyboardDelegate::~KeyboardDelegate()
{
    // The observers go first, so that a hide report raised by the resigning below cannot call into
    // an object being destroyed.
    SystemKeyboard& keyboard = SystemKeyboard::Shared();
    keyboard.RemoveDidShowObserver(m_DidShowObserver);
    keyboard.RemoveWillHideObserver(m_WillHideObserver);
    textField->SetDelegate(nullptr);
    textField->ResignFirstResponder();
    textView->ResignFirstResponder();
    textView->RemoveFromSuperview();
    viewToolbar->RemoveFromSuperview();
    fieldToolbar->RemoveFromSuperview();
}

// Lays out the current request from the reported keyboard frame, then marks it visible. The
// toolbar sits directly on the keyboard and, for multi-line requests, the text view sits directly
// on the toolbar.
void KeyboardDelegate::KeyboardDidShow(const KeyboardFrame& frame)
{
    // The system can show a keyboard before any request was opened here; toolbar is still null
    // then.
    if (inputView == nullptr)
        return;
    const float width = frame.size.width;
    const float height = frame.size.height;
    // The report gives the centre, while the area is stored from its corner.
    State().area = Rectf(frame.center.x - width / 2, frame.center.y - height / 2, width, height);
    // The device shows no status bar, so the application frame is the whole
    // screen and the field's row needs no correction for it.
    const float top = frame.center.y - height / 2 - kToolbarHeight;
    // For a 320 by 216 keyboard centred at (160, 372), the keyboard's top is 372 - 108 = 264, the
    // toolbar's top is 264 - 48 = 216, and a text view would start at 216 - 100 = 116.
    toolbar->SetFrame(MakeViewRect(0, top, width, kToolbarHeight));
    if (multiline)
    {
        textView->SetFrame(MakeViewRect(0, top - kTextViewHeight, width, kTextViewHeight));
        textView->SetHidden(false);
    }
    else
    {
        // Only the width changes with the keyboard: at 320 points the field gets 320 - 36 - 50 =
        // 234. Its origin and height are kept from its present frame.
        const ViewRect field = textField->GetFrame();
        textField->SetFrame(MakeViewRect(field.origin.x, field.origin.y,
                                         width - kFieldWidthTakenByMargins - kFieldWidthTakenByButton, field.size.height));
    }
    toolbar->SetHidden(false);
    // With hidden input the toolbar, and the field in it, stays out of sight although the field is
    // still the editor taking the keys.
    if (State().hiddenInput)
        toolbar->SetHidden(true);
    active = true;
    visible = true;
}

void KeyboardDelegate::KeyboardWillHide()
{
    // Cleared before the check, so the area returns to zero even when the keyboard was not opened
    // by a request.
    State().area = Rectf(0, 0, 0, 0);
    if (inputView == nullptr)
        return;
    toolbar->SetHidden(true);
    active = false;
    visible = false;
}

void KeyboardDelegate::TextFieldDone()
{
    // Copies the text out before hiding, because HideKeyboard itself does not read the editors.
    text = textField->GetText();
    HideKeyboard();
}

void KeyboardDelegate::TextViewDone()
{
    text = textView->GetText();
    HideKeyboard();
}

bool KeyboardDelegate::TextFieldShouldReturn(TextField&)
{
    // The return key ends the request the same way as the Done button, which is the way out when
    // hidden input leaves no button to press.
    TextFieldDone();
    return true;
}

// ---------------------------------------------------------------- operations

void CreateKeyboardDelegate()
{
    KeyboardState& state = State();
    if (state.delegate)
        return;
    state.delegate.reset(new KeyboardDelegate());
    GetEngineLoadingHooks().dismissKeyboard = &DismissKeyboard;
}

KeyboardDelegate* GetKeyboardDelegate()
{
    return State().delegate.get();
}

void OpenKeyboard(int type, bool autocorrection, bool multiline, bool secure, bool alert, const std::string& placeholder)
{
    // An open request is closed before the next opens.
    CreateKeyboardDelegate();
    // Taken after CreateKeyboardDelegate, so the delegate dereferenced next exists even on the
    // first request.
    KeyboardState& state = State();
    KeyboardDelegate& delegate = *state.delegate;
    if (delegate.active)
        HideKeyboard();

    // Must follow the HideKeyboard above, which reads the old value to decide whether the text
    // view has to leave the main view.
    delegate.multiline = multiline;
    // Settled once for the whole request. With the setting on, a single-line URL keyboard hides
    // its field, while a multi-line request or a number pad still shows its editor.
    state.hiddenInput = state.hideInput && !multiline && TypeHidesInput(type);

    if (!multiline)
    {
        // The field in its toolbar, with the return key that ends hidden input.
        TextField& field = *delegate.textField;
        field.SetPlaceholder(placeholder);
        // The editor starts from the delegate's text, so callers set that before opening.
        field.SetText(delegate.text);
        ApplyTraits(field, type, autocorrection, secure, alert);
        field.GetTraits().returnKeyType = state.hiddenInput ? kReturnKeyDone : kReturnKeyDefault;
        delegate.inputView = &field;
        delegate.toolbar = delegate.fieldToolbar;
        AddToMainView(delegate.toolbar);
    }
    else
    {
        // The text view above its toolbar; it has no placeholder or return key.
        TextView& view = *delegate.textView;
        view.SetText(delegate.text);
        ApplyTraits(view, type, autocorrection, secure, alert);
        delegate.inputView = &view;
        delegate.toolbar = delegate.viewToolbar;
        // The text view is not part of its toolbar, unlike the text field, so it is added
        // separately.
        AddToMainView(delegate.textView);
        AddToMainView(delegate.toolbar);
    }

    // The keyboard comes up for the editor; the request is open.
    delegate.inputView->BecomeFirstResponder();
    // Clears the flag left by an earlier HideKeyboard. Setting active here, before the system's
    // report, lets another open arriving in between still close this request; visible waits for
    // the report.
    delegate.done = false;
    delegate.active = true;
}

void HideKeyboard()
{
    KeyboardDelegate* delegate = GetKeyboardDelegate();
    if (delegate == nullptr)
        return;
    // Called directly so that the flags and area are reset at once, without waiting for the
    // system. If resigning also triggers the observer, the second run sets the same values again.
    delegate->KeyboardWillHide();
    if (delegate->inputView != nullptr)
        delegate->inputView->ResignFirstResponder();
    // Both are kept for the next request.
    if (delegate->multiline)
        delegate->textView->RemoveFromSuperview();
    // Null until the first request has chosen a toolbar.
    if (delegate->toolbar)
        delegate->toolbar->RemoveFromSuperview();
    delegate->done = true;
}

void DismissKeyboard()
{
    if (GetKeyboardDelegate() != nullptr)
        HideKeyboard();
}

void HideKeyboardForRotation()
{
    KeyboardDelegate* delegate = GetKeyboardDelegate();
    if (delegate == nullptr || !delegate->visible)
        return;
    // Only the controls are hidden; visible stays true, because ShowKeyboardAfterRotation tests it
    // to know there is something to restore.
    if (delegate->multiline)
        delegate->textView->SetHidden(true);
    delegate->toolbar->SetHidden(true);
}

void ShowKeyboardAfterRotation()
{
    KeyboardDelegate* delegate = GetKeyboardDelegate();
    // visible is set only once an editor and toolbar were chosen, so both pointers below are valid
    // past this check.
    if (delegate == nullptr || !delegate->visible)
        return;
    if (delegate->multiline)
        delegate->textView->SetHidden(false);
    delegate->toolbar->SetHidden(false);
    // The keyboard comes up again in the new orientation, and its report
    // lays the toolbar out for it.
    delegate->inputView->ResignFirstResponder();
    delegate->inputView->BecomeFirstResponder();
}

Rectf GetKeyboardArea()
{
    return State().area;
}

bool IsKeyboardVisible()
{
    KeyboardDelegate* delegate = GetKeyboardDelegate();
    return delegate != nullptr && delegate->visible;
}

bool IsKeyboardActive()
{
    KeyboardDelegate* delegate = GetKeyboardDelegate();
    return delegate != nullptr && delegate->active;
}

bool IsKeyboardDone()
{
    KeyboardDelegate* delegate = GetKeyboardDelegate();
    return delegate != nullptr && delegate->done;
}

void SetKeyboardHideInput(bool hide)
{
    State().hideInput = hide;
}

bool GetKeyboardHideInput()
{
    return State().hideInput;
}

void SetKeyboardAutorotateFlag(int orientation, bool enabled)
{
    // Out-of-range orientations are dropped here, which keeps the index within 0 to 3.
    if (orientation >= 1 && orientation <= 4)
        State().autorotate[orientation - 1] = enabled;
}

bool GetKeyboardAutorotateFlag(int orientation)
{
    return orientation >= 1 && orientation <= 4 && State().autorotate[orientation - 1];
}

// ---------------------------------------------------------------- records

KeyboardRecord* CreateKeyboardRecord(const std::string& text, int type, bool autocorrection, bool multiline,
                                     bool secure, bool alert, const std::string& placeholder)
{
    KeyboardRecord* record = new KeyboardRecord{type, placeholder, autocorrection, multiline, secure, alert};
    ++State().records;
    CreateKeyboardDelegate();
    // Set before the request opens, since OpenKeyboard copies it into the editor. Closing an
    // earlier request on the way leaves this text alone.
    GetKeyboardDelegate()->text = text;
    ShowKeyboardForRecord(*record);
    return record;
}

void DestroyKeyboardRecord(KeyboardRecord* record)
{
    // Null is accepted and leaves the count unchanged. Destroying a record does not close the
    // keyboard.
    if (record != nullptr)
        --State().records;
    delete record;
}

int GetKeyboardRecordCount()
{
    return State().records;
}

void ShowKeyboardForRecord(const KeyboardRecord& record)
{
    OpenKeyboard(record.type, record.autocorrection, record.multiline, record.secure, record.alert, record.placeholder);
}

std::string GetKeyboardRecordText(const KeyboardRecord& record)
{
    KeyboardDelegate* delegate = GetKeyboardDelegate();
    if (delegate == nullptr)
        return std::string();
    const TextEditor* editor = EditorOfKind(record.multiline);
    // A non-empty editor wins, and its text is stored in the delegate, so a later open starts from
    // it. Records of the same kind read the same editor.
    if (editor != nullptr && !editor->GetText().empty())
        delegate->text = editor->GetText();
    return delegate->text;
}

void SetKeyboardRecordText(const KeyboardRecord& record, const std::string& text)
{
    KeyboardDelegate* delegate = GetKeyboardDelegate();
    if (delegate == nullptr)
        return;
    // Both copies are updated: the editor for what is on screen, the delegate's text for the next
    // open and for reads while the editor is empty.
    if (TextEditor* editor = EditorOfKind(record.multiline))
        editor->SetText(text);
    delegate->text = text;
}

void ResetKeyboard()
{
    KeyboardState& state = State();
    const int records = state.records;
    state.delegate.reset();
    state = KeyboardState();
    // Records still owned by scripts' keyboards stay counted.
    state.records = records;
    // Removes the hook only if it is still this one, so a dismissal installed by other code
    // survives.
    if (GetEngineLoadingHooks().dismissKeyboard == &DismissKeyboard)
        GetEngineLoadingHooks().dismissKeyboard = nullptr;
}
