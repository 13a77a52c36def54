using System;
using System.Collections.Generic;
using System.Globalization;
using ZorvaEngine;

// The small board scripts and the wave entry list: the board's
// conversions over a table of points, the falloff sums against the test's
// own sums, the list's capacity; and the frame-driven scripts' fixtures
// for the native tests, which run the frames and hold the keys.
public static class BoardScriptTests
{
    static string R(float f)
    {
        return f.ToString("R", CultureInfo.InvariantCulture);
    }

    // Cell x, y, then the world point the conversion gives.
    static readonly float[,] cellsToWorld = {
        { 10, 7, -0.01f, -0.861f }, { 0, 0, -13.36f, -12.95f }, { 20, 15, 13.34f, 12.955f }, { 1, 1, -12.025f, -11.223f },
        { -1, -1, -14.695f, -14.677f },
    };

    // World x, y, then the cell; rows 1 and 2 are the round trip of (10, 7),
    // the last lands on halves, which go to the even 2.
    static readonly float[,] worldToCell = {
        { -0.01f, -0.861f, 10, 6 }, { -13.36f, -12.95f, 0, -1 },
        { -10.0225f, -6.9055f, 2, 2 },
    };

    public static string CellsAndPointsConvertBothWays()
    {
        Checks c = new Checks();
        BoardCoordinates board = c.Make("Board").AddComponent<BoardCoordinates>();
        for (int i = 0; i < cellsToWorld.GetLength(0); ++i)
        {
            c.Row("cell " + cellsToWorld[i, 0] + "," + cellsToWorld[i, 1]);
            Vector2 w = board.CellToWorld(new Vector2(cellsToWorld[i, 0], cellsToWorld[i, 1]));
            c.True(Math.Abs(w.x - cellsToWorld[i, 2]) < 1e-4f, "x " + R(w.x));
            c.True(Math.Abs(w.y - cellsToWorld[i, 3]) < 1e-4f, "y " + R(w.y));
            // Each result is the formula's double rounded once to a float.
            c.Equal((float)((double)cellsToWorld[i, 0] * 1.335f - 13.36f), w.x, "x exactly");
        }
        for (int i = 0; i < worldToCell.GetLength(0); ++i)
        {
            c.Row("point " + R(worldToCell[i, 0]) + "," + R(worldToCell[i, 1]));
            Vector2 cell = board.WorldToCell(new Vector2(worldToCell[i, 0], worldToCell[i, 1]));
            c.Equal(worldToCell[i, 2], cell.x, "column");
            c.Equal(worldToCell[i, 3], cell.y, "row");
        }
        return c.Report();
    }

    // "factor n": the falloff sum.
    public static string Falloff(string argument)
    {
        string[] parts = argument.Split(' ');
        GameObject go = new GameObject("Falloff");
        BoardCoordinates board = go.AddComponent<BoardCoordinates>();
        float sum = board.FalloffSum(float.Parse(parts[0], CultureInfo.InvariantCulture), int.Parse(parts[1]));
        ZorvaEngine.Object.DestroyImmediate(go);
        return R(sum);
    }

    // "x y": the cell, as the native test reads the log lines around it.
    public static string ToCell(string argument)
    {
        string[] parts = argument.Split(' ');
        GameObject go = new GameObject("Cells");
        Vector2 cell = go.AddComponent<BoardCoordinates>().WorldToCell(
            new Vector2(float.Parse(parts[0], CultureInfo.InvariantCulture), float.Parse(parts[1], CultureInfo.InvariantCulture)));
        ZorvaEngine.Object.DestroyImmediate(go);
        return R(cell.x) + " " + R(cell.y);
    }

    public static string TheEntryListHoldsItsCapacityAndNoMore()
    {
        Checks c = new Checks();
        foreach (int capacity in new int[] { 0, 1, 2, 5 })
        {
            c.Row("capacity " + capacity);
            WaveEntryList list = new WaveEntryList(capacity);
            c.Equal(0, list.filled, "count at start");
            for (int i = 0; i < capacity; ++i)
                list.Add(i + 1, 10 * (i + 1), 0.5f * (i + 1));
            c.Equal(capacity, list.filled, "count when full");
            for (int i = 0; i < capacity; ++i)
            {
                c.Equal(i + 1, list.entries[i].kind, "kind of entry " + i);
                c.Equal(10 * (i + 1), list.entries[i].count, "count of entry " + i);
                c.Equal(0.5f * (i + 1), list.entries[i].interval, "interval of entry " + i);
            }
            c.RaisesType(typeof(IndexOutOfRangeException), () => list.Add(7, 7, 7f), "one past the capacity");
            c.Equal(capacity, list.filled, "count after the refused entry");
        }
        return c.Report();
    }

