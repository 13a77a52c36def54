using System;
using ZorvaEngine;

// Texture and lightmap coordinates of hits as scripts read them, on a
// mesh collider over a unit quad the script builds.
public static class PhysicsTexCoordProbe
{
    static Mesh s_Quad;
    static RaycastHit s_Kept;

    static double[] D(Vector2 v)
    {
        return new double[] { v.x, v.y };
    }

    // (second channel, renderer) makes "Quad" at z = 5: the unit square of
    // the xy plane in two triangles (0, 1, 2) and (2, 3, 0), each corner's
    // coordinate its own x and y (ten times that in the second channel),
    // with a mesh collider on it and, when asked, a renderer whose lightmap
    // tiling and offset is (2, 3, 0.5, 0.25).
    public static double[] MakeQuad(double[] a)
    {
        GameObject go = new GameObject("Quad");
        go.transform.position = new Vector3(0, 0, 5);
        s_Quad = new Mesh();
        s_Quad.vertices = new Vector3[] { new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(1, 1, 0),
                                          new Vector3(0, 1, 0) };
        s_Quad.uv = new Vector2[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(1, 1), new Vector2(0, 1) };
        if (a[0] != 0)
            s_Quad.uv2 = new Vector2[] { new Vector2(0, 0), new Vector2(10, 0), new Vector2(10, 10), new Vector2(0, 10) };
        s_Quad.triangles = new int[] { 0, 1, 2, 2, 3, 0 };
        MeshCollider collider = go.AddComponent<MeshCollider>();
        collider.sharedMesh = s_Quad;
        if (a[1] != 0)
        {
            Renderer renderer = (Renderer)go.AddComponent("MeshRenderer");
            renderer.lightmapTilingOffset = new Vector4(2, 3, 0.5f, 0.25f);
        }
        return new double[0];
    }

    // (x, y, from above z) a ray along +z at (x, y) -> hit flag, triangle,
    // barycentric x y z, textureCoord, textureCoord2, its alias and
    // lightmapCoord; the collider traced by name. The record is kept.
    public static double[] Hit(double[] a)
    {
        RaycastHit hit;
        bool found = Physics.Raycast(new Vector3((float)a[0], (float)a[1], (float)a[2]), new Vector3(0, 0, 1), out hit);
        s_Kept = hit;
        Trace.Add(hit.collider == null ? "null" : hit.collider.gameObject.name);
        if (!found)
            return new double[] { 0 };
        Vector3 b = hit.barycentricCoordinate;
        double[] head = { 1, hit.triangleIndex, b.x, b.y, b.z };
        double[] tail = Read(hit);
        double[] all = new double[head.Length + tail.Length];
        head.CopyTo(all, 0);
        tail.CopyTo(all, head.Length);
        return all;
    }

    static double[] Read(RaycastHit hit)
    {
        Vector2 t = hit.textureCoord, t2 = hit.textureCoord2, alias = hit.textureCoord2Alias, l = hit.lightmapCoord;
        return new double[] { t.x, t.y, t2.x, t2.y, alias.x, alias.y, l.x, l.y };
    }

    // The kept record read again, after what the test changed.
    public static double[] Again(double[] unused)
    {
        return Read(s_Kept);
    }

    // A new record: the coordinates of no hit, and what the lightmap
    // coordinate raises.
    public static double[] Empty(double[] unused)
    {
        RaycastHit none = new RaycastHit();
        Trace.Add(Trace.Raised(() => { var l = none.lightmapCoord; }));
        Vector2 t = none.textureCoord, t2 = none.textureCoord2;
        return new double[] { t.x, t.y, t2.x, t2.y };
    }

    // Drops the quad's triangles to one: the kept hit's face may now lie
    // past them.
    public static double[] Shrink(double[] unused)
    {
        s_Quad.triangles = new int[] { 0, 1, 2 };
        return new double[0];
    }

    static string Named(Component c)
    {
        return c == null ? "null" : c.GetType().Name + ":" + c.gameObject.name;
    }

    static string Accessors(RaycastHit hit)
    {
        string rb = null, tr = null;
        string raised = Trace.Raised(() => { rb = Named(hit.attachedRigidbody); tr = Named(hit.transform); });
        Vector2 t = hit.textureCoord;
        return "rb=" + rb + " tr=" + tr + " raised=" + raised + " uv=" + t.x + "," + t.y + " lightmap=" +
               Trace.Raised(() => { var l = hit.lightmapCoord; });
    }

    // A hit on "Crate" (a box on a body, at x = 10) read, then read again
    // once the box collider is destroyed; both traced.
    public static double[] HitThenDestroy(double[] unused)
    {
        RaycastHit hit;
        Physics.Raycast(new Vector3(10, 0.5f, 0), new Vector3(0, 0, 1), out hit);
        Trace.Add(Accessors(hit));
        ZorvaEngine.Object.DestroyImmediate(hit.collider);
        Trace.Add(Accessors(hit));
        return new double[0];
    }

    // The quad and its mesh gone, for the next test.
    public static double[] Forget(double[] unused)
    {
        GameObject go = GameObject.Find("Quad");
        if (go != null)
            ZorvaEngine.Object.DestroyImmediate(go);
        if (s_Quad != null)
            ZorvaEngine.Object.DestroyImmediate(s_Quad);
        s_Quad = null;
        return new double[0];
    }
}
