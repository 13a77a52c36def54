using System;

namespace ZorvaEngine
{
    // The automatic layout's entry points. For now only the style that marks
    // spaces: entries of this style get neither margins nor spacing.
    public partial class GUILayoutUtility
    {
        static GUIStyle s_SpaceStyle;

        // A space never stretches in width unless its options say so.
        internal static GUIStyle spaceStyle
        {
            get
            {
                if (s_SpaceStyle == null)
                    s_SpaceStyle = new GUIStyle();
                s_SpaceStyle.stretchWidth = false;
                return s_SpaceStyle;
            }
        }
    }
}
