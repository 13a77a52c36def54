using ZorvaEngine;

// The push of a blast: every rigid body within its radius is thrown away
// from the part, the part's own object hears of each push, and a burning
// prefab can be stuck to each body hit.
public class BlastForce : ExplosionPart, IExplosionPreset
{
    // Sent to the part's own object for every body pushed.
    public const string PushMessage = "OnBlastPush";

    public GameObject prefab;
    public Collider[] hits;
    public GameObject attached;
    public float presetRadius = 50;
    public float presetForce = 4000;
    public bool pending = false;
    public float delayLeft = 0;
    public float blastRadius = 0;
    public float blastForce = 0;
    public float attachLifetime = 0;
    public Vector3 centre;

    public override void Create()
    {
    }

    public override void Trigger()
    {
        if (amount < minAmount || !armed)
            return;
        if (WaitForDelay(ref pending, ref delayLeft))
            return;
        centre = transform.position;
        // The bodies are found in the full radius; the push reaches only
        // its scaled one.
        hits = Physics.OverlapSphere(centre, blastRadius);
        Explosion explosion = FindExplosion();
        float upwardBias = explosion != null ? explosion.upwardBias : 0;
        string copyName = prefab != null ? prefab.name + "(Clone)" : null;
        foreach (Collider hit in hits)
        {
            if (hit == null)
                continue;
            Rigidbody body = hit.rigidbody;
            if (body == null)
                continue;
            body.AddExplosionForce((float)((double)blastForce * scale), centre, (float)((double)blastRadius * scale),
                                   (float)(4.0 * upwardBias * scale));
            SendMessage(PushMessage, SendMessageOptions.ReceiverOptional);
            if (prefab == null)
                continue;
            // A body that already burns ends the blast here. The delay is
            // over all the same: a delayed blast kept pending would go off
            // again in every frame.
            if (HasChildNamed(hit.transform, copyName))
                break;
            attached = (GameObject)Instantiate(prefab, transform.position, transform.rotation);
            attached.transform.parent = hit.transform;
            attached.transform.localPosition = Vector3.zero;
            ParticleEmitter emitter = attached.particleEmitter;
            if (emitter != null)
            {
                emitter.emit = true;
                Destroy(attached, attachLifetime);
            }
        }
        pending = false;
        delayLeft = 0;
    }

    static bool HasChildNamed(Transform parent, string name)
    {
        foreach (Transform child in parent)
            if (child.name == name)
                return true;
        return false;
    }

    void Update()
    {
        if (DelayCameDue(ref pending, ref delayLeft))
            Trigger();
    }

    public void ApplyPreset()
    {
        blastRadius = presetRadius;
        blastForce = presetForce;
    }
}
