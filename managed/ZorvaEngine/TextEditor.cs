using System;
using System.Collections.Generic;

namespace ZorvaEngine
{
    // The editing operations a text control can run, as the key table and
    // scripts name them. The page moves have no meaning for these controls:
    // performing one only logs that.
    public enum TextEditOp
    {
        MoveLeft = 0,
        MoveRight = 1,
        MoveUp = 2,
        MoveDown = 3,
        MoveLineStart = 4,
        MoveLineEnd = 5,
        MoveTextStart = 6,
        MoveTextEnd = 7,
        MovePageUp = 8,
        MovePageDown = 9,
        MoveGraphicalLineStart = 10,
        MoveGraphicalLineEnd = 11,
        MoveWordLeft = 12,
        MoveWordRight = 13,
        MoveParagraphForward = 14,
        MoveParagraphBackward = 15,
        MoveToStartOfNextWord = 16,
        MoveToEndOfPreviousWord = 17,
        SelectLeft = 18,
        SelectRight = 19,
        SelectUp = 20,
        SelectDown = 21,
        SelectTextStart = 22,
        SelectTextEnd = 23,
        SelectPageUp = 24,
        SelectPageDown = 25,
        ExpandSelectGraphicalLineStart = 26,
        ExpandSelectGraphicalLineEnd = 27,
        SelectGraphicalLineStart = 28,
        SelectGraphicalLineEnd = 29,
        SelectWordLeft = 30,
        SelectWordRight = 31,
        SelectToEndOfPreviousWord = 32,
        SelectToStartOfNextWord = 33,
        SelectParagraphBackward = 34,
        SelectParagraphForward = 35,
        Delete = 36,
        Backspace = 37,
        DeleteWordBack = 38,
        DeleteWordForward = 39,
        Cut = 40,
        Copy = 41,
        Paste = 42,
        SelectAll = 43,
        SelectNone = 44,
    }

    // What a double click followed by a drag selects by.
    public enum DblClickSnapping : byte
    {
        Words = 0,
        Paragraphs = 1,
    }

    // The editing state of one text control: its text, a cursor and the
    // anchor of the selection, and every editing, moving and selecting
    // operation on them, with the scrolling that keeps the cursor in view
    // when the text is drawn. The GUI keeps one per text control, as its
    // state object, and hears of its keyboard focus.
    public class TextEditor : IGUIKeyboardFocus
    {
        // The word operations' classes of characters.
        private enum CharacterType
        {
            LetterLike = 0,
            Symbol = 1,
            WhiteSpace = 3,
        }

        public iPhoneKeyboard keyboardOnScreen;
        public GUIContent content = new GUIContent();
        public GUIStyle style = GUIStyle.none;
        private string m_UndoText;
        // The moving end of the selection, and its fixed end.
        public int cursorIndex;
        public int anchorIndex;
        public int controlID;
        public Rect position;
        public bool multiline;
        // While set the graphical positions are not measured again; nothing
        // here sets it, every index change clears it.
        public bool keepGraphicalPositions;
        // Copying and cutting do nothing while set.
        public bool isPasswordField;
        public Vector2 scrollOffset = Vector2.zero;
        public Vector2 graphicalCursorPos;
        public Vector2 graphicalAnchorPos;
        private bool m_DragSelectsWholeUnits;
        private int m_DragStartIndex;
        private DblClickSnapping m_DoubleClickSnapping;
        private bool m_JustSelected;
        private int m_AltCursorIndex = -1;
        private int m_UndoCursorIndex;
        private int m_UndoAnchorIndex;

        private static Dictionary<Event, TextEditOp> s_Keys;

        private string text
        {
            get { return content.text; }
            set { content.text = value; }
        }

        // ------------------------------------------------ focus and undo

        public virtual void GainFocus()
        {
            if (multiline)
                cursorIndex = anchorIndex = 0;
            else
                SelectAll();
        }

        public virtual void LoseFocus()
        {
            scrollOffset = Vector2.zero;
        }

        void IGUIKeyboardFocus.OnKeyboardFocusGained()
        {
            GainFocus();
        }

        void IGUIKeyboardFocus.OnKeyboardFocusLost()
        {
            LoseFocus();
        }

        public void StoreUndoState()
        {
            m_UndoText = text;
            m_UndoCursorIndex = cursorIndex;
            m_UndoAnchorIndex = anchorIndex;
        }

        public void RestoreUndoState()
        {
            text = m_UndoText;
            cursorIndex = m_UndoCursorIndex;
            anchorIndex = m_UndoAnchorIndex;
        }

        public void ClampIndices()
        {
            int len = text.Length;
            cursorIndex = Math.Max(0, Math.Min(cursorIndex, len));
            anchorIndex = Math.Max(0, Math.Min(anchorIndex, len));
            if (m_AltCursorIndex > len)
                m_AltCursorIndex = len;
        }

