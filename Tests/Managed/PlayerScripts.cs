using System.IO;
using ZorvaEngine;

// Scripts of the player program's tests (Tests/Classes/Main), built into
// the test bundles' Game.dll. Each tells what it saw on the console, where
// the test reads it back; the updates are counted by the script itself.

// Quits in its fifth Update.
public class PlayerQuitsOnFrame : MonoBehaviour
{
    int m_Updates;

    void Update()
    {
        ++m_Updates;
        Debug.Log("PlayerQuitsOnFrame: Update " + m_Updates);
        if (m_Updates == 5)
            Application.Quit();
    }

    void OnApplicationQuit()
    {
        Debug.Log("PlayerQuitsOnFrame: OnApplicationQuit after Update " + m_Updates);
    }
}

// Reports each pause and resume, and whether the player preferences have
// reached their store file under the device's home by then.
public class PlayerPauseProbe : MonoBehaviour
{
    int m_Updates;

    void Start()
    {
        Debug.Log("PlayerPauseProbe: Start, preferences stored: " + PreferencesStored());
    }

    void Update()
    {
        ++m_Updates;
    }

    void OnApplicationPause(bool paused)
    {
        Debug.Log("PlayerPauseProbe: OnApplicationPause(" + paused + ") after Update " + m_Updates +
                  ", preferences stored: " + PreferencesStored());
    }

    // The device keeps the user defaults in
    // <home>/Library/Preferences/<bundle identifier>.prefs, beside Documents.
    static bool PreferencesStored()
    {
        string home = Path.GetDirectoryName(Application.persistentDataPath.TrimEnd('/'));
        return File.Exists(Path.Combine(home, "Library/Preferences/com.zorva.game.prefs"));
    }
}

// Asks for a screenshot in its third Update.
public class PlayerTakesScreenshot : MonoBehaviour
{
    int m_Updates;

    void Update()
    {
        ++m_Updates;
        if (m_Updates == 3)
        {
            Application.CaptureScreenshot("shot.png");
            Debug.Log("PlayerTakesScreenshot: requested in Update 3");
        }
    }
}
