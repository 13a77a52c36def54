using ZorvaEngine;

// Keeps its object's particle emitter quiet until a random start time, lets
// it emit as it was set up until a random stop time and then stops it for
// good; at start-up it also puts one of two materials, drawn at random, on
// the renderer. An object without an emitter or a renderer fails at the
// first use of it.
public class EmissionWindow : MonoBehaviour
{
    public Material firstMaterial;
    public Material secondMaterial;
    public float minStartDelay = 0.0f;
    public float maxStartDelay = 0.0f;
    public float minStopDelay = 10.0f;
    public float maxStopDelay = 10.0f;
    // Game times from which the emitter's own setting is restored, and from
    // which it stays off.
    public float startTime;
    public float stopTime;
    // The emit flag as the object came.
    public bool savedEmit;

    void Start()
    {
        Begin();
    }

    void Update()
    {
        UpdateFrame();
    }

    // A random time between the two delays after now, each step rounded.
    static float DrawTime(float minDelay, float maxDelay, float now)
    {
        float r = Random.value;
        float spread = (float)((double)maxDelay - (double)minDelay);
        float offset = (float)((double)r * (double)spread);
        return (float)((double)(float)((double)offset + (double)minDelay) + (double)now);
    }

    public void Begin()
    {
        ParticleEmitter emitter = particleEmitter;
        savedEmit = emitter.emit;
        emitter.emit = false;
        startTime = DrawTime(minStartDelay, maxStartDelay, Time.time);
        stopTime = DrawTime(minStopDelay, maxStopDelay, Time.time);
        if (Random.value > 0.5f)
            renderer.material = firstMaterial;
        else
            renderer.material = secondMaterial;
    }

    public void UpdateFrame()
    {
        if (Time.time > startTime)
            particleEmitter.emit = savedEmit;
        if (Time.time > stopTime)
            particleEmitter.emit = false;
    }
}
