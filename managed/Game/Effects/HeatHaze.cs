using ZorvaEngine;

// A camera-facing plane with a distortion material that grows and fades;
// only on devices that run image effects.
public class HeatHaze : ExplosionPart, IExplosionPreset
{
    public const string StrengthProperty = "_Strength";

    public GameObject quad;
    public Material hazeSource;
    public Material quadMaterial;
    public float hazeSize;
    public float startSize;
    public float endSize;
    public float presetDuration = 0.25f;
    public bool pending;
    public float delayLeft;
    public float distance = 0.5f;
    public float strength = 64;
    public float elapsed = 0;
    public float progress;

    public override void Create()
    {
    }

    // Each firing starts its own plane: the previous one and its material
    // go, and the time starts again, so a second firing is seen too.
    public override void Trigger()
    {
        if (!SystemInfo.supportsImageEffects || amount < minAmount || !armed)
            return;
        if (WaitForDelay(ref pending, ref delayLeft))
            return;
        startSize = 0;
        endSize = (float)((double)scale * 10);
        RemovePlane();
        elapsed = 0;
        quadMaterial = new Material(Shader.Find(Explosion.ShimmerShader));
        quad = GameObject.CreatePrimitive((PrimitiveType)4);
        // A player without physics makes the plane without its collider.
        Collider planeCollider = quad.collider;
        if (planeCollider != null)
            DestroyImmediate(planeCollider);
        if (hazeSource == null)
        {
            Explosion explosion = FindExplosion();
            if (explosion != null)
                hazeSource = explosion.haze;
        }
        if (hazeSource != null)
            quadMaterial.CopyPropertiesFromMaterial(hazeSource);
        quad.renderer.material = quadMaterial;
        quad.transform.parent = transform;
        pending = false;
        delayLeft = 0;
    }

    void RemovePlane()
    {
        if (quad != null)
            Destroy(quad);
        if (quadMaterial != null)
            Destroy(quadMaterial);
        quad = null;
        quadMaterial = null;
    }

    void Update()
    {
        if (DelayCameDue(ref pending, ref delayLeft))
            Trigger();
        if (quad == null)
            return;
        Transform plane = quad.transform;
        plane.rotation = Quaternion.FromToRotation(Vector3.axisY, Camera.main.transform.position - plane.position);
        plane.localPosition = offset + new Vector3(0, 0, 1) * distance;
        elapsed += Time.deltaTime;
        progress = (float)((double)elapsed / duration);
        hazeSize = Mathf.Lerp(startSize, endSize, Mathf.Clamp01(progress));
        quadMaterial.SetFloat(StrengthProperty, (float)((1.0 - progress) * strength));
        plane.localScale = new Vector3(hazeSize, hazeSize, hazeSize);
        if (elapsed > duration)
            RemovePlane();
    }

    public void ApplyPreset()
    {
        duration = presetDuration;
    }
}
