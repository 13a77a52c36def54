using System;
using ZorvaEngine;

// The board's toggles and small buttons, their actions called directly:
// the pause flag and its looks, fast mode's four factors and its reset, the
// blink's steps, the next-wave button, the price overlays at their
// boundary and the overlay's material pairs.
public static class BoardToggleTests
{
    public const string LookShader = "Shader \"Tests/BoardLook\" { Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) } SubShader { Pass { } } }";
    static readonly System.Collections.Generic.List<Material> looks = new System.Collections.Generic.List<Material>();

    public static Material Look(string name)
    {
        Material m = new Material(LookShader);
        m.name = name;
        looks.Add(m);
        return m;
    }

    // The checks' report, the looks made so far destroyed.
    public static string Done(Checks c)
    {
        foreach (Material m in looks)
            if (m != null)
                ZorvaEngine.Object.DestroyImmediate(m);
        looks.Clear();
        return c.Report();
    }

    public static string PauseFlipsTheFlagAndTheLookAndAResumeRestoresItNextFrame()
    {
        Checks c = new Checks();
        try
        {
            PauseToggle.paused = false;
            PauseToggle.resetLook = false;
            GameObject go = BoardTouchSupport.Shown(c, "PauseToggle", null);
            PauseToggle toggle = go.AddComponent<PauseToggle>();
            toggle.pausedMaterial = Look("paused");
            toggle.runningMaterial = Look("running");
            toggle.Toggle();
            c.Equal(true, PauseToggle.paused, "paused after one touch");
            c.Equal("paused", go.renderer.sharedMaterial.name, "the paused look");
            toggle.RestoreLook();
            c.Equal("paused", go.renderer.sharedMaterial.name, "no reset asked: the look stays");
            toggle.Toggle();
            c.Equal(false, PauseToggle.paused, "running after a second touch");
            c.Equal("running", go.renderer.sharedMaterial.name, "the running look");
            toggle.Toggle();
            GameState.NewGame();
            c.Equal(false, PauseToggle.paused, "a new game resumes");
            c.Equal(true, PauseToggle.resetLook, "and asks for the running look");
            c.Equal("paused", go.renderer.sharedMaterial.name, "which waits for the toggle's frame");
            toggle.RestoreLook();
            c.Equal("running", go.renderer.sharedMaterial.name, "the running look on its frame");
            c.Equal(false, PauseToggle.resetLook, "asked once");
        }
        finally
        {
            PauseToggle.paused = false;
            PauseToggle.resetLook = false;
        }
        return Done(c);
    }

    static string Factors()
    {
        return WaveUnit.speedFactor.ToString("R") + " " + PlacedUnit.shotTimeFactor.ToString("R") + " " + WaveSpawner.DelayFactor.ToString("R")
               + " " + Projectile.speedFactorA.ToString("R") + " " + Projectile.speedFactorB.ToString("R") + " " + SpeedToggle.fastMode;
    }

    // How fast mode is left, and the factors afterwards.
    static readonly string[,] speeds = {
        { "touch", "1 1 1 1 1 False" },
        { "reset", "1 1 1 1 1 False" },
        { "new game", "1 1 1 1 1 False" },
    };

    public static string FastModeSwitchesFourFactorsAndEveryWayBackRestoresAll()
    {
        Checks c = new Checks();
        try
        {
            for (int i = 0; i < speeds.GetLength(0); ++i)
            {
                c.Row(speeds[i, 0]);
                SpeedToggle.ResetSpeed();
                SpeedToggle.Toggle();
                c.Equal("2 0.5 0.5 2 2 True", Factors(), "fast");
                if (speeds[i, 0] == "touch")
                    SpeedToggle.Toggle();
                else if (speeds[i, 0] == "reset")
                    SpeedToggle.ResetSpeed();
                else
                    GameState.NewGame();
                c.Equal(speeds[i, 1], Factors(), "normal again");
            }
        }
        finally
        {
            SpeedToggle.ResetSpeed();
            PauseToggle.resetLook = false;
        }
        return Done(c);
    }

    // Frame times, and the renderer after each frame's blink and steady
    // look; fast mode switched on before the row's frame marked 1.
    static readonly float[,] blinks = {
        { 0.1f, 0, 1 }, { 0.1f, 0, 1 }, { 0.15f, 1, 0 }, { 0.1f, 0, 0 }, { 0.1f, 0, 0 }, { 0.1f, 0, 1 }, { 0.25f, 0, 1 },
        { 0.06f, 0, 0 }, { 1.0f, 0, 1 },
    };

    public static string TheBlinkInvertsEveryThreeTenthsWhileFastAndStaysShownWhenNormal()
    {
        Checks c = new Checks();
        try
        {
            SpeedToggle.ResetSpeed();
            GameObject go = BoardTouchSupport.Shown(c, "SpeedToggle", null);
            SpeedToggle toggle = go.AddComponent<SpeedToggle>();
            for (int i = 0; i < blinks.GetLength(0); ++i)
            {
                c.Row("frame " + i);
                if (blinks[i, 1] == 1)
                    SpeedToggle.Toggle();
                toggle.Blink(blinks[i, 0]);
                toggle.SteadyLook();
                c.Equal(blinks[i, 2] == 1, go.renderer.enabled, "shown");
            }
            c.Row("normal");
            SpeedToggle.Toggle();
            go.renderer.enabled = false;
            toggle.Blink(0.5f);
            toggle.SteadyLook();
            c.Equal(true, go.renderer.enabled, "shown steadily once normal");
        }
        finally
        {
            SpeedToggle.ResetSpeed();
        }
        return c.Report();
    }

