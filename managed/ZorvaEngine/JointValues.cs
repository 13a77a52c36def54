using System.Runtime.InteropServices;

namespace ZorvaEngine
{
    // The value records of the joints, copied whole to and from the engine.

    // A hinge's motor: target speed in degrees per second, the force to
    // reach it, and whether it never brakes a faster hinge.
    [StructLayout(LayoutKind.Sequential, Size = 12)]
    public struct JointMotor
    {
        float m_TargetVelocity;
        float m_Force;
        // One byte at offset 8; the three after it are padding.
        byte m_FreeSpin;

        public float targetVelocity { get { return m_TargetVelocity; } set { m_TargetVelocity = value; } }
        public float force { get { return m_Force; } set { m_Force = value; } }
        public bool freeSpin { get { return m_FreeSpin != 0; } set { m_FreeSpin = (byte)(value ? 1 : 0); } }
    }

    public struct JointSpring
    {
        public float spring;
        public float damper;
        // Degrees for a hinge.
        public float targetPosition;
    }

    // Angle limits in degrees with their bounces; each end's hardness
    // travels with the record without an accessor.
    public struct JointLimits
    {
#pragma warning disable 169
        float m_Min;
        float m_MinBounce;
        float m_MinHardness;
        float m_Max;
        float m_MaxBounce;
        float m_MaxHardness;
#pragma warning restore 169

        public float min { get { return m_Min; } set { m_Min = value; } }
        public float minBounce { get { return m_MinBounce; } set { m_MinBounce = value; } }
        public float max { get { return m_Max; } set { m_Max = value; } }
        public float maxBounce { get { return m_MaxBounce; } set { m_MaxBounce = value; } }
    }

    public struct SoftJointLimit
    {
        float m_Limit;
        float m_Bounciness;
        float m_Spring;
        float m_Damper;

        public float limit { get { return m_Limit; } set { m_Limit = value; } }
        public float bounciness { get { return m_Bounciness; } set { m_Bounciness = value; } }
        public float bouncinessAlias { get { return m_Bounciness; } set { m_Bounciness = value; } }
        public float spring { get { return m_Spring; } set { m_Spring = value; } }
        public float damper { get { return m_Damper; } set { m_Damper = value; } }
    }

    // Which targets a drive pulls towards: the kit's bits, position 1 and velocity 2.
    public enum JointDriveMode
    {
        None = 0,
        Position = 1,
        Velocity = 2,
        PositionAndVelocity = 3,
    }

    public struct JointDrive
    {
        JointDriveMode m_Mode;
        float m_PositionSpring;
        float m_PositionDamper;
        float m_MaximumForce;

        public JointDriveMode mode { get { return m_Mode; } set { m_Mode = value; } }
        public float positionSpring { get { return m_PositionSpring; } set { m_PositionSpring = value; } }
        public float positionDamper { get { return m_PositionDamper; } set { m_PositionDamper = value; } }
        public float maximumForce { get { return m_MaximumForce; } set { m_MaximumForce = value; } }
    }

    public enum ConfigurableJointMotion
    {
        Locked = 0,
        Limited = 1,
        Free = 2,
    }

    public enum RotationDriveMode
    {
        XYAndZ = 0,
        Slerp = 1,
    }

    public enum JointProjectionMode
    {
        None = 0,
        PositionAndRotation = 1,
        PositionOnly = 2,
    }
}
