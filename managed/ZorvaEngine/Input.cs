using System;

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

    // One accelerometer sample: the device's acceleration in g along its own
    // axes, and the seconds since the sample before it (0 for the first).
    public struct AccelerationEvent
    {
#pragma warning disable 649
        private Vector3 m_Acceleration;
        private float m_TimeSincePrevious;
#pragma warning restore 649

        public Vector3 acceleration
        {
            get { return m_Acceleration; }
        }

        public float timeSincePrevious
        {
            get { return m_TimeSincePrevious; }
        }
    }

    // How the device is held, by the platform's values.
    public enum DevicePosture
    {
        Unknown = 0,
        // Home button at the bottom.
        Upright = 1,
        UpsideDown = 2,
        // Landscape, home button on the right.
        TurnedLeft = 3,
        TurnedRight = 4,
        ScreenUp = 5,
        ScreenDown = 6,
    }

    // Kept by the input manager and handed back unchanged.
    public enum IMECompositionMode
    {
        Auto = 0,
        On = 1,
        Off = 2,
    }

    // The scripts' door to the input manager: keys, axes, the emulated mouse,
    // the touches and samples of the frame, the device's orientation, the
    // gyroscope and text entry.
    public sealed partial class Input
    {
        // Made on first use and kept for the life of the process.
        private static Gyroscope m_MainGyro;

        public static bool GetKey(string name)
        {
            return GetKeyString(name);
        }

        public static bool GetKey(KeyCode key)
        {
            return GetKeyInt((int)key);
        }

        public static bool GetKeyDown(string name)
        {
            return GetKeyDownString(name);
        }

        public static bool GetKeyDown(KeyCode key)
        {
            return GetKeyDownInt((int)key);
        }

        public static bool GetKeyUp(string name)
        {
            return GetKeyUpString(name);
        }

        public static bool GetKeyUp(KeyCode key)
        {
            return GetKeyUpInt((int)key);
        }

        // Every touch of the frame, in a new array.
        public static Touch[] touchArray
        {
            get { return ElementArray<Touch>(touchCount, GetTouch); }
        }

        // Every accelerometer sample of the frame, in a new array.
        public static AccelerationEvent[] accelerationEventArray
        {
            get { return ElementArray<AccelerationEvent>(accelerationEventCount, GetAccelerationEvent); }
        }

        // The count is read once; an element query that raises drops the array.
        internal static T[] ElementArray<T>(int count, Func<int, T> element)
        {
            T[] elements = new T[count];
            for (int i = 0; i < count; ++i)
                elements[i] = element(i);
            return elements;
        }

        public static Gyroscope mainGyroscope
        {
            get
            {
                if (m_MainGyro == null)
                    m_MainGyro = new Gyroscope(mainGyroIndex_Internal());
                return m_MainGyro;
            }
        }

        public static Vector2 compositionCursorPos
        {
            get
            {
                Vector2 position = new Vector2(0.0f, 0.0f);
                INTERNAL_get_compositionCursorPos(out position);
                return position;
            }
            set
            {
                INTERNAL_set_compositionCursorPos(ref value);
            }
        }
    }
}
