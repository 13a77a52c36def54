namespace ZorvaEngine
{
    // One clip's playback inside an Animation. The engine makes these
    // objects itself, one per native state, without a constructor.
    public sealed partial class AnimationState : TrackedNativeRecord
    {
        public void AddMixingTransform(Transform mix)
        {
            AddMixingTransform(mix, true);
        }
    }
}