    public static string NextWaveButtonCallsTheWaveOnlyWhileShownAndHidesItself()
    {
        Checks c = new Checks();
        MapGrid grid;
        EventNote note;
        GameController controller = BoardTouchSupport.Controller(c, out grid, out note);
        GameObject go = BoardTouchSupport.Shown(c, "NextWave", null);
        NextWaveButton button = go.AddComponent<NextWaveButton>();
        button.SetController(controller);
        c.Same(controller, button.controller, "the controller kept");
        Vector2 at = BoardSupport.Centre(6, 7);
        grid.BlockCellAt(at);
        Vector2[] before = grid.CurrentPath;
        controller.readyForNextWave = false;
        go.renderer.enabled = false;
        button.CallNextWave();
        c.Equal(false, controller.readyForNextWave, "hidden: no wave called");
        c.Same(before, grid.CurrentPath, "hidden: no route found");
        go.renderer.enabled = true;
        button.CallNextWave();
        c.Equal(true, controller.readyForNextWave, "the next wave may start");
        c.True(grid.CurrentPath != before && grid.CurrentPath != null, "the route found again around the taken cell");
        c.Equal(false, go.renderer.enabled, "the button hides itself");
        GameStatics.SetRunningController(null);
        return c.Report();
    }

    // A button that no one handed a controller asks the running level's
    // controller to link it by name; without a level nothing happens.
    public static string NextWaveButtonLinksItselfToTheRunningControllerOnItsFirstCall()
    {
        Checks c = new Checks();
        GameObject lone = BoardTouchSupport.Shown(c, GameController.HelperObjectName, null);
        NextWaveButton button = lone.AddComponent<NextWaveButton>();
        GameStatics.SetRunningController(null);
        button.CallNextWave();
        c.Equal(true, lone.renderer.enabled, "no level: the button stays shown");
        c.True(button.controller == null, "no level: no controller");
        MapGrid grid;
        EventNote note;
        GameController controller = BoardTouchSupport.Controller(c, out grid, out note);
        controller.readyForNextWave = false;
        button.CallNextWave();
        c.Same(controller, button.controller, "linked through the controller's helper name");
        c.Same(lone, controller.linkedObject, "the controller keeps its helper object");
        c.Equal(true, controller.readyForNextWave, "the next wave may start");
        c.Equal(false, lone.renderer.enabled, "the button hides itself");
        GameStatics.SetRunningController(null);
        return c.Report();
    }

    // Overlay name, banked money, this wave's money, covered.
    static readonly object[][] overlays = {
        new object[] { "ItemPin", 100, 0, false }, new object[] { "ItemPin", 99, 0, true },
        new object[] { "ItemFlare", 0, 400, false }, new object[] { "ItemFlare", 400, -1, true },
        new object[] { "ItemBolt", 100, 0, false }, new object[] { "ItemBolt", 50, 49, true },
        new object[] { "ItemRocket", 400, 0, false }, new object[] { "ItemRocket", 399, 0, true },
        new object[] { "ItemFrost", 1000, 0, false }, new object[] { "ItemFrost", 999, 0, true },
        new object[] { "ItemOrb", 200, 200, false }, new object[] { "ItemOrb", 200, 199, true },
        new object[] { "ItemUnknown", 100000, 0, true },
    };

    public static string PriceOverlaysCoverItemsOneBelowTheirPriceOnly()
    {
        Checks c = new Checks();
        foreach (object[] row in overlays)
        {
            c.Row(row[0] + " " + row[1] + " + " + row[2]);
            GameObject go = BoardTouchSupport.Shown(c, (string)row[0], null);
            go.renderer.enabled = !(bool)row[3];
            PriceOverlay overlay = go.AddComponent<PriceOverlay>();
            BoardTouchSupport.SetFunds((int)row[1], (int)row[2]);
            overlay.Refresh();
            c.Equal((bool)row[3], go.renderer.enabled, "covered");
            c.DestroyMade();
        }
        BoardTouchSupport.SetFunds(0, 0);
        return c.Report();
    }

    public static string MaterialForAnswersEachItemsPairMember()
    {
        Checks c = new Checks();
        GameObject go = c.Make("ItemPin");
        PriceOverlay overlay = go.AddComponent<PriceOverlay>();
        string[] fields = {
            "pinAffordable", "pinUnaffordable", "flareAffordable", "flareUnaffordable", "boltAffordable", "boltUnaffordable",
            "rocketAffordable", "rocketUnaffordable", "frostAffordable", "frostUnaffordable", "orbAffordable", "orbUnaffordable",
        };
        Material[] made = new Material[fields.Length];
        for (int i = 0; i < fields.Length; ++i)
        {
            made[i] = Look(fields[i]);
            typeof(PriceOverlay).GetField(fields[i]).SetValue(overlay, made[i]);
        }
        for (int i = 0; i < GameConstants.buildItemNames.Length; ++i)
        {
            c.Row(GameConstants.buildItemNames[i]);
            c.Same(made[2 * i], overlay.MaterialFor(GameConstants.buildItemNames[i], true), "with money");
            c.Same(made[2 * i + 1], overlay.MaterialFor(GameConstants.buildItemNames[i], false), "without");
        }
        c.Row("other names");
        c.True(overlay.MaterialFor("itempin", true) == null, "names are case-sensitive");
        c.True(overlay.MaterialFor("", false) == null, "the empty name has none");
        return Done(c);
    }
}
