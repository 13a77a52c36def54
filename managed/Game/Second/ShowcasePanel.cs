using ZorvaEngine;

// The control panel of a viewing scene, in the screen's lower left: steps
// through named entries, re-creates the showcased object at a fixed spot,
// moves the main camera between two fixed views and sets the time scale
// from a slider.
public class ShowcasePanel : MonoBehaviour
{
    const string kNextSuffix = " (next)";
    const string kRespawnText = "Respawn";
    const string kNearViewText = "Near view";
    const string kFarViewText = "Far view";
    const string kTimeScaleText = "Time scale";
    const string kSecondSliderText = "Second setting";

    static readonly Vector3 kSpawnPosition = new Vector3(-7.0f, -12.0f, 48.0f);
    static readonly Vector3 kNearViewPosition = new Vector3(0.0f, 0.0f, -7.0f);
    static readonly Vector3 kNearViewAngles = new Vector3(13.5f, 0.0f, 0.0f);
    static readonly Vector3 kFarViewPosition = new Vector3(0.0f, -8.664466f, 31.38269f);
    static readonly Vector3 kFarViewAngles = new Vector3(1.213462f, 0.0f, 0.0f);

    public Object current;
    public Object[] showcaseEntries;
    public Object showcasePrefab;
    public GameObject showcased;
    public Rect panelArea;
    public int index = -1;
    public float timeScaleSetting = 1.0f;
    // Nothing reads it.
    public float secondSetting = 1.0f;
    // The game time of the last re-creation in whole seconds.
    public int lastSpawnSecond = -1000;

    void Start()
    {
        Initialise();
    }

    void OnGUI()
    {
        DrawPanel();
    }

    void Update()
    {
        UpdateFrame();
    }

    public void Initialise()
    {
        Respawn();
        if (current)
            index = 0;
        else
            NextEntry();
    }

    public void NextEntry()
    {
        if (index >= showcaseEntries.Length - 1)
            index = 0;
        else
            index = index + 1;
        current = showcaseEntries[index];
    }

    public void Respawn()
    {
        if (showcased)
            Destroy(showcased);
        showcased = (GameObject)Instantiate(showcasePrefab, kSpawnPosition, Quaternion.identity);
        lastSpawnSecond = (int)Time.time;
    }

    static void PlaceMainCamera(Vector3 position, Vector3 angles)
    {
        Transform view = Camera.main.transform;
        view.position = position;
        view.eulerDegrees = angles;
    }

    public void DrawPanel()
    {
        panelArea = new Rect(7.0f, (float)(Screen.height - 180), 250.0f, 200.0f);
        GUILayout.BeginArea(panelArea);
        GUILayout.BeginVertical();
        if (GUILayout.Button(current.name + kNextSuffix))
            NextEntry();
        if (GUILayout.Button(kRespawnText))
            Respawn();
        if (GUILayout.Button(kNearViewText))
            PlaceMainCamera(kNearViewPosition, kNearViewAngles);
        if (GUILayout.Button(kFarViewText))
            PlaceMainCamera(kFarViewPosition, kFarViewAngles);
        GUILayout.Label(kTimeScaleText);
        timeScaleSetting = GUILayout.HorizontalSlider(timeScaleSetting, 0.0f, 1.0f);
        GUILayout.Label(kSecondSliderText);
        secondSetting = GUILayout.HorizontalSlider(secondSetting, 0.0f, 1.0f);
        GUILayout.EndVertical();
        GUILayout.EndArea();
    }

    // Held only in the first half second of game time after start-up
    // (lastSpawnSecond is -1000 until then); afterwards the slider reaches
    // the time scale within a frame, also after a re-creation made while
    // time stood still.
    public void UpdateFrame()
    {
        if ((float)((double)Time.time + (double)lastSpawnSecond) > 0.5f)
            Time.timeScale = timeScaleSetting;
    }
}
