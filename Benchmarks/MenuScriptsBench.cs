using System;
using ZorvaEngine;

// The managed side of the menus' benchmarks.
// Taps: 20 game buttons among 50 box colliders in front of the main
// camera, whose centre ray (the mouse is at the screen's centre) passes
// through 5 of the buttons; a tap frame is every button's tap test in its
// test frame, against the same 20 ray queries made from one script; an
// idle frame is every button's per-frame work without a touch.
// The list: the game's scrolling list against the same 120 boxes at fixed
// rectangles in the same scroll area.
public class MenuBenchButton : TouchButton
{
    public static int presses;

    public override void OnPressed(RaycastHit hit)
    {
        ++presses;
    }

    public override void OnFrame()
    {
    }

    public override void OnSetUp()
    {
    }
}

public class MenuTapBench : MonoBehaviour
{
    const int Buttons = 20;
    const int Colliders = 50;
    MenuBenchButton[] buttons;

    static Mesh UnitCube()
    {
        Mesh mesh = new Mesh();
        Vector3[] corners = new Vector3[8];
        for (int i = 0; i < 8; ++i)
            corners[i] = new Vector3((i & 1) - 0.5f, ((i >> 1) & 1) - 0.5f, ((i >> 2) & 1) - 0.5f);
        mesh.vertices = corners;
        mesh.triangles = new int[] { 0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7 };
        mesh.RecalculateBounds();
        return mesh;
    }

    // The scene: box i stands at column i % 10, row i / 10 of a grid 2
    // units apart, 10 units and more in front of the camera; buttons are
    // the first 20, and every fourth button sits on the centre ray.
    public int Prepare(int unused)
    {
        Mesh cube = UnitCube();
        buttons = new MenuBenchButton[Buttons];
        for (int i = 0; i < Colliders; ++i)
        {
            GameObject go = new GameObject("Box" + i);
            bool onRay = i < Buttons && i % 4 == 0;
            go.transform.position = onRay ? new Vector3(0, 0, 10 + i) : new Vector3(2 * (i % 10) - 9, 2 * (i / 10) - 5, 12);
            ((MeshFilter)go.AddComponent("MeshFilter")).mesh = cube;
            go.AddComponent("MeshRenderer");
            go.AddComponent("BoxCollider");
            if (i < Buttons)
                buttons[i] = go.AddComponent<MenuBenchButton>();
        }
        return 0;
    }

    public int TapFrames(int n)
    {
        for (int round = 0; round < n; ++round)
            for (int i = 0; i < Buttons; ++i)
            {
                MenuBenchButton b = buttons[i];
                b.armed = true;
                b.CheckTouch();
                b.OnFrame();
            }
        return MenuBenchButton.presses;
    }

    // The reference: the same 20 ray queries, on one ray, from one script.
    public int RayQueries(int n)
    {
        Ray ray = Camera.main.ScreenPointToRay(new Vector3(Screen.width * 0.5f, Screen.height * 0.5f, TouchButton.TapScreenDepth));
        int hits = 0;
        for (int round = 0; round < n; ++round)
            for (int i = 0; i < Buttons; ++i)
                hits += Physics.RaycastAll(ray, float.PositiveInfinity).Length;
        return hits;
    }

    // The two lists on objects of their own, each with its styles; their
    // behaviours' instance ids for the native side to hand to the GUI.
    public static int listID, fixedID;

    public int PrepareLists(int unused)
    {
        GameObject listObject = new GameObject("List");
        ScrollListScreen list = listObject.AddComponent<ScrollListScreen>();
        listObject.AddComponent<ListBenchSetUp>().Configure(0);
        GameObject fixedObject = new GameObject("FixedList");
        FixedListBench fixedList = fixedObject.AddComponent<FixedListBench>();
        fixedObject.AddComponent<ListBenchSetUp>().Configure(0);
        listID = list.GetInstanceID();
        fixedID = fixedList.GetInstanceID();
        return 0;
    }

    public int ListID(int unused)
    {
        return listID;
    }

    public int FixedID(int unused)
    {
        return fixedID;
    }

    public int IdleFrames(int n)
    {
        for (int round = 0; round < n; ++round)
            for (int i = 0; i < Buttons; ++i)
            {
                MenuBenchButton b = buttons[i];
                b.CheckTouch();
                b.OnFrame();
            }
        return MenuBenchButton.presses;
    }
}

// The same 40 rows' 120 boxes as the game's list, at fixed rectangles of
// the layout's sizes, in the same scroll area.
public class FixedListBench : MonoBehaviour
{
    public GUIStyle style;
    public Texture picture;
    public Vector2 scrollPosition;

    void OnGUI()
    {
        float width = Screen.width, height = Screen.height;
        scrollPosition = GUI.OpenScrollArea(new Rect(0f, 0f, width, height), scrollPosition, new Rect(0f, 0f, width, 4f * height));
        for (int row = 1; row <= ScrollListScreen.RowCount; ++row)
        {
            float top = 50f * (row - 1);
            GUI.Box(new Rect(0f, top, 120f, 30f), ScrollListScreen.FirstText(row), style);
            GUI.Box(new Rect(0f, top + 30f, 120f, 20f), ScrollListScreen.SecondText(row), style);
            GUI.Box(new Rect(120f, top, 100f, 50f), picture, style);
        }
        GUI.CloseScrollArea();
    }
}

// Gives the game's list and the fixed list the same styles: boxes of the
// layout's sizes with a picture background.
public class ListBenchSetUp : MonoBehaviour
{
    public int Configure(int unused)
    {
        Texture2D background = new Texture2D(16, 16);
        Texture2D picture = new Texture2D(8, 8);
        ScrollListScreen list = GetComponent<ScrollListScreen>();
        if (list != null)
        {
            list.firstTextStyle = Sized(background, 120, 30);
            list.secondTextStyle = Sized(background, 120, 20);
            list.pictureStyle = Sized(background, 100, 50);
            list.picture = picture;
        }
        FixedListBench fixedList = GetComponent<FixedListBench>();
        if (fixedList != null)
        {
            fixedList.style = Sized(background, 0, 0);
            fixedList.picture = picture;
        }
        return 0;
    }

    static GUIStyle Sized(Texture2D background, float width, float height)
    {
        GUIStyle style = new GUIStyle();
        style.normal.background = background;
        style.fixedWidth = width;
        style.fixedHeight = height;
        style.alignment = TextAnchor.UpperRight;
        return style;
    }
}
