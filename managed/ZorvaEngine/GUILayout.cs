using System;

namespace ZorvaEngine
{
    // The GUI controls without rectangles: each control announces the size
    // its content needs to the automatic layout, takes the rectangle the
    // layout hands out (the placeholder during the layout event) and runs the
    // fixed-position control there. Groups, areas, scroll views and windows
    // pair a layout group with their clipping counterpart.
    public class GUILayout
    {
        // ------------------------------------------------ labels and boxes

        public static void Label(Texture image, params GUILayoutOption[] options)
        {
            DoLabel(GUIContent.TempImage(image), GUI.skin.label, options);
        }

        public static void Label(string text, params GUILayoutOption[] options)
        {
            DoLabel(GUIContent.TempText(text), GUI.skin.label, options);
        }

        public static void Label(GUIContent content, params GUILayoutOption[] options)
        {
            DoLabel(content, GUI.skin.label, options);
        }

        public static void Label(Texture image, GUIStyle style, params GUILayoutOption[] options)
        {
            DoLabel(GUIContent.TempImage(image), style, options);
        }

        public static void Label(string text, GUIStyle style, params GUILayoutOption[] options)
        {
            DoLabel(GUIContent.TempText(text), style, options);
        }

        public static void Label(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            DoLabel(content, style, options);
        }

        static void DoLabel(GUIContent content, GUIStyle style, GUILayoutOption[] options)
        {
            GUI.Label(GUILayoutUtility.GetRect(content, style, options), content, style);
        }

        public static void Box(Texture image, params GUILayoutOption[] options)
        {
            DoBox(GUIContent.TempImage(image), GUI.skin.box, options);
        }

        public static void Box(string text, params GUILayoutOption[] options)
        {
            DoBox(GUIContent.TempText(text), GUI.skin.box, options);
        }

        public static void Box(GUIContent content, params GUILayoutOption[] options)
        {
            DoBox(content, GUI.skin.box, options);
        }

        public static void Box(Texture image, GUIStyle style, params GUILayoutOption[] options)
        {
            DoBox(GUIContent.TempImage(image), style, options);
        }

        public static void Box(string text, GUIStyle style, params GUILayoutOption[] options)
        {
            DoBox(GUIContent.TempText(text), style, options);
        }

        public static void Box(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            DoBox(content, style, options);
        }

        static void DoBox(GUIContent content, GUIStyle style, GUILayoutOption[] options)
        {
            GUI.Box(GUILayoutUtility.GetRect(content, style, options), content, style);
        }

        // ------------------------------------------------ buttons and toggles

        public static bool Button(Texture image, params GUILayoutOption[] options)
        {
            return DoButton(GUIContent.TempImage(image), GUI.skin.button, options);
        }

        public static bool Button(string text, params GUILayoutOption[] options)
        {
            return DoButton(GUIContent.TempText(text), GUI.skin.button, options);
        }

        public static bool Button(GUIContent content, params GUILayoutOption[] options)
        {
            return DoButton(content, GUI.skin.button, options);
        }

        public static bool Button(Texture image, GUIStyle style, params GUILayoutOption[] options)
        {
            return DoButton(GUIContent.TempImage(image), style, options);
        }

        public static bool Button(string text, GUIStyle style, params GUILayoutOption[] options)
        {
            return DoButton(GUIContent.TempText(text), style, options);
        }

        public static bool Button(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            return DoButton(content, style, options);
        }

        static bool DoButton(GUIContent content, GUIStyle style, GUILayoutOption[] options)
        {
            return GUI.Button(GUILayoutUtility.GetRect(content, style, options), content, style);
        }

        public static bool RepeatButton(Texture image, params GUILayoutOption[] options)
        {
            return DoRepeatButton(GUIContent.TempImage(image), GUI.skin.button, options);
        }

        public static bool RepeatButton(string text, params GUILayoutOption[] options)
        {
            return DoRepeatButton(GUIContent.TempText(text), GUI.skin.button, options);
        }

        public static bool RepeatButton(GUIContent content, params GUILayoutOption[] options)
        {
            return DoRepeatButton(content, GUI.skin.button, options);
        }

        public static bool RepeatButton(Texture image, GUIStyle style, params GUILayoutOption[] options)
        {
            return DoRepeatButton(GUIContent.TempImage(image), style, options);
        }

