namespace ZorvaEngine
{
    // A sound source component. Game objects hand out their first one as audio.
    public partial class AudioSource : Behaviour
    {
    }
}
