using Math = System.Math;
using ZorvaEngine;

// Small bright sparks flung out in every direction and pulled down by a
// third of gravity.
public class Sparks : BurstComposite
{
    public const string ChildName = "Sparks";

    public GameObject sparkObject;
    public ParticleBurst sparkBurst;
    public Material sparkMaterial;
    // The pull of the preset: gravity as it was when the part was made.
    public Vector3 presetForce = Physics.gravity;

    public void FetchMaterial(bool force)
    {
        Fetch(ref sparkMaterial, force, e => e.spark);
    }

    public override void Create()
    {
        FetchMaterial(false);
        BuildBurst();
    }

    public void BuildBurst()
    {
        sparkBurst = BuildChild(ChildName, out sparkObject, sparkMaterial);
        sparkObject.transform.localPosition = offset;
        sparkObject.transform.localRotation = Quaternion.identity;
        Vector3 gravity = Physics.gravity;
        sparkBurst.force = new Vector3((float)(gravity.x / 3.0), (float)(gravity.y / 3.0), (float)(gravity.z / 3.0));
        sparkBurst.useCustomColours = false;
        FromController(sparkBurst, true);
    }

    public override void ApplyPreset()
    {
        FetchMaterial(true);
        Preset(1, 4, Color.white);
        spread = new Vector3(155, 155, 155);
        force = presetForce;
    }

    public override void Trigger()
    {
        if (!armed)
            return;
        ConfigureBurst();
        sparkBurst.Trigger();
    }

    public void ConfigureBurst()
    {
        ParticleBurst b = sparkBurst;
        Common(b);
        double life = (double)duration * lifeFactor;
        b.colour = colour;
        b.duration = (float)(life / 4);
        b.energyRange = (float)life;
        b.count = (int)((double)amount * 50);
        b.minSize = 0.5f;
        b.sizeRange = 0.25f;
        b.spread = SpreadFor(spread, b.upwardBias);
        b.spawnRadius = 0;
    }

    // An upward bias u above 0 narrows or widens the sparks by ln u: the
    // horizontal spread divided by it, the vertical one multiplied. At u
    // of 1 the logarithm is 0 and the division would make infinite
    // speeds, so there the spread stays as it is.
    public static Vector3 SpreadFor(Vector3 spread, float upwardBias)
    {
        if (!(upwardBias > 0))
            return spread;
        double l = Math.Log(upwardBias);
        if (Math.Abs(l) < 1e-6)
            return spread;
        return new Vector3((float)(spread.x / l), (float)(spread.y * l), (float)(spread.z / l));
    }
}
