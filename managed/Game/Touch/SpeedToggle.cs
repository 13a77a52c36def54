using ZorvaEngine;

// The speed toggle on the board: a touch switches fast mode on or off with
// every factor it doubles or halves; while fast the toggle blinks, while
// normal it stays visible.
public partial class SpeedToggle
{
    public static readonly float BlinkPeriod = 0.3f;

    [System.NonSerialized] public float blinkTimer = 0f;
    [System.NonSerialized] public RaycastHit[] hits;
    [System.NonSerialized] public bool pressed;
    [System.NonSerialized] public bool released;

    void Update()
    {
        Blink(Time.deltaTime);
        Ray ray = new Ray();
        if (TouchCheck.ToggleTouched(this, ref pressed, ref released, ref ray, out hits))
            Toggle();
        SteadyLook();
    }

    public static void Toggle()
    {
        if (!fastMode)
        {
            WaveUnit.speedFactor = 2.0f;
            PlacedUnit.shotTimeFactor = 0.5f;
            WaveSpawner.DelayFactor = 0.5f;
            Projectile.SetFastMode(true);
        }
        else
        {
            WaveUnit.speedFactor = 1.0f;
            PlacedUnit.shotTimeFactor = 1.0f;
            WaveSpawner.DelayFactor = 1.0f;
            Projectile.SetFastMode(false);
        }
        fastMode = !fastMode;
    }

    public void Blink(float frameTime)
    {
        blinkTimer += frameTime;
        while (fastMode && blinkTimer >= BlinkPeriod)
        {
            renderer.enabled = !renderer.enabled;
            blinkTimer = 0f;
        }
    }

    public void SteadyLook()
    {
        if (!fastMode)
            renderer.enabled = true;
    }
}
