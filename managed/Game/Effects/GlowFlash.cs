using ZorvaEngine;

// One large soft glow that flares and fades.
public class GlowFlash : BurstComposite
{
    public const string ChildName = "Glow";

    public GameObject glowObject;
    public ParticleBurst glowBurst;
    public Material glowMaterial;

    public void FetchMaterial(bool force)
    {
        Fetch(ref glowMaterial, force, e => e.glow);
    }

    public override void Create()
    {
        FetchMaterial(false);
        BuildBurst();
    }

    public void BuildBurst()
    {
        glowBurst = BuildChild(ChildName, out glowObject, glowMaterial);
        glowObject.transform.localPosition = offset;
        glowBurst.easedGrowth = false;
        glowBurst.useCustomColours = true;
        FromController(glowBurst, false);
    }

    public override void ApplyPreset()
    {
        FetchMaterial(true);
        Preset(1, 3, Color.black);
        spread = Vector3.zero;
    }

    public override void Trigger()
    {
        if (amount < minAmount || !armed)
            return;
        ConfigureBurst();
        glowBurst.Trigger();
    }

    public void ConfigureBurst()
    {
        PlaceChild(glowObject);
        ParticleBurst b = glowBurst;
        Common(b);
        b.colour = colour;
        b.duration = duration;
        b.lifeFactor = lifeFactor;
        b.count = 1;
        b.minSize = 65;
        b.sizeRange = 0;
        b.spread = Vector3.zero;
        b.spawnRadius = 0;
        b.sizeGrow = 0;
        SetColours(b, WithAlpha(Color.Lerp(colour, new Color(0.5f, 0.1f, 0.1f, 1), 0.5f), 0.9f),
                   WithAlpha(Color.Lerp(colour, new Color(0.6f, 0.3f, 0.3f, 1), 0.5f), 0.8f),
                   WithAlpha(Color.Lerp(colour, new Color(0.7f, 0.3f, 0.3f, 1), 0.5f), 0.5f),
                   WithAlpha(Color.Lerp(colour, new Color(0.4f, 0.3f, 0.4f, 1), 0.5f), 0.2f), new Color(0.1f, 0.1f, 0.4f, 0));
    }
}
