namespace ZorvaEngine
{
    // The echo effect on its game object's sound.
    public partial class AudioEchoFilter : Behaviour
    {
        public AudioEchoFilter()
        {
        }
    }
}
