using System;
using System.Collections.Generic;
using ZorvaEngine;
using Object = ZorvaEngine.Object;
using Random = ZorvaEngine.Random;

// Counts the pushes a blast tells its own object about.
public class PushCounter : MonoBehaviour
{
    public int pushes;

    void OnBlastPush()
    {
        ++pushes;
    }
}

// The blast force and the debris on objects made here, in the host's
// physics scene; the native tests read the bodies' speeds.
public static class BlastPartTests
{
    // For the native tests: the controller on the object with that
    // instance ID adds nothing, does not fire by itself and has the upward
    // bias given.
    public static double[] QuietController(double[] a)
    {
        ExplosionTests.SwitchOffAllKinds(a);
        foreach (Object o in Object.FindObjectsOfTypeAll(typeof(Explosion)))
        {
            Explosion e = (Explosion)o;
            if (e.gameObject.GetInstanceID() != (int)a[0])
                continue;
            e.autoTrigger = false;
            e.upwardBias = (float)a[1];
        }
        return new double[0];
    }

    static string Show(Vector3 v)
    {
        return "(" + v.x.ToString("R") + "," + v.y.ToString("R") + "," + v.z.ToString("R") + ")";
    }

    // A box body with its collider at p.
    static GameObject Box(Checks c, string name, Vector3 p)
    {
        GameObject go = c.Make(name);
        go.transform.position = p;
        go.AddComponent("Rigidbody");
        go.AddComponent("BoxCollider");
        return go;
    }

    static BlastForce Blast(Checks c, float radius)
    {
        GameObject go = c.Make("Blast");
        go.AddComponent<PushCounter>();
        BlastForce b = go.AddComponent<BlastForce>();
        b.blastRadius = radius;
        b.blastForce = 100;
        return b;
    }

    static int Pushes(BlastForce b)
    {
        return b.GetComponent<PushCounter>().pushes;
    }

    // The controller's preset; then what holds a trigger back: the
    // threshold, the armed flag and a delay (which arms once and acts when
    // it runs out).
    public static string TheBlastTakesItsPresetAndChecksItsThresholdArmedFlagAndDelay()
    {
        Checks c = new Checks();
        c.Row("preset");
        GameObject go = c.Make("Boom");
        go.active = false;
        Explosion e = go.AddComponent<Explosion>();
        e.createFireball = e.createSparks = e.createShockRing = e.createSmokeCloud = false;
        e.createGlowFlash = e.createLightFlash = e.createHeatHaze = false;
        e.autoTrigger = false;
        go.active = true;
        BlastForce preset = (BlastForce)e.blastForce;
        c.True(preset != null && e.parts.Length == 1, "the one kind added");
        c.Equal(50f, preset.blastRadius, "the preset radius");
        c.Equal(4000f, preset.blastForce, "the preset force");
        c.DestroyMade();

        // min amount, amount, armed, delay, pushes, pending
        object[][] rows = {
            new object[] { 0f, 1f, true, 0f, 2, false },
            new object[] { 2f, 1f, true, 0f, 0, false },
            new object[] { 2f, 2f, true, 0f, 2, false },
            new object[] { 0f, 1f, false, 0f, 0, false },
            new object[] { 0f, 1f, true, 0.5f, 0, true },
        };
        foreach (object[] row in rows)
        {
            c.Row("threshold " + row[0] + " amount " + row[1] + " armed " + row[2] + " delay " + row[3]);
            BlastForce b = Blast(c, 10);
            Box(c, "Near", new Vector3(2, 0, 0));
            Box(c, "Far", new Vector3(0, 0, -5));
            b.minAmount = (float)row[0];
            b.amount = (float)row[1];
            b.armed = (bool)row[2];
            b.delayMin = b.delayMax = (float)row[3];
            b.Trigger();
            c.Equal((int)row[4], Pushes(b), "pushes");
            c.Equal((bool)row[5], b.pending, "pending");
            if ((bool)row[5])
            {
                c.Equal(0.5f, b.delayLeft, "its delay");
                b.Trigger();
                c.Equal(0, Pushes(b), "a trigger while pending waits on");
                b.delayLeft = 0.01f;
                b.SendMessage("Update");
                c.Equal(2, Pushes(b), "pushed when the delay runs out");
                c.True(!b.pending && b.delayLeft == 0, "the delay state cleared");
            }
            c.DestroyMade();
        }
        return c.Report();
    }

    // The overlap radius is not scaled: a third of the scale still finds
    // (and tells of) every body in the full radius; bodies outside it and
    // colliders without a body are left alone.
    public static string TheBlastFindsTheBodiesInItsFullRadiusAtAnyScale()
    {
        Checks c = new Checks();
        foreach (float scale in new float[] { 1, (float)(1 / 3.0) })
        {
            c.Row("scale " + scale.ToString("R"));
            BlastForce b = Blast(c, 10);
            b.scale = scale;
            b.transform.position = new Vector3(1, 2, 3);
            Box(c, "Inside", new Vector3(3, 2, 3));
            Box(c, "Beyond the scaled radius", new Vector3(1, 9, 3));
            Box(c, "Outside", new Vector3(1, 2, 16));
            GameObject wall = c.Make("Static");
            wall.transform.position = new Vector3(1, 2, 0);
            wall.AddComponent("BoxCollider");
            b.Trigger();
            c.Equal(2, Pushes(b), "the two bodies inside");
            c.Equal(3, b.hits.Length, "the static collider is found too");
            c.Equal(Show(new Vector3(1, 2, 3)), Show(b.centre), "the centre");
            c.DestroyMade();
        }
        return c.Report();
    }

