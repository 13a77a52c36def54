namespace ZorvaEngine
{
    // The automatic layout's entry points that the pass framing calls: the
    // layout cache of a script or window, the start of a script's layout
    // pass and the layout calculation at the end of the layout event.
    // Placeholders until the layout utility defines them; this file goes
    // away then.
    public partial class GUILayoutUtility
    {
        internal static void SelectIDList(int instanceID, bool isWindow)
        {
        }

        internal static void Begin(int instanceID)
        {
        }

        internal static void Layout()
        {
        }
    }
}
