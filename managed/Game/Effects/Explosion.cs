using System;
using ZorvaEngine;

// The controller of an explosion built in code: its global settings
// (scale, tint, life, amount, wind, upward bias) drive every part on its
// game object. It makes the shared materials the particle parts draw with,
// adds the switched-on kinds that are missing, fires all parts at once and
// destroys its object a fixed time after firing.
public class Explosion : MonoBehaviour
{
    public const string ClassName = "Explosion";

    public static readonly float ReferenceScale = 30;
    public static readonly Color DefaultTint = new Color(1, 0.423f, 0, 0.5f);
    public static readonly float ReferenceLife = 3;

    // Shaders: additive glow (A), alpha-blended smoke (B), the heat shimmer (C).
    public const string GlowShader = "Zorva/Effects/Glow";
    public const string SmokeShader = "Zorva/Effects/Smoke";
    public const string ShimmerShader = "Zorva/Effects/Shimmer";
    // Pictures among the built-in resources.
    public const string FlameTexturePath = "Effects/flame-strip";
    public const string SmokeTexturePath = "Effects/smoke-strip";
    public const string SparkTexturePath = "Effects/spark";
    public const string RingTexturePath = "Effects/ring";
    public const string GlowTexturePath = "Effects/glow";
    public const string ShimmerTexturePath = "Effects/shimmer";
    public const string TintProperty = "_Tint";
    public const string ShimmerTextureProperty = "_ShimmerTex";

    static Material sharedFlameLeft;
    static Material sharedFlameRight;
    static Material sharedSmokeLeft;
    static Material sharedSmokeRight;
    static Material sharedRing;
    static Material sharedSpark;
    static Material sharedGlow;
    static Material sharedHaze;

    public Material flameLeft;
    public Material flameRight;
    public Material smokeLeft;
    public Material smokeRight;
    public Material ring;
    public Material spark;
    public Material glow;
    public Material haze;

    public ExplosionPart[] parts;

    // One per kind; the kinds are found and added by class name.
    public ExplosionPart fireball;
    public ExplosionPart sparks;
    public ExplosionPart shockRing;
    public ExplosionPart smokeCloud;
    public ExplosionPart glowFlash;
    public ExplosionPart lightFlash;
    public ExplosionPart blastForce;
    public ExplosionPart heatHaze;

    public float scale = 10;
    public Color tint = DefaultTint;
    public bool autoTrigger = true;
    public float life = 3;
    public float amount = 1;
    public float upwardBias = 0;
    public float lifetime = 7;
    public bool worldSpaceParticles = true;
    public Vector3 wind = Vector3.zero;

    public bool createFireball = true;
    public bool createSparks = true;
    public bool createShockRing = true;
    public bool createSmokeCloud = true;
    public bool createGlowFlash = true;
    public bool createLightFlash = true;
    public bool createBlastForce = true;
    public bool createHeatHaze = false;

    public float startTime = 1000;
    public bool needsCreate = true;
    // Whether TriggerAll has run: the lifetime counts only from a firing.
    public bool fired;

    // ---------------------------------------------------------------- shared materials

    static bool Live(Material m)
    {
        return m != null;
    }

    static Material MakeMaterial(ref Material shared, string shader, string name)
    {
        shared = new Material(Shader.Find(shader));
        shared.name = name;
        return shared;
    }

    static Texture LoadTexture(string path)
    {
        return Resources.Load(path) as Texture;
    }

    static Material ParticleMaterial(ref Material shared, string shader, string name, string texturePath, Color tintColour,
                                     bool half, bool rightHalf)
    {
        if (Live(shared))
            return shared;
        Material m = MakeMaterial(ref shared, shader, name);
        Texture texture = LoadTexture(texturePath);
        m.SetColor(TintProperty, tintColour);
        m.primaryTexture = texture;
        if (half)
            m.primaryTextureScale = new Vector2(0.5f, 1);
        if (rightHalf)
            m.primaryTextureOffset = new Vector2(0.5f, 0);
        return shared;
    }

    public static Material GetFlameMaterialLeft()
    {
        return ParticleMaterial(ref sharedFlameLeft, GlowShader, "Flame Left", FlameTexturePath, Color.white, true, false);
    }

    public static Material GetFlameMaterialRight()
    {
        return ParticleMaterial(ref sharedFlameRight, GlowShader, "Flame Right", FlameTexturePath, Color.white, true, true);
    }

    public static Material GetSmokeMaterialLeft()
    {
        return ParticleMaterial(ref sharedSmokeLeft, SmokeShader, "Smoke Left", SmokeTexturePath, Color.white, true, false);
    }

    public static Material GetSmokeMaterialRight()
    {
        return ParticleMaterial(ref sharedSmokeRight, SmokeShader, "Smoke Right", SmokeTexturePath, Color.white, true, true);
    }

    public static Material GetSparkMaterial()
    {
        return ParticleMaterial(ref sharedSpark, GlowShader, "Spark", SparkTexturePath, Color.white, false, false);
    }

    public static Material GetRingMaterial()
    {
        return ParticleMaterial(ref sharedRing, GlowShader, "Ring", RingTexturePath, new Color(0.1f, 0.1f, 0.1f, 1), false, false);
    }