        public bool hasSelection
        {
            get { return cursorIndex != anchorIndex; }
        }

        public int altCursorIndex
        {
            get { return m_AltCursorIndex; }
        }

        // After every change of the indices.
        private void ClearGraphicalState()
        {
            keepGraphicalPositions = false;
            m_AltCursorIndex = -1;
        }

        private void CollapseToLowerEnd()
        {
            cursorIndex = anchorIndex = Math.Min(cursorIndex, anchorIndex);
        }

        private void CollapseToUpperEnd()
        {
            cursorIndex = anchorIndex = Math.Max(cursorIndex, anchorIndex);
        }

        // ------------------------------------------------ index functions

        private static bool IsLetterLike(char c)
        {
            return char.IsLetterOrDigit(c) || c == '\'';
        }

        private static CharacterType ClassifyChar(char c)
        {
            if (char.IsWhiteSpace(c))
                return CharacterType.WhiteSpace;
            if (IsLetterLike(c))
                return CharacterType.LetterLike;
            return CharacterType.Symbol;
        }

        internal int FindNextWordEnd(int p)
        {
            string t = text;
            int len = t.Length;
            while (p < len && !IsLetterLike(t[p]))
                ++p;
            while (p < len && IsLetterLike(t[p]))
                ++p;
            return Math.Min(p, len);
        }

        internal int FindPrevWordStart(int p)
        {
            string t = text;
            p = Math.Min(p, t.Length) - 1;
            while (p > 0 && !IsLetterLike(t[p]))
                --p;
            while (p >= 0 && IsLetterLike(t[p]))
                --p;
            return p + 1;
        }

        internal int FindStartOfNextWord(int p)
        {
            string t = text;
            int len = t.Length;
            if (p >= len)
                return p;
            char c = t[p];
            CharacterType type = ClassifyChar(c);
            if (type != CharacterType.WhiteSpace)
            {
                ++p;
                while (p < len && ClassifyChar(t[p]) == type)
                    ++p;
            }
            else if (c == '\t' || c == '\n')
            {
                return p + 1;
            }
            if (p == len)
                return p;
            if (t[p] == ' ')
            {
                while (p < len && char.IsWhiteSpace(t[p]))
                    ++p;
            }
            return p;
        }

        internal int FindEndOfPreviousWord(int p)
        {
            string t = text;
            if (p <= 0)
                return 0;
            p = Math.Min(p, t.Length) - 1;
            while (p > 0 && t[p] == ' ')
                --p;
            if (p < 0)
                return 0;
            CharacterType type = ClassifyChar(t[p]);
            if (type != CharacterType.WhiteSpace)
            {
                while (p > 0 && ClassifyChar(t[p - 1]) == type)
                    --p;
            }
            return p;
        }

        // The end of the run of characters of p's class in the direction
        // (+1 or -1): for +1 the first index past it, for -1 its first index.
        internal int FindEndOfClassification(int p, int dir)
        {
            string t = text;
            int len = t.Length;
            if (p < 0 || p >= len)
                return p;
            CharacterType type = ClassifyChar(t[p]);
            do
            {
                p += dir;
                if (p < 0)
                    return 0;
                if (p >= len)
                    return len;
            } while (ClassifyChar(t[p]) == type);
            return dir == 1 ? p : p + 1;
        }

        private int GetGraphicalLineStart(int p)
        {
            Vector2 point = style.GetCursorPixelPosition(position, content, p);
            point.x = 0;
            return style.GetCursorStringIndex(position, content, point);
        }

        private int GetGraphicalLineEnd(int p)
        {
            Vector2 point = style.GetCursorPixelPosition(position, content, p);
            point.x += 5000;
            return style.GetCursorStringIndex(position, content, point);
        }

        private int FindTextLineStart(int p)
        {
            string t = text;
            for (int i = Math.Min(p, t.Length) - 1; i >= 0; --i)
                if (t[i] == '\n')
                    return i + 1;
            return 0;
        }

        private int FindTextLineEnd(int p)
        {
            string t = text;
            for (int i = Math.Max(p, 0); i < t.Length; ++i)
                if (t[i] == '\n')
                    return i;
            return t.Length;
        }

        // The paragraph searches start where they are asked to, moved into
        // the text: a start before it finds nothing (-1), one past it
        // searches from its last character.
        private int LastNewlineAtOrBefore(int p)
        {
            string t = text;
            for (int i = Math.Min(p, t.Length - 1); i >= 0; --i)
                if (t[i] == '\n')
                    return i;
            return -1;
        }

