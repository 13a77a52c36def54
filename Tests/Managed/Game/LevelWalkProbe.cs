using System.Collections.Generic;
using System.Globalization;
using ZorvaEngine;

// The level walk scene's start object and witness: begins the level as the
// level scene's start object does, then logs the grid's route once it has
// one (as cells), where every walking unit stands on each fifteenth frame,
// and each change of the lives the HUD shows, each with the frame number.
public class LevelWalkProbe : MonoBehaviour
{
    int frames;
    string lives = "";
    bool routeLogged;
    GameController controller;

    static string R(float f)
    {
        return f.ToString("R", CultureInfo.InvariantCulture);
    }

    void Start()
    {
        controller = GameObject.Find(SavedProgress.ControllerObjectName).GetComponent<GameController>();
        controller.BeginLevel();
    }

    void LateUpdate()
    {
        ++frames;
        MapGrid grid = controller.grid as MapGrid;
        if (!routeLogged && grid != null && grid.CurrentPath != null)
        {
            List<string> cells = new List<string>();
            foreach (Vector2 p in grid.CurrentPath)
            {
                Vector2 cell = MapGrid.WorldToCell(p);
                cells.Add((int)cell.x + "," + (int)cell.y);
            }
            Debug.Log("LevelWalk: route " + string.Join(" ", cells.ToArray()));
            routeLogged = true;
        }
        if (frames % 15 == 0)
        {
            foreach (WaveUnit unit in WaveUnit.allUnits)
            {
                Vector3 p = unit.transform.position;
                Debug.Log("LevelWalk: frame " + frames + " unit " + R(p.x) + " " + R(p.y));
            }
        }
        string now = controller.livesText.guiText.text;
        if (now != lives)
            Debug.Log("LevelWalk: lives " + now + " at frame " + frames);
        lives = now;
    }
}
