namespace ZorvaEngine
{
    // A sound source component. Game objects hand out their first one as
    // audio. Every setting lives in the engine; the overloads fill their
    // defaults here.
    public partial class AudioSource : Behaviour
    {
        // The one name of every object PlayClipAtPosition makes.
        const string kClipAtPositionName = "One shot audio";

        public AudioSource()
        {
        }

        public void Play()
        {
            Play(0);
        }

        public void Stop()
        {
            INTERNAL_CALL_Stop(this);
        }

        public void Pause()
        {
            INTERNAL_CALL_Pause(this);
        }

        public void PlayOneShot(AudioClip clip)
        {
            PlayOneShot(clip, 1.0f);
        }

        public static void PlayClipAtPosition(AudioClip clip, Vector3 position)
        {
            PlayClipAtPosition(clip, position, 1.0f);
        }

        // A temporary object that lives for the clip's length in game
        // seconds. The clip is tested first, so that a null clip leaves no
        // object behind that nothing would destroy.
        public static void PlayClipAtPosition(AudioClip clip, Vector3 position, float volume)
        {
            if (clip == null)
                throw new System.NullReferenceException();
            GameObject go = new GameObject(kClipAtPositionName);
            go.transform.position = position;
            AudioSource source = (AudioSource)go.AddComponent(typeof(AudioSource));
            source.clip = clip;
            source.volume = volume;
            source.Play();
            Destroy(go, clip.length);
        }

        public float[] GetOutputData(int numSamples, int channel)
        {
            float[] samples = new float[numSamples];
            GetOutputDataHelper(samples, channel);
            return samples;
        }

        public void GetOutputData(float[] samples, int channel)
        {
            GetOutputDataHelper(samples, channel);
        }

        public float[] GetSpectrumData(int numSamples, int channel, FFTWindow window)
        {
            float[] samples = new float[numSamples];
            GetSpectrumDataHelper(samples, channel, window);
            return samples;
        }

        public void GetSpectrumData(float[] samples, int channel, FFTWindow window)
        {
            GetSpectrumDataHelper(samples, channel, window);
        }
    }
}