        private int NextNewlineAtOrAfter(int p)
        {
            string t = text;
            for (int i = Math.Max(p, 0); i < t.Length; ++i)
                if (t[i] == '\n')
                    return i;
            return -1;
        }

        private int NextNewlineOrEnd(int p)
        {
            int found = NextNewlineAtOrAfter(p);
            return found < 0 ? text.Length : found;
        }

        public void UpdateGraphicalPositions()
        {
            if (keepGraphicalPositions)
                return;
            graphicalCursorPos = style.GetCursorPixelPosition(position, content, cursorIndex);
            graphicalAnchorPos = style.GetCursorPixelPosition(position, content, anchorIndex);
        }

        // ------------------------------------------------ editing

        public bool DeleteSelection()
        {
            int len = text.Length;
            if (cursorIndex > len)
                cursorIndex = len;
            if (anchorIndex > len)
                anchorIndex = len;
            if (cursorIndex == anchorIndex)
                return false;
            int low = Math.Min(cursorIndex, anchorIndex);
            int high = Math.Max(cursorIndex, anchorIndex);
            text = text.Substring(0, low) + text.Substring(high);
            cursorIndex = anchorIndex = low;
            ClearGraphicalState();
            return true;
        }

        public void ReplaceSelection(string replace)
        {
            DeleteSelection();
            text = text.Insert(cursorIndex, replace);
            cursorIndex = anchorIndex = cursorIndex + replace.Length;
            ClearGraphicalState();
        }

        public void Insert(char c)
        {
            ReplaceSelection(c.ToString());
        }

        public bool Backspace()
        {
            if (hasSelection)
                return DeleteSelection();
            if (cursorIndex <= 0)
                return false;
            text = text.Remove(cursorIndex - 1, 1);
            cursorIndex = anchorIndex = cursorIndex - 1;
            ClearGraphicalState();
            return true;
        }

        public bool Delete()
        {
            if (hasSelection)
                return DeleteSelection();
            if (cursorIndex >= text.Length)
                return false;
            text = text.Remove(cursorIndex, 1);
            return true;
        }

        public bool DeleteWordBack()
        {
            if (hasSelection)
                return DeleteSelection();
            int p = FindEndOfPreviousWord(cursorIndex);
            if (p == cursorIndex)
                return false;
            text = text.Remove(p, cursorIndex - p);
            cursorIndex = anchorIndex = p;
            return true;
        }

        public bool DeleteWordForward()
        {
            if (hasSelection)
                return DeleteSelection();
            if (cursorIndex >= text.Length)
                return false;
            int p = FindStartOfNextWord(cursorIndex);
            text = text.Remove(cursorIndex, p - cursorIndex);
            return true;
        }

        public string SelectedText
        {
            get
            {
                int len = text.Length;
                if (cursorIndex > len)
                    cursorIndex = len;
                if (anchorIndex > len)
                    anchorIndex = len;
                if (cursorIndex == anchorIndex)
                    return "";
                int low = Math.Min(cursorIndex, anchorIndex);
                return text.Substring(low, Math.Max(cursorIndex, anchorIndex) - low);
            }
        }

        // A password's text never reaches the copy buffer.
        public void Copy()
        {
            if (!hasSelection || isPasswordField)
                return;
            GUIUtility.systemCopyBuffer = SelectedText;
        }

        public bool Cut()
        {
            if (isPasswordField)
                return false;
            Copy();
            return DeleteSelection();
        }

        public bool Paste()
        {
            string buffer = GUIUtility.systemCopyBuffer;
            if (string.IsNullOrEmpty(buffer))
                return false;
            ReplaceSelection(buffer);
            return true;
        }

        public bool CanPaste()
        {
            return !string.IsNullOrEmpty(GUIUtility.systemCopyBuffer);
        }

        // ------------------------------------------------ moving the cursor

        public void MoveLeft()
        {
            if (!hasSelection)
            {
                cursorIndex = Math.Max(cursorIndex - 1, 0);
                anchorIndex = cursorIndex;
            }
            else
            {
                CollapseToLowerEnd();
            }
            ClearGraphicalState();
        }

        public void MoveRight()
        {
            ClearGraphicalState();
            if (!hasSelection)
            {
                ++cursorIndex;
                ClampIndices();
                anchorIndex = cursorIndex;
            }
            else
            {
                CollapseToUpperEnd();
            }
        }

        public void MoveUp()
        {
            CollapseToUpperEnd();
            UpdateGraphicalPositions();
            graphicalCursorPos.y -= 1;
            cursorIndex = anchorIndex = style.GetCursorStringIndex(position, content, graphicalCursorPos);
            if (cursorIndex <= 0)
                ClearGraphicalState();
        }

