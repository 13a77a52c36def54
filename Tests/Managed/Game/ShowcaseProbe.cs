using System.Collections.Generic;
using ZorvaEngine;
using Object = ZorvaEngine.Object;

// Sets up and reads the showcase panel on its own game object for the
// native tests: entries, a prefab, the sliders' values, the panel's
// operations, the main camera's pose.
public class ShowcaseProbe : MonoBehaviour
{
    List<Object> m_Made = new List<Object>();
    GameObject[] m_Entries = new GameObject[0];

    ShowcasePanel Panel
    {
        get { return GetComponent<ShowcasePanel>(); }
    }

    GameObject Make(string name)
    {
        GameObject made = new GameObject(name);
        m_Made.Add(made);
        return made;
    }

    // (entry count, preset entry or -1, prefab: 0 none, 1 a game object,
    // 2 an object that is not one)
    public double[] Configure(double[] a)
    {
        m_Entries = new GameObject[(int)a[0]];
        for (int i = 0; i < m_Entries.Length; ++i)
            m_Entries[i] = Make("Entry" + i);
        ShowcasePanel panel = Panel;
        panel.showcaseEntries = m_Entries;
        panel.current = a[1] >= 0 ? m_Entries[(int)a[1]] : null;
        SetPrefab(new double[] { a[2] });
        return new double[0];
    }

    public double[] SetPrefab(double[] a)
    {
        ShowcasePanel panel = Panel;
        if (a[0] == 0)
            panel.showcasePrefab = null;
        else if (a[0] == 1)
            panel.showcasePrefab = Make("ShowcasePrefab");
        else
            panel.showcasePrefab = Make("NotAPrefab").transform;
        return new double[0];
    }

    int EntryIndex(Object o)
    {
        if (o == null)
            return -1;
        for (int i = 0; i < m_Entries.Length; ++i)
            if (o == m_Entries[i])
                return i;
        return -2;
    }

    // index, current entry (-1 none), lastSpawnSecond, the two settings,
    // the showcased instance's ID (0 none), position, rotation, and the
    // panel's area.
    public double[] State(double[] a)
    {
        ShowcasePanel panel = Panel;
        GameObject shown = panel.showcased;
        Vector3 p = shown ? shown.transform.position : Vector3.zero;
        Quaternion q = shown ? shown.transform.rotation : new Quaternion(0, 0, 0, 0);
        Rect r = panel.panelArea;
        return new double[] {
            panel.index, EntryIndex(panel.current), panel.lastSpawnSecond, panel.timeScaleSetting, panel.secondSetting,
            shown ? shown.GetInstanceID() : 0, p.x, p.y, p.z, q.x, q.y, q.z, q.w, r.x, r.y, r.width, r.height,
        };
    }

    public double[] Next(double[] a)
    {
        Panel.NextEntry();
        return new double[0];
    }

    // Traces what the re-creation raised, if anything.
    public double[] Respawn(double[] a)
    {
        ShowcasePanel panel = Panel;
        GameTrace.Add("respawn: " + GameTrace.Raised(delegate { panel.Respawn(); }));
        return new double[0];
    }

    public double[] SetSliders(double[] a)
    {
        Panel.timeScaleSetting = (float)a[0];
        Panel.secondSetting = (float)a[1];
        return new double[0];
    }

    public double[] CameraPose(double[] a)
    {
        Transform view = Camera.main.transform;
        Vector3 p = view.position;
        Vector3 e = view.eulerDegrees;
        return new double[] { p.x, p.y, p.z, e.x, e.y, e.z };
    }

    public double[] Cleanup(double[] a)
    {
        foreach (Object o in m_Made)
            if (o)
                DestroyImmediate(o);
        m_Made.Clear();
        return new double[0];
    }
}
