/*
 * Routes simulated typing and Done taps to the text editors and toolbars on screen. The shared
 * keyboard holds the single first responder: editors join and leave it through Become and Resign,
 * and Type sends text to whichever editor holds it at that moment. Hiding is announced at once,
 * but showing is announced later, from a source on the main run loop, so the loop must run before
 * observers hear of it. A running count of changes cancels announcements that are out of date.
 */
#include "Platform/Shell/TextInput.h"

#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/Screen.h"
#include "Platform/Shell/SharedApplication.h"

namespace
{
const float kPortraitKeyboardHeight = 216;
const float kLandscapeKeyboardHeight = 162;
const float kDefaultFontSize = 17;

// Depth first, frontmost first: later subviews lie above earlier ones.
const BarButtonItem* FindDoneButton(const View& view)
{
    // A hidden view rules out everything below it too.
    if (view.IsHidden())
        return nullptr;
    const std::vector<std::shared_ptr<View>>& subviews = view.GetSubviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
        if (const BarButtonItem* item = FindDoneButton(**it))
            return item;
    // Looked at after the subviews, which lie above the toolbar itself.
    if (const Toolbar* toolbar = dynamic_cast<const Toolbar*>(&view))
    {
        for (const BarButtonItem& item : toolbar->GetItems())
            if (item.isDoneButton && item.action)
                return &item;
    }
    return nullptr;
}
}

// ---------------------------------------------------------------- editors

TextEditor::TextEditor(const ViewRect& frame)
    : View(frame), m_FontSize(kDefaultFontSize)
{
}

TextEditor::~TextEditor()
{
    // The keyboard must not keep an editor that is gone.
    if (IsFirstResponder())
        SystemKeyboard::Shared().Resign(this);
}

bool TextEditor::BecomeFirstResponder()
{
    // Without this check, an editor that already has the keyboard would be resigned and shown
    // again, with a needless hide notification.
    if (!IsFirstResponder())
        SystemKeyboard::Shared().Become(this);
    return true;
}

bool TextEditor::ResignFirstResponder()
{
    if (IsFirstResponder())
        SystemKeyboard::Shared().Resign(this);
    return true;
}

bool TextEditor::IsFirstResponder() const
{
    return SystemKeyboard::Shared().GetFirstResponder() == this;
}

TextField::TextField(const ViewRect& frame)
    : TextEditor(frame), m_BorderStyle(kTextBorderStyleNone), m_ClearButtonMode(kTextFieldViewModeNever),
    m_Delegate(nullptr)
{
}

void TextField::PressReturn()
{
    if (m_Delegate != nullptr)
        m_Delegate->TextFieldShouldReturn(*this);
}

void TextField::Type(const std::string& characters)
{
    m_Text += characters;
}

// ---------------------------------------------------------------- toolbars

BarButtonItem BarButtonItem::WithCustomView(const std::shared_ptr<View>& view)
{
    BarButtonItem item;
    item.customView = view;
    return item;
}

BarButtonItem BarButtonItem::DoneButton(std::function<void()> action)
{
    BarButtonItem item;
    item.isDoneButton = true;
    item.action = std::move(action);
    return item;
}

void Toolbar::SetItems(const std::vector<BarButtonItem>& items)
{
    // A custom view that has since moved to another superview is left there. Views in both the old
    // and new items are taken out and added again, which puts them in the new order.
    for (const BarButtonItem& item : m_Items)
        if (item.customView && item.customView->GetSuperview() == this)
            item.customView->RemoveFromSuperview();
    m_Items = items;
    for (const BarButtonItem& item : m_Items)
        if (item.customView)
            AddSubview(item.customView);
}

bool TapDoneButton(Window& window)
{
    const BarButtonItem* item = FindDoneButton(window);
    if (item == nullptr)
        return false;
    // The action may change the toolbar's items: run a copy.
    const std::function<void()> action = item->action;
    action();
    return true;
}

// ---------------------------------------------------------------- keyboard

SystemKeyboard& SystemKeyboard::Shared()
{
    // Never destroyed: editors that live to the end of the process resign from it.
    static SystemKeyboard* keyboard = new SystemKeyboard();
    return *keyboard;
}

KeyboardFrame SystemKeyboard::GetFrame() const
{
    const ViewRect screen = Screen::Main().GetBounds();
    const bool landscape = IsLandscapeOrientation(SharedApplication::Get().GetStatusBarOrientation());
    // The screen's bounds stay portrait, so landscape swaps them. For 320 x 480, portrait centres
    // the keyboard at (160, 372) with size 320 x 216, landscape at (240, 239) with size 480 x 162.
    const float width = landscape ? screen.size.height : screen.size.width;
    const float height = landscape ? screen.size.width : screen.size.height;
    const float keyboardHeight = landscape ? kLandscapeKeyboardHeight : kPortraitKeyboardHeight;
    return KeyboardFrame{ MakeViewPoint(width / 2, height - keyboardHeight / 2), ViewSize{ width, keyboardHeight } };
}

void SystemKeyboard::Type(const std::string& text)
{
    size_t start = 0;
    // The responder is read afresh for each piece. "ab\ncd" in a text field types "ab", presses
    // return, then types "cd" into whoever is first responder by then. Other editors get the rest
    // whole, newlines included.
    while (start < text.size() && m_FirstResponder != nullptr)
    {
        TextField* field = dynamic_cast<TextField*>(m_FirstResponder);
        const size_t newline = field != nullptr ? text.find('\n', start) : std::string::npos;
        const size_t end = newline == std::string::npos ? text.size() : newline;
        if (end > start)
            m_FirstResponder->Type(text.substr(start, end - start));
        if (newline == std::string::npos)
            break;
        // The return key may close the editor: what follows goes to the
        // first responder after it, if any.
        field->PressReturn();
        start = newline + 1;
    }
}

void SystemKeyboard::Become(TextEditor* editor)
{
    if (m_FirstResponder != nullptr)
        Resign(m_FirstResponder);
    m_FirstResponder = editor;
    // The source announces only if no change came after it. From a count of 5, editor A takes 6;
    // switching to B resigns A (7) and takes 8, so A's source finds 8 and stays silent, while B's
    // announces.
    const uint64_t showing = ++m_Showings;
    RunLoop::Main().Perform(kRunLoopDefaultMode, [this, showing]() {
        if (showing == m_Showings && m_FirstResponder != nullptr)
            m_DidShow.Notify(GetFrame());
    });
}

void SystemKeyboard::Resign(TextEditor* editor)
{
    if (m_FirstResponder != editor)
        return;
    const KeyboardFrame frame = GetFrame();
    // Cleared before the notification, so hide observers already see no first responder.
    m_FirstResponder = nullptr;
    ++m_Showings;
    m_WillHide.Notify(frame);
}

void SystemKeyboard::Reset()
{
    m_FirstResponder = nullptr;
    // Makes show sources still queued in the run loop do nothing; no hide is announced.
    ++m_Showings;
    m_DidShow.Clear();
    m_WillHide.Clear();
}
