using Random = ZorvaEngine.Random;
using System.Reflection;
using ZorvaEngine;

// Sets the fields of the explosion part on its own object by number (see
// Fields) and calls its operations, for the native tests; booleans as 0
// and 1, vectors as three numbers.
public class EffectPartProbe : MonoBehaviour
{
    public static readonly string[] Fields = {
        "scale", "count", "amount", "spread", "upwardBias", "randomRotation", "minSize", "sizeRange", "duration", "energyRange",
        "lifeFactor", "spawnRadius", "angularVelocity", "worldSpace", "delayMin", "delayMax", "easedGrowth", "intensity",
        "lifetime", "autoTrigger", "startTime", "armed", "minAmount", "colour", "blastRadius", "blastForce", "pieceCount",
        "throwRadius", "minScale", "maxScale",
    };

    Component Part()
    {
        return GetComponent(typeof(ExplosionPart)) ?? GetComponent(typeof(Explosion));
    }

    // (field number, value...) pairs; a vector field takes three values,
    // a colour four.
    public double[] Set(double[] a)
    {
        Component part = Part();
        for (int i = 0; i < a.Length;)
        {
            string name = Fields[(int)a[i]];
            FieldInfo f = part.GetType().GetField(name);
            if (f.FieldType == typeof(Vector3))
            {
                f.SetValue(part, new Vector3((float)a[i + 1], (float)a[i + 2], (float)a[i + 3]));
                i += 4;
            }
            else if (f.FieldType == typeof(Color))
            {
                f.SetValue(part, new Color((float)a[i + 1], (float)a[i + 2], (float)a[i + 3], (float)a[i + 4]));
                i += 5;
            }
            else
            {
                if (f.FieldType == typeof(bool))
                    f.SetValue(part, a[i + 1] != 0);
                else if (f.FieldType == typeof(int))
                    f.SetValue(part, (int)a[i + 1]);
                else
                    f.SetValue(part, (float)a[i + 1]);
                i += 2;
            }
        }
        return new double[0];
    }

    public double[] Seed(double[] a)
    {
        Random.seed = (int)a[0];
        return new double[0];
    }

    public double[] Create(double[] a) { ((ExplosionPart)Part()).Create(); return new double[0]; }
    public double[] Trigger(double[] a) { ((ExplosionPart)Part()).Trigger(); return new double[0]; }

    // The burst's (pending, delay left, emit time).
    public double[] Delay(double[] a)
    {
        ParticleBurst b = (ParticleBurst)Part();
        return new double[] { b.pending ? 1 : 0, b.delayLeft, b.emitTime };
    }

    // The instance IDs of the burst's emitter and animator, or of the flash's light.
    public double[] Native(double[] a)
    {
        ParticleBurst b = Part() as ParticleBurst;
        if (b != null)
            return new double[] { b.emitter.GetInstanceID(), b.animator.GetInstanceID() };
        return new double[] { ((LightFlash)Part()).flashLight.GetInstanceID() };
    }

    // The haze's (plane ID or 0, material ID or 0, elapsed).
    public double[] Haze(double[] a)
    {
        HeatHaze h = (HeatHaze)Part();
        return new double[] { h.quad != null ? h.quad.GetInstanceID() : 0, h.quadMaterial != null ? h.quadMaterial.GetInstanceID() : 0, h.elapsed };
    }

    // The flash's (flash start, flash duration).
    public double[] Flash(double[] a)
    {
        LightFlash l = (LightFlash)Part();
        return new double[] { l.flashStart, l.flashDuration };
    }

    // A piece for the debris: a box body far below, as its prefab.
    public double[] DebrisPrefab(double[] a)
    {
        GameObject piece = new GameObject("Piece");
        piece.AddComponent("Rigidbody");
        piece.AddComponent("BoxCollider");
        piece.transform.position = new Vector3(0, -100, 0);
        ((DebrisBurst)Part()).prefab = piece;
        return new double[] { piece.GetInstanceID() };
    }

    // The instance IDs of the part's child objects.
    public double[] Pieces(double[] a)
    {
        System.Collections.Generic.List<double> ids = new System.Collections.Generic.List<double>();
        foreach (Transform child in transform)
            ids.Add(child.gameObject.GetInstanceID());
        return ids.ToArray();
    }
}
