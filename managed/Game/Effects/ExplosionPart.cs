using ZorvaEngine;

// One piece of an explosion (a burst of particles, a flash, a push...).
// Every tunable comes in a pair: the designer's base value and the value
// the part uses, which the explosion controller derives from the base and
// its global settings.
public abstract class ExplosionPart : MonoBehaviour
{
    public bool armed = true;
    public bool followsExplosion = true;
    public float baseScale = 1;
    public float scale = 1;
    public float delayMin = 0;
    public float delayMax = 0;
    public float baseDuration = 2;
    public float duration = 2;
    public float lifeFactor = 1;
    public float baseAmount = 1;
    public float amount = 1;
    public Color baseColour = Color.white;
    public Color colour = Color.white;
    public Vector3 baseOffset = Vector3.zero;
    public Vector3 offset = Vector3.zero;
    public Vector3 baseForce = Vector3.zero;
    public Vector3 force = Vector3.zero;
    public Vector3 baseSpread = Vector3.zero;
    public Vector3 spread = Vector3.zero;
    public float minAmount = 0;

    public abstract void Create();

    public abstract void Trigger();

    public void CaptureBaseValues()
    {
        baseScale = scale;
        baseDuration = duration;
        baseAmount = amount;
        baseColour = colour;
        baseOffset = offset;
        baseForce = force;
        baseSpread = spread;
    }

    public Explosion FindExplosion()
    {
        return GetComponent(Explosion.ClassName) as Explosion;
    }

    // The random delay before a trigger acts: drawn when none is pending;
    // true while the part should wait.
    protected bool WaitForDelay(ref bool pending, ref float delayLeft)
    {
        if (!pending)
            delayLeft = (float)(delayMin + (double)Random.value * ((double)delayMax - delayMin));
        if (delayLeft > 0)
        {
            pending = true;
            return true;
        }
        return false;
    }

    // The per-frame countdown of a pending delay; true when it came due.
    protected bool DelayCameDue(ref bool pending, ref float delayLeft)
    {
        if (!pending)
            return false;
        delayLeft -= Time.deltaTime;
        return delayLeft <= 0;
    }
}

// The values the controller gives a kind it adds itself.
public interface IExplosionPreset
{
    void ApplyPreset();
}