        public void MoveDown()
        {
            CollapseToLowerEnd();
            UpdateGraphicalPositions();
            graphicalCursorPos.y += style.lineHeight + 5;
            cursorIndex = anchorIndex = style.GetCursorStringIndex(position, content, graphicalCursorPos);
            if (cursorIndex == text.Length)
                ClearGraphicalState();
        }

        public void MoveLineStart()
        {
            cursorIndex = anchorIndex = FindTextLineStart(Math.Min(cursorIndex, anchorIndex));
            ClearGraphicalState();
        }

        public void MoveLineEnd()
        {
            cursorIndex = anchorIndex = FindTextLineEnd(Math.Max(cursorIndex, anchorIndex));
            ClearGraphicalState();
        }

        public void MoveGraphicalLineStart()
        {
            cursorIndex = anchorIndex = GetGraphicalLineStart(Math.Min(cursorIndex, anchorIndex));
            ClearGraphicalState();
        }

        public void MoveGraphicalLineEnd()
        {
            cursorIndex = anchorIndex = GetGraphicalLineEnd(Math.Max(cursorIndex, anchorIndex));
            ClearGraphicalState();
        }

        public void MoveTextStart()
        {
            cursorIndex = anchorIndex = 0;
            ClearGraphicalState();
        }

        public void MoveTextEnd()
        {
            cursorIndex = anchorIndex = text.Length;
            ClearGraphicalState();
        }

        public void MoveWordRight()
        {
            cursorIndex = anchorIndex = FindNextWordEnd(Math.Max(cursorIndex, anchorIndex));
            ClearGraphicalState();
        }

        public void MoveWordLeft()
        {
            cursorIndex = anchorIndex = FindPrevWordStart(Math.Min(cursorIndex, anchorIndex));
            ClearGraphicalState();
        }

        public void MoveToStartOfNextWord()
        {
            ClearGraphicalState();
            if (hasSelection)
                MoveRight();
            else
                cursorIndex = anchorIndex = FindStartOfNextWord(cursorIndex);
        }

        public void MoveToEndOfPreviousWord()
        {
            ClearGraphicalState();
            if (hasSelection)
                MoveLeft();
            else
                cursorIndex = anchorIndex = FindEndOfPreviousWord(cursorIndex);
        }

        public void MoveParagraphForward()
        {
            cursorIndex = anchorIndex = Math.Max(cursorIndex, anchorIndex);
            if (cursorIndex < text.Length)
                cursorIndex = anchorIndex = NextNewlineOrEnd(cursorIndex + 1);
            ClearGraphicalState();
        }

        public void MoveParagraphBackward()
        {
            cursorIndex = anchorIndex = Math.Min(cursorIndex, anchorIndex);
            if (cursorIndex > 1)
                cursorIndex = anchorIndex = LastNewlineAtOrBefore(cursorIndex - 2) + 1;
            else
                cursorIndex = anchorIndex = 0;
            ClearGraphicalState();
        }

        // ------------------------------------------------ selecting

        public void SelectLeft()
        {
            if (m_JustSelected && cursorIndex > anchorIndex)
                SwapCursorAndAnchor();
            m_JustSelected = false;
            cursorIndex = Math.Max(cursorIndex - 1, 0);
            ClearGraphicalState();
        }

        public void SelectRight()
        {
            if (m_JustSelected && cursorIndex < anchorIndex)
                SwapCursorAndAnchor();
            m_JustSelected = false;
            cursorIndex = Math.Min(cursorIndex + 1, text.Length);
            ClearGraphicalState();
        }

        private void SwapCursorAndAnchor()
        {
            int kept = cursorIndex;
            cursorIndex = anchorIndex;
            anchorIndex = kept;
        }

        public void SelectUp()
        {
            UpdateGraphicalPositions();
            graphicalCursorPos.y -= 1;
            cursorIndex = style.GetCursorStringIndex(position, content, graphicalCursorPos);
        }

        public void SelectDown()
        {
            UpdateGraphicalPositions();
            graphicalCursorPos.y += style.lineHeight + 5;
            cursorIndex = style.GetCursorStringIndex(position, content, graphicalCursorPos);
        }

        public void SelectTextStart()
        {
            cursorIndex = 0;
            ClearGraphicalState();
        }

        public void SelectTextEnd()
        {
            cursorIndex = text.Length;
            ClearGraphicalState();
        }

        public void SelectGraphicalLineStart()
        {
            ClearGraphicalState();
            cursorIndex = GetGraphicalLineStart(cursorIndex);
        }

        public void SelectGraphicalLineEnd()
        {
            ClearGraphicalState();
            cursorIndex = GetGraphicalLineEnd(cursorIndex);
        }

        public void ExpandSelectGraphicalLineStart()
        {
            ClearGraphicalState();
            if (cursorIndex < anchorIndex)
            {
                cursorIndex = GetGraphicalLineStart(cursorIndex);
            }
            else
            {
                int oldCursor = cursorIndex;
                cursorIndex = GetGraphicalLineStart(anchorIndex);
                anchorIndex = oldCursor;
            }
        }