    public static string HiddenAtStartAndTheEmptyScriptsKeepTheirSettings()
    {
        Checks c = new Checks();
        HiddenAtStart hidden = c.Make("Hidden").AddComponent<HiddenAtStart>();
        c.Equal(3.0f, hidden.firstSetting, "first setting");
        c.Equal(2.0f, hidden.secondSetting, "second setting");
        BoardCoordinates board = c.Make("Board").AddComponent<BoardCoordinates>();
        c.Equal(1, board.flag, "flag");
        c.Equal(2.0f, board.falloffStart, "falloff start");
        c.Equal(0.4f, board.falloffStep, "falloff step");
        QuadBatchTest quads = c.Make("QuadTry").AddComponent<QuadBatchTest>();
        c.Equal(10.0, quads.first, "first double");
        c.Equal(15.0, quads.second, "second double");
        c.Equal(0.7f, c.Make("Arc").AddComponent<ArcProjectile>().speed, "arc speed");
        return c.Report();
    }

    // Frame-driven fixtures.
    static GameObject hidden;
    static GameObject riser;
    static GameObject arc;
    static GameObject launcher;
    static GameObject launchPoint;
    static GameObject launchTarget;
    static GameObject arcPrefab;
    static GameObject other;
    static GameObject quadBatch;
    static GameObject quadClient;

    public static string MakeHiddenAndRiser(string unused)
    {
        hidden = GameObject.CreatePrimitive(PrimitiveType.Cube);
        hidden.AddComponent<HiddenAtStart>();
        riser = new GameObject("Riser");
        // Turned a quarter about z: its own up is the world's -x.
        riser.transform.rotation = Quaternion.FromEulerDegrees(0, 0, 90);
        riser.AddComponent<RiseUp>();
        return hidden.renderer.enabled ? "shown" : "hidden";
    }

    // "renderer x y z".
    public static string HiddenAndRiserState(string unused)
    {
        Vector3 p = riser.transform.position;
        return (hidden.renderer.enabled ? "shown" : "hidden") + " " + R(p.x) + " " + R(p.y) + " " + R(p.z);
    }

    // "x y z": an arc shot at the origin launched at the point.
    public static string LaunchArc(string argument)
    {
        string[] parts = argument.Split(' ');
        arc = new GameObject("Arc");
        ArcProjectile shot = arc.AddComponent<ArcProjectile>();
        shot.Launch(new Vector3(float.Parse(parts[0], CultureInfo.InvariantCulture), float.Parse(parts[1], CultureInfo.InvariantCulture),
                                float.Parse(parts[2], CultureInfo.InvariantCulture)));
        return R(shot.midPoint.x) + " " + R(shot.midPoint.y) + " " + R(shot.midPoint.z);
    }

    // An arc shot at the origin, launched at the point, whose messages the
    // test calls by name rather than every frame.
    public static string MakeIdleArc(string argument)
    {
        string r = LaunchArc(argument);
        arc.GetComponent<ArcProjectile>().enabled = false;
        return r;
    }

    // "gone", or "x y z secondLeg fraction accumulated".
    public static string ArcState(string unused)
    {
        if (arc == null)
            return "gone";
        ArcProjectile shot = arc.GetComponent<ArcProjectile>();
        Vector3 p = arc.transform.position;
        return R(p.x) + " " + R(p.y) + " " + R(p.z) + " " + (shot.secondLeg ? 1 : 0) + " " + R(shot.stepFraction) + " "
               + R(shot.accumulatedFraction);
    }

    public static string StepArcTimed(string unused)
    {
        arc.GetComponent<ArcProjectile>().StepTimed();
        return "";
    }

