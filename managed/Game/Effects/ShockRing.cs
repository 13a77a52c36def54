using ZorvaEngine;

// A thin ring that races outwards in a quarter of a second.
public class ShockRing : BurstComposite
{
    public const string ChildName = "Ring";

    public GameObject ringObject;
    public ParticleBurst ringBurst;
    public Material ringMaterial;
    public int renderMode = 0;

    public void FetchMaterial(bool force)
    {
        Fetch(ref ringMaterial, force, e => e.ring);
    }

    public override void Create()
    {
        FetchMaterial(false);
        BuildBurst();
    }

    public void BuildBurst()
    {
        ringBurst = BuildChild(ChildName, out ringObject, ringMaterial);
        ringObject.transform.localRotation = Quaternion.identity;
        ringObject.transform.localPosition = offset;
        ringBurst.easedGrowth = false;
        FromController(ringBurst, false);
    }

    public override void ApplyPreset()
    {
        FetchMaterial(true);
        Preset(1, 0.25f, Color.white);
        spread = Vector3.zero;
    }

    public override void Trigger()
    {
        if (!armed)
            return;
        ConfigureBurst();
        ringBurst.Trigger();
    }

    public void ConfigureBurst()
    {
        PlaceChild(ringObject);
        ParticleBurst b = ringBurst;
        Common(b);
        b.colour = colour;
        b.duration = duration;
        b.energyRange = Part(duration, 0.1);
        b.amount = 1;
        b.count = 1;
        b.minSize = 25;
        b.sizeRange = 0;
        b.spread = Vector3.zero;
        b.spawnRadius = 0;
        b.sizeGrow = 202;
        b.renderMode = renderMode;
    }
}