    public static Material GetGlowMaterial()
    {
        return ParticleMaterial(ref sharedGlow, GlowShader, "Glow", GlowTexturePath, Color.white, false, false);
    }

    // None on a device without image effects, and the static is left alone.
    public static Material GetHazeMaterial()
    {
        if (!SystemInfo.supportsImageEffects)
            return null;
        if (Live(sharedHaze))
            return sharedHaze;
        Material m = MakeMaterial(ref sharedHaze, ShimmerShader, "Shimmer");
        m.SetTexture(ShimmerTextureProperty, LoadTexture(ShimmerTexturePath));
        return sharedHaze;
    }

    public void EnsureMaterials()
    {
        if (!Live(flameLeft))
            flameLeft = GetFlameMaterialLeft();
        if (!Live(flameRight))
            flameRight = GetFlameMaterialRight();
        if (!Live(smokeLeft))
            smokeLeft = GetSmokeMaterialLeft();
        if (!Live(smokeRight))
            smokeRight = GetSmokeMaterialRight();
        if (!Live(ring))
            ring = GetRingMaterial();
        if (!Live(spark))
            spark = GetSparkMaterial();
        if (!Live(glow))
            glow = GetGlowMaterial();
        if (!Live(haze))
            haze = GetHazeMaterial();
    }

    // ---------------------------------------------------------------- kinds

    // Whether the part is of the kind named, or derives from it.
    static bool IsKind(ExplosionPart part, string kind)
    {
        for (Type t = part.GetType(); t != null; t = t.BaseType)
            if (t.Name == kind)
                return true;
        return false;
    }

    void Awake()
    {
        EnsureMaterials();
        parts = FindParts();
        foreach (ExplosionPart part in parts)
        {
            if (IsKind(part, "Fireball"))
                fireball = part;
            if (IsKind(part, "Sparks"))
                sparks = part;
            if (IsKind(part, "ShockRing"))
                shockRing = part;
            if (IsKind(part, "SmokeCloud"))
                smokeCloud = part;
            if (IsKind(part, "GlowFlash"))
                glowFlash = part;
            if (IsKind(part, "LightFlash"))
                lightFlash = part;
            if (IsKind(part, "BlastForce"))
                blastForce = part;
            if (IsKind(part, "HeatHaze"))
                heatHaze = part;
        }
        AddMissing(ref fireball, createFireball, "Fireball");
        AddMissing(ref smokeCloud, createSmokeCloud, "SmokeCloud");
        AddMissing(ref sparks, createSparks, "Sparks");
        AddMissing(ref shockRing, createShockRing, "ShockRing");
        AddMissing(ref glowFlash, createGlowFlash, "GlowFlash");
        AddMissing(ref lightFlash, createLightFlash, "LightFlash");
        AddMissing(ref blastForce, createBlastForce, "BlastForce");
        AddMissing(ref heatHaze, createHeatHaze && SystemInfo.supportsImageEffects, "HeatHaze");
        parts = FindParts();
    }

    ExplosionPart[] FindParts()
    {
        Component[] found = GetComponents(typeof(ExplosionPart));
        ExplosionPart[] result = new ExplosionPart[found.Length];
        for (int i = 0; i < found.Length; ++i)
            result[i] = (ExplosionPart)found[i];
        return result;
    }

    void AddMissing(ref ExplosionPart reference, bool create, string kind)
    {
        if (reference != null || !create)
            return;
        ExplosionPart added = gameObject.AddComponent(kind) as ExplosionPart;
        reference = added != null && IsKind(added, kind) ? added : null;
        IExplosionPreset preset = reference as IExplosionPreset;
        if (preset != null)
            preset.ApplyPreset();
    }

    void Start()
    {
        if (autoTrigger)
        {
            ApplySettings();
            TriggerAll();
        }
    }

    // A controller that never fired keeps its object: the lifetime counts
    // from a firing, not from the start value of the firing time.
    void Update()
    {
        if (lifetime > 0 && fired && Time.time >= (double)startTime + lifetime)
            Destroy(gameObject);
    }

    public void ApplySettings()
    {
        if (needsCreate)
        {
            foreach (ExplosionPart part in parts)
            {
                part.Create();
                part.CaptureBaseValues();
            }
            needsCreate = false;
        }
        float k = (float)((double)scale / ReferenceScale);
        foreach (ExplosionPart part in parts)
        {
            if (!part.followsExplosion)
                continue;
            part.scale = (float)((double)part.baseScale * k);
            part.lifeFactor = (float)((double)life / ReferenceLife);
            part.amount = (float)((double)part.baseAmount * amount);
            part.force = part.baseForce * k + wind * k;
            part.spread = part.baseSpread * k + wind * k;
            part.colour = Color.Lerp(part.baseColour, tint, tint.a);
        }
    }

    public void TriggerAll()
    {
        startTime = Time.time;
        fired = true;
        foreach (ExplosionPart part in parts)
        {
            ApplySettings();
            part.Trigger();
        }
    }

    public void RestoreDefaults()
    {
        scale = 10;
        tint = DefaultTint;
        life = ReferenceLife;
        EnsureMaterials();
    }
}
