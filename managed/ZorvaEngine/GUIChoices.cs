namespace ZorvaEngine
{
    // Every fixed text of the immediate-mode GUI that the engine chooses for
    // itself, in one place: the built-in style names (the keys of a skin's
    // style table), the suffixes by which toolbars and scrollbars find their
    // part styles, the texts sliders and scrollbars are measured with, the
    // names whose hashes are the controls' ID hints, and the key table of
    // key descriptions. A skin carries a style for every name these give.
    internal static class GUIChoices
    {
        // The skin's twenty styles, in the order of its fields.
        public static readonly string[] BuiltinStyleNames = new string[]
        {
            "box",
            "button",
            "toggle",
            "label",
            "textfield",
            "textarea",
            "window",
            "horizontalslider",
            "horizontalsliderthumb",
            "verticalslider",
            "verticalsliderthumb",
            "horizontalscrollbar",
            "horizontalscrollbarthumb",
            "horizontalscrollbarleftbutton",
            "horizontalscrollbarrightbutton",
            "verticalscrollbar",
            "verticalscrollbarthumb",
            "verticalscrollbarupbutton",
            "verticalscrollbardownbutton",
            "scrollview",
        };

        // A toolbar's cell styles: its base style's name and one of these.
        public const string ToolbarFirstSuffix = "left";
        public const string ToolbarMiddleSuffix = "mid";
        public const string ToolbarLastSuffix = "right";

        // A scrollbar's part styles: its style's name and one of these (the
        // thumb suffix serves both directions).
        public const string ScrollbarThumbSuffix = "thumb";
        public const string HorizontalScrollbarLeftButtonSuffix = "leftbutton";
        public const string HorizontalScrollbarRightButtonSuffix = "rightbutton";
        public const string VerticalScrollbarUpButtonSuffix = "upbutton";
        public const string VerticalScrollbarDownButtonSuffix = "downbutton";

        // The layout measures these with a slider's or scrollbar's style.
        public const string HorizontalSliderMeasuringText = "==========";
        public const string VerticalSliderMeasuringText = "=\n=\n=\n=\n=\n=\n=\n=\n=\n=";
        public const string VerticalScrollbarMeasuringText = "|\n|\n|\n|\n|\n|\n|\n|\n|\n|";

        // Each control kind's ID hint is the string hash of its name here.
        public const string BoxHintName = "zorva.gui.box";
        public const string ButtonHintName = "zorva.gui.button";
        public const string RepeatButtonHintName = "zorva.gui.repeatbutton";
        public const string ToggleHintName = "zorva.gui.toggle";
        public const string ButtonGridHintName = "zorva.gui.buttongrid";
        public const string SliderHintName = "zorva.gui.slider";
        public const string GroupHintName = "zorva.gui.group";
        public const string ScrollViewHintName = "zorva.gui.scrollview";
        // A window's hint: the hash of this followed by its ID in decimal.
        public const string WindowHintPrefix = "zorva.gui.window.";

        // The modifier bit a key-description prefix character sets; 0 ends
        // the prefix.
        public static int ModifierOfKeyPrefix(char c)
        {
            switch (c)
            {
            case '#':
                return (int)EventModifiers.Shift;
            case '^':
                return (int)EventModifiers.Control;
            case '&':
                return (int)EventModifiers.Alt;
            case '%':
                return (int)EventModifiers.Command;
            default:
                return 0;
            }
        }

        // One named key of a key description: the character and key code it
        // gives and the modifier bits it adds.
        public struct KeyName
        {
            public string name;
            public char character;
            public KeyCode keyCode;
            public EventModifiers modifiers;

            public KeyName(string name, char character, KeyCode keyCode, EventModifiers modifiers)
            {
                this.name = name;
                this.character = character;
                this.keyCode = keyCode;
                this.modifiers = modifiers;
            }
        }

        private const EventModifiers kKeypad = EventModifiers.Numeric;
        private const EventModifiers kFunction = EventModifiers.FunctionKey;
        private const EventModifiers kPlain = EventModifiers.None;

        // The 49 names, lower case; the keypad digits come first.
        public static readonly KeyName[] KeyNames = new KeyName[]
        {
            new KeyName("[0]", '0', KeyCode.Keypad0, kKeypad),
            new KeyName("[1]", '1', KeyCode.Keypad1, kKeypad),
            new KeyName("[2]", '2', KeyCode.Keypad2, kKeypad),
            new KeyName("[3]", '3', KeyCode.Keypad3, kKeypad),
            new KeyName("[4]", '4', KeyCode.Keypad4, kKeypad),
            new KeyName("[5]", '5', KeyCode.Keypad5, kKeypad),
            new KeyName("[6]", '6', KeyCode.Keypad6, kKeypad),
            new KeyName("[7]", '7', KeyCode.Keypad7, kKeypad),
            new KeyName("[8]", '8', KeyCode.Keypad8, kKeypad),
            new KeyName("[9]", '9', KeyCode.Keypad9, kKeypad),
            new KeyName("[.]", '.', KeyCode.KeypadPeriod, kKeypad),
            new KeyName("[/]", '/', KeyCode.KeypadDivide, kKeypad),
            new KeyName("[*]", '*', KeyCode.KeypadMultiply, kKeypad),
            new KeyName("[-]", '-', KeyCode.KeypadMinus, kKeypad),
            new KeyName("[+]", '+', KeyCode.KeypadPlus, kKeypad),
            new KeyName("[=]", '=', KeyCode.KeypadEquals, kKeypad),
            new KeyName("[enter]", '\n', KeyCode.KeypadEnter, kKeypad),
            new KeyName("up", '\0', KeyCode.ArrowUp, kFunction),
            new KeyName("down", '\0', KeyCode.ArrowDown, kFunction),
            new KeyName("left", '\0', KeyCode.ArrowLeft, kFunction),
            new KeyName("right", '\0', KeyCode.ArrowRight, kFunction),
            new KeyName("insert", '\0', KeyCode.Insert, kFunction),
            new KeyName("home", '\0', KeyCode.Home, kFunction),
            new KeyName("end", '\0', KeyCode.End, kFunction),
            new KeyName("pgup", '\0', KeyCode.PageUp, kFunction),
            new KeyName("pgdown", '\0', KeyCode.PageDown, kFunction),
            new KeyName("f1", '\0', KeyCode.F1, kFunction),
            new KeyName("f2", '\0', KeyCode.F2, kFunction),
            new KeyName("f3", '\0', KeyCode.F3, kFunction),
            new KeyName("f4", '\0', KeyCode.F4, kFunction),
            new KeyName("f5", '\0', KeyCode.F5, kFunction),
            new KeyName("f6", '\0', KeyCode.F6, kFunction),
            new KeyName("f7", '\0', KeyCode.F7, kFunction),
            new KeyName("f8", '\0', KeyCode.F8, kFunction),
            new KeyName("f9", '\0', KeyCode.F9, kFunction),
            new KeyName("f10", '\0', KeyCode.F10, kFunction),
            new KeyName("f11", '\0', KeyCode.F11, kFunction),
            new KeyName("f12", '\0', KeyCode.F12, kFunction),
            new KeyName("f13", '\0', KeyCode.F13, kFunction),
            new KeyName("f14", '\0', KeyCode.F14, kFunction),
            new KeyName("f15", '\0', KeyCode.F15, kFunction),
            new KeyName("backspace", '\b', KeyCode.Backspace, kPlain),
            new KeyName("tab", '\t', KeyCode.Tab, kPlain),
            new KeyName("return", '\n', KeyCode.Return, kPlain),
            new KeyName("escape", '\0', KeyCode.Escape, kPlain),
            new KeyName("space", ' ', KeyCode.Space, kPlain),
            new KeyName("delete", '\0', KeyCode.Delete, kPlain),
            new KeyName("clear", '\0', KeyCode.Clear, kPlain),
            new KeyName("pause", '\0', KeyCode.Pause, kPlain),
        };
    }
}
