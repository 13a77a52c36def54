using ZorvaEngine;

// The bang: one clip drawn from a near or a far list by how far the main
// camera stands, played over anything the part's source already plays.
public class BlastSound : ExplosionPart, IExplosionPreset
{
    public AudioClip[] nearClips;
    public AudioClip[] farClips;
    public new AudioSource audio;
    public float farDistance = 50;
    public bool pending;
    public float delayLeft;
    public int clipIndex;

    public override void Create()
    {
        audio = gameObject.AddComponent("AudioSource") as AudioSource;
    }

    public override void Trigger()
    {
        if (amount < minAmount)
            return;
        if (WaitForDelay(ref pending, ref delayLeft))
            return;
        float d = Vector3.Distance(Camera.main.transform.position, transform.position);
        AudioClip[] list = d < farDistance ? nearClips : farClips;
        // A list left empty by the scene has nothing to play.
        if (list != null && list.Length > 0)
        {
            clipIndex = (int)((double)Random.value * list.Length);
            // Random.value may reach 1: keep to the last clip.
            if (clipIndex >= list.Length)
                clipIndex = list.Length - 1;
            audio.PlayOneShot(list[clipIndex]);
        }
        pending = false;
        delayLeft = 0;
    }

    // A part whose controller has not created it yet has no source: a
    // waiting explosion must not fail every frame.
    void Update()
    {
        if (audio != null)
            audio.pitch = Time.timeScale;
        if (DelayCameDue(ref pending, ref delayLeft))
            Trigger();
    }

    public void ApplyPreset()
    {
    }
}
