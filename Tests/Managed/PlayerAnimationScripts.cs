using System.Globalization;
using ZorvaEngine;

// The animation scene's clock: each Update is numbered, with the game time
// the animations are stepped to in that frame.
public class PlayerAnimationClock : MonoBehaviour
{
    public static int updates;

    public static void Log(string what)
    {
        Debug.Log("PlayerAnimation: " + what);
    }

    public static string Number(float value)
    {
        return value.ToString("R", CultureInfo.InvariantCulture);
    }

    void Update()
    {
        ++updates;
        Log("update " + updates + " time " + Number(Time.time));
    }
}

// Receives the looping cube's events.
public class PlayerAnimationEvents : MonoBehaviour
{
    void OnLoopEvent(int which)
    {
        PlayerAnimationClock.Log("event " + PlayerAnimationClock.updates + " OnLoopEvent " + which);
    }
}

// Reports its own local x after the frame's animation step.
public class PlayerAnimationReporter : MonoBehaviour
{
    public string label = "";

    void LateUpdate()
    {
        PlayerAnimationClock.Log("culled " + label + " " + PlayerAnimationClock.updates + " " +
                                 PlayerAnimationClock.Number(transform.localPosition.x));
    }
}

// Samples its clip onto its hierarchy at times inside and beyond the clip.
public class PlayerAnimationSampler : MonoBehaviour
{
    public AnimationClip clip;

    void Start()
    {
        Transform arm = transform.Find("Arm");
        foreach (float t in new float[] { 0.5f, 1.5f, 2.5f, 5.0f })
        {
            gameObject.SampleAnimation(clip, t);
            PlayerAnimationClock.Log("sampled " + PlayerAnimationClock.Number(t) + " " +
                                     PlayerAnimationClock.Number(arm.localPosition.x));
        }
    }
}
