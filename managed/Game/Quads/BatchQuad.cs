using System;
using System.Collections.Generic;
using ZorvaEngine;

// One flat textured picture inside a QuadBatch's mesh. Its four corners are
// local to a client game object; placing turns them into world space.
// Only its batch makes quads.
public partial class BatchQuad
{
    public GameObject client;
    public QuadBatch batch;
    public Vector3[] vertices;
    public Vector2[] uvs;
    public Transform clientTransform;

    public List<FrameAnimation> animations = new List<FrameAnimation>();
    public FrameAnimation currentAnimation;
    public Action completionCallback;

    public float width;
    public float height;
    public Vector2 lowerLeftUV;
    public Vector2 uvSize;

    public bool cameraFacing;
    public bool hidden;

    public Vector3 offset = Vector3.zero;
    public Color colour = Color.white;

    public int index;
    public int drawLayer;

    // Corners local to the client: top-left, bottom-left, bottom-right, top-right.
    public Vector3 p1;
    public Vector3 p2;
    public Vector3 p3;
    public Vector3 p4;

    // Slots of the corners in the batch's vertex, uv and colour arrays.
    public int m1, m2, m3, m4;
    public int u1, u2, u3, u4;
    public int c1, c2, c3, c4;

    public float timeSinceLastFrame;
    public float timeBetweenFrames;
    public int framesToAdvance;

    internal BatchQuad(QuadBatch owner, int slot, Vector3[] vertexArray, Vector2[] uvArray)
    {
        batch = owner;
        index = slot;
        SetArrays(vertexArray, uvArray);
        m1 = u1 = c1 = 4 * slot;
        m2 = u2 = c2 = 4 * slot + 1;
        m3 = u3 = c3 = 4 * slot + 2;
        m4 = u4 = c4 = 4 * slot + 3;
    }

    public GameObject Client { get { return client; } }
    public QuadBatch Batch { get { return batch; } }
    public float Width { get { return width; } }
    public float Height { get { return height; } }
    public Vector2 LowerLeftUV { get { return lowerLeftUV; } }
    public Vector2 UVSize { get { return uvSize; } }
    public bool CameraFacing { get { return cameraFacing; } set { cameraFacing = value; } }
    public bool Hidden { get { return hidden; } }

    public void SetClient(GameObject go)
    {
        client = go;
        clientTransform = go != null ? go.transform : null;
    }

    public void SetLowerLeftUV(Vector2 corner)
    {
        lowerLeftUV = corner;
        batch.WriteQuadUVs(this);
    }

    public void SetUVSize(Vector2 size)
    {
        uvSize = size;
        batch.WriteQuadUVs(this);
    }

    public void SetHidden(bool value)
    {
        if (value == hidden)
            return;
        if (value)
            batch.HideQuad(this);
        else
            batch.ShowQuad(this);
    }

    public void SetDrawLayer(int layer)
    {
        drawLayer = layer;
        batch.SortDrawOrder();
    }

    public void SetSizeXY(float w, float h)
    {
        width = w;
        height = h;
        Vector3 o = offset;
        p1 = o + new Vector3(-w / 2, h / 2, 0);
        p2 = o + new Vector3(-w / 2, -h / 2, 0);
        p3 = o + new Vector3(w / 2, -h / 2, 0);
        p4 = o + new Vector3(w / 2, h / 2, 0);
        Place();
    }

    public void SetSizeXZ(float w, float h)
    {
        width = w;
        height = h;
        Vector3 o = offset;
        p1 = o + new Vector3(-w / 2, 0, h / 2);
        p2 = o + new Vector3(-w / 2, 0, -h / 2);
        p3 = o + new Vector3(w / 2, 0, -h / 2);
        p4 = o + new Vector3(w / 2, 0, h / 2);
        Place();
    }

    public void SetSizeZY(float w, float h)
    {
        width = w;
        height = h;
        Vector3 o = offset;
        p1 = o + new Vector3(0, h / 2, -w / 2);
        p2 = o + new Vector3(0, -h / 2, -w / 2);
        p3 = o + new Vector3(0, -h / 2, w / 2);
        p4 = o + new Vector3(0, h / 2, w / 2);
        Place();
    }

    public void Place()
    {
        vertices[m1] = clientTransform.TransformPoint(p1);
        vertices[m2] = clientTransform.TransformPoint(p2);
        vertices[m3] = clientTransform.TransformPoint(p3);
        vertices[m4] = clientTransform.TransformPoint(p4);
        batch.MarkVerticesChanged();
    }

    public void PlaceFacing(Transform t)
    {
        Vector3 at = clientTransform.position;
        vertices[m1] = at + t.InverseTransformDirection(p1);
        vertices[m2] = at + t.InverseTransformDirection(p2);
        vertices[m3] = at + t.InverseTransformDirection(p3);
        vertices[m4] = at + t.InverseTransformDirection(p4);
    }

    public void SetColor(Color c)
    {
        colour = c;
        batch.WriteQuadColors(this);
    }

    public void SetArrays(Vector3[] vertexArray, Vector2[] uvArray)
    {
        vertices = vertexArray;
        uvs = uvArray;
    }

    // Back to the state of a quad just made. The hidden flag is cleared
    // outright: showing needs a client, which is gone by then, and a
    // removed quad that stayed hidden could never be hidden again.
    public void Reset()
    {
        SetClient(null);
        cameraFacing = false;
        SetHidden(false);
        hidden = false;
        SetColor(Color.white);
        offset = Vector3.zero;
        batch.StopAnimating(this);
        animations.Clear();
        currentAnimation = null;
        completionCallback = null;
    }
}
