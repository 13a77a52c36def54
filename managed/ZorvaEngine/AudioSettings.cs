namespace ZorvaEngine
{
    // The audio system's output configuration; nothing is kept here.
    public partial class AudioSettings
    {
        public AudioSettings()
        {
        }
    }
}