        public void ExpandSelectGraphicalLineEnd()
        {
            ClearGraphicalState();
            if (cursorIndex > anchorIndex)
            {
                cursorIndex = GetGraphicalLineEnd(cursorIndex);
            }
            else
            {
                int oldCursor = cursorIndex;
                cursorIndex = GetGraphicalLineEnd(anchorIndex);
                anchorIndex = oldCursor;
            }
        }

        // The word moves run from the cursor alone; a cursor that started on
        // the anchor's other side stops at the anchor.
        public void SelectWordRight()
        {
            ClearGraphicalState();
            int keptAnchor = anchorIndex;
            bool startedBefore = cursorIndex < keptAnchor;
            anchorIndex = cursorIndex;
            MoveWordRight();
            anchorIndex = keptAnchor;
            if (startedBefore && cursorIndex > keptAnchor)
                cursorIndex = keptAnchor;
        }

        public void SelectWordLeft()
        {
            ClearGraphicalState();
            int keptAnchor = anchorIndex;
            bool startedAfter = cursorIndex > keptAnchor;
            anchorIndex = cursorIndex;
            MoveWordLeft();
            anchorIndex = keptAnchor;
            if (startedAfter && cursorIndex < keptAnchor)
                cursorIndex = keptAnchor;
        }

        public void SelectToStartOfNextWord()
        {
            ClearGraphicalState();
            cursorIndex = FindStartOfNextWord(cursorIndex);
        }

        public void SelectToEndOfPreviousWord()
        {
            ClearGraphicalState();
            cursorIndex = FindEndOfPreviousWord(cursorIndex);
        }

        public void SelectParagraphForward()
        {
            ClearGraphicalState();
            bool startedBefore = cursorIndex < anchorIndex;
            if (cursorIndex < text.Length)
            {
                cursorIndex = NextNewlineOrEnd(cursorIndex + 1);
                if (startedBefore && cursorIndex > anchorIndex)
                    cursorIndex = anchorIndex;
            }
        }

        public void SelectParagraphBackward()
        {
            ClearGraphicalState();
            bool startedAfter = cursorIndex > anchorIndex;
            if (cursorIndex > 1)
            {
                cursorIndex = LastNewlineAtOrBefore(cursorIndex - 2) + 1;
                if (startedAfter && cursorIndex < anchorIndex)
                    cursorIndex = anchorIndex;
            }
            else
            {
                cursorIndex = anchorIndex = 0;
            }
        }

        public void SelectAll()
        {
            cursorIndex = 0;
            anchorIndex = text.Length;
            ClearGraphicalState();
        }

        public void SelectNone()
        {
            anchorIndex = cursorIndex;
            ClearGraphicalState();
        }

        public void SelectCurrentWord()
        {
            ClearGraphicalState();
            anchorIndex = cursorIndex;
            int len = text.Length;
            if (len == 0)
                return;
            if (cursorIndex >= len)
                cursorIndex = len - 1;
            if (anchorIndex >= len)
                anchorIndex = len - 1;
            cursorIndex = FindEndOfClassification(cursorIndex, 1);
            anchorIndex = FindEndOfClassification(anchorIndex, -1);
            m_JustSelected = true;
        }

        public void SelectCurrentParagraph()
        {
            ClearGraphicalState();
            int len = text.Length;
            if (cursorIndex < len)
            {
                int found = NextNewlineAtOrAfter(cursorIndex);
                cursorIndex = found < 0 ? len : found + 1;
            }
            if (anchorIndex != 0)
                anchorIndex = LastNewlineAtOrBefore(anchorIndex - 1) + 1;
        }

        // ------------------------------------------------ the mouse

        // Points are in the control's coordinates; the text under them is
        // scrolled by the scroll offset.
        private int IndexAtPoint(Vector2 point)
        {
            return style.GetCursorStringIndex(position, content, point + scrollOffset);
        }

        public void MoveCursorToPosition(Vector2 cursorPosition)
        {
            anchorIndex = IndexAtPoint(cursorPosition);
            Event current = Event.current;
            if (current == null || !current.shift)
                cursorIndex = anchorIndex;
            ClampIndices();
        }

        public void MoveAltCursorToPosition(Vector2 cursorPosition)
        {
            m_AltCursorIndex = IndexAtPoint(cursorPosition);
            ClampIndices();
        }

        public bool IsOverSelection(Vector2 cursorPosition)
        {
            int p = IndexAtPoint(cursorPosition);
            return p > Math.Min(cursorIndex, anchorIndex) && p < Math.Max(cursorIndex, anchorIndex);
        }

