using System;
using System.Collections.Generic;
using ZorvaEngine;
using Object = ZorvaEngine.Object;

// Drives a quad batch for the native tests, which read what reaches its
// mesh on the engine side. Quads are named by their index in the batch's
// table, clients by the order the probe made them; booleans as 0 and 1.
public class QuadBatchProbe : MonoBehaviour
{
    QuadBatch batch;
    QuadBatch foreign;
    readonly List<GameObject> clients = new List<GameObject>();
    readonly List<GameObject> made = new List<GameObject>();
    int completions;
    Texture2D sheet;

    const string SheetShader = "Shader \"Tests/QuadSheet\" { Properties { _MainTex (\"Base\", 2D) = \"white\" { } } SubShader { Pass { } } }";

    // (block size, plane, reversed winding, automatic bounds, tracking,
    // texture width and height or 0) -> (mesh ID, batch object ID). The settings
    // go in before the batch wakes.
    public double[] Make(double[] a)
    {
        GameObject go = new GameObject("Batch");
        made.Add(go);
        go.active = false;
        batch = a[4] != 0 ? go.AddComponent<TrackingQuadBatch>() : go.AddComponent<QuadBatch>();
        batch.growthBlockSize = (int)a[0];
        batch.plane = (int)a[1];
        batch.reversedWinding = (int)a[2];
        batch.automaticBounds = a[3] != 0;
        if (a.Length > 5 && a[5] != 0)
        {
            batch.material = new Material(SheetShader);
            // Kept here: the texture's wrapper alone keeps it alive.
            sheet = new Texture2D((int)a[5], (int)a[6]);
            batch.material.primaryTexture = sheet;
        }
        go.active = true;
        return new double[] { batch.BatchMesh.GetInstanceID(), go.GetInstanceID() };
    }

    // (x, y, z, euler x, y, z, uniform scale) -> (client number, instance ID).
    public double[] Client(double[] a)
    {
        GameObject go = new GameObject("Client");
        made.Add(go);
        Place(go, a, 0);
        clients.Add(go);
        return new double[] { clients.Count - 1, go.GetInstanceID() };
    }

    // (client, x, y, z, euler x, y, z, scale)
    public double[] MoveClient(double[] a)
    {
        Place(clients[(int)a[0]], a, 1);
        return new double[0];
    }

    static void Place(GameObject go, double[] a, int at)
    {
        go.transform.position = new Vector3((float)a[at], (float)a[at + 1], (float)a[at + 2]);
        go.transform.eulerDegrees = new Vector3((float)a[at + 3], (float)a[at + 4], (float)a[at + 5]);
        float s = (float)a[at + 6];
        go.transform.localScale = new Vector3(s, s, s);
    }

    // (client or -1, width, height, uv x, uv y, size x, size y, camera-facing) -> quad
    public double[] Add(double[] a)
    {
        GameObject client = a[0] < 0 ? null : clients[(int)a[0]];
        BatchQuad q = batch.AddQuad(client, (float)a[1], (float)a[2], new Vector2((float)a[3], (float)a[4]),
                                    new Vector2((float)a[5], (float)a[6]), a[7] != 0);
        return new double[] { q.index };
    }

    // (client, width, height, left, bottom, pixel width, pixel height) -> (quad, uv x, uv y, size x, size y)
    public double[] AddPixels(double[] a)
    {
        BatchQuad q = batch.AddQuadPixels(clients[(int)a[0]], (float)a[1], (float)a[2], (int)a[3], (int)a[4], (int)a[5], (int)a[6], false);
        return new double[] { q.index, q.LowerLeftUV.x, q.LowerLeftUV.y, q.UVSize.x, q.UVSize.y };
    }

    BatchQuad Q(double index)
    {
        return batch.GetQuad((int)index);
    }

    public double[] Remove(double[] a) { batch.RemoveQuad(Q(a[0])); return new double[0]; }
    public double[] SetHidden(double[] a) { Q(a[0]).SetHidden(a[1] != 0); return new double[0]; }
    public double[] SetCameraFacing(double[] a) { batch.SetCameraFacing(Q(a[0])); return new double[0]; }
    public double[] PlaceFacingCamera(double[] a) { batch.PlaceQuadFacingCamera(Q(a[0])); return new double[0]; }
    public double[] PlaceQuad(double[] a) { batch.PlaceQuad(Q(a[0])); return new double[0]; }
    public double[] SetColor(double[] a)
    {
        Q(a[0]).SetColor(new Color((float)a[1], (float)a[2], (float)a[3], (float)a[4]));
        return new double[0];
    }
    public double[] SetLowerLeft(double[] a) { Q(a[0]).SetLowerLeftUV(new Vector2((float)a[1], (float)a[2])); return new double[0]; }
    public double[] SetLayer(double[] a) { Q(a[0]).SetDrawLayer((int)a[1]); return new double[0]; }
    public double[] MoveToFront(double[] a) { batch.MoveToFront(Q(a[0])); return new double[0]; }
    public double[] MoveToBack(double[] a) { batch.MoveToBack(Q(a[0])); return new double[0]; }
    public double[] Sort(double[] a) { batch.SortDrawOrder(); return new double[0]; }
    public double[] RequestBounds(double[] a) { batch.RequestBoundsUpdate(); return new double[0]; }
    public double[] ScheduleBounds(double[] a) { batch.ScheduleBoundsUpdate((float)a[0]); return new double[0]; }
    public double[] CancelBounds(double[] a) { batch.CancelBoundsUpdate(); return new double[0]; }

