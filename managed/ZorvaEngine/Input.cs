namespace ZorvaEngine
{
    // The platform's touch phases, by their values.
    public enum TouchStage
    {
        Start = 0,
        Move = 1,
        // Down but not updated in this frame; its positionChange is zero.
        Hold = 2,
        End = 3,
        Cancel = 4,
    }

    // One touch of the frame. The layout is that of the first eight words of
    // a slot of the engine's touch table, which the engine copies whole.
    public struct Touch
    {
#pragma warning disable 649
        private int m_TouchId;
        private Vector2 m_Position;
        private Vector2 m_PositionChange;
        private float m_TimeSinceChange;
        private int m_TapCount;
        private TouchStage m_Phase;
#pragma warning restore 649

        // The touch slot's index, stable while the finger stays down.
        public int touchId
        {
            get { return m_TouchId; }
        }

        // In pixels, origin at the bottom-left corner.
        public Vector2 position
        {
            get { return m_Position; }
        }

        public Vector2 positionChange
        {
            get { return m_PositionChange; }
        }

        public float timeSinceChange
        {
            get { return m_TimeSinceChange; }
        }

        public int tapCount
        {
            get { return m_TapCount; }
        }

        public TouchStage phase
        {
            get { return m_Phase; }
        }
    }

    // The scripts' door to the input manager and the touches of the frame.
    public sealed partial class Input
    {
    }
}