        public void DragSelectsWholeUnits(bool on)
        {
            m_DragSelectsWholeUnits = on;
            m_DragStartIndex = cursorIndex;
        }

        public void SetDblClickSnapping(DblClickSnapping snapping)
        {
            m_DoubleClickSnapping = snapping;
        }

        // A drag after a double click grows the selection by whole words or
        // paragraphs, keeping the unit where the drag started selected.
        public void SelectToPosition(Vector2 cursorPosition)
        {
            int p = IndexAtPoint(cursorPosition);
            if (!m_DragSelectsWholeUnits)
            {
                cursorIndex = p;
                return;
            }
            int len = text.Length;
            if (m_DoubleClickSnapping == DblClickSnapping.Words)
            {
                if (p < m_DragStartIndex)
                {
                    cursorIndex = FindEndOfClassification(p, -1);
                    anchorIndex = FindEndOfClassification(m_DragStartIndex, 1);
                }
                else
                {
                    if (p >= len)
                        p = len - 1;
                    cursorIndex = FindEndOfClassification(p, 1);
                    anchorIndex = FindEndOfClassification(m_DragStartIndex - 1, -1);
                }
                return;
            }
            // Paragraphs. Searches that would start outside the text start at
            // its nearer end; a drag from the end keeps the end selected.
            if (p < m_DragStartIndex)
            {
                cursorIndex = p > 0 ? LastNewlineAtOrBefore(p - 2) + 1 : 0;
                anchorIndex = m_DragStartIndex >= len ? len : Math.Max(LastNewlineAtOrBefore(m_DragStartIndex), 0);
            }
            else
            {
                cursorIndex = p < len ? NextNewlineOrEnd(p + 1) : len;
                anchorIndex = LastNewlineAtOrBefore(m_DragStartIndex - 2) + 1;
            }
        }

        public void MoveSelectionToAltCursor()
        {
            if (m_AltCursorIndex == -1)
                return;
            int p = m_AltCursorIndex;
            string moved = SelectedText;
            text = text.Insert(p, moved);
            if (p < cursorIndex)
            {
                cursorIndex += moved.Length;
                anchorIndex += moved.Length;
            }
            DeleteSelection();
            cursorIndex = anchorIndex = p;
            ClearGraphicalState();
        }

        // ------------------------------------------------ keys

        public bool HandleKey(Event e)
        {
            InitKeyActions();
            EventModifiers kept = e.modifiers;
            e.modifiers &= ~EventModifiers.CapsLock;
            TextEditOp op;
            if (s_Keys.TryGetValue(e, out op))
            {
                Perform(op);
                e.modifiers = kept;
                return true;
            }
            e.modifiers = kept;
            return false;
        }

        private static void MapKey(string key, TextEditOp op)
        {
            s_Keys[Event.FromKeyDescription(key)] = op;
        }

