namespace ZorvaEngine
{
    // The device's gyroscope and motion data. Input.mainGyroscope makes the
    // one object; every call names the gyroscope by its index.
    public partial class Gyroscope
    {
        private int m_GyroIndex;

        internal Gyroscope(int index)
        {
            m_GyroIndex = index;
        }

        // Radians per second around the device's axes.
        public Vector3 rotationRate
        {
            get { return rotationRate_Internal(m_GyroIndex); }
        }

        public Vector3 rotationRateUnbiased
        {
            get { return rotationRateUnbiased_Internal(m_GyroIndex); }
        }

        public Vector3 gravity
        {
            get { return gravity_Internal(m_GyroIndex); }
        }

        public Vector3 userAcceleration
        {
            get { return userAcceleration_Internal(m_GyroIndex); }
        }

        public Quaternion attitude
        {
            get { return attitude_Internal(m_GyroIndex); }
        }

        public bool enabled
        {
            get { return getEnabled_Internal(m_GyroIndex); }
            set { setEnabled_Internal(m_GyroIndex, value); }
        }

        // Seconds between motion updates.
        public float updateInterval
        {
            get { return getUpdateInterval_Internal(m_GyroIndex); }
            set { setUpdateInterval_Internal(m_GyroIndex, value); }
        }
    }
}
