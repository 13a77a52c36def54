using System;
using System.Collections.Generic;
using ZorvaEngine;
using Object = ZorvaEngine.Object;

// The managed side of Benchmarks/QuadBatches.cpp: a tracking batch of 1,000
// quads whose clients all move, beside a plain loop that writes the same
// corners from each client's matrix and sets them on a mesh once; the base
// batch with a tenth of its clients moving; the draw-order sort beside a
// plain sort and index loop, and layers given one at a time; and a default
// explosion's firing beside the same emit calls made directly.
public class QuadBench : MonoBehaviour
{
    const int kQuads = 1000;

    TrackingQuadBatch tracking;
    QuadBatch plain;
    GameObject[] trackedClients;
    GameObject[] plainClients;
    BatchQuad[] plainQuads;
    Mesh loopMesh;
    Vector3[] loopPoints;
    readonly Vector3[] corners = {
        new Vector3(-0.5f, 0.5f, 0), new Vector3(-0.5f, -0.5f, 0), new Vector3(0.5f, -0.5f, 0), new Vector3(0.5f, 0.5f, 0),
    };
    int[] layers;

    Explosion explosion;
    ParticleEmitter[] emitters;
    Particle[][] emitted;

    static T NewBatch<T>(string name) where T : QuadBatch
    {
        GameObject go = new GameObject(name);
        go.active = false;
        T batch = go.AddComponent<T>();
        batch.growthBlockSize = kQuads;
        go.active = true;
        return batch;
    }

    void PrepareQuads()
    {
        if (tracking != null)
            return;
        tracking = NewBatch<TrackingQuadBatch>("Tracking");
        plain = NewBatch<QuadBatch>("Plain");
        trackedClients = new GameObject[kQuads];
        plainClients = new GameObject[kQuads];
        plainQuads = new BatchQuad[kQuads];
        layers = new int[kQuads];
        System.Random draws = new System.Random(7);
        for (int i = 0; i < kQuads; ++i)
        {
            trackedClients[i] = new GameObject("Tracked");
            tracking.AddQuad(trackedClients[i], 1, 1, Vector2.zero, Vector2.one, false);
            plainClients[i] = new GameObject("Plain");
            plainQuads[i] = plain.AddQuad(plainClients[i], 1, 1, Vector2.zero, Vector2.one, false);
            layers[i] = draws.Next(-5, 6);
        }
        loopMesh = new Mesh();
        loopPoints = new Vector3[4 * kQuads];
        tracking.UpdateMesh();
        plain.UpdateMesh();
    }

    static void Move(GameObject client, int i, int frame)
    {
        client.transform.position = new Vector3(i * 0.01f, (frame + i) % 17 * 0.1f, frame * 0.001f);
    }

    // n frames: every client moves, then the tracking batch's frame.
    public int TrackingFrames(int n)
    {
        PrepareQuads();
        for (int f = 0; f < n; ++f)
        {
            for (int i = 0; i < kQuads; ++i)
                Move(trackedClients[i], i, f);
            tracking.UpdateMesh();
        }
        return n;
    }

    // n frames: every client moves, then its four corners from its matrix
    // into one array, set on a mesh once.
    public int LoopFrames(int n)
    {
        PrepareQuads();
        for (int f = 0; f < n; ++f)
        {
            for (int i = 0; i < kQuads; ++i)
                Move(trackedClients[i], i, f);
            for (int i = 0; i < kQuads; ++i)
            {
                Matrix4x4 m = trackedClients[i].transform.localToWorldMatrix;
                for (int k = 0; k < 4; ++k)
                    loopPoints[4 * i + k] = m.MultiplyPoint(corners[k]);
            }
            loopMesh.vertices = loopPoints;
        }
        return n;
    }

    // n frames: a tenth of the base batch's clients move and are placed,
    // then its frame.
    public int TenthMovingFrames(int n)
    {
        PrepareQuads();
        for (int f = 0; f < n; ++f)
        {
            for (int i = f % 10; i < kQuads; i += 10)
            {
                Move(plainClients[i], i, f);
                plain.PlaceQuad(plainQuads[i]);
            }
            plain.UpdateMesh();
        }
        return n;
    }

