using System;
using ZorvaEngine;

// Text editors as the test host drives them: each probe takes one case, its
// fields separated by the unit separator (U+001F), runs it on a fresh editor and traces the editor's text
// (new lines as \n) with its cursor and anchor, or what it answers.
public class TextEditorProbe : MonoBehaviour
{
    const char kSeparator = '\u001f';
    GUIStyle m_Style;

    // Measuring cases lay out with the host's fixture font, without padding
    // unless a case asks for it.
    public void UseFont(Font font)
    {
        m_Style = new GUIStyle();
        m_Style.font = font;
    }

    void OnDestroy()
    {
        Event.current = null;
    }

    TextEditor NewEditor(string text, int cursor, int anchor)
    {
        TextEditor editor = new TextEditor();
        if (m_Style != null)
            editor.style = m_Style;
        editor.position = new Rect(0, 0, 400, 100);
        editor.content.text = text;
        editor.cursorIndex = cursor;
        editor.anchorIndex = anchor;
        return editor;
    }

    static string Show(TextEditor editor)
    {
        return "'" + editor.content.text.Replace("\n", "\\n") + "' " + editor.cursorIndex + " " + editor.anchorIndex;
    }

    // "text, cursor, anchor, operation": the operation performed.
    public void Edit(string spec)
    {
        string[] f = spec.Split(kSeparator);
        TextEditor editor = NewEditor(f[0], int.Parse(f[1]), int.Parse(f[2]));
        TextEditOp op = (TextEditOp)Enum.Parse(typeof(TextEditOp), f[3]);
        bool changed = editor.Perform(op);
        Trace.Add(Show(editor) + " " + changed);
    }

    // "text, cursor, anchor, operations joined by +": SelectCurrentWord,
    // SelectCurrentParagraph or an operation; the editor after each.
    public void Select(string spec)
    {
        string[] f = spec.Split(kSeparator);
        TextEditor editor = NewEditor(f[0], int.Parse(f[1]), int.Parse(f[2]));
        foreach (string op in f[3].Split('+'))
        {
            if (op == "SelectCurrentWord")
                editor.SelectCurrentWord();
            else if (op == "SelectCurrentParagraph")
                editor.SelectCurrentParagraph();
            else
                editor.Perform((TextEditOp)Enum.Parse(typeof(TextEditOp), op));
            Trace.Add(Show(editor));
        }
    }

    // "text, function, index": one of the index functions' answers.
    public void Index(string spec)
    {
        string[] f = spec.Split(kSeparator);
        TextEditor editor = NewEditor(f[0], 0, 0);
        int p = int.Parse(f[2]);
        int result;
        switch (f[1])
        {
        case "NextWordEnd": result = editor.FindNextWordEnd(p); break;
        case "PrevWordStart": result = editor.FindPrevWordStart(p); break;
        case "StartOfNextWord": result = editor.FindStartOfNextWord(p); break;
        case "EndOfPreviousWord": result = editor.FindEndOfPreviousWord(p); break;
        case "EndOfClassForward": result = editor.FindEndOfClassification(p, 1); break;
        case "EndOfClassBackward": result = editor.FindEndOfClassification(p, -1); break;
        default: throw new ArgumentException(f[1]);
        }
        Trace.Add(result.ToString());
    }

    // "key description, caps lock (0 or 1), text, cursor, anchor": whether
    // the key table knows the key, the editor after it, and whether the
    // event's modifiers came back as they were.
    public void Key(string spec)
    {
        string[] f = spec.Split(kSeparator);
        Event e = Event.FromKeyDescription(f[0]);
        if (f[1] == "1")
            e.capsLock = true;
        EventModifiers before = e.modifiers;
        TextEditor editor = NewEditor(f[2], int.Parse(f[3]), int.Parse(f[4]));
        bool handled = editor.HandleKey(e);
        Trace.Add(handled + " " + Show(editor) + (e.modifiers == before ? "" : " modifiers changed"));
    }

    // The point in the middle of the line at an index's left edge.
    static Vector2 PointOf(TextEditor editor, int index)
    {
        Vector2 p = editor.style.GetCursorPixelPosition(editor.position, editor.content, index);
        return p + new Vector2(0, editor.style.lineHeight / 2);
    }

