using System;
using ZorvaEngine;

// Marks the tower prefab of the resources file.
public class PlayerTowerMarker : MonoBehaviour
{
}

// A scriptable object the probe creates.
public class PlayerBalance : ScriptableObject
{
    public int startingGold = 250;
}

// A player run's services: its resources, a scriptable object, preferences
// that outlive the run, and the system facts. The first run on a device home
// writes the preferences, the next reads them back. Each line begins
// "PlayerServicesProbe: "; the run quits after its first frame.
public class PlayerServicesProbe : MonoBehaviour
{
    static void Log(string line)
    {
        Debug.Log("PlayerServicesProbe: " + line);
    }

    void Start()
    {
        if (PlayerPrefs.HasKey("runs"))
        {
            Log("later run " + PlayerPrefs.GetInt("runs") + ": level " + PlayerPrefs.GetInt("level") + ", volume " +
                PlayerPrefs.GetFloat("volume") + ", player '" + PlayerPrefs.GetString("player") + "', level as float " +
                PlayerPrefs.GetFloat("level", -1.0f));
            PlayerPrefs.SetInt("runs", PlayerPrefs.GetInt("runs") + 1);
        }
        else
        {
            PlayerPrefs.SetInt("runs", 1);
            PlayerPrefs.SetInt("level", 7);
            PlayerPrefs.SetFloat("volume", 0.5f);
            PlayerPrefs.SetString("player", "Ada Lovelace");
            Log("first run wrote the preferences");
        }

        ZorvaEngine.Object tower = Resources.Load("Towers/CANNON");
        Log("resource " + (tower == null ? "null" : tower.name + " " + tower.GetType().Name));
        ZorvaEngine.Object marker = Resources.Load("towers/cannon", typeof(PlayerTowerMarker));
        Log("component " + (marker == null ? "null" : marker.name + " " + marker.GetType().Name));
        Log("towers " + Resources.LoadAll("towers", typeof(GameObject)).Length + " of " + Resources.LoadAll("", typeof(GameObject)).Length);

        PlayerBalance balance = ScriptableObject.CreateInstance<PlayerBalance>();
        Log("balance " + (balance == null ? "null" : balance.startingGold.ToString()));

        Log("os " + SystemInfo.operatingSystem);
        Log("processor " + SystemInfo.processorType + " x" + SystemInfo.processorCount + ", memory " + SystemInfo.systemMemorySize);
        Log("device " + SystemInfo.deviceModel + " | " + SystemInfo.deviceName + " | " + SystemInfo.deviceUniqueIdentifier);
        Log("graphics " + SystemInfo.graphicsDeviceName + " | " + SystemInfo.graphicsDeviceVendor + " | " + SystemInfo.graphicsDeviceVersion);
        Log("graphics memory " + SystemInfo.graphicsMemorySize + ", shader level " + SystemInfo.graphicsShaderLevel +
            ", vertex programs " + SystemInfo.supportsVertexPrograms + ", render textures " + SystemInfo.supportsRenderTextures +
            ", image effects " + SystemInfo.supportsImageEffects + ", fill rate " + SystemInfo.graphicsPixelFillrate);
        Application.Quit();
    }
}
