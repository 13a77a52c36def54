using ZorvaEngine;

// The one click that menus and the level share: the last woken copy plays
// its clip on its object's sound source.
public class ClickSound : MonoBehaviour
{
    public AudioClip clip;

    public static ClickSound instance;

    void Awake()
    {
        instance = this;
    }

    // A scene without a click (or whose click went with its scene, or has no
    // sound source) stays silent rather than failing the caller after it
    // has already asked for the next scene.
    public static void PlayShared()
    {
        AudioSource source = SharedSource();
        if (source == null)
            return;
        source.clip = instance.clip;
        source.Play();
    }

    public static void StopShared()
    {
        AudioSource source = SharedSource();
        if (source != null)
            source.Stop();
    }

    static AudioSource SharedSource()
    {
        if (instance == null)
            return null;
        return instance.audio;
    }

    void Update()
    {
    }
}
