namespace ZorvaEngine
{
    // The high-pass effect on its game object's sound.
    public partial class AudioHighPassFilter : Behaviour
    {
        public AudioHighPassFilter()
        {
        }
    }
}