    // "text, snapping (Words or Paragraphs), click index, drag index, how":
    // a press at the click index, then (how = "double") the unit there
    // selected or (how = "press") nothing more, whole-unit dragging on, and
    // a drag to the drag index.
    public void Drag(string spec)
    {
        string[] f = spec.Split(kSeparator);
        TextEditor editor = NewEditor(f[0], 0, 0);
        DblClickSnapping snapping = (DblClickSnapping)Enum.Parse(typeof(DblClickSnapping), f[1]);
        editor.SetDblClickSnapping(snapping);
        editor.MoveCursorToPosition(PointOf(editor, int.Parse(f[2])));
        if (f[4] == "double")
        {
            if (snapping == DblClickSnapping.Words)
                editor.SelectCurrentWord();
            else
                editor.SelectCurrentParagraph();
        }
        editor.DragSelectsWholeUnits(true);
        editor.SelectToPosition(PointOf(editor, int.Parse(f[3])));
        Trace.Add(Show(editor));
    }

    // A press without shift puts both ends at the point, with shift only
    // the anchor; a drag without whole units moves only the cursor; the
    // point over a selection's inside.
    public void PressesAndDrags()
    {
        TextEditor editor = NewEditor("abcdefgh", 0, 0);
        Event.current = new Event();
        editor.MoveCursorToPosition(PointOf(editor, 3));
        Trace.Add("press " + Show(editor));
        Event.current.shift = true;
        editor.MoveCursorToPosition(PointOf(editor, 6));
        Trace.Add("shift press " + Show(editor));
        Event.current = null;
        editor.SelectToPosition(PointOf(editor, 1));
        Trace.Add("drag " + Show(editor));
        Trace.Add("over: " + editor.IsOverSelection(PointOf(editor, 1)) + " " + editor.IsOverSelection(PointOf(editor, 3)) + " " +
                  editor.IsOverSelection(PointOf(editor, 6)) + " " + editor.IsOverSelection(PointOf(editor, 7)));
    }

    // The selection moved to the alternative cursor, after and before it.
    public void MoveSelection()
    {
        TextEditor editor = NewEditor("abcdef", 3, 1);
        editor.MoveSelectionToAltCursor();
        Trace.Add("no alt " + Show(editor));
        editor.MoveAltCursorToPosition(PointOf(editor, 5));
        Trace.Add("alt " + editor.altCursorIndex);
        editor.MoveSelectionToAltCursor();
        Trace.Add("after " + Show(editor) + " alt " + editor.altCursorIndex);
        editor = NewEditor("abcdef", 3, 5);
        editor.MoveAltCursorToPosition(PointOf(editor, 1));
        editor.MoveSelectionToAltCursor();
        Trace.Add("before " + Show(editor));
        editor = NewEditor("abc", 0, 0);
        editor.MoveAltCursorToPosition(PointOf(editor, 3));
        editor.content.text = "a";
        editor.ClampIndices();
        Trace.Add("clamped alt " + editor.altCursorIndex);
    }

    // Undo puts back the stored text and indices; focus selects a single
    // line whole and puts a text area's cursor at its start.
    public void UndoAndFocus()
    {
        TextEditor editor = NewEditor("one two", 4, 7);
        editor.StoreUndoState();
        editor.Perform(TextEditOp.Backspace);
        editor.Insert('X');
        Trace.Add("edited " + Show(editor));
        editor.RestoreUndoState();
        Trace.Add("undone " + Show(editor));
        editor.GainFocus();
        Trace.Add("single line focus " + Show(editor));
        editor.multiline = true;
        editor.GainFocus();
        Trace.Add("text area focus " + Show(editor));
        editor.scrollOffset = new Vector2(3, 4);
        editor.LoseFocus();
        Trace.Add("lost focus scroll " + editor.scrollOffset.x + " " + editor.scrollOffset.y);
    }

