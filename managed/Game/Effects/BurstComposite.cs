using ZorvaEngine;

// What the explosion parts made of particle bursts share: building a child
// burst under the part, fetching the controller's shared materials, and
// handing each child the part's scale and delay bounds.
public abstract class BurstComposite : ExplosionPart, IExplosionPreset
{
    public abstract void ApplyPreset();

    // A new child object with a burst, under the part, drawing with m.
    protected ParticleBurst BuildChild(string name, out GameObject child, Material m)
    {
        child = new GameObject(name);
        ParticleBurst burst = child.AddComponent("ParticleBurst") as ParticleBurst;
        child.transform.parent = transform;
        burst.material = m;
        return burst;
    }

    // The shared material the controller holds under `pick`, when the
    // reference is empty or the fetch is forced; without a controller the
    // reference stays as it is.
    protected void Fetch(ref Material reference, bool force, System.Func<Explosion, Material> pick)
    {
        if (reference != null && !force)
            return;
        Explosion explosion = FindExplosion();
        if (explosion != null)
            reference = pick(explosion);
    }

    // The controller's particle space and, where asked, its upward bias;
    // without a controller the burst keeps its own.
    protected void FromController(ParticleBurst burst, bool withUpwardBias)
    {
        Explosion explosion = FindExplosion();
        if (explosion == null)
            return;
        burst.worldSpace = explosion.worldSpaceParticles;
        if (withUpwardBias)
            burst.upwardBias = explosion.upwardBias;
    }

    // The preset's common values.
    protected void Preset(float presetScale, float presetDuration, Color presetColour)
    {
        armed = true;
        scale = presetScale;
        duration = presetDuration;
        delayMin = 0;
        delayMax = 0;
        colour = presetColour;
    }

    // The part's scale and delay bounds, which every child takes.
    protected void Common(ParticleBurst burst)
    {
        burst.scale = scale;
        burst.delayMin = delayMin;
        burst.delayMax = delayMax;
    }

    // The child at the part's offset, scaled.
    protected void PlaceChild(GameObject child)
    {
        child.transform.localPosition = Vector3.ScaleComponents(offset, new Vector3(scale, scale, scale));
    }

    // Turned to face the main camera, then at its local position.
    protected static void FaceCamera(GameObject child, Vector3 localPosition)
    {
        child.transform.LookAt(Camera.main.transform);
        child.transform.localPosition = localPosition;
    }

    protected static void SetColours(ParticleBurst burst, Color a, Color b, Color c, Color d, Color e)
    {
        burst.customColours[0] = a;
        burst.customColours[1] = b;
        burst.customColours[2] = c;
        burst.customColours[3] = d;
        burst.customColours[4] = e;
    }

    protected static Color WithAlpha(Color c, float alpha)
    {
        return new Color(c.r, c.g, c.b, alpha);
    }

    protected static float Part(float x, double factor)
    {
        return (float)(x * factor);
    }
}