        // The arrows move and, with shift, select. Here control moves by
        // words and paragraphs, command to the ends of the line and the text
        // and takes the clipboard keys, and a few control letters edit as on
        // a terminal; platforms 2, 5 and 7 move by words with alt and take
        // the clipboard keys with control.
        private static void InitKeyActions()
        {
            if (s_Keys != null)
                return;
            s_Keys = new Dictionary<Event, TextEditOp>();

            MapKey("left", TextEditOp.MoveLeft);
            MapKey("right", TextEditOp.MoveRight);
            MapKey("up", TextEditOp.MoveUp);
            MapKey("down", TextEditOp.MoveDown);
            MapKey("#left", TextEditOp.SelectLeft);
            MapKey("#right", TextEditOp.SelectRight);
            MapKey("#up", TextEditOp.SelectUp);
            MapKey("#down", TextEditOp.SelectDown);
            MapKey("delete", TextEditOp.Delete);
            MapKey("backspace", TextEditOp.Backspace);
            MapKey("#backspace", TextEditOp.Backspace);

            int platform = (int)Application.platform;
            if (platform != 2 && platform != 5 && platform != 7)
            {
                MapKey("home", TextEditOp.MoveGraphicalLineStart);
                MapKey("end", TextEditOp.MoveGraphicalLineEnd);
                MapKey("^left", TextEditOp.MoveWordLeft);
                MapKey("^right", TextEditOp.MoveWordRight);
                MapKey("^up", TextEditOp.MoveParagraphBackward);
                MapKey("^down", TextEditOp.MoveParagraphForward);
                MapKey("%left", TextEditOp.MoveGraphicalLineStart);
                MapKey("%right", TextEditOp.MoveGraphicalLineEnd);
                MapKey("%up", TextEditOp.MoveTextStart);
                MapKey("%down", TextEditOp.MoveTextEnd);
                MapKey("#home", TextEditOp.SelectTextStart);
                MapKey("#end", TextEditOp.SelectTextEnd);
                MapKey("#%left", TextEditOp.ExpandSelectGraphicalLineStart);
                MapKey("#%right", TextEditOp.ExpandSelectGraphicalLineEnd);
                MapKey("#^up", TextEditOp.SelectParagraphBackward);
                MapKey("#^down", TextEditOp.SelectParagraphForward);
                MapKey("#^left", TextEditOp.SelectWordLeft);
                MapKey("#^right", TextEditOp.SelectWordRight);
                MapKey("#&up", TextEditOp.SelectParagraphBackward);
                MapKey("#&down", TextEditOp.SelectParagraphForward);
                MapKey("#&left", TextEditOp.ExpandSelectGraphicalLineStart);
                MapKey("#&right", TextEditOp.ExpandSelectGraphicalLineEnd);
                MapKey("#%up", TextEditOp.SelectTextStart);
                MapKey("#%down", TextEditOp.SelectTextEnd);
                MapKey("%a", TextEditOp.SelectAll);
                MapKey("%x", TextEditOp.Cut);
                MapKey("%c", TextEditOp.Copy);
                MapKey("%v", TextEditOp.Paste);
                MapKey("^d", TextEditOp.Delete);
                MapKey("^h", TextEditOp.Backspace);
                MapKey("^b", TextEditOp.MoveLeft);
                MapKey("^f", TextEditOp.MoveRight);
                MapKey("^a", TextEditOp.MoveLineStart);
                MapKey("^e", TextEditOp.MoveLineEnd);
                MapKey("&delete", TextEditOp.DeleteWordForward);
                MapKey("&backspace", TextEditOp.DeleteWordBack);
            }
            else
            {
                MapKey("home", TextEditOp.MoveGraphicalLineStart);
                MapKey("end", TextEditOp.MoveGraphicalLineEnd);
                MapKey("&left", TextEditOp.MoveWordLeft);
                MapKey("&right", TextEditOp.MoveWordRight);
                MapKey("&up", TextEditOp.MoveParagraphBackward);
                MapKey("&down", TextEditOp.MoveParagraphForward);
                MapKey("^left", TextEditOp.MoveToEndOfPreviousWord);
                MapKey("^right", TextEditOp.MoveToStartOfNextWord);
                MapKey("^up", TextEditOp.MoveParagraphBackward);
                MapKey("^down", TextEditOp.MoveParagraphForward);
                MapKey("#^left", TextEditOp.SelectToEndOfPreviousWord);
                MapKey("#^right", TextEditOp.SelectToStartOfNextWord);
                MapKey("#&up", TextEditOp.SelectParagraphBackward);
                MapKey("#&down", TextEditOp.SelectParagraphForward);
                MapKey("#home", TextEditOp.SelectGraphicalLineStart);
                MapKey("#end", TextEditOp.SelectGraphicalLineEnd);
                MapKey("^delete", TextEditOp.DeleteWordForward);
                MapKey("^backspace", TextEditOp.DeleteWordBack);
                MapKey("^a", TextEditOp.SelectAll);
                MapKey("^x", TextEditOp.Cut);
                MapKey("^c", TextEditOp.Copy);
                MapKey("^v", TextEditOp.Paste);
                MapKey("#delete", TextEditOp.Cut);
                MapKey("^insert", TextEditOp.Copy);
                MapKey("#insert", TextEditOp.Paste);
            }
        }

