using System;
using System.Collections.Generic;
using System.Globalization;
using ZorvaEngine;

// A small physics scene of the board's touch scripts for the native touch
// tests, on the tap scene's camera and unit cubes (a main camera at
// (0, 0, -10) looking along +z). One object per ';':
//   "camera" | "controller" | "NAME X Y Z CLASS [hidden]"
// CLASS is the script on the cube: PauseToggle, SpeedToggle,
// NextWaveButton, TouchLoadLevel, NamedLoadLevel (aimed at objects named
// "StartBoard"), UnitTouch (the cube is a unit of kind 11 with its range
// and buttons), UnitSellButton (the cube is a button two levels below a
// unit of kind 11) or none. "controller" makes the level controller with
// an open board, and a note of its hub's events.
public static class BoardTapScene
{
    static Checks s_Checks;
    static EventNote s_Note;
    static GameController s_Controller;

    static Checks Made()
    {
        if (s_Checks == null)
            s_Checks = new Checks();
        return s_Checks;
    }

    public static string Build(string spec)
    {
        foreach (string part in spec.Split(';'))
        {
            string[] w = part.Trim().Split(new char[] { ' ' }, StringSplitOptions.RemoveEmptyEntries);
            if (w.Length == 0)
                continue;
            if (w[0] == "camera")
            {
                string camera = TapScene.Build("camera");
                if (camera != "")
                    return camera;
                continue;
            }
            if (w[0] == "controller")
            {
                MapGrid grid;
                s_Controller = BoardTouchSupport.Controller(Made(), out grid, out s_Note);
                continue;
            }
            if (w.Length < 5)
                return "bad part: " + part;
            string cube = TapScene.Build("button " + w[0] + " " + w[1] + " " + w[2] + " " + w[3]);
            if (cube != "")
                return cube;
            GameObject go = GameObject.Find(w[0]);
            ZorvaEngine.Object.DestroyImmediate(go.GetComponent<TouchButton>());
            string failure = AddScript(go, w[4]);
            if (failure != "")
                return failure;
            if (Array.IndexOf(w, "hidden") > 0)
                go.renderer.enabled = false;
        }
        return "";
    }

    static string AddScript(GameObject go, string className)
    {
        Checks c = Made();
        switch (className)
        {
            case "none":
                return "";
            case "PauseToggle":
            {
                PauseToggle toggle = go.AddComponent<PauseToggle>();
                toggle.pausedMaterial = BoardToggleTests.Look("paused");
                toggle.runningMaterial = BoardToggleTests.Look("running");
                go.renderer.sharedMaterial = toggle.runningMaterial;
                return "";
            }
            case "SpeedToggle":
                go.AddComponent<SpeedToggle>();
                return "";
            case "NextWaveButton":
                go.AddComponent<NextWaveButton>().SetController(s_Controller);
                return "";
            case "TouchLoadLevel":
                go.AddComponent<TouchLoadLevel>();
                return "";
            case "NamedLoadLevel":
                go.AddComponent<NamedLoadLevel>().targetName = "StartBoard";
                return "";
            case "UnitTouch":
            {
                go.AddComponent<PlacedUnit>().SetType(11);
                BoardTouchSupport.Shown(c, UnitTouch.RangeName, go.transform).renderer.sharedMaterial = BoardToggleTests.Look("range");
                BoardTouchSupport.Shown(c, UnitTouch.FirstButtonName, go.transform);
                BoardTouchSupport.Shown(c, UnitTouch.FirstOfferButtonName, go.transform);
                go.AddComponent<UnitTouch>().ApplyTouch(false);
                return "";
            }
            case "UnitSellButton":
            {
                GameObject unit = c.Make(go.name + "Unit");
                unit.AddComponent<PlacedUnit>().SetType(11);
                GameObject holder = c.Make(go.name + "Holder");
                holder.transform.parent = unit.transform;
                go.transform.parent = holder.transform;
                go.AddComponent<UnitSellButton>();
                return "";
            }
        }
        return "no board script " + className;
    }

    // "paused": the pause flag and the toggle's look; "fast": fast mode and
    // the renderer of NAME; "shown NAME": a unit's range and buttons;
    // "sales": the money refunded and the units left; "events": the
    // controller's hub; "wave NAME": the controller's ready flag and the
    // renderer of NAME.
    public static string Probe(string what)
    {
        string[] w = what.Split(' ');
        switch (w[0])
        {
            case "paused":
            {
                GameObject go = GameObject.Find(w[1]);
                return PauseToggle.paused + " " + go.renderer.sharedMaterial.name;
            }
            case "fast":
                return SpeedToggle.fastMode + " " + GameObject.Find(w[1]).renderer.enabled;
            case "shown":
            {
                string s = "";
                foreach (string name in w[1].Split(','))
                {
                    GameObject unit = GameObject.Find(name);
                    s += (s == "" ? "" : ",") + name + " ";
                    foreach (Transform child in new[] { unit.transform.Find(UnitTouch.RangeName), unit.transform.Find(UnitTouch.FirstButtonName),
                                                        unit.transform.Find(UnitTouch.FirstOfferButtonName) })
                        s += child.gameObject.renderer.enabled ? "1" : "0";
                }
                return s;
            }
            case "sales":
                return GameState.moneyThisWave + " " + ZorvaEngine.Object.FindObjectsOfType(typeof(PlacedUnit)).Length;
            case "events":
                return s_Note == null ? "no controller" : s_Note.Joined();
            case "wave":
                return s_Controller.readyForNextWave + " " + GameObject.Find(w[1]).renderer.enabled;
        }
        return "no probe " + what;
    }

    // Every event of the controller's hub said in the log from now on.
    public static string LogEvents()
    {
        s_Controller.hub.AddListener(new EventLogger());
        return "";
    }

    public static string SetPaused(string paused)
    {
        PauseToggle.paused = paused == "1";
        return "";
    }

    public static string SetReady(string ready)
    {
        s_Controller.readyForNextWave = ready == "1";
        return "";
    }

    public static string Clear()
    {
        TapScene.Clear();
        string failures = "";
        if (s_Checks != null)
            failures = BoardToggleTests.Done(s_Checks);
        s_Checks = null;
        s_Note = null;
        s_Controller = null;
        GameStatics.SetRunningController(null);
        PauseToggle.paused = false;
        PauseToggle.resetLook = false;
        SpeedToggle.ResetSpeed();
        BoardTouchSupport.SetFunds(0, 0);
        return failures;
    }
}

public class EventLogger : GameEventListener
{
    public void OnGameEvent(GameEvent e)
    {
        Debug.Log("game event " + e.type);
    }
}
