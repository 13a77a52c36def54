using ZorvaEngine;

// Copies of a prefab thrown outwards with rigid-body velocities, each
// removed after the part's duration.
public class DebrisBurst : ExplosionPart, IExplosionPreset
{
    public GameObject prefab;
    public int pieceCount = 10;
    public float throwRadius = 0;
    public float minScale = 1;
    public float maxScale = 1;
    public bool pending;
    public float delayLeft;
    public float pieceScale;

    public override void Create()
    {
    }

    public override void Trigger()
    {
        if (WaitForDelay(ref pending, ref delayLeft))
            return;
        // Without a prefab there is nothing to throw.
        if (prefab == null)
        {
            pending = false;
            delayLeft = 0;
            return;
        }
        int n = (int)((double)amount * pieceCount);
        for (int i = 0; i < n; ++i)
        {
            Vector3 direction = Random.onUnitSphere * (float)((double)throwRadius * scale);
            Vector3 speeds = spread * scale;
            GameObject piece = (GameObject)Instantiate(prefab, transform.position + direction, transform.rotation);
            piece.transform.parent = transform;
            pieceScale = (float)((minScale + (double)Random.value * ((double)maxScale - minScale)) * scale);
            piece.transform.localScale = new Vector3(pieceScale, pieceScale, pieceScale);
            // A piece without a body is thrown without a speed.
            Rigidbody body = piece.rigidbody;
            if (body != null)
                body.velocity = Vector3.ScaleComponents(direction.normalized, speeds);
            Destroy(piece, (float)((double)duration * lifeFactor));
            pending = false;
            delayLeft = 0;
        }
    }

    void Update()
    {
        if (DelayCameDue(ref pending, ref delayLeft))
            Trigger();
    }

    public void ApplyPreset()
    {
        spread = new Vector3(15, 15, 15);
    }
}