        // Runs one operation; the deleting ones, cut and paste answer
        // whether the text changed, the others false.
        public bool Perform(TextEditOp operation)
        {
            switch (operation)
            {
            case TextEditOp.MoveLeft: MoveLeft(); break;
            case TextEditOp.MoveRight: MoveRight(); break;
            case TextEditOp.MoveUp: MoveUp(); break;
            case TextEditOp.MoveDown: MoveDown(); break;
            case TextEditOp.MoveLineStart: MoveLineStart(); break;
            case TextEditOp.MoveLineEnd: MoveLineEnd(); break;
            case TextEditOp.MoveTextStart: MoveTextStart(); break;
            case TextEditOp.MoveTextEnd: MoveTextEnd(); break;
            case TextEditOp.MoveGraphicalLineStart: MoveGraphicalLineStart(); break;
            case TextEditOp.MoveGraphicalLineEnd: MoveGraphicalLineEnd(); break;
            case TextEditOp.MoveWordLeft: MoveWordLeft(); break;
            case TextEditOp.MoveWordRight: MoveWordRight(); break;
            case TextEditOp.MoveParagraphForward: MoveParagraphForward(); break;
            case TextEditOp.MoveParagraphBackward: MoveParagraphBackward(); break;
            case TextEditOp.MoveToStartOfNextWord: MoveToStartOfNextWord(); break;
            case TextEditOp.MoveToEndOfPreviousWord: MoveToEndOfPreviousWord(); break;
            case TextEditOp.SelectLeft: SelectLeft(); break;
            case TextEditOp.SelectRight: SelectRight(); break;
            case TextEditOp.SelectUp: SelectUp(); break;
            case TextEditOp.SelectDown: SelectDown(); break;
            case TextEditOp.SelectTextStart: SelectTextStart(); break;
            case TextEditOp.SelectTextEnd: SelectTextEnd(); break;
            case TextEditOp.ExpandSelectGraphicalLineStart: ExpandSelectGraphicalLineStart(); break;
            case TextEditOp.ExpandSelectGraphicalLineEnd: ExpandSelectGraphicalLineEnd(); break;
            case TextEditOp.SelectGraphicalLineStart: SelectGraphicalLineStart(); break;
            case TextEditOp.SelectGraphicalLineEnd: SelectGraphicalLineEnd(); break;
            case TextEditOp.SelectWordLeft: SelectWordLeft(); break;
            case TextEditOp.SelectWordRight: SelectWordRight(); break;
            case TextEditOp.SelectToEndOfPreviousWord: SelectToEndOfPreviousWord(); break;
            case TextEditOp.SelectToStartOfNextWord: SelectToStartOfNextWord(); break;
            case TextEditOp.SelectParagraphBackward: SelectParagraphBackward(); break;
            case TextEditOp.SelectParagraphForward: SelectParagraphForward(); break;
            case TextEditOp.Delete: return Delete();
            case TextEditOp.Backspace: return Backspace();
            case TextEditOp.DeleteWordBack: return DeleteWordBack();
            case TextEditOp.DeleteWordForward: return DeleteWordForward();
            case TextEditOp.Cut: return Cut();
            case TextEditOp.Copy: Copy(); break;
            case TextEditOp.Paste: return Paste();
            case TextEditOp.SelectAll: SelectAll(); break;
            case TextEditOp.SelectNone: SelectNone(); break;
            default:
                Debug.Log("TextEditor: " + operation + " is not implemented");
                break;
            }
            return false;
        }

        // ------------------------------------------------ drawing

        // Draws the text with its selection and cursor, scrolled so that the
        // cursor stays inside the padded rectangle; the input method's
        // composition stands in for the selection while there is one.
        public void DrawWithCursor(string newText)
        {
            string oldText = text;
            string composition = Input.compositionString;
            bool composing = !string.IsNullOrEmpty(composition);
            if (composing)
                text = newText.Substring(0, cursorIndex) + composition + newText.Substring(anchorIndex);
            else
                text = newText;

            graphicalCursorPos = style.GetCursorPixelPosition(new Rect(0, 0, position.width, position.height), content, cursorIndex);
            double lineHeight = style.lineHeight;
            Input.compositionCursorPos = graphicalCursorPos + new Vector2(position.x, position.y + (float)lineHeight);

            RectOffset padding = style.padding;
            Rect r = padding.Remove(position);
            Vector2 size = style.CalcSize(content);

            double scrollX = scrollOffset.x, scrollY = scrollOffset.y;
            double cursorX = graphicalCursorPos.x, cursorY = graphicalCursorPos.y;
            double width = r.width, height = r.height;
            double left = padding.left, top = padding.top, bottom = padding.bottom;

            if (size.x < r.width)
            {
                scrollX = 0;
            }
            else
            {
                if (scrollX + width < cursorX + 1)
                    scrollX = cursorX - width;
                if (cursorX < scrollX + left)
                    scrollX = cursorX - left;
            }

            if (size.y < r.height)
            {
                scrollY = 0;
            }
            else
            {
                if (scrollY + height + top < cursorY + lineHeight)
                    scrollY = cursorY - height - top + lineHeight;
                if (cursorY < scrollY + top)
                    scrollY = cursorY - top;
            }
            if (scrollY > 0 && size.y - scrollY < height)
                scrollY = size.y - height - top - bottom;
            if (scrollY < 0)
                scrollY = 0;
            scrollOffset = new Vector2((float)scrollX, (float)scrollY);

            style.contentOffset = -scrollOffset;
            style.Internal_clipOffset = scrollOffset;
            if (!composing)
                style.DrawWithTextSelection(position, content, controlID, cursorIndex, anchorIndex);
            else
                style.DrawWithTextSelection(position, content, controlID, cursorIndex, cursorIndex + composition.Length, true);
            if (m_AltCursorIndex != -1)
                style.DrawCursor(position, content, controlID, m_AltCursorIndex);

            style.contentOffset = Vector2.zero;
            style.Internal_clipOffset = Vector2.zero;
            text = oldText;
        }
    }
}
