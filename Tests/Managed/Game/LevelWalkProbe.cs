using System.Collections.Generic;
using System.Globalization;
using ZorvaEngine;

// The level walk scene's start object and witness: begins the level as the
// level scene's start object does (resumed on its own level when the
// device home holds one in progress), then logs the grid's route once it has one (as cells),
// where every walking unit stands on each fifteenth frame with its type and
// the lower-left corner of the sheet frame its quad shows, how many walk,
// each escape (the running wave's count of lost lives), and each change of the lives the
// HUD shows and of the level's mode (a won or lost end), each with the
// frame number.
public class LevelWalkProbe : MonoBehaviour
{
    int frames;
    string lives = "";
    bool routeLogged;
    GameController controller;
    PersistentSettings keeper;
    string mode;
    int lost;
    int walking;

    static string R(float f)
    {
        return f.ToString("R", CultureInfo.InvariantCulture);
    }

    void Start()
    {
        keeper = GameObject.Find(SavedProgress.KeeperObjectName).GetComponent<PersistentSettings>();
        // As the menu's continue button: a level left in progress resumes,
        // on its own level.
        if (SavedProgress.Instance.gameInProgress)
        {
            keeper.sceneMode = GameConstants.resumeMode;
            keeper.chosenLevel = SavedProgress.Instance.currentLevel;
        }
        mode = keeper.sceneMode;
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
                Vector2 uv = unit.quad == null ? WaveUnit.noFrame : unit.quad.lowerLeftUV;
                Debug.Log("LevelWalk: frame " + frames + " unit " + unit.unitType + " " + R(p.x) + " " + R(p.y) + " " + R(uv.x) + " " + R(uv.y));
            }
        }
        if (WaveUnit.allUnits.Count != walking)
            Debug.Log("LevelWalk: walking " + WaveUnit.allUnits.Count + " at frame " + frames);
        walking = WaveUnit.allUnits.Count;
        if (GameState.livesLostThisWave != lost && GameState.livesLostThisWave > 0)
            Debug.Log("LevelWalk: escaped " + GameState.livesLostThisWave + " at frame " + frames);
        lost = GameState.livesLostThisWave;
        if (keeper.sceneMode != mode)
            Debug.Log("LevelWalk: mode " + keeper.sceneMode + " at frame " + frames + " unlocked " + keeper.unlockedLevels);
        mode = keeper.sceneMode;
        string now = controller.livesText.guiText.text;
        if (now != lives)
            Debug.Log("LevelWalk: lives " + now + " at frame " + frames);
        lives = now;
    }
}
