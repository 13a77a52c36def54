using System;

namespace ZorvaEngine
{
    // The immediate-mode GUI's script-facing state: the skin, the three
    // colours and the enabled flag (each handed to the native side as it
    // changes, since the styles draw with them), the changed flag, the GUI
    // matrix, the tooltip slots, the control-ID hints of the control kinds,
    // the auto-repeat timing the scrollbars and sliders share, and the
    // keyboard focus of named controls. The controls read this state.
    public partial class GUI
    {
        private static float s_ScrollStepSize;
        private static int s_ScrollControlID;
        private static int s_HotTextField;
        private static GUISkin s_Skin;
        private static bool s_Changed;
        private static Color s_Color;
        private static Color s_BackgroundColor;
        private static Color s_ContentColor;
        private static bool s_Enabled;
        private static string s_AssignedTooltip;
        // The label under the mouse sets both; a pass's start clears the
        // first, every state reset the second.
        private static string s_PassTooltip;
        private static string s_MouseTooltip;
        private static Rect s_TooltipRect;
        internal static int boxHint;
        internal static int buttonHint;
        internal static int repeatButtonHint;
        internal static int toggleHint;
        internal static int buttonGridHint;
        internal static int sliderHint;
        internal static int groupHint;
        internal static int scrollViewHint;
        private static DateTime s_NextScrollStepTime;
        private static int s_ScrollTroughSide;

        public GUI()
        {
        }

        static GUI()
        {
            s_ScrollStepSize = 10f;
            s_HotTextField = -1;
            s_Changed = false;
            s_Color = Color.white;
            s_BackgroundColor = Color.white;
            s_ContentColor = Color.white;
            s_Enabled = true;
            s_AssignedTooltip = string.Empty;
            s_PassTooltip = string.Empty;
            s_MouseTooltip = string.Empty;
            // Any fixed, distinct names serve: the same hint in every pass
            // is what keeps a control's ID.
            boxHint = "GUIKind.Box".GetHashCode();
            buttonHint = "GUIKind.Button".GetHashCode();
            repeatButtonHint = "GUIKind.RepeatButton".GetHashCode();
            toggleHint = "GUIKind.Toggle".GetHashCode();
            buttonGridHint = "GUIKind.ButtonGrid".GetHashCode();
            sliderHint = "GUIKind.Slider".GetHashCode();
            groupHint = "GUIKind.Group".GetHashCode();
            scrollViewHint = "GUIKind.ScrollView".GetHashCode();
            InitializeWindowState();
            s_NextScrollStepTime = DateTime.Now;
        }

        internal static float scrollStepSize
        {
            get { return s_ScrollStepSize; }
            set { s_ScrollStepSize = value; }
        }

        internal static int scrollControlID
        {
            get { return s_ScrollControlID; }
            set { s_ScrollControlID = value; }
        }

        internal static int hotTextField
        {
            get { return s_HotTextField; }
            set { s_HotTextField = value; }
        }

        // ------------------------------------------------ skin

        public static GUISkin skin
        {
            get
            {
                GUIUtility.CheckInsideGUI();
                return s_Skin;
            }
            set
            {
                GUIUtility.CheckInsideGUI();
                // A destroyed skin reads as false, like a null one.
                if (!value)
                    value = GUIUtility.GetGameSkin();
                s_Skin = value;
                if (value != null)
                    value.MakeCurrent();
            }
        }

        // ------------------------------------------------ colours and flags

        public static Color color
        {
            get { return s_Color; }
            set
            {
                s_Color = value;
                ApplyColors();
            }
        }

        public static Color backgroundColor
        {
            get { return s_BackgroundColor; }
            set
            {
                s_BackgroundColor = value;
                ApplyColors();
            }
        }

        public static Color contentColor
        {
            get { return s_ContentColor; }
            set
            {
                s_ContentColor = value;
                ApplyColors();
            }
        }

        private static void ApplyColors()
        {
            INTERNAL_CALL_Internal_UpdateColors(ref s_Color, ref s_BackgroundColor, ref s_ContentColor);
        }

        public static bool changed
        {
            get { return s_Changed; }
            set { s_Changed = value; }
        }

        public static bool enabled
        {
            get { return s_Enabled; }
            set
            {
                s_Enabled = value;
                Internal_SetEnabled(value);
            }
        }

        // ------------------------------------------------ matrix

        public static Matrix4x4 matrix
        {
            get { return GUIClip.GetMatrix(); }
            // The clip stack refuses a matrix it cannot invert (and logs
            // it), and re-expresses the event's mouse in the new space.
            set
            {
                Event current = Event.current;
                GUIClip.SetMatrix(current, current != null ? current.type : EventType.Ignore, value);
            }
        }

        // ------------------------------------------------ tooltips

        public static string tooltip
        {
            get
            {
                if (s_MouseTooltip.Length != 0)
                    return s_MouseTooltip;
                if (s_AssignedTooltip.Length != 0)
                    return s_AssignedTooltip;
                return s_PassTooltip;
            }
            set
            {
                string text = value ?? string.Empty;
                s_MouseTooltip = text;
                s_AssignedTooltip = text;
                s_PassTooltip = text;
            }
        }

        internal static string mouseTooltip
        {
            get { return s_MouseTooltip; }
        }

        internal static Rect tooltipRect
        {
            get { return s_TooltipRect; }
            set { s_TooltipRect = value; }
        }

        // A label under the mouse in the repaint event records its tooltip
        // and its rectangle in screen coordinates.
        internal static void SetMouseTooltip(string text, Rect screenRect)
        {
            s_MouseTooltip = text;
            s_PassTooltip = text;
            s_TooltipRect = screenRect;
        }

        // The start of a pass empties the tooltip of the previous pass.
        internal static void ClearPassTooltip()
        {
            s_PassTooltip = string.Empty;
        }

        // ------------------------------------------------ reset

        // The values every pass (and every window) starts from.
        internal static void ResetState()
        {
            s_Color = Color.white;
            s_BackgroundColor = Color.white;
            s_ContentColor = Color.white;
            enabled = true;
            s_AssignedTooltip = string.Empty;
            s_MouseTooltip = string.Empty;
            ApplyColors();
        }

        // ------------------------------------------------ auto-repeat timing

        internal static DateTime nextScrollStepTime
        {
            get { return s_NextScrollStepTime; }
            set { s_NextScrollStepTime = value; }
        }

        internal static int scrollTroughSide
        {
            get { return s_ScrollTroughSide; }
            set { s_ScrollTroughSide = value; }
        }

        // ------------------------------------------------ named controls

        public static void SetNextControlName(string name)
        {
            GUIUtility.NameNextControl(name);
        }

        public static string GetNameOfFocusedControl()
        {
            return GUIUtility.GetFocusedControlName();
        }

        public static void FocusControl(string name)
        {
            GUIUtility.FocusNamedControl(name);
        }
    }
}
