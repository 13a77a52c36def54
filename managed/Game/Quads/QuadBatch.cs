using System;
using System.Collections.Generic;
using ZorvaEngine;

// Draws any number of flat textured quads as one procedural mesh: the
// quads come from a free list, the arrays grow in blocks and never shrink,
// the triangle order is the draw order, and only the arrays that changed
// go to the mesh, once a frame. The batch's own object stays at the origin,
// since the quads' corners are already in world space.
public class QuadBatch : MonoBehaviour
{
    // The material's texture property that the pixel conversions measure.
    public const string MainTextureProperty = "_MainTex";
    // The method the bounds timer calls by name.
    public const string BoundsTimerMethod = "BoundsUpdate";

    public Material material;

    protected List<BatchQuad> freeQuads = new List<BatchQuad>();
    protected BatchQuad[] quads;
    protected List<BatchQuad> plainQuads = new List<BatchQuad>();
    protected List<BatchQuad> cameraFacingQuads = new List<BatchQuad>();
    protected List<BatchQuad> animatingQuads = new List<BatchQuad>();
    protected List<BatchQuad> drawOrder = new List<BatchQuad>();
    protected QuadLayerComparer layerComparer = new QuadLayerComparer();

    protected MeshFilter meshFilter;
    protected Renderer meshRenderer;
    protected Mesh mesh;

    protected Vector3[] vertices;
    protected int[] triangles;
    protected Vector2[] uvs;
    protected Color[] colors;

    protected BatchQuad scratchQuad;

    public int growthBlockSize;
    // 0 = XY, 1 = XZ, 2 = ZY; anything else is XY.
    public int plane;
    public int reversedWinding;
    public bool automaticBounds;

    protected bool verticesChanged;
    protected bool uvsChanged;
    protected bool colorsChanged;
    protected bool quadCountChanged;
    protected bool boundsUpdateRequested;

    protected float boundsUpdateInterval;
    protected int loopIndex;
    protected float frameTime;

    // Awake, so that a script's Start can already add quads.
    void Awake()
    {
        Init();
    }

    // After every Update, so that quads follow clients moved this frame.
    void LateUpdate()
    {
        UpdateMesh();
    }

    public void Init()
    {
        gameObject.AddComponent("MeshFilter");
        gameObject.AddComponent("MeshRenderer");
        meshFilter = (MeshFilter)GetComponent(typeof(MeshFilter));
        meshRenderer = (Renderer)GetComponent(typeof(Renderer));
        meshRenderer.material = material;
        mesh = meshFilter.mesh;
        // With no block the batch would never get a quad.
        if (growthBlockSize < 1)
        {
            Debug.LogError("QuadBatch: a growth block size of " + growthBlockSize + " is taken as 1", this);
            growthBlockSize = 1;
        }
        GrowArrays(growthBlockSize);
        transform.position = Vector3.zero;
        transform.rotation = Quaternion.identity;
    }

    public Mesh BatchMesh { get { return mesh; } }
    public int QuadCapacity { get { return quads == null ? 0 : quads.Length; } }
    public BatchQuad[] DrawOrder { get { return drawOrder.ToArray(); } }
    public int FreeCount { get { return freeQuads.Count; } }
    public int PlainCount { get { return plainQuads.Count; } }
    public int CameraFacingCount { get { return cameraFacingQuads.Count; } }
    public int AnimatingCount { get { return animatingQuads.Count; } }
    public bool IsPlain(BatchQuad quad) { return plainQuads.Contains(quad); }
    public bool IsCameraFacing(BatchQuad quad) { return cameraFacingQuads.Contains(quad); }
    public bool IsFree(BatchQuad quad) { return freeQuads.Contains(quad); }
    public bool IsAnimating(BatchQuad quad) { return animatingQuads.Contains(quad); }

    protected void CreateArrays()
    {
        vertices = new Vector3[4];
        uvs = new Vector2[4];
        colors = new Color[4];
        triangles = new int[6];
        quads = new BatchQuad[1];
        quads[0] = new BatchQuad(this, 0, vertices, uvs);
    }