    // A prefab is stuck to each body hit, its emitter switched on; a body
    // that already carries a copy ends the blast there.
    public static string TheBlastAttachesItsPrefabOnceAndStopsAtABodyAlreadyBurning()
    {
        Checks c = new Checks();
        GameObject ember = c.Make("Ember");
        ember.AddComponent("EllipsoidParticleEmitter");
        ember.particleEmitter.emit = false;
        BlastForce b = Blast(c, 10);
        b.prefab = ember;
        b.attachLifetime = 2;
        GameObject one = Box(c, "One", new Vector3(2, 0, 0));
        b.Trigger();
        c.Equal(1, Pushes(b), "one push");
        Transform copy = one.transform.Find("Ember(Clone)");
        c.True(copy != null, "the copy under the body");
        if (copy != null)
        {
            c.Same(b.attached, copy.gameObject, "kept as the last attached");
            c.Equal(Show(Vector3.zero), Show(copy.localPosition), "at the body's origin");
            c.True(copy.particleEmitter.emit, "its emitter on");
        }
        b.attached = null;
        b.Trigger();
        c.Equal(2, Pushes(b), "pushed again, then the blast ends at the burning body");
        c.True(b.attached == null, "no second copy");
        int copies = 0;
        foreach (Transform child in one.transform)
            copies += child.name == "Ember(Clone)" ? 1 : 0;
        c.Equal(1, copies, "one copy on the body");

        c.Row("a delayed blast ending at a burning body");
        b.delayMin = b.delayMax = 0.5f;
        b.Trigger();
        c.True(b.pending, "waits");
        b.delayLeft = 0.01f;
        b.SendMessage("Update");
        c.Equal(3, Pushes(b), "went off once its delay ran out");
        c.True(!b.pending && b.delayLeft == 0, "and is no longer pending");
        b.SendMessage("Update");
        b.SendMessage("Update");
        c.Equal(3, Pushes(b), "so it does not go off again in the next frames");
        c.DestroyMade();
        return c.Report();
    }

    static GameObject Piece(Checks c, bool withBody)
    {
        GameObject piece = c.Make("Piece");
        if (withBody)
            piece.AddComponent("Rigidbody");
        piece.AddComponent("BoxCollider");
        piece.transform.position = new Vector3(0, -50, 0);
        return piece;
    }

    // The pieces of a seeded burst: their number, places, scales and
    // speeds from the same draws of the engine's generator; without a
    // prefab nothing, without a body no speed; none and the delay kept.
    public static string TheDebrisThrowsItsPiecesAsItsDrawsSay()
    {
        Checks c = new Checks();
        // amount, pieces, throw radius, scale, min scale, max scale, with a body, expected count
        object[][] rows = {
            new object[] { 1f, 10, 2f, 1.5f, 0.5f, 2f, true, 10 },
            new object[] { 0.55f, 10, 1f, 1f, 1f, 1f, true, 5 },
            new object[] { 0.33f, 3, 0f, 2f, 1f, 3f, true, 0 },
            new object[] { 1f, 4, 0f, 2f, 1f, 3f, true, 4 },
            new object[] { 1f, 3, 1f, 1f, 1f, 1f, false, 3 },
        };
        foreach (object[] row in rows)
        {
            float amount = (float)row[0], radius = (float)row[2], scale = (float)row[3], min = (float)row[4], max = (float)row[5];
            int count = (int)row[1];
            c.Row("amount " + amount + " pieces " + count + " radius " + radius + " body " + row[6]);
            GameObject prefab = Piece(c, (bool)row[6]);
            GameObject go = c.Make("Debris");
            go.transform.position = new Vector3(4, 5, 6);
            DebrisBurst d = go.AddComponent<DebrisBurst>();
            d.ApplyPreset();
            c.Equal(Show(new Vector3(15, 15, 15)), Show(d.spread), "the preset spread");
            d.spread = new Vector3(3, 4, 5);
            d.prefab = prefab;
            d.amount = amount;
            d.pieceCount = count;
            d.throwRadius = radius;
            d.scale = scale;
            d.minScale = min;
            d.maxScale = max;
            d.pending = true;
            d.delayLeft = -0.5f;
            Random.seed = 99;
            d.Trigger();
            c.Equal((int)row[7], go.transform.childCount, "pieces");
            // The pieces' draws, in the part's order: no delay is drawn
            // while one is pending.
            Random.seed = 99;
            int i = 0;
            foreach (Transform piece in go.transform)
            {
                Vector3 direction = Random.onUnitSphere * (float)((double)radius * scale);
                float s = (float)((min + (double)Random.value * ((double)max - min)) * scale);
                c.True((new Vector3(4, 5, 6) + direction - piece.position).squaredLength < 1e-10f, "piece " + i + " placed at " + Show(piece.position));
                c.Equal(Show(new Vector3(s, s, s)), Show(piece.localScale), "piece " + i + " scaled");
                Vector3 speeds = d.spread * scale;
                Vector3 velocity = (bool)row[6] ? Vector3.ScaleComponents(direction.normalized, speeds) : Vector3.zero;
                if ((bool)row[6])
                    c.Equal(Show(velocity), Show(piece.rigidbody.velocity), "piece " + i + " thrown");
                ++i;
            }
            if ((int)row[7] > 0)
                c.True(!d.pending && d.delayLeft == 0, "the delay state cleared");
            else
                c.True(d.pending && d.delayLeft == -0.5f, "nothing thrown, the delay state kept");
            c.DestroyMade();
        }

        c.Row("no prefab");
        DebrisBurst empty = c.Make("Empty").AddComponent<DebrisBurst>();
        c.True(Checks.Raised(empty.Trigger) == null, "no error");
        c.Equal(0, empty.transform.childCount, "nothing thrown");
        c.DestroyMade();
        return c.Report();
    }
}
