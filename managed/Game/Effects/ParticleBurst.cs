using Math = System.Math;
using ZorvaEngine;

// One particle effect of an explosion: an engine emitter, renderer and
// animator on its own object that never emit by themselves. A trigger
// emits a burst particle by particle, each with its own position,
// velocity, size, lifetime and rotation, and the sizes grow along an
// eased curve fed to the animator every frame.
public class ParticleBurst : ExplosionPart, IExplosionPreset
{
    public const string CreatedLine = "ParticleBurst: ready";
    public static readonly float GrowthStep = 0.01f;
    // The alphas of the colour animation over a particle's life, times the colour's own.
    static readonly float[] AlphaProfile = { 0.7f, 1, 0.5f, 0.3f, 0 };

    public ParticleEmitter emitter;
    public ParticleRenderer particleRenderer;
    public ParticleAnimator animator;
    public Color[] customColours = new Color[5];
    public Material material;
    public float damping = 0.1300004f;
    public float presetScale = 1;
    public Color presetColour = Color.white;
    public float spawnRadius = 1;
    public float maxParticleSize = 2;
    public bool playOnAwake = false;
    public float sizeRange = 0;
    public float minSize = 1;
    public float count = 1;
    public float sizeGrow = 20;
    public bool easedGrowth = true;
    public float energyRange = 0;
    public bool worldSpace = true;
    public float upwardBias = 0;
    public float angularVelocity = 20;
    public bool randomRotation = true;
    public int renderMode = 0;
    public bool useCustomColours = false;
    public bool pending = false;
    public float delayLeft = 0;
    public float emitTime = 0;
    public float growthRate = 3;
    public float growthStart = 0.1f;

    // What the last burst computed.
    public float particleSize;
    public Vector3 particlePosition;
    public Vector3 particleVelocity;
    public Vector3 origin;
    public float particleLifetime;
    public float particleCount;
    public float minimumLifetime;
    public float lifetimeRange;
    public float radius;
    public float particleRotation;
    public float particleAngularVelocity;

    void Awake()
    {
        emitter = gameObject.AddComponent("EllipsoidParticleEmitter") as ParticleEmitter;
        particleRenderer = gameObject.AddComponent("ParticleRenderer") as ParticleRenderer;
        animator = gameObject.AddComponent("ParticleAnimator") as ParticleAnimator;
        emitter.hideFlags = (HideFlags)13;
        particleRenderer.hideFlags = (HideFlags)13;
        animator.hideFlags = (HideFlags)13;
        animator.damping = damping;
        emitter.emit = false;
        particleRenderer.maxParticleSize = maxParticleSize;
        particleRenderer.material = material;
        // A burst built by its owner has no material yet, so no instance.
        Material own = particleRenderer.material;
        if (own != null)
            own.primaryColor = Color.white;
        animator.sizeGrow = sizeGrow;
        if (playOnAwake)
            Trigger();
    }

    void Update()
    {
        if (easedGrowth)
        {
            float t = (float)((double)Time.time - emitTime);
            float now = GrowthCurve(t);
            float before = GrowthCurve((float)((double)t - GrowthStep));
            animator.sizeGrow = (float)(((double)now / before - 1) / GrowthStep);
        }
        else
        {
            animator.sizeGrow = sizeGrow;
        }
        if (DelayCameDue(ref pending, ref delayLeft))
            Trigger();
    }

    public override void Create()
    {
        Debug.Log(CreatedLine);
    }

    public override void Trigger()
    {
        if (!armed)
            return;
        emitter.useWorldSpace = worldSpace;
        minimumLifetime = (float)((double)lifeFactor * duration);
        lifetimeRange = (float)((double)lifeFactor * energyRange);
        radius = (float)((double)scale * spawnRadius);
        particleRenderer.particleRenderMode = (ParticleRenderMode)renderMode;
        if (WaitForDelay(ref pending, ref delayLeft))
            return;

        Color[] animation = animator.colorAnimation;
        if (useCustomColours)
        {
            for (int i = 0; i < 5; ++i)
                animation[i] = customColours[i];
        }
        else
        {
            for (int i = 0; i < 5; ++i)
                animation[i] = new Color(colour.r, colour.g, colour.b, (float)((double)colour.a * AlphaProfile[i]));
        }
        animator.colorAnimation = animation;

        particleRenderer.material = material;
        animator.force = force;

        particleCount = (float)((double)count * amount);
        if (particleCount < 1)
            particleCount = 1;
        origin = emitter.useWorldSpace ? transform.position : Vector3.zero;

        for (int i = 1; i <= particleCount; ++i)
        {
            Vector3 p = Random.insideUnitSphere;
            particlePosition = origin + new Vector3((float)((double)p.x * radius), (float)((double)p.y * radius), (float)((double)p.z * radius));
            Vector3 v = Random.insideUnitSphere;
            v = new Vector3((float)((double)v.x * spread.x), (float)((double)v.y * spread.y), (float)((double)v.z * spread.z));
            v.y = (float)(v.y + 2.0 * Math.Abs((double)v.y) * upwardBias);
            if (randomRotation)
            {
                particleRotation = Random.Range(-1f, 1f);
                particleAngularVelocity = (float)((double)Random.Range(-1f, 1f) * angularVelocity);
            }
            else
            {
                particleRotation = 0;
                particleAngularVelocity = angularVelocity;
            }
            particleVelocity = new Vector3((float)((double)v.x * scale), (float)((double)v.y * scale), (float)((double)v.z * scale));
            particleSize = (float)((double)scale * (minSize + (double)Random.value * sizeRange));
            particleLifetime = (float)(minimumLifetime + (double)Random.value * lifetimeRange);
            emitter.Emit(particlePosition, particleVelocity, particleSize, particleLifetime, colour, particleRotation,
                         particleAngularVelocity);
        }
        emitTime = Time.time;
        pending = false;
        delayLeft = 0;
    }

    public float GrowthCurve(float x)
    {
        return (float)(growthStart + (1.0 - growthStart) * (1.0 - 1.0 / (1.0 + (double)x * growthRate)));
    }

    public void ApplyPreset()
    {
        scale = presetScale;
        colour = presetColour;
    }
}