    public int GrowArrays(int count)
    {
        int first;
        if (quads == null)
        {
            CreateArrays();
            first = 0;
            count = count - 1;
        }
        else
        {
            first = quads.Length;
        }

        // Each array is replaced by a longer one holding the old contents.
        Array.Resize(ref quads, quads.Length + count);
        Array.Resize(ref vertices, vertices.Length + 4 * count);
        Array.Resize(ref uvs, uvs.Length + 4 * count);
        Array.Resize(ref colors, colors.Length + 4 * count);
        Array.Resize(ref triangles, triangles.Length + 6 * count);

        for (int i = 0; i < first; ++i)
            quads[i].SetArrays(vertices, uvs);

        for (int i = first; i < quads.Length; ++i)
        {
            BatchQuad quad = new BatchQuad(this, i, vertices, uvs);
            quads[i] = quad;
            quad.SetColor(Color.white);
            freeQuads.Add(quad);
            WriteTriangles(6 * i, quad);
            drawOrder.Add(quad);
        }

        verticesChanged = true;
        uvsChanged = true;
        colorsChanged = true;
        quadCountChanged = true;
        return first;
    }

    // The quad's two triangles at index slot `at`, in the batch's winding.
    protected void WriteTriangles(int at, BatchQuad quad)
    {
        if (reversedWinding == 0)
        {
            triangles[at] = quad.m1;
            triangles[at + 1] = quad.m2;
            triangles[at + 2] = quad.m4;
            triangles[at + 3] = quad.m4;
            triangles[at + 4] = quad.m2;
            triangles[at + 5] = quad.m3;
        }
        else
        {
            triangles[at] = quad.m1;
            triangles[at + 1] = quad.m4;
            triangles[at + 2] = quad.m2;
            triangles[at + 3] = quad.m4;
            triangles[at + 4] = quad.m3;
            triangles[at + 5] = quad.m2;
        }
    }

    public BatchQuad AddQuad(GameObject client, float width, float height, Vector2 lowerLeftUV, Vector2 uvSize, bool cameraFacing)
    {
        if (freeQuads.Count == 0)
            GrowArrays(growthBlockSize);
        int slot = freeQuads[0].index;
        freeQuads.RemoveAt(0);
        BatchQuad quad = quads[slot];

        quad.SetClient(client);
        quad.SetLowerLeftUV(lowerLeftUV);
        quad.SetUVSize(uvSize);

        if (plane == 1)
            quad.SetSizeXZ(width, height);
        else if (plane == 2)
            quad.SetSizeZY(width, height);
        else
            quad.SetSizeXY(width, height);

        if (cameraFacing)
        {
            quad.cameraFacing = true;
            cameraFacingQuads.Add(quad);
        }
        else
        {
            plainQuads.Add(quad);
        }

        quad.Place();
        uvs[quad.u1] = lowerLeftUV + new Vector2(0, uvSize.y);
        uvs[quad.u2] = lowerLeftUV;
        uvs[quad.u3] = lowerLeftUV + new Vector2(uvSize.x, 0);
        uvs[quad.u4] = lowerLeftUV + uvSize;
        verticesChanged = true;
        uvsChanged = true;
        return quad;
    }

    public BatchQuad AddQuadPixels(GameObject client, float width, float height, int left, int bottom, int pixelWidth, int pixelHeight,
                                   bool cameraFacing)
    {
        Vector2 lowerLeft = PixelPointToUVInt(left, bottom);
        Vector2 size = PixelSizeToUV(pixelWidth, pixelHeight);
        return AddQuad(client, width, height, lowerLeft, size, cameraFacing);
    }

    public Vector2 PixelsToUV(Vector2 pixels)
    {
        Texture texture = material.GetTexture(MainTextureProperty);
        return new Vector2(pixels.x / texture.width, pixels.y / texture.height);
    }

    public Vector2 PixelSizeToUV(int x, int y)
    {
        return PixelsToUV(new Vector2(x, y));
    }

    // Pixel rows count from the top of the texture, uv rows from the bottom.
    public Vector2 PixelPointToUV(Vector2 pixels)
    {
        Vector2 uv = PixelsToUV(pixels);
        uv.y = 1 - uv.y;
        return uv;
    }

    public Vector2 PixelPointToUVInt(int x, int y)
    {
        return PixelPointToUV(new Vector2(x, y));
    }

