using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace ZorvaEngine
{
    // A behaviour's control-ID list. Its first field is the native list's
    // address (0 once the behaviour is gone, which the calls refuse).
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class IDList
    {
        internal IntPtr m_Ptr;
        // The controls that take keyboard focus, in the order they asked for
        // their IDs in a key-down pass.
        internal ArrayList m_KeyboardFocusable = new ArrayList();

        internal int CalculateNextFromHintList(int hint)
        {
            return CalculateNextFromHintList(m_Ptr, hint);
        }

        internal void SkipToControlID(int id)
        {
            Internal_SkipToControlID(m_Ptr, id);
        }

        internal void ResetIndex()
        {
            ResetIdx(m_Ptr);
        }
    }
}