    // "px py pz ax ay az bx by bz": the idle arc's place and its first and
    // second objects.
    public static string GiveArcObjects(string argument)
    {
        string[] parts = argument.Split(' ');
        float[] v = new float[9];
        for (int i = 0; i < 9; ++i)
            v[i] = float.Parse(parts[i], CultureInfo.InvariantCulture);
        arc.transform.position = new Vector3(v[0], v[1], v[2]);
        GameObject first = new GameObject("ArcFirst");
        first.transform.position = new Vector3(v[3], v[4], v[5]);
        other = new GameObject("ArcSecond");
        other.transform.position = new Vector3(v[6], v[7], v[8]);
        ArcProjectile shot = arc.GetComponent<ArcProjectile>();
        shot.firstObject = first.transform;
        shot.secondObject = other.transform;
        return "";
    }

    public static string Now(string unused)
    {
        return R(Time.time);
    }

    // Calls the idle arc's message by name: "Follow" or "Orbit".
    public static string CallArc(string message)
    {
        arc.SendMessage(message);
        return ArcState("");
    }

    // A launcher from (1, 2, 0) at (5, 2, 0) with an idle arc prefab.
    public static string MakeLauncher(string unused)
    {
        launchPoint = new GameObject("LaunchPoint");
        launchPoint.transform.position = new Vector3(1, 2, 0);
        launchTarget = new GameObject("LaunchTarget");
        launchTarget.transform.position = new Vector3(5, 2, 0);
        arcPrefab = new GameObject("ArcShot");
        arcPrefab.AddComponent<ArcProjectile>();
        launcher = new GameObject("Launcher");
        ProjectileTestLauncher l = launcher.AddComponent<ProjectileTestLauncher>();
        l.launchPoint = launchPoint;
        l.target = launchTarget;
        l.projectilePrefab = arcPrefab;
        return "";
    }

    // "count": the launched copies, each checked for its start.
    public static string LaunchedCopies(string unused)
    {
        int count = 0;
        string wrong = "";
        foreach (ArcProjectile shot in (ArcProjectile[])ZorvaEngine.Object.FindObjectsOfType(typeof(ArcProjectile)))
        {
            if (shot.gameObject == arcPrefab || shot.gameObject == arc)
                continue;
            ++count;
            if (!shot.flying || shot.targetPosition != new Vector3(5, 2, 0) || shot.midPoint != new Vector3(3, 8, 0))
                wrong = " wrong launch " + shot.midPoint;
        }
        return count + wrong;
    }

    // A quad batch under the script's name and the tool on its own object.
    public static string MakeQuadBatchTest(string unused)
    {
        quadBatch = new GameObject(QuadBatchTest.batchName);
        quadBatch.active = false;
        quadBatch.AddComponent<QuadBatch>().growthBlockSize = 4;
        quadBatch.active = true;
        quadClient = new GameObject("QuadClient");
        quadClient.AddComponent<QuadBatchTest>();
        return "";
    }

    // "plain quads, client, width height u v du dv, facing".
    public static string QuadBatchTestState(string unused)
    {
        QuadBatch batch = quadBatch.GetComponent<QuadBatch>();
        List<BatchQuad> used = new List<BatchQuad>();
        foreach (BatchQuad each in batch.DrawOrder)
            if (!batch.IsFree(each))
                used.Add(each);
        if (used.Count != 1)
            return "quads " + used.Count;
        BatchQuad q = used[0];
        return batch.PlainCount + " " + (q.client == quadClient ? "own" : "other") + " " + R(q.width) + " " + R(q.height) + " "
               + R(q.lowerLeftUV.x) + " " + R(q.lowerLeftUV.y) + " " + R(q.uvSize.x) + " " + R(q.uvSize.y) + " "
               + (batch.IsCameraFacing(q) ? "facing" : "flat");
    }

    public static string TearDown(string unused)
    {
        foreach (GameObject go in new GameObject[] { hidden, riser, arc, launcher, launchPoint, launchTarget, arcPrefab, other,
                                                     quadBatch, quadClient })
            if (go != null)
                ZorvaEngine.Object.DestroyImmediate(go);
        foreach (ArcProjectile shot in (ArcProjectile[])ZorvaEngine.Object.FindObjectsOfType(typeof(ArcProjectile)))
            ZorvaEngine.Object.DestroyImmediate(shot.gameObject);
        GameObject first = GameObject.Find("ArcFirst");
        if (first != null)
            ZorvaEngine.Object.DestroyImmediate(first);
        return "";
    }
}
