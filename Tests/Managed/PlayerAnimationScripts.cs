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

// Builds its clips at run time and plays them on its own Animation: "sway"
// slides it along x on layer 0 until a cross-fade to "hold" at one second;
// "lift", additive on layer 1, raises it meanwhile. Logs its pose after each
// step and the states it has.
public class PlayerAnimationBuilder : MonoBehaviour
{
    public float fadeAt = 1.0f;
    bool m_Faded;

    static AnimationClip Clip(string name, AnimationCurve x, AnimationCurve y, AnimationCurve z)
    {
        AnimationClip clip = new AnimationClip();
        clip.name = name;
        clip.wrapMode = WrapMode.Loop;
        clip.SetCurve("", typeof(Transform), "localPosition.x", x);
        clip.SetCurve("", typeof(Transform), "localPosition.y", y);
        clip.SetCurve("", typeof(Transform), "localPosition.z", z);
        return clip;
    }

    void Start()
    {
        Animation player = (Animation)gameObject.AddComponent(typeof(Animation));
        AnimationCurve flat = AnimationCurve.MakeLinear(0, 0, 2, 0);
        AnimationClip sway = Clip("sway", AnimationCurve.MakeLinear(0, -0.6f, 2, 0.6f), AnimationCurve.MakeLinear(0, 0.6f, 2, 0.6f), flat);
        AnimationEvent half = new AnimationEvent();
        half.time = 0.5f;
        half.functionName = "OnBuiltEvent";
        half.intParameter = 5;
        sway.AddEvent(half);
        AnimationClip hold = Clip("hold", AnimationCurve.MakeLinear(0, 0.9f, 2, 0.9f), AnimationCurve.MakeLinear(0, 0.6f, 2, 0.6f), flat);
        AnimationClip lift = Clip("lift", flat, AnimationCurve.MakeLinear(0, 0, 2, 0.8f), flat);
        player.AddClip(sway, "sway");
        player.AddClip(hold, "hold");
        player.AddClip(lift, "lift");
        // A part of sway with a loop frame: attached, never played.
        player.AddClip(sway, "swayPart", 0, 30, true);
        AnimationState lifting = player["lift"];
        lifting.layer = 1;
        lifting.blendMode = AnimationBlendMode.Additive;
        player.Play("sway");
        player.Play("lift");
        string names = "";
        foreach (AnimationState state in player)
            names += (names.Length > 0 ? "," : "") + state.name;
        PlayerAnimationClock.Log("built start " + PlayerAnimationClock.Number(Time.time) + " " + names);
        // Another object posed by the built clip without playing it.
        GameObject posed = new GameObject("Posed");
        posed.SampleAnimation(sway, 0.5f);
        PlayerAnimationClock.Log("built sampled " + PlayerAnimationClock.Number(posed.transform.localPosition.x) + " " +
                                 PlayerAnimationClock.Number(posed.transform.localPosition.y));
    }

    void Update()
    {
        if (!m_Faded && Time.time >= fadeAt)
        {
            m_Faded = true;
            animation.CrossFade("hold", 0.5f);
            PlayerAnimationClock.Log("built fade " + PlayerAnimationClock.updates);
        }
    }

    void LateUpdate()
    {
        Vector3 p = transform.localPosition;
        PlayerAnimationClock.Log("built " + PlayerAnimationClock.updates + " " + PlayerAnimationClock.Number(p.x) + " " +
                                 PlayerAnimationClock.Number(p.y));
    }

    void OnBuiltEvent(int value)
    {
        PlayerAnimationClock.Log("built event " + PlayerAnimationClock.updates + " " + value);
    }
}

// A field driven by a curve its own script set: the clip moves "level"
// from 0 to 1 over two seconds, played at half speed, and the gauge stands
// at x = 0.5 + level.
public class PlayerAnimationGauge : MonoBehaviour
{
    public float level;

    void Start()
    {
        AnimationClip clip = new AnimationClip();
        clip.name = "gauge";
        clip.wrapMode = WrapMode.Loop;
        clip.SetCurve("", typeof(PlayerAnimationGauge), "level", AnimationCurve.MakeLinear(0, 0, 2, 1));
        Animation player = (Animation)gameObject.AddComponent(typeof(Animation));
        player.AddClip(clip, "gauge");
        player["gauge"].speed = 0.5f;
        player.Play("gauge");
        PlayerAnimationClock.Log("gauge start " + PlayerAnimationClock.Number(Time.time));
    }

    void LateUpdate()
    {
        transform.localPosition = new Vector3(0.5f + level, -2.0f, 0.0f);
        PlayerAnimationClock.Log("gauge " + PlayerAnimationClock.updates + " " + PlayerAnimationClock.Number(level));
    }
}