        public static bool RepeatButton(string text, GUIStyle style, params GUILayoutOption[] options)
        {
            return DoRepeatButton(GUIContent.TempText(text), style, options);
        }

        public static bool RepeatButton(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            return DoRepeatButton(content, style, options);
        }

        static bool DoRepeatButton(GUIContent content, GUIStyle style, GUILayoutOption[] options)
        {
            return GUI.RepeatButton(GUILayoutUtility.GetRect(content, style, options), content, style);
        }

        public static bool Toggle(bool value, Texture image, params GUILayoutOption[] options)
        {
            return DoToggle(value, GUIContent.TempImage(image), GUI.skin.toggle, options);
        }

        public static bool Toggle(bool value, string text, params GUILayoutOption[] options)
        {
            return DoToggle(value, GUIContent.TempText(text), GUI.skin.toggle, options);
        }

        public static bool Toggle(bool value, GUIContent content, params GUILayoutOption[] options)
        {
            return DoToggle(value, content, GUI.skin.toggle, options);
        }

        public static bool Toggle(bool value, Texture image, GUIStyle style, params GUILayoutOption[] options)
        {
            return DoToggle(value, GUIContent.TempImage(image), style, options);
        }

        public static bool Toggle(bool value, string text, GUIStyle style, params GUILayoutOption[] options)
        {
            return DoToggle(value, GUIContent.TempText(text), style, options);
        }

        public static bool Toggle(bool value, GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            return DoToggle(value, content, style, options);
        }

        static bool DoToggle(bool value, GUIContent content, GUIStyle style, GUILayoutOption[] options)
        {
            return GUI.Toggle(GUILayoutUtility.GetRect(content, style, options), value, content, style);
        }

        // ------------------------------------------------ text fields

        public static string TextField(string text, params GUILayoutOption[] options)
        {
            return DoTextField(text, -1, false, GUI.skin.textField, options);
        }

        public static string TextField(string text, int maxLength, params GUILayoutOption[] options)
        {
            return DoTextField(text, maxLength, false, GUI.skin.textField, options);
        }

        public static string TextField(string text, GUIStyle style, params GUILayoutOption[] options)
        {
            return DoTextField(text, -1, false, style, options);
        }

        // This form edits several lines, as the text area of the same
        // arguments does; scripts rely on it.
        public static string TextField(string text, int maxLength, GUIStyle style, params GUILayoutOption[] options)
        {
            return DoTextField(text, maxLength, true, style, options);
        }

        public static string PasswordField(string password, char maskChar, params GUILayoutOption[] options)
        {
            return PasswordField(password, maskChar, -1, GUI.skin.textField, options);
        }

        public static string PasswordField(string password, char maskChar, int maxLength, params GUILayoutOption[] options)
        {
            return PasswordField(password, maskChar, maxLength, GUI.skin.textField, options);
        }

        public static string PasswordField(string password, char maskChar, GUIStyle style, params GUILayoutOption[] options)
        {
            return PasswordField(password, maskChar, -1, style, options);
        }

        // Measured as the masked text in the skin's text-field style, whatever
        // style draws it.
        public static string PasswordField(string password, char maskChar, int maxLength, GUIStyle style,
                                           params GUILayoutOption[] options)
        {
            GUIContent shown = GUIContent.TempText(GUI.PasswordFieldGetStrToShow(password, maskChar));
            Rect rect = GUILayoutUtility.GetRect(shown, GUI.skin.textField, options);
            return GUI.PasswordField(rect, password, maskChar, maxLength, style);
        }

        public static string TextArea(string text, params GUILayoutOption[] options)
        {
            return DoTextField(text, -1, true, GUI.skin.textArea, options);
        }

        public static string TextArea(string text, int maxLength, params GUILayoutOption[] options)
        {
            return DoTextField(text, maxLength, true, GUI.skin.textArea, options);
        }

        public static string TextArea(string text, GUIStyle style, params GUILayoutOption[] options)
        {
            return DoTextField(text, -1, true, style, options);
        }

        public static string TextArea(string text, int maxLength, GUIStyle style, params GUILayoutOption[] options)
        {
            return DoTextField(text, maxLength, true, style, options);
        }

