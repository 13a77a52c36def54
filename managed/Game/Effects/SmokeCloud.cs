using ZorvaEngine;

// Two slow clouds of smoke that linger after the fire.
public class SmokeCloud : BurstComposite
{
    public const string ChildAName = "Smoke A";
    public const string ChildBName = "Smoke B";

    public GameObject smokeAObject;
    public ParticleBurst smokeABurst;
    public Material smokeAMaterial;
    public GameObject smokeBObject;
    public ParticleBurst smokeBBurst;
    public Material smokeBMaterial;

    public bool triggerSmokeA = true;
    public bool triggerSmokeB = true;

    public void FetchMaterials(bool force)
    {
        Fetch(ref smokeAMaterial, force, e => e.smokeLeft);
        Fetch(ref smokeBMaterial, force, e => e.smokeRight);
    }

    public override void Create()
    {
        FetchMaterials(false);
        BuildBurstA();
        BuildBurstB();
    }

    ParticleBurst Build(string name, out GameObject child, Material m)
    {
        ParticleBurst burst = BuildChild(name, out child, m);
        child.transform.localPosition = offset;
        child.transform.localRotation = Quaternion.identity;
        burst.easedGrowth = false;
        burst.sizeGrow = 0.095f;
        FromController(burst, true);
        return burst;
    }

    public void BuildBurstA()
    {
        smokeABurst = Build(ChildAName, out smokeAObject, smokeAMaterial);
    }

    public void BuildBurstB()
    {
        smokeBBurst = Build(ChildBName, out smokeBObject, smokeBMaterial);
    }

    public override void ApplyPreset()
    {
        FetchMaterials(true);
        Preset(1, 8, new Color(0.5f, 0.5f, 0.5f, 0.5f));
        spread = new Vector3(3, 3, 3);
        triggerSmokeA = true;
        triggerSmokeB = true;
    }

    public override void Trigger()
    {
        if (amount < minAmount || !armed)
            return;
        ConfigureBurstA();
        ConfigureBurstB();
        if (triggerSmokeA)
            smokeABurst.Trigger();
        if (triggerSmokeB)
            smokeBBurst.Trigger();
    }

    void Configure(GameObject child, ParticleBurst b, float particles, Vector3 localPosition)
    {
        Common(b);
        b.colour = colour;
        b.duration = Part(duration, 0.5);
        b.energyRange = 0;
        b.count = particles;
        b.minSize = 25;
        b.sizeRange = 3;
        b.spread = spread;
        b.spawnRadius = 10;
        FaceCamera(child, localPosition);
        b.useCustomColours = true;
        Color grey = new Color(0.2f, 0.2f, 0.2f, 0.7f);
        SetColours(b, new Color(0.2f, 0.2f, 0.2f, 0.4f), grey, grey, new Color(0.2f, 0.2f, 0.2f, 0.4f), new Color(0.2f, 0.2f, 0.2f, 0));
    }

    public void ConfigureBurstA()
    {
        smokeABurst.lifeFactor = lifeFactor;
        Configure(smokeAObject, smokeABurst, 4, new Vector3(0, 0, 1.5f));
    }

    public void ConfigureBurstB()
    {
        Configure(smokeBObject, smokeBBurst, 2, new Vector3(0, 0, 1));
    }
}
