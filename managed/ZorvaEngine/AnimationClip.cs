namespace ZorvaEngine
{
    // An animation clip asset, sampled onto a game object by SampleAnimation;
    // scripts make clips and attach curves and events to them.
    public sealed partial class AnimationClip : Object
    {
        public void EnsureQuaternionContinuity()
        {
            INTERNAL_CALL_EnsureQuaternionContinuity(this);
        }

        public void ClearCurves()
        {
            INTERNAL_CALL_ClearCurves(this);
        }

        public Bounds localBounds
        {
            get
            {
                Bounds value = new Bounds();
                INTERNAL_get_localBounds(out value);
                return value;
            }
            set { INTERNAL_set_localBounds(ref value); }
        }
    }
}
