using System.Runtime.InteropServices;

namespace ZorvaEngine
{
    // When a network message was sent, by whom and for which view. The engine
    // fills it in exactly this layout: the timestamp at 0, the sender at 8,
    // the view ID's three words at 12 (24 bytes).
    [StructLayout(LayoutKind.Sequential)]
    public struct NetworkMessageInfo
    {
        private double m_TimeStamp;
        private NetworkPlayer m_Sender;
        private NetworkViewID m_ViewID;

        public double timestamp
        {
            get { return m_TimeStamp; }
        }

        public NetworkPlayer sender
        {
            get { return m_Sender; }
        }

        // Looked up on every call: null, with an error, when no view has the ID.
        public NetworkView networkView
        {
            get { return NetworkView.Find(m_ViewID); }
        }
    }
}