        // A focused field is measured with what the input method is still
        // composing, so the field grows as the user types.
        static string DoTextField(string text, int maxLength, bool multiline, GUIStyle style, GUILayoutOption[] options)
        {
            int id = GUIUtility.AllocateControlID(FocusType.Keyboard);
            bool focused = GUIUtility.keyboardControl == id;
            GUIContent content = GUIContent.TempText(focused ? text + Input.compositionString : text);
            Rect rect = GUILayoutUtility.GetRect(content, style, options);
            if (focused)
                content = GUIContent.TempText(text);
            GUI.DoTextField(rect, id, content, multiline, maxLength, style, null);
            return content.text;
        }

        // ------------------------------------------------ toolbars and grids

        public static int Toolbar(int selected, string[] texts, params GUILayoutOption[] options)
        {
            return DoToolbar(selected, GUIContent.TempArray(texts), GUI.skin.button, options);
        }

        public static int Toolbar(int selected, Texture[] images, params GUILayoutOption[] options)
        {
            return DoToolbar(selected, GUIContent.TempArray(images), GUI.skin.button, options);
        }

        public static int Toolbar(int selected, GUIContent[] content, params GUILayoutOption[] options)
        {
            return DoToolbar(selected, content, GUI.skin.button, options);
        }

        public static int Toolbar(int selected, string[] texts, GUIStyle style, params GUILayoutOption[] options)
        {
            return DoToolbar(selected, GUIContent.TempArray(texts), style, options);
        }

        public static int Toolbar(int selected, Texture[] images, GUIStyle style, params GUILayoutOption[] options)
        {
            return DoToolbar(selected, GUIContent.TempArray(images), style, options);
        }

        public static int Toolbar(int selected, GUIContent[] content, GUIStyle style, params GUILayoutOption[] options)
        {
            return DoToolbar(selected, content, style, options);
        }

        // A fixed size: the widest and tallest cell times the count, with the
        // margins between cells collapsed. The first cell's style measures
        // every cell before the second-to-last; the middle style only that
        // one.
        static int DoToolbar(int selected, GUIContent[] contents, GUIStyle style, GUILayoutOption[] options)
        {
            GUIStyle firstStyle, midStyle, lastStyle;
            GUI.FindStyles(ref style, out firstStyle, out midStyle, out lastStyle, GUIChoices.ToolbarFirstSuffix,
                           GUIChoices.ToolbarMiddleSuffix, GUIChoices.ToolbarLastSuffix);
            int count = contents.Length;
            GUIStyle current = style, next = style, last = style;
            if (count > 1)
            {
                current = firstStyle;
                next = midStyle;
                last = lastStyle;
            }
            int gaps = current.margin.left;
            float maxWidth = 0, maxHeight = 0;
            for (int i = 0; i < count; ++i)
            {
                if (i == count - 2)
                {
                    current = next;
                    next = last;
                }
                if (i == count - 1)
                    current = last;
                Vector2 size = current.CalcSize(contents[i]);
                maxWidth = Mathf.Max(maxWidth, size.x);
                maxHeight = Mathf.Max(maxHeight, size.y);
                if (i == count - 1)
                    gaps += current.margin.right;
                else
                    gaps += Mathf.Max(current.margin.right, next.margin.left);
            }
            Rect rect = GUILayoutUtility.GetRect(maxWidth * count + gaps, maxHeight, style, options);
            return GUI.Toolbar(rect, selected, contents, style);
        }

        public static int SelectionGrid(int selected, string[] texts, int xCount, params GUILayoutOption[] options)
        {
            return DoSelectionGrid(selected, GUIContent.TempArray(texts), xCount, GUI.skin.button, options);
        }

        public static int SelectionGrid(int selected, Texture[] images, int xCount, params GUILayoutOption[] options)
        {
            return DoSelectionGrid(selected, GUIContent.TempArray(images), xCount, GUI.skin.button, options);
        }

        public static int SelectionGrid(int selected, GUIContent[] content, int xCount, params GUILayoutOption[] options)
        {
            return DoSelectionGrid(selected, content, xCount, GUI.skin.button, options);
        }

        public static int SelectionGrid(int selected, string[] texts, int xCount, GUIStyle style,
                                        params GUILayoutOption[] options)
        {
            return DoSelectionGrid(selected, GUIContent.TempArray(texts), xCount, style, options);
        }

