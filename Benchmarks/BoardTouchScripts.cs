using System;
using System.Collections.Generic;
using ZorvaEngine;

// A board of placed units for the touch benchmarks: 400 box colliders, 50
// of them units with their touch script, range and buttons, and a main
// camera whose ray through the pointer passes through eight of them; and an
// open unit panel of two offers.
public class BoardTouchBench : MonoBehaviour
{
    const int Colliders = 400;
    const int Touchables = 50;

    readonly List<UnitTouch> touches = new List<UnitTouch>();
    UnitPanel panel;
    Ray ray;

    static Material look;

    static GameObject Part(string name, Transform parent)
    {
        GameObject go = new GameObject(name);
        go.AddComponent("MeshRenderer");
        go.renderer.sharedMaterial = look;
        go.transform.parent = parent;
        return go;
    }

    // The colliders in a 20 x 20 grid across the view, eight more of them
    // stacked along the pointer's ray; every eighth a unit.
    public int Prepare(int unused)
    {
        look = new Material("Shader \"Bench/Look\" { Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) } SubShader { Pass { } } }");
        GameObject cam = new GameObject("Main Camera");
        cam.AddComponent("Camera");
        cam.tag = "MainCamera";
        cam.transform.position = new Vector3(0, 0, -10);
        ray = Camera.main.ScreenPointToRay(new Vector3(Input.mousePosition.x, Input.mousePosition.y, 10f));
        for (int i = 0; i < Colliders; ++i)
        {
            GameObject go = new GameObject("Collider" + i);
            if (i < 8)
                go.transform.position = ray.origin + ray.direction * (12f + 2f * i);
            else
                go.transform.position = new Vector3((i % 20) - 10f, (i / 20) - 10f, 2f);
            go.AddComponent("BoxCollider");
            go.AddComponent("MeshRenderer");
            if (i % 8 != 0)
                continue;
            go.AddComponent<PlacedUnit>().SetType(11);
            Part(UnitTouch.RangeName, go.transform);
            Part(UnitTouch.FirstButtonName, go.transform);
            Part(UnitTouch.FirstOfferButtonName, go.transform);
            Part(UnitTouch.SecondOfferButtonName, go.transform);
            touches.Add(go.AddComponent<UnitTouch>());
        }
        MakePanel();
        return touches.Count == Touchables ? 1 : 0;
    }

    void MakePanel()
    {
        GameObject root = new GameObject(UnitPanel.RootName);
        for (int i = 0; i < UnitPanel.PartNames.Length; ++i)
        {
            if (i < 8)
                new GameObject(UnitPanel.PartNames[i], typeof(GUIText)).transform.parent = root.transform;
            else
                Part(UnitPanel.PartNames[i], root.transform);
        }
        GameObject unit = new GameObject("PanelUnit");
        unit.AddComponent<PlacedUnit>().SetType(11);
        GameObject first = new GameObject("Offer1");
        first.AddComponent<PlacedUnit>().SetType(12);
        GameObject second = new GameObject("Offer2");
        second.AddComponent<PlacedUnit>().SetType(14);
        panel = new GameObject("Panel").AddComponent<UnitPanel>();
        panel.enabled = false;
        // Its start finds its parts; kept off, it is refreshed by hand.
        panel.FindParts();
        panel.Show(UnitPanel.TwoOfferMode, unit, first, second);
    }

    // n release frames: each unit's touch script armed by a touch-down, then
    // its release check against the board.
    public int ReleaseFrames(int n)
    {
        int shown = 0;
        for (int f = 0; f < n; ++f)
        {
            foreach (UnitTouch t in touches)
            {
                t.pressed = true;
                t.HandleTouch();
                shown += t.showNext ? 0 : 1;
            }
        }
        return shown;
    }

    // The physics kit's all-hits query for the same ray, once per script.
    public int DirectQueries(int n)
    {
        int hits = 0;
        for (int f = 0; f < n; ++f)
            for (int i = 0; i < Touchables; ++i)
                hits += Physics.RaycastAll(ray, float.PositiveInfinity).Length;
        return hits;
    }

    public int PanelRefreshes(int n)
    {
        for (int f = 0; f < n; ++f)
            panel.RefreshTexts();
        return panel.firstAffordable ? 1 : 0;
    }

    // Managed bytes one call of the step takes, over n calls after a full
    // collection.
    static int BytesOf(Action step, int n)
    {
        GC.Collect();
        long before = GC.GetTotalMemory(false);
        for (int i = 0; i < n; ++i)
            step();
        long after = GC.GetTotalMemory(false);
        return (int)((after - before) / n);
    }

    public int ReleaseFrameBytes(int n)
    {
        return BytesOf(() => ReleaseFrames(1), n);
    }

    public int DirectQueryBytes(int n)
    {
        return BytesOf(() => DirectQueries(1), n);
    }

    public int PanelRefreshBytes(int n)
    {
        return BytesOf(() => PanelRefreshes(1), n);
    }

    // How many hits the pointer's ray has.
    public int HitCount(int unused)
    {
        return Physics.RaycastAll(ray, float.PositiveInfinity).Length;
    }
}
