namespace ZorvaEngine
{
    // A joint turning about one axis. Game objects hand out their first one as hingeJoint.
    public partial class HingeJoint : Joint
    {
        public HingeJoint()
        {
        }

        public JointMotor motor
        {
            get { JointMotor value; INTERNAL_get_motor(out value); return value; }
            set { INTERNAL_set_motor(ref value); }
        }

        // The local starts zero-filled: the engine writes all six floats.
        public JointLimits limits
        {
            get { JointLimits value = new JointLimits(); INTERNAL_get_limits(out value); return value; }
            set { INTERNAL_set_limits(ref value); }
        }

        public JointSpring spring
        {
            get { JointSpring value; INTERNAL_get_spring(out value); return value; }
            set { INTERNAL_set_spring(ref value); }
        }
    }
}
