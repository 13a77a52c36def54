using System;
using System.Collections.Generic;
using ZorvaEngine;

// Sets a level up on whatever the store held, for the fuzz target of the
// stored progress: the progress as loaded, a resumed level 9 with its
// layout, and the restore of its board. Answers what is wrong with the
// result (empty when nothing is): an error out of the restore, a level that
// cannot end, a restored unit off the board or on the route's last way
// through, more units than were stored.
public static class LevelRestoreProbe
{
    static PersistentSettings keeper;
    static GameController controller;
    static GameObject prefab;
    static readonly List<GameObject> restored = new List<GameObject>();

    static void SetUpOnce()
    {
        if (controller != null)
            return;
        GameObject keeperObject = GameObject.Find(SavedProgress.KeeperObjectName);
        keeper = keeperObject != null ? keeperObject.GetComponent<PersistentSettings>() : null;
        if (keeper == null)
        {
            PersistentSettings.instanceExists = false;
            keeper = new GameObject(SavedProgress.KeeperObjectName).AddComponent<PersistentSettings>();
        }
        controller = new GameObject(SavedProgress.ControllerObjectName).AddComponent<GameController>();
        GameStatics.SetRunningController(controller);
        prefab = new GameObject("FuzzUnit");
        prefab.AddComponent<PlacedUnit>();
        foreach (string marker in GameController.MarkerNames)
        {
            GameObject child = new GameObject(marker);
            child.AddComponent("MeshRenderer");
            child.transform.parent = prefab.transform;
        }
        GameStatics.ResetBoardPrefabs();
        BoardPrefabs prefabs = new GameObject("FuzzPrefabs").AddComponent<BoardPrefabs>();
        prefabs.prefab11 = prefab; prefabs.prefab12 = prefab; prefabs.prefab13 = prefab; prefabs.prefab14 = prefab;
        prefabs.prefab15 = prefab; prefabs.prefab16 = prefab; prefabs.prefab17 = prefab; prefabs.prefab18 = prefab;
        prefabs.prefab19 = prefab; prefabs.prefab20 = prefab; prefabs.prefab21 = prefab; prefabs.prefab22 = prefab;
        prefabs.prefab23 = prefab; prefabs.prefab24 = prefab; prefabs.prefab25 = prefab; prefabs.prefab26 = prefab;
        prefabs.prefab27 = prefab; prefabs.prefab28 = prefab;
    }

    // The controller stays from call to call, unlike a level's, whose
    // set-up runs once: the grid it had leaves its hub (which would keep
    // every grid of the run) before a new one takes its place.
    static void FreshGrid()
    {
        controller.hub.RemoveListener(controller.grid);
        controller.grid = new MapGrid();
    }

    // The map grids that listen on the controller's hub.
    public static int GridsOnTheHub()
    {
        SetUpOnce();
        int grids = 0;
        foreach (object listener in (List<object>)GameStatics.Private(controller.hub, "listeners"))
            if (listener is MapGrid)
                ++grids;
        return grids;
    }

    // The cells of a column that the level's layout leaves free.
    public static int FreeCellsOfColumn(int column)
    {
        SetUpOnce();
        FreshGrid();
        controller.level = 9;
        controller.SetUpEntryAndExit();
        controller.BuildLevelMap();
        int free = 0;
        for (int row = 0; row < BoardCells.Rows; ++row)
            if (!BoardCells.IsBlockedAt(controller, BoardCells.CellToWorld(column, row)))
                ++free;
        return free;
    }

    public static string RestoreLoaded(string unused)
    {
        SetUpOnce();
        foreach (GameObject go in restored)
            ZorvaEngine.Object.DestroyImmediate(go);
        restored.Clear();
        FreshGrid();
        WaveTables.WaveCount = 30;
        keeper.sceneMode = GameConstants.resumeMode;
        controller.level = 9;
        controller.SetUpEntryAndExit();
        controller.BuildLevelMap();
        DifficultyRules.currentDifficulty = GameConstants.difficultyEasy;
        GameState.startingLives = 15;
        SavedProgress progress = SavedProgress.Instance;
        int stored = 0;
        foreach (int count in progress.positionCounts)
            stored += count;
        try
        {
            controller.RestoreSavedBoard();
        }
        catch (Exception e)
        {
            return "the restore raised " + e.GetType().Name + ": " + e.Message;
        }
        foreach (ZorvaEngine.Object o in ZorvaEngine.Object.FindObjectsOfType(typeof(PlacedUnit)))
        {
            PlacedUnit unit = (PlacedUnit)o;
            if (unit.gameObject.name.IndexOf("(Clone)", StringComparison.Ordinal) >= 0)
                restored.Add(unit.gameObject);
        }
        List<string> wrong = new List<string>();
        if (GameState.GetLivesLeft() <= 0)
            wrong.Add("no lives left: " + GameState.GetLivesLeft());
        if (GameState.waveIndex < 0 || GameState.waveIndex >= WaveTables.WaveCount)
            wrong.Add("wave index " + GameState.waveIndex + " of " + WaveTables.WaveCount);
        if (restored.Count > stored)
            wrong.Add(restored.Count + " units of " + stored + " stored");
        // The set-up's next steps store the route from the entry.
        controller.ComputeSpawnPath();
        MapGrid grid = (MapGrid)controller.grid;
        if (grid.CurrentPath == null)
            wrong.Add("the route is closed");
        foreach (GameObject unit in restored)
        {
            Vector3 p = unit.transform.position;
            if (!BoardCells.OnBoard(BoardCells.WorldToCell(new Vector2(p.x, p.y))))
                wrong.Add("a unit off the board at " + p);
        }
        return string.Join("; ", wrong.ToArray());
    }
}
