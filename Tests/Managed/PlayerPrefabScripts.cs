using ZorvaEngine;

// Logs, with its game object's name, its start-up messages and the first
// per-frame, visibility and will-render message it receives.
public class PlayerPrefabProbe : MonoBehaviour
{
    bool m_Updated, m_Visible, m_WillRender;

    static void Log(string what)
    {
        Debug.Log("PlayerPrefab: " + what);
    }

    void Awake()
    {
        Log("Awake " + gameObject.name);
    }

    void OnEnable()
    {
        Log("OnEnable " + gameObject.name);
    }

    void Start()
    {
        Log("Start " + gameObject.name);
    }

    void Update()
    {
        if (m_Updated)
            return;
        m_Updated = true;
        Log("Update " + gameObject.name);
    }

    void OnBecameVisible()
    {
        if (m_Visible)
            return;
        m_Visible = true;
        Log("OnBecameVisible " + gameObject.name);
    }

    void OnWillRenderObject()
    {
        if (m_WillRender)
            return;
        m_WillRender = true;
        Log("OnWillRenderObject " + gameObject.name);
    }
}

// Clones its prefab at x = -3 in its second Update and at x = 3 in its
// fifth, looks for the prefab by name and counts the probes that take part
// in the scene, and quits in its quitFrame-th Update.
public class PlayerPrefabSpawner : MonoBehaviour
{
    public GameObject prefab;
    public int quitFrame = 10;
    int m_Frame;

    static void Log(string what)
    {
        Debug.Log("PlayerPrefab: " + what);
    }

    void Spawn(int x)
    {
        GameObject clone = (GameObject)Instantiate(prefab, new Vector3(x, 0, 0), Quaternion.identity);
        Log("spawned " + clone.name + " at " + x);
    }

    void Update()
    {
        ++m_Frame;
        if (m_Frame == 2)
            Spawn(-3);
        if (m_Frame == 5)
            Spawn(3);
        if (m_Frame == quitFrame)
        {
            GameObject found = GameObject.Find(prefab.name);
            Log("find " + prefab.name + " " + (found == null ? "null" : found.name));
            Log("probes in the scene " + FindObjectsOfType(typeof(PlayerPrefabProbe)).Length);
            Application.Quit();
        }
    }
}