    // Copy, cut and paste through the GUI's copy buffer, and the password
    // guard.
    public void Clipboard()
    {
        GUIUtility.systemCopyBuffer = "kept";
        TextEditor editor = NewEditor("secret", 0, 6);
        editor.isPasswordField = true;
        editor.Copy();
        Trace.Add("password copy: " + GUIUtility.systemCopyBuffer);
        Trace.Add("password cut: " + editor.Cut() + " " + Show(editor) + " buffer " + GUIUtility.systemCopyBuffer);
        Trace.Add("password cut by op: " + editor.Perform(TextEditOp.Cut) + " " + Show(editor));

        editor = NewEditor("abcd", 3, 1);
        editor.Copy();
        Trace.Add("copy: " + GUIUtility.systemCopyBuffer + " " + Show(editor));
        editor = NewEditor("abcd", 2, 2);
        editor.Copy();
        Trace.Add("copy without a selection: " + GUIUtility.systemCopyBuffer);
        editor = NewEditor("abcd", 0, 2);
        Trace.Add("cut: " + editor.Cut() + " " + Show(editor) + " buffer " + GUIUtility.systemCopyBuffer);

        GUIUtility.systemCopyBuffer = "XY";
        editor = NewEditor("abcd", 1, 3);
        Trace.Add("can paste " + editor.CanPaste() + ", paste: " + editor.Perform(TextEditOp.Paste) + " " + Show(editor));
        GUIUtility.systemCopyBuffer = "";
        editor = NewEditor("abcd", 1, 3);
        Trace.Add("can paste " + editor.CanPaste() + ", empty paste: " + editor.Paste() + " " + Show(editor));
    }

    // "text, cursor, anchor, alternative cursor (-1 for none)": a 60 x 14
    // field at (10, 20) with a padding of 4 across and 2 down, drawn with the
    // keyboard focus once with the cursor alone (scrolling it into view),
    // then with the selection and the alternative cursor.
    public void DrawSelection(string spec)
    {
        string[] f = spec.Split(kSeparator);
        GUIStyle style = new GUIStyle(m_Style);
        style.padding = new RectOffset(4, 4, 2, 2);
        TextEditor editor = NewEditor(f[0], int.Parse(f[1]), int.Parse(f[1]));
        editor.style = style;
        editor.position = new Rect(10, 20, 60, 14);
        editor.controlID = 7;
        GUIUtility.Internal_SetKeyboardControl(7);
        Event.current = new Event();
        Event.current.type = EventType.Repaint;
        editor.DrawWithCursor(f[0]);
        Trace.Add("scrolled " + editor.scrollOffset.x);
        editor.anchorIndex = int.Parse(f[2]);
        int alt = int.Parse(f[3]);
        if (alt >= 0)
            editor.MoveAltCursorToPosition(style.GetCursorPixelPosition(editor.position, editor.content, alt) - editor.scrollOffset +
                                           new Vector2(0, 5));
        Trace.Add("alt " + editor.altCursorIndex);
        Trace.Add("drawing" + (GUIUtility.keyboardControl == 7 ? "" : " without focus") + (GUIStyle.showKeyboardFocus ? "" : " hidden"));
        editor.DrawWithCursor(f[0]);
        Event.current = null;
        GUIUtility.Internal_SetKeyboardControl(0);
    }

    // "text, padding left right top bottom, width height, cursor indices":
    // the editor drawn once for each cursor in turn (anchor on the cursor);
    // the scroll offset after each draw.
    public void Scroll(string spec)
    {
        string[] f = spec.Split(kSeparator);
        string[] padding = f[1].Split(' ');
        string[] size = f[2].Split(' ');
        GUIStyle style = new GUIStyle(m_Style);
        style.padding = new RectOffset(int.Parse(padding[0]), int.Parse(padding[1]), int.Parse(padding[2]), int.Parse(padding[3]));
        TextEditor editor = NewEditor(f[0], 0, 0);
        editor.style = style;
        editor.position = new Rect(10, 20, float.Parse(size[0]), float.Parse(size[1]));
        Event.current = new Event();
        Event.current.type = EventType.Repaint;
        string kept = editor.content.text;
        editor.content.text = "before";
        foreach (string index in f[3].Split(' '))
        {
            editor.cursorIndex = editor.anchorIndex = int.Parse(index);
            editor.DrawWithCursor(kept);
            Trace.Add(editor.scrollOffset.x.ToString("R") + "," + editor.scrollOffset.y.ToString("R"));
        }
        Trace.Add("after: '" + editor.content.text + "' offsets " + style.contentOffset + " " + style.clipOffset);
        Event.current = null;
    }
}
