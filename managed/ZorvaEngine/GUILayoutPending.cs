using System;

namespace ZorvaEngine
{
    // A stand-in for the layout of a window's group, which reads the window
    // records; this file goes when they land.
    public partial class GUILayoutUtility
    {
        static void LayoutWindowGroup(GUILayoutGroup g)
        {
            throw new NotSupportedException("Window layout needs the window records");
        }
    }
}
