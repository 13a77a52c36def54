namespace ZorvaEngine
{
    // The chorus effect on its game object's sound.
    public partial class AudioChorusFilter : Behaviour
    {
        public AudioChorusFilter()
        {
        }
    }
}
