using System;

namespace ZorvaEngine
{
    // Stand-ins for what the pass framing and the window records provide;
    // this file goes when they land.
    public partial class GUIUtility
    {
        internal static void CheckInsideGUI()
        {
            if (Event.current == null)
                throw new ArgumentException("You can only call GUI functions from inside OnGUI.");
        }
    }

    public partial class GUILayoutUtility
    {
        static void LayoutWindowGroup(GUILayoutGroup g)
        {
            throw new NotSupportedException("Window layout needs the window records");
        }
    }
}
