namespace ZorvaEngine
{
    // A sound asset; every fact is read from the engine's clip.
    public partial class AudioClip : Object
    {
        public AudioClip()
        {
        }
    }
}
