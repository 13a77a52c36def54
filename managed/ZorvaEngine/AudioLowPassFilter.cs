namespace ZorvaEngine
{
    // The low-pass effect on its game object's sound.
    public partial class AudioLowPassFilter : Behaviour
    {
        public AudioLowPassFilter()
        {
        }
    }
}
