namespace ZorvaEngine
{
    // The reverb effect on its game object's sound.
    public partial class AudioReverbFilter : Behaviour
    {
        public AudioReverbFilter()
        {
        }
    }
}
