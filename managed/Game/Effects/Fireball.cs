using ZorvaEngine;

// Two flame bursts and a smoke burst at the heart of the explosion.
public class Fireball : BurstComposite
{
    public const string FlameAName = "Flame A";
    public const string FlameBName = "Flame B";
    public const string SmokeName = "Fire Smoke";

    public GameObject flameAObject;
    public ParticleBurst flameABurst;
    public Material flameAMaterial;
    public GameObject flameBObject;
    public ParticleBurst flameBBurst;
    public Material flameBMaterial;
    public GameObject smokeObject;
    public ParticleBurst smokeBurst;
    public Material smokeMaterial;

    public bool triggerFlameA = true;
    public bool triggerFlameB = true;
    public bool triggerSmoke = true;

    // The smoke takes either half of the smoke strip, at random, only when
    // forced or when it has none.
    public void FetchMaterials(bool force)
    {
        Fetch(ref flameAMaterial, force, e => e.flameLeft);
        Fetch(ref flameBMaterial, force, e => e.flameRight);
        Fetch(ref smokeMaterial, force, e => Random.value > 0.5f ? e.smokeLeft : e.smokeRight);
    }

    public override void Create()
    {
        FetchMaterials(false);
        BuildFlameBurstA();
        BuildFlameBurstB();
        BuildSmokeBurst();
    }

    ParticleBurst Build(string name, out GameObject child, Material m)
    {
        ParticleBurst burst = BuildChild(name, out child, m);
        child.transform.localRotation = Quaternion.identity;
        FromController(burst, true);
        return burst;
    }

    public void BuildFlameBurstA()
    {
        flameABurst = Build(FlameAName, out flameAObject, flameAMaterial);
    }

    public void BuildFlameBurstB()
    {
        flameBBurst = Build(FlameBName, out flameBObject, flameBMaterial);
    }

    public void BuildSmokeBurst()
    {
        smokeBurst = Build(SmokeName, out smokeObject, smokeMaterial);
    }

    public override void ApplyPreset()
    {
        FetchMaterials(true);
        Preset(1, 3, new Color(1, 0.423f, 0, 0.5f));
        triggerFlameA = true;
        triggerFlameB = true;
        triggerSmoke = true;
    }

    public override void Trigger()
    {
        if (amount < minAmount || !armed)
            return;
        ConfigureFlameBurstA();
        ConfigureFlameBurstB();
        ConfigureSmokeBurst();
        if (triggerFlameA)
            flameABurst.Trigger();
        if (triggerFlameB)
            flameBBurst.Trigger();
        if (triggerSmoke)
            smokeBurst.Trigger();
    }

    void ConfigureFlame(GameObject child, ParticleBurst b, float minSize, float sizeRange)
    {
        PlaceChild(child);
        Common(b);
        b.colour = colour;
        b.duration = Part(duration, 0.5);
        b.energyRange = Part(duration, 0.5);
        b.lifeFactor = lifeFactor;
        b.amount = amount;
        b.count = 2;
        b.minSize = minSize;
        b.sizeRange = sizeRange;
        b.spread = spread;
        b.spawnRadius = 4;
        b.useCustomColours = true;
        SetColours(b, Color.Lerp(colour, new Color(1, 1, 1, 0.5f), 0.8f), Color.Lerp(colour, new Color(1, 1, 1, 0.5f), 0.5f), colour,
                   Color.Lerp(colour, new Color(0.6f, 0.15f, 0.15f, 0.3f), 0.7f), new Color(0.1f, 0.2f, 0.45f, 0));
    }

    public void ConfigureFlameBurstA()
    {
        ConfigureFlame(flameAObject, flameABurst, 14, 3);
    }

    public void ConfigureFlameBurstB()
    {
        ConfigureFlame(flameBObject, flameBBurst, 10, 6);
    }

    public void ConfigureSmokeBurst()
    {
        ParticleBurst b = smokeBurst;
        Common(b);
        b.colour = new Color(0.1f, 0.1f, 0.1f, 0.6f);
        b.duration = Part(duration, 0.5);
        b.energyRange = Part(duration, 0.5);
        b.lifeFactor = lifeFactor;
        b.amount = 1;
        b.count = 4;
        b.minSize = 13;
        b.sizeRange = 1;
        b.spread = spread;
        b.spawnRadius = 6;
        FaceCamera(smokeObject, new Vector3(0, 0, -1));
    }
}