    // n sorts of the base batch's draw order over mixed layers.
    public int Sorts(int n)
    {
        PrepareQuads();
        for (int r = 0; r < n; ++r)
        {
            for (int i = 0; i < kQuads; ++i)
                plainQuads[i].drawLayer = layers[(i + r) % kQuads];
            plain.SortDrawOrder();
        }
        return n;
    }

    struct Entry
    {
        public int layer;
        public int index;
    }

    sealed class EntryComparer : IComparer<Entry>
    {
        public int Compare(Entry a, Entry b)
        {
            return a.layer > b.layer ? 1 : (a.layer < b.layer ? -1 : 0);
        }
    }

    // n sorts of the same layers with a comparer and a loop writing six indices per quad.
    public int PlainSorts(int n)
    {
        PrepareQuads();
        Entry[] entries = new Entry[kQuads];
        int[] triangles = new int[6 * kQuads];
        EntryComparer comparer = new EntryComparer();
        for (int r = 0; r < n; ++r)
        {
            for (int i = 0; i < kQuads; ++i)
            {
                entries[i].layer = layers[(i + r) % kQuads];
                entries[i].index = i;
            }
            Array.Sort(entries, comparer);
            for (int j = 0; j < kQuads; ++j)
            {
                int b = 4 * entries[j].index;
                triangles[6 * j] = b;
                triangles[6 * j + 1] = b + 1;
                triangles[6 * j + 2] = b + 3;
                triangles[6 * j + 3] = b + 3;
                triangles[6 * j + 4] = b + 1;
                triangles[6 * j + 5] = b + 2;
            }
        }
        return triangles[0];
    }

    // n rounds of giving every quad a layer, one at a time (each sorts).
    public int LayersOneAtATime(int n)
    {
        PrepareQuads();
        for (int r = 0; r < n; ++r)
            for (int i = 0; i < kQuads; ++i)
                plainQuads[i].SetDrawLayer(layers[(i + r) % kQuads]);
        return n;
    }

    // ---------------------------------------------------------------- explosion

    void PrepareExplosion()
    {
        if (explosion != null)
            return;
        // The main camera the parts turn their smoke to comes from the native side.
        GameObject go = new GameObject("Boom");
        go.active = false;
        explosion = go.AddComponent<Explosion>();
        explosion.autoTrigger = false;
        go.active = true;
        explosion.ApplySettings();
        List<ParticleEmitter> found = new List<ParticleEmitter>();
        foreach (ExplosionPart part in explosion.parts)
            foreach (Transform child in part.transform)
            {
                ParticleBurst burst = child.GetComponent<ParticleBurst>();
                if (burst != null)
                    found.Add(burst.emitter);
            }
        emitters = found.ToArray();
        // One firing's particles, to emit directly.
        Clear();
        explosion.TriggerAll();
        emitted = new Particle[emitters.Length][];
        for (int e = 0; e < emitters.Length; ++e)
            emitted[e] = emitters[e].particles;
        Clear();
    }

    void Clear()
    {
        foreach (ParticleEmitter e in emitters)
            e.ClearParticles();
    }

    public int Firings(int n)
    {
        PrepareExplosion();
        for (int r = 0; r < n; ++r)
        {
            explosion.TriggerAll();
            Clear();
        }
        return emitters.Length;
    }

    public int DirectEmits(int n)
    {
        PrepareExplosion();
        int count = 0;
        for (int r = 0; r < n; ++r)
        {
            for (int e = 0; e < emitters.Length; ++e)
            {
                Particle[] list = emitted[e];
                ParticleEmitter emitter = emitters[e];
                for (int p = 0; p < list.Length; ++p)
                {
                    Particle q = list[p];
                    emitter.Emit(q.position, q.velocity, q.size, q.energy, q.color, q.rotation, q.angularVelocity);
                    ++count;
                }
            }
            Clear();
        }
        return count;
    }
}