        public static int SelectionGrid(int selected, Texture[] images, int xCount, GUIStyle style,
                                        params GUILayoutOption[] options)
        {
            return DoSelectionGrid(selected, GUIContent.TempArray(images), xCount, style, options);
        }

        public static int SelectionGrid(int selected, GUIContent[] content, int xCount, GUIStyle style,
                                        params GUILayoutOption[] options)
        {
            return DoSelectionGrid(selected, content, xCount, style, options);
        }

        static int DoSelectionGrid(int selected, GUIContent[] contents, int xCount, GUIStyle style,
                                   GUILayoutOption[] options)
        {
            Rect rect = GUIGridSizer.GetRect(contents, xCount, style, options);
            return GUI.SelectionGrid(rect, selected, contents, xCount, style);
        }

        // ------------------------------------------------ sliders and scrollbars

        // The texts whose measure gives the controls their size: a
        // horizontal control one line high, a vertical one several lines.
        const string kHorizontalMeasure = "mmmmm";
        const string kVerticalSliderMeasure = "\n\n\n\n\n";
        const string kVerticalScrollbarMeasure = "\n\n\n\n";

        public static float HorizontalSlider(float value, float leftValue, float rightValue,
                                             params GUILayoutOption[] options)
        {
            return DoHorizontalSlider(value, leftValue, rightValue, GUI.skin.horizontalSlider,
                                      GUI.skin.horizontalSliderThumb, options);
        }

        public static float HorizontalSlider(float value, float leftValue, float rightValue, GUIStyle slider,
                                             GUIStyle thumb, params GUILayoutOption[] options)
        {
            return DoHorizontalSlider(value, leftValue, rightValue, slider, thumb, options);
        }

        static float DoHorizontalSlider(float value, float leftValue, float rightValue, GUIStyle slider, GUIStyle thumb,
                                        GUILayoutOption[] options)
        {
            Rect rect = GUILayoutUtility.GetRect(GUIContent.TempText(kHorizontalMeasure), slider, options);
            return GUI.HorizontalSlider(rect, value, leftValue, rightValue, slider, thumb);
        }

        public static float VerticalSlider(float value, float leftValue, float rightValue,
                                           params GUILayoutOption[] options)
        {
            return DoVerticalSlider(value, leftValue, rightValue, GUI.skin.verticalSlider,
                                    GUI.skin.verticalSliderThumb, options);
        }

        public static float VerticalSlider(float value, float leftValue, float rightValue, GUIStyle slider,
                                           GUIStyle thumb, params GUILayoutOption[] options)
        {
            return DoVerticalSlider(value, leftValue, rightValue, slider, thumb, options);
        }

        static float DoVerticalSlider(float value, float leftValue, float rightValue, GUIStyle slider, GUIStyle thumb,
                                      GUILayoutOption[] options)
        {
            Rect rect = GUILayoutUtility.GetRect(GUIContent.TempText(kVerticalSliderMeasure), slider, options);
            return GUI.VerticalSlider(rect, value, leftValue, rightValue, slider, thumb);
        }

        public static float HorizontalScrollbar(float value, float size, float leftValue, float rightValue,
                                                params GUILayoutOption[] options)
        {
            return DoHorizontalScrollbar(value, size, leftValue, rightValue, GUI.skin.horizontalScrollbar, options);
        }

        public static float HorizontalScrollbar(float value, float size, float leftValue, float rightValue,
                                                GUIStyle style, params GUILayoutOption[] options)
        {
            return DoHorizontalScrollbar(value, size, leftValue, rightValue, style, options);
        }

        static float DoHorizontalScrollbar(float value, float size, float leftValue, float rightValue, GUIStyle style,
                                           GUILayoutOption[] options)
        {
            Rect rect = GUILayoutUtility.GetRect(GUIContent.TempText(kHorizontalMeasure), style, options);
            return GUI.HorizontalScrollbar(rect, value, size, leftValue, rightValue, style);
        }

        public static float VerticalScrollbar(float value, float size, float topValue, float bottomValue,
                                              params GUILayoutOption[] options)
        {
            return DoVerticalScrollbar(value, size, topValue, bottomValue, GUI.skin.verticalScrollbar, options);
        }

        public static float VerticalScrollbar(float value, float size, float topValue, float bottomValue,
                                              GUIStyle style, params GUILayoutOption[] options)
        {
            return DoVerticalScrollbar(value, size, topValue, bottomValue, style, options);
        }

