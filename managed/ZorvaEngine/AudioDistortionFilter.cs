namespace ZorvaEngine
{
    // The distortion effect on its game object's sound.
    public partial class AudioDistortionFilter : Behaviour
    {
        public AudioDistortionFilter()
        {
        }
    }
}
