using System.Collections;
using System.IO;
using ZorvaEngine;

// On the host object of Tests/Fixtures/Player/BundleHostScene.bundle.txt,
// kept across levels: reads two packed bundles from Documents, creates a
// bundle of each in memory, plays the sound bundle's clip "Tone" on its own
// source, then loads the level the other bundle streams, and quits ten
// Updates after it is loaded. Each step is logged.
public class PlayerBundleHost : MonoBehaviour
{
    public string soundBundle;
    public string levelBundle;
    public string level;
    int m_UpdatesInLevel = -1;

    static void Log(string what)
    {
        Debug.Log("PlayerBundle: " + what);
    }

    static byte[] Read(string name)
    {
        return File.ReadAllBytes(Path.Combine(Application.persistentDataPath, name));
    }

    IEnumerator Start()
    {
        DontDestroyOnLoad(gameObject);
        AssetBundleCreateRequest sounds = AssetBundle.CreateFromMemory(Read(soundBundle));
        yield return sounds;
        AudioClip clip = sounds.assetBundle.Load("Tone", typeof(AudioClip)) as AudioClip;
        audio.clip = clip;
        audio.Play();
        Log("clip " + clip.name + " plays from frame " + Time.frameCount);

        AssetBundleCreateRequest levels = AssetBundle.CreateFromMemory(Read(levelBundle));
        yield return levels;
        Log("level bundle " + (levels.assetBundle != null) + " before loading " + level);
        Application.LoadLevel(level);
    }

    void OnLevelWasLoaded(int index)
    {
        Log("level " + index + " loaded, picture " + (GameObject.Find("Picture") != null));
        m_UpdatesInLevel = 0;
    }

    void Update()
    {
        if (m_UpdatesInLevel >= 0 && ++m_UpdatesInLevel == 10)
            Application.Quit();
    }
}