        static float DoVerticalScrollbar(float value, float size, float topValue, float bottomValue, GUIStyle style,
                                         GUILayoutOption[] options)
        {
            Rect rect = GUILayoutUtility.GetRect(GUIContent.TempText(kVerticalScrollbarMeasure), style, options);
            return GUI.VerticalScrollbar(rect, value, size, topValue, bottomValue, style);
        }

        // ------------------------------------------------ spaces

        // A gap along the open group's direction; spaces take neither
        // margins nor spacing.
        public static void Space(float pixels)
        {
            GUIUtility.CheckInsideGUI();
            if (GUILayoutUtility.current.topLevel.isVertical)
                GUILayoutUtility.GetRect(0, pixels, GUILayoutUtility.spaceStyle, Height(pixels));
            else
                GUILayoutUtility.GetRect(pixels, 0, GUILayoutUtility.spaceStyle, Width(pixels));
        }

        // A gap of weight 10000 against 1 for a stretching control: it takes
        // nearly all the spare room.
        public static void FlexibleSpace()
        {
            GUIUtility.CheckInsideGUI();
            GUILayoutOption option = GUILayoutUtility.current.topLevel.isVertical ? StretchHeight(true) : StretchWidth(true);
            option.value = 10000;
            GUILayoutUtility.GetRect(0, 0, GUILayoutUtility.spaceStyle, option);
        }

        // ------------------------------------------------ groups

        public static void BeginHorizontal(params GUILayoutOption[] options)
        {
            BeginHorizontal(GUIContent.none, GUIStyle.none, options);
        }

        public static void BeginHorizontal(GUIStyle style, params GUILayoutOption[] options)
        {
            BeginHorizontal(GUIContent.none, style, options);
        }

        public static void BeginHorizontal(string text, GUIStyle style, params GUILayoutOption[] options)
        {
            BeginHorizontal(GUIContent.TempText(text), style, options);
        }

        public static void BeginHorizontal(Texture image, GUIStyle style, params GUILayoutOption[] options)
        {
            BeginHorizontal(GUIContent.TempImage(image), style, options);
        }

        public static void BeginHorizontal(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            BeginGroup(false, content, style, options);
        }

        public static void EndHorizontal()
        {
            GUILayoutUtility.EndLayoutGroup();
        }

        public static void BeginVertical(params GUILayoutOption[] options)
        {
            BeginVertical(GUIContent.none, GUIStyle.none, options);
        }

        public static void BeginVertical(GUIStyle style, params GUILayoutOption[] options)
        {
            BeginVertical(GUIContent.none, style, options);
        }

        public static void BeginVertical(string text, GUIStyle style, params GUILayoutOption[] options)
        {
            BeginVertical(GUIContent.TempText(text), style, options);
        }

        public static void BeginVertical(Texture image, GUIStyle style, params GUILayoutOption[] options)
        {
            BeginVertical(GUIContent.TempImage(image), style, options);
        }

        public static void BeginVertical(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            BeginGroup(true, content, style, options);
        }

        public static void EndVertical()
        {
            GUILayoutUtility.EndLayoutGroup();
        }

        // A group with a style draws it as a box behind its content.
        static void BeginGroup(bool vertical, GUIContent content, GUIStyle style, GUILayoutOption[] options)
        {
            GUILayoutGroup g = GUILayoutUtility.BeginLayoutGroup(style, options, typeof(GUILayoutGroup));
            g.isVertical = vertical;
            if (style != GUIStyle.none)
                GUI.Box(g.rect, content, style);
        }

        // ------------------------------------------------ areas

        public static void BeginArea(Rect screenRect)
        {
            BeginArea(screenRect, GUIContent.none, GUIStyle.none);
        }

        public static void BeginArea(Rect screenRect, string text)
        {
            BeginArea(screenRect, GUIContent.TempText(text), GUIStyle.none);
        }

        public static void BeginArea(Rect screenRect, Texture image)
        {
            BeginArea(screenRect, GUIContent.TempImage(image), GUIStyle.none);
        }

        public static void BeginArea(Rect screenRect, GUIContent content)
        {
            BeginArea(screenRect, content, GUIStyle.none);
        }

