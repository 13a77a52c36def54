using System;
using System.Collections.Generic;
using System.Globalization;
using ZorvaEngine;

// The board touch scene's start object and witness: begins the level after
// a countdown of two, links the next-wave button, and logs with the frame
// number every change of the HUD's money, every event on the level's hub,
// the placed units (kind and cell), each unit's range, the open panel with
// its lines, the pause and speed flags with the toggles' looks, the
// next-wave button, and the first walking unit's place in every frame.
public class BoardTouchProbe : MonoBehaviour, GameEventListener
{
    int frames;
    GameController controller;
    readonly Dictionary<string, string> last = new Dictionary<string, string>();

    void Start()
    {
        controller = GameObject.Find(SavedProgress.ControllerObjectName).GetComponent<GameController>();
        controller.ShowHud();
        controller.StartSetUp(2);
        controller.LinkHelperObject();
        controller.hub.AddListener(this);
    }

    public void OnGameEvent(GameEvent e)
    {
        if (e.type == GameEvent.Placed || e.type == GameEvent.Replaced || e.type == GameEvent.Removed || e.type == GameEvent.BoardChanged)
            Debug.Log("BoardTouch: event " + e.type + " kind " + e.kind + " new " + e.newKind + " at frame " + (frames + 1));
    }

    static string N(float v)
    {
        return v.ToString("0.###", CultureInfo.InvariantCulture);
    }

    // The touch point (from the screen's top left) over the object.
    static string TouchPoint(GameObject go)
    {
        Vector3 s = Camera.main.WorldToScreenPoint(go.transform.position);
        return N(s.x) + "," + N(Screen.height - s.y);
    }

    void Note(string key, string now)
    {
        string was;
        if (last.TryGetValue(key, out was) && was == now)
            return;
        last[key] = now;
        Debug.Log("BoardTouch: " + key + " " + now + " at frame " + frames);
    }

    void LateUpdate()
    {
        ++frames;
        Note("money", controller.moneyText.guiText.text);
        string units = "";
        string ranges = "";
        foreach (PlacedUnit u in (PlacedUnit[])ZorvaEngine.Object.FindObjectsOfType(typeof(PlacedUnit)))
        {
            if (!u.gameObject.name.EndsWith("(Clone)"))
                continue;
            Vector2 cell = MapGrid.WorldToCell(new Vector2(u.transform.position.x, u.transform.position.y));
            units += (units == "" ? "" : ",") + u.GetType() + "@" + cell.x + "," + cell.y;
            Transform range = u.transform.Find("Plate/Range");
            if (range != null)
                ranges += (ranges == "" ? "" : ",") + (range.gameObject.renderer.enabled ? "shown" : "hidden")
                          + (range.gameObject.renderer.sharedMaterial.primaryColor == GameConstants.PlaceableTint() ? " tinted" : "");
        }
        Note("units", units);
        Note("ranges", ranges);
        string panel = "closed";
        foreach (UnitPanel p in (UnitPanel[])ZorvaEngine.Object.FindObjectsOfType(typeof(UnitPanel)))
        {
            if (!p.gameObject.name.EndsWith("(Clone)") || p.leftNameLine == null)
                continue;
            panel = "open " + p.mode + " buttons at " + TouchPoint(p.leftBuyButton) + " " + TouchPoint(p.rightBuyButton);
            foreach (GameObject line in new[] { p.leftNameLine, p.leftCostLine, p.leftIntStatLine, p.leftFloatStatLine, p.rightNameLine,
                                                p.rightCostLine, p.rightIntStatLine, p.rightFloatStatLine })
                panel += " [" + line.guiText.text + "]";
        }
        Note("panel", panel);
        GameObject pause = GameObject.Find("PauseToggle");
        Note("paused", PauseToggle.paused + " " + pause.renderer.sharedMaterial.name);
        Note("fast", SpeedToggle.fastMode.ToString());
        Note("next wave button", GameObject.Find("NextWaveButton").renderer.enabled ? "shown" : "hidden");
        Note("ready", controller.readyForNextWave.ToString());
        Note("walkers", WaveUnit.allUnits.Count.ToString());
        foreach (WaveUnit w in WaveUnit.allUnits)
        {
            Debug.Log("BoardTouch: walker " + N(w.transform.position.x) + " " + N(w.transform.position.y) + " at frame " + frames);
            break;
        }
    }
}
