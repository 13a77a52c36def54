using ZorvaEngine;

// The game's background music: the last woken player is the one the menus
// start and stop. Without a player (or once it went with its scene, or
// without a sound source) both calls do nothing.
public class MusicPlayer : MonoBehaviour
{
    public AudioClip clip;

    public static MusicPlayer instance;

    void Awake()
    {
        instance = this;
    }

    public static void PlayMusic()
    {
        AudioSource source = SourceOfInstance();
        if (source == null)
            return;
        source.clip = instance.clip;
        source.Play();
    }

    public static void StopMusic()
    {
        AudioSource source = SourceOfInstance();
        if (source != null)
            source.Stop();
    }

    static AudioSource SourceOfInstance()
    {
        if (instance == null)
            return null;
        return instance.audio;
    }
}
