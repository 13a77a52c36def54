using System.Runtime.InteropServices;

namespace ZorvaEngine
{
    // One touch of the frame, as Touch, with two more names for its fields.
    public struct iPhoneTouch
    {
#pragma warning disable 649
        private int m_TouchId;
        private Vector2 m_Position;
        private Vector2 m_PositionChange;
        private float m_TimeSinceChange;
        private int m_TapCount;
        private TouchStage m_Phase;
#pragma warning restore 649

        public int touchId
        {
            get { return m_TouchId; }
        }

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

        public Vector2 movement
        {
            get { return m_PositionChange; }
        }

        public float elapsed
        {
            get { return m_TimeSinceChange; }
        }
    }

    // One accelerometer sample, as AccelerationEvent, with a second name for its time.
    public struct iPhoneAccelerationEvent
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

        public float elapsed
        {
            get { return m_TimeSincePrevious; }
        }
    }

    // A location fix: degrees, metres, and the fix's time. Packed at 4 bytes,
    // so the time follows the five floats at byte 20, as in the engine.
    [StructLayout(LayoutKind.Sequential, Pack = 4)]
    public struct LocationInfo
    {
#pragma warning disable 649
        private float m_Latitude;
        private float m_Longitude;
        private float m_Altitude;
        private float m_HorizontalAccuracy;
        private float m_VerticalAccuracy;
        private double m_Timestamp;
#pragma warning restore 649

        public float latitude
        {
            get { return m_Latitude; }
        }

        public float longitude
        {
            get { return m_Longitude; }
        }

        public float altitude
        {
            get { return m_Altitude; }
        }

        public float horizontalAccuracy
        {
            get { return m_HorizontalAccuracy; }
        }

        public float verticalAccuracy
        {
            get { return m_VerticalAccuracy; }
        }

        public double timestamp
        {
            get { return m_Timestamp; }
        }
    }

    // The device's own door to the touches, the accelerometer samples, the
    // orientation and the last location fix.
    public sealed partial class iPhoneInput
    {
        public static iPhoneTouch[] touchArray
        {
            get { return Input.ElementArray<iPhoneTouch>(touchCount, GetTouch); }
        }

        public static iPhoneAccelerationEvent[] accelerationEventArray
        {
            get { return Input.ElementArray<iPhoneAccelerationEvent>(accelerationEventCount, GetAccelerationEvent); }
        }
    }
}