        public static void BeginArea(Rect screenRect, GUIStyle style)
        {
            BeginArea(screenRect, GUIContent.none, style);
        }

        public static void BeginArea(Rect screenRect, string text, GUIStyle style)
        {
            BeginArea(screenRect, GUIContent.TempText(text), style);
        }

        public static void BeginArea(Rect screenRect, Texture image, GUIStyle style)
        {
            BeginArea(screenRect, GUIContent.TempImage(image), style);
        }

        // An area is a free group at a fixed screen rectangle: it is laid out
        // on its own at exactly that size, its content from its origin.
        public static void BeginArea(Rect screenRect, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckInsideGUI();
            GUILayoutGroup g = GUILayoutUtility.BeginLayoutArea(style, typeof(GUILayoutGroup));
            if (Event.current.type == EventType.Layout)
            {
                g.resetCoords = true;
                g.minWidth = g.maxWidth = screenRect.width;
                g.minHeight = g.maxHeight = screenRect.height;
                g.rect = Rect.FromMinMax(screenRect.x, screenRect.y, g.rect.maxX, g.rect.maxY);
            }
            GUI.BeginGroup(g.rect, content, style);
        }

        // The used event leaves its area open: the clip stack takes that
        // from a used event, and the next layout event starts afresh.
        public static void EndArea()
        {
            GUIUtility.CheckInsideGUI();
            if (Event.current.type == EventType.Used)
                return;
            GUILayoutUtility.current.layoutGroups.Pop();
            GUILayoutUtility.current.topLevel = GUILayoutUtility.current.layoutGroups.Peek();
            GUI.EndGroup();
        }

        // ------------------------------------------------ scroll views

        public static Vector2 BeginScrollView(Vector2 scrollPosition, params GUILayoutOption[] options)
        {
            return BeginScrollView(scrollPosition, false, false, GUI.skin.horizontalScrollbar, GUI.skin.verticalScrollbar,
                                   GUI.skin.scrollView, options);
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              params GUILayoutOption[] options)
        {
            return BeginScrollView(scrollPosition, alwaysShowHorizontal, alwaysShowVertical, GUI.skin.horizontalScrollbar,
                                   GUI.skin.verticalScrollbar, GUI.skin.scrollView, options);
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, GUIStyle horizontalScrollbar,
                                              GUIStyle verticalScrollbar, params GUILayoutOption[] options)
        {
            return BeginScrollView(scrollPosition, false, false, horizontalScrollbar, verticalScrollbar,
                                   GUI.skin.scrollView, options);
        }

        // The background style's own scrollbars are those the skin has under
        // its name with the scrollbar's suffix, else the skin's.
        public static Vector2 BeginScrollView(Vector2 scrollPosition, GUIStyle style)
        {
            GUISkin skin = GUI.skin;
            string name = style.name;
            GUIStyle vertical = skin.FindStyle(name + "VerticalScrollbar") ?? skin.verticalScrollbar;
            GUIStyle horizontal = skin.FindStyle(name + "HorizontalScrollbar") ?? skin.horizontalScrollbar;
            return BeginScrollView(scrollPosition, false, false, horizontal, vertical, style, new GUILayoutOption[0]);
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar,
                                              params GUILayoutOption[] options)
        {
            return BeginScrollView(scrollPosition, alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar,
                                   verticalScrollbar, GUI.skin.scrollView, options);
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar,
                                              GUIStyle background, params GUILayoutOption[] options)
        {
            GUIUtility.CheckInsideGUI();
            GUIScrollGroup g = GUILayoutUtility.BeginLayoutGroup(background, null, typeof(GUIScrollGroup)) as GUIScrollGroup;
            if (g == null)
                throw new ArgumentException("The layout groups are mismatched in a " + Event.current.type +
                                            " event: the script opened a scroll view where the layout event had another group");
            if (Event.current.type == EventType.Layout)
            {
                g.resetCoords = true;
                g.isVertical = true;
                g.stretchWidth = 1;
                g.stretchHeight = 1;
                g.verticalScrollbar = verticalScrollbar;
                g.horizontalScrollbar = horizontalScrollbar;
                g.needsVerticalScrollbar = alwaysShowVertical;
                g.needsHorizontalScrollbar = alwaysShowHorizontal;
                g.ApplyOptions(options);
            }
            return GUI.BeginScrollView(g.rect, scrollPosition, new Rect(0, 0, g.clientWidth, g.clientHeight),
                                       alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar,
                                       background);
        }