    // (quad, reference, behind?) ; a reference of -1 is a quad of another batch.
    public double[] MoveRelative(double[] a)
    {
        BatchQuad reference;
        if (a[1] >= 0)
        {
            reference = Q(a[1]);
        }
        else
        {
            if (foreign == null)
            {
                GameObject go = new GameObject("Foreign");
                made.Add(go);
                foreign = go.AddComponent<QuadBatch>();
            }
            reference = foreign.GetQuad(0);
        }
        if (a[2] != 0)
            batch.MoveBehind(Q(a[0]), reference);
        else
            batch.MoveInFrontOf(Q(a[0]), reference);
        return new double[0];
    }

    // The quad indices in draw order.
    public double[] DrawOrder(double[] a)
    {
        BatchQuad[] order = batch.DrawOrder;
        double[] result = new double[order.Length];
        for (int i = 0; i < order.Length; ++i)
            result[i] = order[i].index;
        return result;
    }

    // (quad) -> (exists, hidden, camera-facing flag, plain list, facing list,
    // free list, animating list, has client, draw layer)
    public double[] State(double[] a)
    {
        BatchQuad q = Q(a[0]);
        if (q == null)
            return new double[] { 0 };
        return new double[] {
            1, q.Hidden ? 1 : 0, q.CameraFacing ? 1 : 0, batch.IsPlain(q) ? 1 : 0, batch.IsCameraFacing(q) ? 1 : 0,
            batch.IsFree(q) ? 1 : 0, batch.IsAnimating(q) ? 1 : 0, q.Client != null ? 1 : 0, q.drawLayer,
        };
    }

    // (capacity, free, plain, camera-facing, animating)
    public double[] Counts(double[] a)
    {
        return new double[] { batch.QuadCapacity, batch.FreeCount, batch.PlainCount, batch.CameraFacingCount, batch.AnimatingCount };
    }

    // ---------------------------------------------------------------- animation

    // (quad, rate, loop count, ping-pong, columns, rows, cells, reversed, name number)
    // -> (lower-left x, y after the play, on the animating list)
    public double[] Play(double[] a)
    {
        BatchQuad q = Q(a[0]);
        FrameAnimation animation = new FrameAnimation();
        animation.name = "cells" + (int)a[8];
        animation.loopCount = (int)a[2];
        animation.pingPong = a[3] != 0;
        int columns = (int)a[4], rows = (int)a[5];
        animation.BuildGrid(new Vector2(0, 1 - 1.0f / rows), new Vector2(1.0f / columns, 1.0f / rows), columns, rows, (int)a[6],
                            (float)a[1]);
        q.AddAnimation(animation);
        q.SetCompletionCallback(() => ++completions);
        if (a[7] != 0)
            q.PlayAnimationReversedNamed(animation.name);
        else
            q.PlayAnimationNamed(animation.name);
        return new double[] { q.LowerLeftUV.x, q.LowerLeftUV.y, batch.IsAnimating(q) ? 1 : 0 };
    }

    // (quad) -> (lower-left x, y)
    public double[] Corner(double[] a)
    {
        BatchQuad q = Q(a[0]);
        return new double[] { q.LowerLeftUV.x, q.LowerLeftUV.y };
    }

    public double[] Completions(double[] a)
    {
        return new double[] { completions };
    }

    public double[] Pause(double[] a) { Q(a[0]).PauseAnimation(); return new double[0]; }
    public double[] Resume(double[] a) { Q(a[0]).ResumeAnimation(); return new double[0]; }

    public double[] Camera(double[] a)
    {
        GameObject go = new GameObject("Main Camera");
        made.Add(go);
        go.AddComponent("Camera");
        go.tag = "MainCamera";
        go.transform.position = new Vector3((float)a[0], (float)a[1], (float)a[2]);
        go.transform.eulerDegrees = new Vector3((float)a[3], (float)a[4], (float)a[5]);
        return new double[] { go.GetInstanceID() };
    }

    void OnDestroy()
    {
        foreach (GameObject go in made)
            if (go != null)
                Object.DestroyImmediate(go);
    }
}
