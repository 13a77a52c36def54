using System;
using ZorvaEngine;
using Object = ZorvaEngine.Object;

// The animated quad spawner.
public static class ScrollListSpawnerTests
{
    public static string TheSpawnerGivesACopyAtTheOriginAnEndlessSheetQuad()
    {
        Checks c = new Checks();
        GameObject prefab = c.Make("Walker");
        prefab.transform.position = new Vector3(4, 5, 6);
        GameObject holder = c.Make("Sheets");
        holder.active = false;
        QuadBatch batch = holder.AddComponent<QuadBatch>();
        batch.growthBlockSize = 2;
        holder.active = true;
        GameObject go = c.Make("Spawner");
        go.active = false;
        AnimatedQuadSpawner spawner = go.AddComponent<AnimatedQuadSpawner>();
        spawner.prefab = prefab;
        spawner.batchHolder = holder;
        go.active = true;
        spawner.SpawnAt(new Vector3(1, -2, 3));
        BatchQuad q = batch.GetQuad(0);
        c.True(q.Client != null && q.Client != prefab, "a copy is the client");
        c.Equal(new Vector3(1, -2, 3), q.Client.transform.position, "at the position");
        c.True(q.Client.transform.rotation == Quaternion.identity, "unturned");
        c.Equal(2f, q.Width, "width");
        c.Equal(2.82f, q.Height, "height");
        c.Equal(new Vector2(0.25f, 0.25f), q.UVSize, "one cell");
        c.Equal(new Vector2(0.25f, 0.75f), q.LowerLeftUV, "the second cell of the top row shows at once");
        c.True(batch.IsAnimating(q), "animating");
        FrameAnimation a = q.currentAnimation;
        c.Equal(AnimatedQuadSpawner.AnimationName, a.name, "played by name");
        c.Equal(-1, a.loopCount, "endless");
        c.Equal(16f, a.frameRate, "16 a second");
        c.Equal(16, a.frames.Length, "sixteen cells");
        c.Equal(new Vector2(0.75f, 0), a.frames[15], "the last cell at the lower right");
        Object.DestroyImmediate(q.Client);
        return c.Report();
    }
}

// Sets and reads the scroll list window on its own object for the native
// GUI tests.
public class ScrollListProbe : MonoBehaviour
{
    // (rows, row width, row height, margin x, y, inset x, y, scroll y)
    public double[] Configure(double[] a)
    {
        ScrollListWindow w = GetComponent<ScrollListWindow>();
        w.rowCount = (int)a[0];
        w.rowSize = new Vector2((float)a[1], (float)a[2]);
        w.margin = new Vector2((float)a[3], (float)a[4]);
        w.inset = new Vector2((float)a[5], (float)a[6]);
        w.scroll = new Vector2(0, (float)a[7]);
        return new double[0];
    }

    // (scroll x, y, window x, y, width, height)
    public double[] State(double[] a)
    {
        ScrollListWindow w = GetComponent<ScrollListWindow>();
        return new double[] { w.scroll.x, w.scroll.y, w.windowRect.x, w.windowRect.y, w.windowRect.width, w.windowRect.height };
    }

    // (screen height, point y, scroll y) -> the row under the point
    public double[] RowAt(double[] a)
    {
        ScrollListWindow w = GetComponent<ScrollListWindow>();
        w.scroll = new Vector2(0, (float)a[1]);
        return new double[] { w.RowAtScreenPoint(new Vector2(37, (float)a[0])) };
    }
}