    public void RemoveQuad(BatchQuad quad)
    {
        quad.SetSizeXY(0, 0);
        quad.p1 = quad.p2 = quad.p3 = quad.p4 = Vector3.zero;
        vertices[quad.m1] = quad.p1;
        vertices[quad.m2] = quad.p2;
        vertices[quad.m3] = quad.p3;
        vertices[quad.m4] = quad.p4;
        if (quad.cameraFacing)
            cameraFacingQuads.Remove(quad);
        else
            plainQuads.Remove(quad);
        quad.Reset();
        freeQuads.Add(quad);
        verticesChanged = true;
    }

    public void HideQuad(BatchQuad quad)
    {
        if (quad.cameraFacing)
            cameraFacingQuads.Remove(quad);
        else
            plainQuads.Remove(quad);
        quad.hidden = true;
        vertices[quad.m1] = Vector3.zero;
        vertices[quad.m2] = Vector3.zero;
        vertices[quad.m3] = Vector3.zero;
        vertices[quad.m4] = Vector3.zero;
        verticesChanged = true;
    }

    public void ShowQuad(BatchQuad quad)
    {
        if (quad.client == null || !quad.hidden)
            return;
        quad.hidden = false;
        quad.Place();
        if (quad.cameraFacing)
            cameraFacingQuads.Add(quad);
        else
            plainQuads.Add(quad);
        verticesChanged = true;
    }

    // The flag goes with the list, so that a later removal or hiding takes
    // the quad off the list it is on.
    public void SetCameraFacing(BatchQuad quad)
    {
        plainQuads.Remove(quad);
        quad.cameraFacing = true;
        cameraFacingQuads.Add(quad);
    }

    // ---------------------------------------------------------------- draw order

    // The quad's draw-order entry and its six indices from place `from` to
    // place `to`, the entries between shifted by one place toward `from`.
    private void MoveInDrawOrder(int from, int to)
    {
        BatchQuad moved = drawOrder[from];
        int saved0 = triangles[6 * from], saved1 = triangles[6 * from + 1], saved2 = triangles[6 * from + 2];
        int saved3 = triangles[6 * from + 3], saved4 = triangles[6 * from + 4], saved5 = triangles[6 * from + 5];
        int direction = to > from ? 1 : -1;
        for (int j = from; j != to; j += direction)
        {
            Array.Copy(triangles, 6 * (j + direction), triangles, 6 * j, 6);
            drawOrder[j] = drawOrder[j + direction];
        }
        triangles[6 * to] = saved0;
        triangles[6 * to + 1] = saved1;
        triangles[6 * to + 2] = saved2;
        triangles[6 * to + 3] = saved3;
        triangles[6 * to + 4] = saved4;
        triangles[6 * to + 5] = saved5;
        drawOrder[to] = moved;
        quadCountChanged = true;
    }

    public void MoveToFront(BatchQuad quad)
    {
        int p = drawOrder.IndexOf(quad);
        if (p < 0)
            return;
        MoveInDrawOrder(p, drawOrder.Count - 1);
    }

    public void MoveToBack(BatchQuad quad)
    {
        int p = drawOrder.IndexOf(quad);
        if (p < 0)
            return;
        MoveInDrawOrder(p, 0);
    }

    public void MoveInFrontOf(BatchQuad quad, BatchQuad reference)
    {
        int p = drawOrder.IndexOf(quad);
        if (p < 0)
            return;
        int r = drawOrder.IndexOf(reference);
        if (r < p)
            return;
        MoveInDrawOrder(p, r);
    }

    // A reference that is not drawn changes nothing, as with the other moves.
    public void MoveBehind(BatchQuad quad, BatchQuad reference)
    {
        int p = drawOrder.IndexOf(quad);
        if (p < 0)
            return;
        int r = drawOrder.IndexOf(reference);
        if (r < 0 || r > p)
            return;
        MoveInDrawOrder(p, r);
    }

    public void SortDrawOrder()
    {
        drawOrder.Sort(layerComparer);
        for (int j = 0; j < drawOrder.Count; ++j)
            WriteTriangles(6 * j, drawOrder[j]);
        quadCountChanged = true;
    }