        public static void EndScrollView()
        {
            GUILayoutUtility.EndLayoutGroup();
            GUI.CloseScrollArea();
        }

        // ------------------------------------------------ windows

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, string text,
                                  params GUILayoutOption[] options)
        {
            return DoWindow(id, screenRect, func, GUIContent.TempText(text), GUI.skin.window, options);
        }

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, Texture image,
                                  params GUILayoutOption[] options)
        {
            return DoWindow(id, screenRect, func, GUIContent.TempImage(image), GUI.skin.window, options);
        }

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, GUIContent content,
                                  params GUILayoutOption[] options)
        {
            return DoWindow(id, screenRect, func, content, GUI.skin.window, options);
        }

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, string text, GUIStyle style,
                                  params GUILayoutOption[] options)
        {
            return DoWindow(id, screenRect, func, GUIContent.TempText(text), style, options);
        }

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, Texture image, GUIStyle style,
                                  params GUILayoutOption[] options)
        {
            return DoWindow(id, screenRect, func, GUIContent.TempImage(image), style, options);
        }

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, GUIContent content, GUIStyle style,
                                  params GUILayoutOption[] options)
        {
            return DoWindow(id, screenRect, func, content, style, options);
        }

        static Rect DoWindow(int id, Rect screenRect, GUI.WindowFunction func, GUIContent content, GUIStyle style,
                             GUILayoutOption[] options)
        {
            GUIUtility.CheckInsideGUI();
            LayoutedWindow window = new LayoutedWindow(func, screenRect, options);
            // Its size comes from its content, not from a rectangle forced on
            // the layout.
            return GUI.DoWindow(id, screenRect, window.DoWindow, content, style, false);
        }

        // A window whose content uses the layout: the window code opened its
        // top-level group; the layout event sets it up as the window's.
        sealed class LayoutedWindow
        {
            readonly GUI.WindowFunction func;
            readonly Rect screenRect;
            readonly GUILayoutOption[] options;

            internal LayoutedWindow(GUI.WindowFunction func, Rect screenRect, GUILayoutOption[] options)
            {
                this.func = func;
                this.screenRect = screenRect;
                this.options = options;
            }

            public void DoWindow(int windowID)
            {
                GUILayoutGroup g = GUILayoutUtility.topLevel;
                if (Event.current.type == EventType.Layout)
                {
                    g.resetCoords = true;
                    g.rect = screenRect;
                    if (options != null)
                        g.ApplyOptions(options);
                    g.isWindow = true;
                    g.windowID = windowID;
                    GUI._Window record = GUI._WindowList.Get(windowID);
                    if (record != null)
                        g.style = record.style;
                }
                else
                {
                    g.ResetCursor();
                }
                func(windowID);
            }
        }

        // ------------------------------------------------ options

        public static GUILayoutOption Width(float width)
        {
            return new GUILayoutOption(GUILayoutOption.Type.FixedWidth, width);
        }

        public static GUILayoutOption MinWidth(float minWidth)
        {
            return new GUILayoutOption(GUILayoutOption.Type.MinWidth, minWidth);
        }

        public static GUILayoutOption MaxWidth(float maxWidth)
        {
            return new GUILayoutOption(GUILayoutOption.Type.MaxWidth, maxWidth);
        }

        public static GUILayoutOption Height(float height)
        {
            return new GUILayoutOption(GUILayoutOption.Type.FixedHeight, height);
        }

        public static GUILayoutOption MinHeight(float minHeight)
        {
            return new GUILayoutOption(GUILayoutOption.Type.MinHeight, minHeight);
        }

        public static GUILayoutOption MaxHeight(float maxHeight)
        {
            return new GUILayoutOption(GUILayoutOption.Type.MaxHeight, maxHeight);
        }

        public static GUILayoutOption StretchWidth(bool expand)
        {
            return new GUILayoutOption(GUILayoutOption.Type.StretchWidth, expand ? 1 : 0);
        }

        public static GUILayoutOption StretchHeight(bool expand)
        {
            return new GUILayoutOption(GUILayoutOption.Type.StretchHeight, expand ? 1 : 0);
        }
    }
}
