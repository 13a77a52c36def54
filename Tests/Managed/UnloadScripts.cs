using ZorvaEngine;

// What the unloading tests let scripts hold on to: an object handed in by
// the host, and settings objects made here.
public class AssetKeeper : MonoBehaviour
{
    public static ZorvaEngine.Object s_Kept;
    public static Settings s_Settings;

    public void Keep(ZorvaEngine.Object kept)
    {
        s_Kept = kept;
    }

    // One settings object kept, one made and dropped at once.
    public void MakeSettings()
    {
        s_Settings = ScriptableObject.CreateInstance<Settings>();
        Settings dropped = ScriptableObject.CreateInstance<Settings>();
        Trace.Add("kept=" + s_Settings.GetInstanceID() + ";dropped=" + dropped.GetInstanceID() + ";");
    }

    public void Forget()
    {
        s_Kept = null;
        s_Settings = null;
    }
}

// A behaviour stored in a file; each new instance shows in the trace.
public class StoredScript : MonoBehaviour
{
    StoredScript()
    {
        Trace.Add("StoredScript.new");
    }
}

// A stored behaviour that names a prefab in a field: reading it loads the
// prefab, its transform and that transform's children.
public class PanelHolder : MonoBehaviour
{
    public GameObject panel;
}
