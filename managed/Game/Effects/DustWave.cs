using ZorvaEngine;

// A low ring of dust rolling out along the ground.
public class DustWave : BurstComposite
{
    public const string ChildName = "Dust";

    public GameObject dustObject;
    public ParticleBurst dustBurst;
    public Material dustMaterial;

    public void FetchMaterial(bool force)
    {
        Fetch(ref dustMaterial, force, e => e.smokeRight);
    }

    public override void Create()
    {
        FetchMaterial(false);
        BuildBurst();
    }

    public void BuildBurst()
    {
        dustBurst = BuildChild(ChildName, out dustObject, dustMaterial);
        dustObject.transform.localPosition = offset;
        dustBurst.useCustomColours = true;
    }

    public override void ApplyPreset()
    {
        FetchMaterial(true);
        Preset(1, 5, Color.white);
        spread = new Vector3(155, 5, 155);
        force = new Vector3(0.162f, 2.56f, 0);
    }

    public override void Trigger()
    {
        if (!armed)
            return;
        ConfigureBurst();
        dustBurst.Trigger();
    }

    public void ConfigureBurst()
    {
        PlaceChild(dustObject);
        ParticleBurst b = dustBurst;
        Common(b);
        b.colour = colour;
        b.duration = duration;
        b.energyRange = Part(duration, 0.25);
        b.count = (int)((double)amount * 50);
        b.minSize = 10;
        b.sizeRange = 2;
        b.spread = spread;
        b.spawnRadius = 3;
        b.force = force;
        Color grey = new Color(0.2f, 0.2f, 0.2f, 0.5f);
        SetColours(b, Color.Lerp(colour, new Color(0.2f, 0.2f, 0.2f, 0.6f), 0.5f), grey, grey, new Color(0.2f, 0.2f, 0.2f, 0.3f),
                   new Color(0.2f, 0.2f, 0.2f, 0));
    }
}
