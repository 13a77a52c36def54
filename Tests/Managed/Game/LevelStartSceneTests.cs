using System;
using System.Collections.Generic;
using ZorvaEngine;

// The level start's set-up on the game's own controller, over a scene of
// the objects its steps find: a resumed level 8 whose saved board would
// close the route still starts with a stored route.
public static class LevelStartSceneTests
{
    public static string AResumedBoardThatWouldCloseTheRouteStillStartsWithAStoredRoute()
    {
        Checks c = new Checks();
        GameControllerTests.Level l = new GameControllerTests.Level(c);
        GameStatics.LoadKeeper(l.keeper);
        l.keeper.sceneMode = GameConstants.resumeMode;
        l.keeper.chosenLevel = 8;
        l.keeper.difficulty = GameConstants.difficultyEasy;
        Material[] materials = new Material[17];
        for (int i = 0; i < 17; ++i)
            materials[i] = new Material("Shader \"Tests/StartLook" + i + "\" { SubShader { Pass { } } }");
        l.controller.levelMaterials = materials;
        GameControllerTests.WithRenderer(c.Make(GameController.GroundObjectName));
        GameControllerTests.WithRenderer(c.Make(GameController.OverlayObjectName));
        GameControllerTests.WithRenderer(c.Make(GameConstants.hiddenLookObjectName));
        WaveSpawner spawner = c.Make(GameController.SpawnerObjectName).AddComponent<WaveSpawner>();
        GameObject plain = GameControllerTests.UnitPrefab(c, "PlainUnit", false);
        GameControllerTests.Prefabs(c, plain, plain);
        // Level 8's route leaves row 12 down the two cells of columns 17 and
        // 18 in row 10: with both taken no way is left.
        SavedProgress p = SavedProgress.Instance;
        p.funds = 300;
        p.lives = 10;
        p.wavesDone = 3;
        p.positionCounts[0] = 3;
        p.positions[0][0] = GameControllerTests.Cell(3, 13);
        p.positions[0][1] = GameControllerTests.Cell(17, 10);
        p.positions[0][2] = GameControllerTests.Cell(18, 10);

        LevelStartRoutine routine = new LevelStartRoutine(15, l.controller);
        c.True(routine.MoveNext(), "the set-up ran and the countdown waits");
        MapGrid grid = l.grid;
        c.Same(spawner, l.controller.waveSpawner, "the spawner linked");
        c.Same(l.controller, spawner.controller, "and given the controller");
        c.True(l.controller.setUpStarted && l.controller.levelRunning, "the set-up's flags");
        List<string> restored = new List<string>();
        foreach (ZorvaEngine.Object o in ZorvaEngine.Object.FindObjectsOfType(typeof(PlacedUnit)))
        {
            PlacedUnit unit = (PlacedUnit)o;
            if (unit.gameObject.name.IndexOf("(Clone)", StringComparison.Ordinal) < 0)
                continue;
            Vector2 cell = MapGrid.WorldToCell(new Vector2(unit.transform.position.x, unit.transform.position.y));
            restored.Add(cell.x + "," + cell.y);
        }
        restored.Sort(StringComparer.Ordinal);
        c.Equal("17,10 3,13", string.Join(" ", restored.ToArray()), "the unit that would close the route left out");
        c.True(grid.IsCellBlocked(17, 10) && !grid.IsCellBlocked(18, 10), "its cell free, the other taken");
        Vector2[] route = grid.CurrentPath;
        c.True(route != null, "a stored route");
        if (route != null)
        {
            c.True(route[0] == MapGrid.CellToWorld(new Vector2(0, 12)) && route[route.Length - 1] == MapGrid.CellToWorld(new Vector2(19, 2)),
                   "from level 8's entry to its exit");
            c.True(Array.IndexOf(route, MapGrid.CellToWorld(new Vector2(18, 10))) >= 0, "through the cell left free");
        }
        c.Equal(3, GameState.waveIndex, "the saved wave");
        return c.Report();
    }
}
