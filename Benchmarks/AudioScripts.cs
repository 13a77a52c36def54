using ZorvaEngine;

// The managed side of the scripts' audio benchmark: a script that analyses
// the mix into its own array every frame, and a frame of calls on 200
// sources as a game's scripts make them.
public class AudioScriptsBench : MonoBehaviour
{
    readonly float[] spectrum = new float[1024];
    AudioSource[] sources;

    public int Spectrum(int n)
    {
        for (int i = 0; i < n; ++i)
            AudioListener.GetSpectrumData(spectrum, 0, FFTWindow.Hanning);
        return spectrum[10] >= 0.0f ? 1 : 0;
    }

    public int FindSources(int unused)
    {
        Object[] found = Object.FindObjectsOfType(typeof(AudioSource));
        sources = new AudioSource[found.Length];
        for (int i = 0; i < found.Length; ++i)
            sources[i] = (AudioSource)found[i];
        return sources.Length;
    }

    // n frames: each sets volume and pitch and reads isPlaying and time of
    // every source.
    public int SourceFrames(int n)
    {
        int playing = 0;
        float sum = 0.0f;
        for (int frame = 0; frame < n; ++frame)
            for (int i = 0; i < sources.Length; ++i)
            {
                AudioSource s = sources[i];
                s.volume = 0.5f + 0.001f * (frame & 7);
                s.pitch = 1.0f + 0.001f * (frame & 3);
                if (s.isPlaying)
                    ++playing;
                sum += s.time;
            }
        return playing + (sum >= 0.0f ? 1 : 0);
    }
}
