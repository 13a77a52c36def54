namespace ZorvaEngine
{
    // The single-rectangle controls: label, box, button, repeat button,
    // toggle and texture drawing. Each overload fills a shared temporary
    // content and ends in one worker, which reacts to the current event and
    // returns the control's value.
    public partial class GUI
    {
        // ------------------------------------------------ label

        public static void Label(Rect position, string text)
        {
            Label(position, GUIContent.TempText(text), skin.label);
        }

        public static void Label(Rect position, Texture image)
        {
            Label(position, GUIContent.TempImage(image), skin.label);
        }

        public static void Label(Rect position, GUIContent content)
        {
            Label(position, content, skin.label);
        }

        public static void Label(Rect position, string text, GUIStyle style)
        {
            Label(position, GUIContent.TempText(text), style);
        }

        public static void Label(Rect position, Texture image, GUIStyle style)
        {
            Label(position, GUIContent.TempImage(image), style);
        }

        // A label takes no control ID; under the mouse it names its tooltip.
        public static void Label(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckInsideGUI();
            if (Event.current.type != EventType.Repaint)
                return;
            style.Draw(position, content, false, false, false, false);
            string tip = content.tooltip;
            if (!string.IsNullOrEmpty(tip) && position.Contains(Event.current.mousePosition))
            {
                Vector2 corner = GUIUtility.GUIToScreen(new Vector2(position.x, position.y));
                SetMouseTooltip(tip, new Rect(corner.x, corner.y, position.width, position.height));
            }
        }

        // ------------------------------------------------ box

        public static void Box(Rect position, string text)
        {
            Box(position, GUIContent.TempText(text), skin.box);
        }

        public static void Box(Rect position, Texture image)
        {
            Box(position, GUIContent.TempImage(image), skin.box);
        }

        public static void Box(Rect position, GUIContent content)
        {
            Box(position, content, skin.box);
        }

        public static void Box(Rect position, string text, GUIStyle style)
        {
            Box(position, GUIContent.TempText(text), style);
        }

        public static void Box(Rect position, Texture image, GUIStyle style)
        {
            Box(position, GUIContent.TempImage(image), style);
        }

        // A passive control: its ID only keeps the IDs after it stable.
        public static void Box(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckInsideGUI();
            int id = GUIUtility.AllocateControlID(boxHint, FocusType.Passive);
            if (Event.current.type == EventType.Repaint)
                style.Draw(position, content, id);
        }

        // ------------------------------------------------ button

        public static bool Button(Rect position, string text)
        {
            return Button(position, GUIContent.TempText(text), skin.button);
        }

        public static bool Button(Rect position, Texture image)
        {
            return Button(position, GUIContent.TempImage(image), skin.button);
        }

        public static bool Button(Rect position, GUIContent content)
        {
            return Button(position, content, skin.button);
        }

        public static bool Button(Rect position, string text, GUIStyle style)
        {
            return Button(position, GUIContent.TempText(text), style);
        }

        public static bool Button(Rect position, Texture image, GUIStyle style)
        {
            return Button(position, GUIContent.TempImage(image), style);
        }

        // True in the mouse-up that ends a press begun on the button, when
        // the mouse is still over it. The changed flag is left alone.
        public static bool Button(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckInsideGUI();
            int id = GUIUtility.AllocateControlID(buttonHint, FocusType.Native, position);
            Event current = Event.current;
            switch (current.GetTypeForControl(id))
            {
            case EventType.MouseDown:
                PressIfInside(position, id, current);
                return false;
            case EventType.MouseUp:
                return ReleaseIfHot(position, id, current);
            case EventType.MouseDrag:
                if (GUIUtility.hotControl == id)
                    current.Use();
                return false;
            case EventType.Repaint:
                style.Draw(position, content, id);
                return false;
            default:
                return false;
            }
        }

        // ------------------------------------------------ repeat button

        public static bool RepeatButton(Rect position, string text)
        {
            return DoRepeatButton(position, GUIContent.TempText(text), skin.button, FocusType.Native);
        }

        public static bool RepeatButton(Rect position, Texture image)
        {
            return DoRepeatButton(position, GUIContent.TempImage(image), skin.button, FocusType.Native);
        }

        public static bool RepeatButton(Rect position, GUIContent content)
        {
            return DoRepeatButton(position, content, skin.button, FocusType.Native);
        }

        public static bool RepeatButton(Rect position, string text, GUIStyle style)
        {
            return DoRepeatButton(position, GUIContent.TempText(text), style, FocusType.Native);
        }

        public static bool RepeatButton(Rect position, Texture image, GUIStyle style)
        {
            return DoRepeatButton(position, GUIContent.TempImage(image), style, FocusType.Native);
        }

        public static bool RepeatButton(Rect position, GUIContent content, GUIStyle style)
        {
            return DoRepeatButton(position, content, style, FocusType.Native);
        }

        // No timer: true once in every repaint while the press that began on
        // the button stays over it, and in the mouse-up that ends it there.
        private static bool DoRepeatButton(Rect position, GUIContent content, GUIStyle style, FocusType focusType)
        {
            GUIUtility.CheckInsideGUI();
            int id = GUIUtility.AllocateControlID(repeatButtonHint, focusType, position);
            Event current = Event.current;
            switch (current.GetTypeForControl(id))
            {
            case EventType.MouseDown:
                PressIfInside(position, id, current);
                return false;
            case EventType.MouseUp:
                return ReleaseIfHot(position, id, current);
            case EventType.Repaint:
                style.Draw(position, content, id);
                return id == GUIUtility.hotControl && position.Contains(current.mousePosition);
            default:
                return false;
            }
        }

        // ------------------------------------------------ toggle

        public static bool Toggle(Rect position, bool value, string text)
        {
            return Toggle(position, value, GUIContent.TempText(text), skin.toggle);
        }

        public static bool Toggle(Rect position, bool value, Texture image)
        {
            return Toggle(position, value, GUIContent.TempImage(image), skin.toggle);
        }

        public static bool Toggle(Rect position, bool value, GUIContent content)
        {
            return Toggle(position, value, content, skin.toggle);
        }

        public static bool Toggle(Rect position, bool value, string text, GUIStyle style)
        {
            return Toggle(position, value, GUIContent.TempText(text), style);
        }

        public static bool Toggle(Rect position, bool value, Texture image, GUIStyle style)
        {
            return Toggle(position, value, GUIContent.TempImage(image), style);
        }

        public static bool Toggle(Rect position, bool value, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckInsideGUI();
            int id = GUIUtility.AllocateControlID(toggleHint, FocusType.Native, position);
            return DoToggle(position, id, value, content, style);
        }

        // A click begun and ended on the toggle flips the value and marks
        // the pass changed; a press released elsewhere keeps it.
        internal static bool DoToggle(Rect position, int id, bool value, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckInsideGUI();
            Event current = Event.current;
            switch (current.GetTypeForControl(id))
            {
            case EventType.MouseDown:
                PressIfInside(position, id, current);
                break;
            case EventType.MouseUp:
                if (ReleaseIfHot(position, id, current))
                {
                    changed = true;
                    return !value;
                }
                break;
            case EventType.MouseDrag:
                if (GUIUtility.hotControl == id)
                    current.Use();
                break;
            case EventType.Repaint:
                style.Draw(position, content, id, value);
                break;
            }
            return value;
        }

        // ------------------------------------------------ presses

        // A mouse-down over the control makes it hot and uses the event.
        private static void PressIfInside(Rect position, int id, Event current)
        {
            if (!position.Contains(current.mousePosition))
                return;
            GUIUtility.hotControl = id;
            current.Use();
        }

        // The mouse-up of the hot control frees the mouse and uses the
        // event; whether it came up over the control.
        private static bool ReleaseIfHot(Rect position, int id, Event current)
        {
            if (GUIUtility.hotControl != id)
                return false;
            GUIUtility.hotControl = 0;
            current.Use();
            return position.Contains(current.mousePosition);
        }

        // ------------------------------------------------ textures

        public static void DrawTexture(Rect position, Texture image)
        {
            DrawTexture(position, image, ScaleMode.StretchToFill, true, 0f);
        }

        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode)
        {
            DrawTexture(position, image, scaleMode, true, 0f);
        }

        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode, bool alphaBlend)
        {
            DrawTexture(position, image, scaleMode, alphaBlend, 0f);
        }

        // Only in the repaint event; an image aspect of 0 is the texture's
        // own. Without a texture there is no aspect to take: the record goes
        // to the texture drawer as it is, which logs its error and draws
        // nothing, so the rest of the pass still runs.
        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode, bool alphaBlend,
                                       float imageAspect)
        {
            if (Event.current.type != EventType.Repaint)
                return;
            if (imageAspect == 0f && image != null)
                imageAspect = (float)image.width / (float)image.height;
            Material material = alphaBlend ? blendMaterial : blitMaterial;
            float destinationAspect = position.width / position.height;

            InternalDrawTextureArguments arguments = new InternalDrawTextureArguments();
            arguments.texture = image;
            arguments.leftBorder = 0;
            arguments.rightBorder = 0;
            arguments.topBorder = 0;
            arguments.bottomBorder = 0;
            arguments.color = color;
            arguments.mat = material;
            switch (scaleMode)
            {
            case ScaleMode.StretchToFill:
                arguments.screenRect = position;
                arguments.sourceRect = new Rect(0f, 0f, 1f, 1f);
                break;
            case ScaleMode.ScaleAndCrop:
                arguments.screenRect = position;
                if (imageAspect < destinationAspect)
                {
                    float s = imageAspect / destinationAspect;
                    arguments.sourceRect = new Rect(0f, (1f - s) * 0.5f, 1f, s);
                }
                else
                {
                    float s = destinationAspect / imageAspect;
                    arguments.sourceRect = new Rect(0.5f - s * 0.5f, 0f, s, 1f);
                }
                break;
            case ScaleMode.ScaleToFit:
                arguments.sourceRect = new Rect(0f, 0f, 1f, 1f);
                if (imageAspect < destinationAspect)
                {
                    float s = imageAspect / destinationAspect;
                    arguments.screenRect = new Rect(position.x + position.width * (1f - s) * 0.5f, position.y,
                                                    s * position.width, position.height);
                }
                else
                {
                    float s = destinationAspect / imageAspect;
                    arguments.screenRect = new Rect(position.x, position.y + position.height * (1f - s) * 0.5f,
                                                    position.width, s * position.height);
                }
                break;
            default:
                return;
            }
            Graphics.DrawTexture(ref arguments);
        }
    }
}
