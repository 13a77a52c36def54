namespace ZorvaEngine
{
    // A reverb sphere in the scene; every setting lives in the engine.
    public partial class AudioReverbZone : Behaviour
    {
        public AudioReverbZone()
        {
        }
    }
}
