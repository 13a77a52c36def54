namespace ZorvaEngine
{
    // The text field, the password field and the text area. On this player
    // they are edited through the on-screen keyboard, not key events: a press
    // opens the keyboard with the field's text, and every repaint copies the
    // keyboard's text back into the field until the keyboard is done. Each
    // field's TextEditor holds its keyboard and geometry.
    public partial class GUI
    {
        // ------------------------------------------------ text fields

        public static string TextField(Rect position, string text)
        {
            return DoTextFieldOverload(position, text, false, -1, skin.textField);
        }

        public static string TextField(Rect position, string text, int maxLength)
        {
            return DoTextFieldOverload(position, text, false, maxLength, skin.textField);
        }

        public static string TextField(Rect position, string text, GUIStyle style)
        {
            return DoTextFieldOverload(position, text, false, -1, style);
        }

        // This one form asks the keyboard for several lines; scripts that
        // use it are used to that.
        public static string TextField(Rect position, string text, int maxLength, GUIStyle style)
        {
            return DoTextFieldOverload(position, text, true, maxLength, style);
        }

        public static string TextField(Rect position, GUIContent content, int maxLength, GUIStyle style)
        {
            GUIContent temporary = GUIContent.TempTextImage(content.text, content.image);
            int id = GUIUtility.AllocateControlID(FocusType.Keyboard, position);
            DoTextField(position, id, temporary, false, maxLength, style, null);
            return temporary.text;
        }

        // ------------------------------------------------ text areas

        public static string TextArea(Rect position, string text)
        {
            return DoTextFieldOverload(position, text, true, -1, skin.textArea);
        }

        public static string TextArea(Rect position, string text, int maxLength)
        {
            return DoTextFieldOverload(position, text, true, maxLength, skin.textArea);
        }

        public static string TextArea(Rect position, string text, GUIStyle style)
        {
            return DoTextFieldOverload(position, text, true, -1, style);
        }

        // This one form asks the keyboard for a single line; scripts that
        // use it are used to that.
        public static string TextArea(Rect position, string text, int maxLength, GUIStyle style)
        {
            return DoTextFieldOverload(position, text, false, maxLength, style);
        }

        private static string DoTextFieldOverload(Rect position, string text, bool multiline, int maxLength, GUIStyle style)
        {
            GUIContent temporary = GUIContent.TempText(text);
            int id = GUIUtility.AllocateControlID(FocusType.Keyboard, position);
            DoTextField(position, id, temporary, multiline, maxLength, style, null);
            return temporary.text;
        }

        // ------------------------------------------------ password fields

        public static string PasswordField(Rect position, string password, char maskChar)
        {
            return PasswordField(position, password, maskChar, -1, skin.textField);
        }

        public static string PasswordField(Rect position, string password, char maskChar, int maxLength)
        {
            return PasswordField(position, password, maskChar, maxLength, skin.textField);
        }

        public static string PasswordField(Rect position, string password, char maskChar, GUIStyle style)
        {
            return PasswordField(position, password, maskChar, -1, style);
        }

        // The field shows the mask; the keyboard edits the real password in
        // its secure mode, and the edited text is the result only once the
        // keyboard is done.
        public static string PasswordField(Rect position, string password, char maskChar, int maxLength, GUIStyle style)
        {
            string shown = PasswordFieldGetStrToShow(password, maskChar);
            GUIContent temporary = GUIContent.TempText(shown);
            bool oldChanged = changed;
            changed = false;
            int id = GUIUtility.AllocateControlID(FocusType.Keyboard);
            DoTextField(position, id, temporary, false, maxLength, style, password, maskChar);
            string result = changed ? temporary.text : password;
            changed = changed || oldChanged;
            return result;
        }

        // The mask, one character for each of the password's, where the field
        // is drawn or pressed; the password itself in every other event.
        internal static string PasswordFieldGetStrToShow(string password, char maskChar)
        {
            EventType type = Event.current.type;
            if (type == EventType.Repaint || type == EventType.MouseDown)
                return new string(maskChar, password.Length);
            return password;
        }

        // ------------------------------------------------ the worker

        internal static void DoTextField(Rect position, int id, GUIContent content, bool multiline, int maxLength, GUIStyle style,
                                         string secureText)
        {
            DoTextField(position, id, content, multiline, maxLength, style, secureText, '*');
        }

        // With a secure text the field draws the keyboard's text masked
        // with the mask character, so a password being typed never shows.
        private static void DoTextField(Rect position, int id, GUIContent content, bool multiline, int maxLength, GUIStyle style,
                                        string secureText, char maskChar)
        {
            CutToMaxLength(content, maxLength);
            GUIUtility.CheckInsideGUI();

            TextEditor editor = (TextEditor)GUIUtility.GetStateObjectFor(typeof(TextEditor), id);
            editor.content.text = content.text;
            editor.StoreUndoState();
            editor.position = position;
            editor.style = style;
            editor.multiline = multiline;
            editor.controlID = id;
            editor.ClampIndices();

            Event current = Event.current;
            switch (current.type)
            {
            case EventType.MouseDown:
                if (!position.Contains(current.mousePosition))
                    break;
                GUIUtility.hotControl = id;
                // The field that had the keyboard stops following it; the
                // keyboard itself stays open for this one.
                if (hotTextField != -1 && hotTextField != id)
                {
                    TextEditor previous = (TextEditor)GUIUtility.FindStateObject(typeof(TextEditor), hotTextField);
                    if (previous != null)
                        previous.keyboardOnScreen = null;
                }
                hotTextField = id;
                if (GUIUtility.keyboardControl != id)
                    GUIUtility.keyboardControl = id;
                editor.keyboardOnScreen = iPhoneKeyboard.OpenKeyboard(secureText != null ? secureText : content.text, KeyboardKind.Default,
                                                                     true, multiline, secureText != null);
                current.Use();
                break;
            case EventType.MouseUp:
                // The press is over: other controls take the mouse again.
                if (GUIUtility.hotControl == id)
                {
                    GUIUtility.hotControl = 0;
                    current.Use();
                }
                break;
            case EventType.Repaint:
                if (editor.keyboardOnScreen != null)
                {
                    content.text = editor.keyboardOnScreen.text;
                    CutToMaxLength(content, maxLength);
                    if (editor.keyboardOnScreen.done)
                    {
                        editor.keyboardOnScreen = null;
                        changed = true;
                    }
                }
                if (secureText != null)
                    style.Draw(position, new GUIContent(new string(maskChar, content.text.Length), content.image), id, false);
                else
                    style.Draw(position, content, id, false);
                break;
            }
        }

        private static void CutToMaxLength(GUIContent content, int maxLength)
        {
            if (maxLength >= 0 && content.text.Length > maxLength)
                content.text = content.text.Substring(0, maxLength);
        }
    }
}
