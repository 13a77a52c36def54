namespace ZorvaEngine
{
    // The immediate-mode GUI's script-facing state: the enabled flag and the
    // three colours, each handed to the native side as it changes (the styles
    // draw with them), and the depth of the behaviour being called.
    public partial class GUI
    {
        private static bool s_Enabled = true;
        private static Color s_Color = new Color(1, 1, 1, 1);
        private static Color s_BackgroundColor = new Color(1, 1, 1, 1);
        private static Color s_ContentColor = new Color(1, 1, 1, 1);

        public static bool enabled
        {
            get { return s_Enabled; }
            set
            {
                s_Enabled = value;
                Internal_SetEnabled(value);
            }
        }

        public static Color color
        {
            get { return s_Color; }
            set
            {
                s_Color = value;
                UpdateColors();
            }
        }

        public static Color backgroundColor
        {
            get { return s_BackgroundColor; }
            set
            {
                s_BackgroundColor = value;
                UpdateColors();
            }
        }

        public static Color contentColor
        {
            get { return s_ContentColor; }
            set
            {
                s_ContentColor = value;
                UpdateColors();
            }
        }

        private static void UpdateColors()
        {
            INTERNAL_CALL_Internal_UpdateColors(ref s_Color, ref s_BackgroundColor, ref s_ContentColor);
        }
    }
}