    // ---------------------------------------------------------------- placing and writing

    public void PlaceQuad(BatchQuad quad)
    {
        quad.Place();
        verticesChanged = true;
    }

    public void PlaceQuadFacingCamera(BatchQuad quad)
    {
        Transform cameraTransform = Camera.main.transform;
        WriteFacing(quad, cameraTransform);
        verticesChanged = true;
    }

    protected void WriteFacing(BatchQuad quad, Transform cameraTransform)
    {
        Vector3 at = quad.clientTransform.position;
        vertices[quad.m1] = at + cameraTransform.TransformDirection(quad.p1);
        vertices[quad.m2] = at + cameraTransform.TransformDirection(quad.p2);
        vertices[quad.m3] = at + cameraTransform.TransformDirection(quad.p3);
        vertices[quad.m4] = at + cameraTransform.TransformDirection(quad.p4);
    }

    public void MarkVerticesChanged()
    {
        verticesChanged = true;
    }

    public void WriteQuadUVs(BatchQuad quad)
    {
        Vector2 lowerLeft = quad.lowerLeftUV;
        Vector2 size = quad.uvSize;
        uvs[quad.u1] = lowerLeft + new Vector2(0, size.y);
        uvs[quad.u2] = lowerLeft;
        uvs[quad.u3] = lowerLeft + new Vector2(size.x, 0);
        uvs[quad.u4] = lowerLeft + size;
        uvsChanged = true;
    }

    public void WriteQuadColors(BatchQuad quad)
    {
        Color c = quad.colour;
        colors[quad.c1] = c;
        colors[quad.c2] = c;
        colors[quad.c3] = c;
        colors[quad.c4] = c;
        colorsChanged = true;
    }

    public void StartAnimating(BatchQuad quad)
    {
        animatingQuads.Add(quad);
    }

    public void StopAnimating(BatchQuad quad)
    {
        animatingQuads.Remove(quad);
    }

    public BatchQuad GetQuad(int index)
    {
        if ((uint)index >= (uint)quads.Length)
            return null;
        return quads[index];
    }

    // ---------------------------------------------------------------- bounds

    public void RequestBoundsUpdate()
    {
        boundsUpdateRequested = true;
    }

    void BoundsUpdate()
    {
        RequestBoundsUpdate();
    }

    public void ScheduleBoundsUpdate(float seconds)
    {
        boundsUpdateInterval = seconds;
        InvokeRepeating(BoundsTimerMethod, seconds, seconds);
    }

    public void CancelBoundsUpdate()
    {
        CancelInvoke(BoundsTimerMethod);
    }

    // ---------------------------------------------------------------- per frame

    // Steps every animating quad once; a quad whose animation ended leaves
    // the list, and the entry that moves into its place waits a frame.
    protected void StepAnimations()
    {
        if (animatingQuads.Count == 0)
            return;
        frameTime = Time.deltaTime;
        for (loopIndex = 0; loopIndex < animatingQuads.Count; ++loopIndex)
        {
            scratchQuad = animatingQuads[loopIndex];
            if (!scratchQuad.StepAnimation(frameTime))
                animatingQuads.RemoveAt(loopIndex);
        }
        scratchQuad = null;
        uvsChanged = true;
    }

    public virtual void UpdateMesh()
    {
        StepAnimations();
        if (quadCountChanged)
        {
            quadCountChanged = false;
            colorsChanged = false;
            verticesChanged = false;
            uvsChanged = false;
            boundsUpdateRequested = false;
            mesh.Clear();
            mesh.vertices = vertices;
            mesh.uv = uvs;
            mesh.colors = colors;
            mesh.triangles = triangles;
            return;
        }
        if (verticesChanged)
        {
            verticesChanged = false;
            if (automaticBounds)
                RequestBoundsUpdate();
            mesh.vertices = vertices;
        }
        if (boundsUpdateRequested)
        {
            mesh.RecalculateBounds();
            boundsUpdateRequested = false;
        }
        if (colorsChanged)
        {
            colorsChanged = false;
            mesh.colors = colors;
        }
        if (uvsChanged)
        {
            uvsChanged = false;
            mesh.uv = uvs;
        }
    }
}
