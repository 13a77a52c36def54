using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.Serialization;
using ZorvaEngine;

// A script class no script asset stands for.
public class UnlistedBehaviour : MonoBehaviour
{
    public float level;
}

// Keeps the event of its handler and tries its setters there.
public class LentEventReceiver : MonoBehaviour
{
    public static AnimationEvent kept;
    public static AnimationState expected;

    void Lent(AnimationEvent e)
    {
        kept = e;
        CurveChecks.Expect("firing state", e.animationState == expected, true);
        CurveChecks.Expect("firing state is the same object", (object)e.animationState == (object)expected, true);
        CurveChecks.Expect("lent function name", e.functionName, "Lent");
        CurveChecks.Expect("lent int", e.intParameter, 7);
        CurveChecks.Expect("set time", CurveChecks.Raised(() => e.time = 1), "ZorvaException");
        CurveChecks.Expect("set functionName", CurveChecks.Raised(() => e.functionName = "x"), "ZorvaException");
        CurveChecks.Expect("set data", CurveChecks.Raised(() => e.data = "x"), "ZorvaException");
        CurveChecks.Expect("set stringParameter", CurveChecks.Raised(() => e.stringParameter = "x"), "ZorvaException");
        CurveChecks.Expect("set floatParameter", CurveChecks.Raised(() => e.floatParameter = 1), "ZorvaException");
        CurveChecks.Expect("set intParameter", CurveChecks.Raised(() => e.intParameter = 1), "ZorvaException");
        CurveChecks.Expect("set messageOptions", CurveChecks.Raised(() => e.messageOptions = SendMessageOptions.ReceiverOptional), "ZorvaException");
        CurveChecks.Expect("set objectReferenceParameter", CurveChecks.Raised(() => e.objectReferenceParameter = null), "ZorvaException");
        Trace.Add("Lent");
    }
}

public static class AnimationChecks
{
    static void Expect(string what, object actual, object expected) { CurveChecks.Expect(what, actual, expected); }
    static string Raised(Action action) { return CurveChecks.Raised(action); }

    static string Message(Action action)
    {
        try
        {
            action();
        }
        catch (Exception e)
        {
            return e.GetType().Name + ": " + e.Message;
        }
        return "none";
    }

    static AnimationClip Clip(string name, float length)
    {
        AnimationClip clip = new AnimationClip();
        clip.name = name;
        clip.SetCurve("", typeof(Transform), "localPosition.x", AnimationCurve.MakeLinear(0, 0, length, length));
        return clip;
    }

    static Animation NewAnimation(string name)
    {
        GameObject go = new GameObject(name);
        return (Animation)go.AddComponent(typeof(Animation));
    }

    public static double[] Clips(double[] unused)
    {
        AnimationClip clip = new AnimationClip();
        Expect("new clip length", clip.length, 1.0f);
        clip.wrapMode = (WrapMode)3;
        Expect("wrapMode as given", (int)clip.wrapMode, 3);
        clip.wrapMode = WrapMode.PingPong;
        Expect("wrapMode", clip.wrapMode, WrapMode.PingPong);
        Expect("frameRate", clip.frameRate > 0, true);

        clip.SetCurve("", typeof(Transform), "localPosition.x", AnimationCurve.MakeLinear(0, 0, 2, 1));
        Expect("transform curve", clip.length, 2.0f);
        clip.SetCurve("Child", typeof(Light), "m_Intensity", AnimationCurve.MakeLinear(0, 0, 3, 1));
        Expect("component curve", clip.length, 3.0f);
        clip.SetCurve("", typeof(Renderer), "material._Color.r", AnimationCurve.MakeLinear(0, 0, 4, 1));
        Expect("material curve", clip.length, 4.0f);
        AnimationCurve scripted = AnimationCurve.MakeLinear(0, 0, 5, 1);
        clip.SetCurve("", typeof(AnimationEventReceiver), "driven", scripted);
        Expect("script curve", clip.length, 5.0f);
        // The clip holds a copy: the script's curve may change or go.
        scripted.AddKey(9, 9);
        scripted = null;
        GC.Collect();
        GC.WaitForPendingFinalizers();
        Expect("the clip's copy", clip.length, 5.0f);
        clip.SetCurve("", typeof(UnlistedBehaviour), "level", AnimationCurve.MakeLinear(0, 0, 9, 1));
        Expect("script without an asset", clip.length, 5.0f);
        clip.SetCurve("", typeof(System.String), "Length", AnimationCurve.MakeLinear(0, 0, 9, 1));
        Expect("not a component", clip.length, 5.0f);
        Expect("null type", Raised(() => clip.SetCurve("", null, "x", new AnimationCurve())), "NullReferenceException");
        clip.SetCurve("", typeof(AnimationEventReceiver), "driven", null);
        Expect("removed with null", clip.length, 4.0f);

        Bounds bounds = new Bounds(new Vector3(1, 2, 3), new Vector3(4, 6, 8));
        clip.localBounds = bounds;
        Expect("localBounds", clip.localBounds.center + "/" + clip.localBounds.extents, "(1.0, 2.0, 3.0)/(2.0, 3.0, 4.0)");
        clip.EnsureQuaternionContinuity();
        Expect("EnsureQuaternionContinuity keeps the range", clip.length, 4.0f);
        clip.ClearCurves();
        Expect("ClearCurves", clip.length, 1.0f);

        AnimationEvent e = new AnimationEvent();
        e.time = 6;
        e.functionName = "Hit";
        clip.AddEvent(e);
        Expect("an event's time", clip.length, 6.0f);
        e.time = 20;
        Expect("the clip keeps its copy", clip.length, 6.0f);
        Expect("the event stays usable", e.time, 20.0f);
        Expect("null event", Raised(() => clip.AddEvent(null)), "NullReferenceException");
        AnimationEvent bare = (AnimationEvent)FormatterServices.GetUninitializedObject(typeof(AnimationEvent));
        Expect("event without a record", Message(() => clip.AddEvent(bare)), "NullReferenceException: Animation Event is out of scope");
        ZorvaEngine.Object.DestroyImmediate(clip);
        Expect("destroyed clip", Raised(() => { float l = clip.length; }), "NullReferenceException");
        Expect("destroyed clip's SetCurve", Raised(() => clip.SetCurve("", typeof(Transform), "localPosition.x", new AnimationCurve())), "NullReferenceException");
        Expect("destroyed clip's ClearCurves", Raised(() => clip.ClearCurves()), "NullReferenceException");
        Trace.Add("Clips: done");
        return new double[0];
    }

    public static double[] Events(double[] unused)
    {
        AnimationEvent e = new AnimationEvent();
        Expect("new event", e.time + "|" + e.functionName + "|" + e.data + "|" + e.intParameter + "|" + e.floatParameter + "|" +
               (int)e.messageOptions + "|" + (e.objectReferenceParameter == null) + "|" + (e.animationState == null), "0|||0|0|0|True|True");
        e.data = "one";
        Expect("data is stringParameter", e.stringParameter, "one");
        e.stringParameter = "two";
        Expect("stringParameter is data", e.data, "two");
        e.floatParameter = 2.5f;
        e.intParameter = -3;
        e.messageOptions = SendMessageOptions.ReceiverOptional;
        e.functionName = "Go";
        e.time = 0.25f;
        Expect("set fields", e.time + "|" + e.functionName + "|" + e.intParameter + "|" + e.floatParameter + "|" + (int)e.messageOptions, "0.25|Go|-3|2.5|1");
        GameObject go = new GameObject("referenced");
        e.objectReferenceParameter = go;
        Expect("object reference", e.objectReferenceParameter == go, true);
        ZorvaEngine.Object.DestroyImmediate(go);
        Expect("gone object", e.objectReferenceParameter == null, true);
        e.objectReferenceParameter = null;
        Expect("null object", e.objectReferenceParameter == null, true);

        AnimationEvent bare = (AnimationEvent)FormatterServices.GetUninitializedObject(typeof(AnimationEvent));
        Expect("bare get time", Message(() => { float t = bare.time; }), "NullReferenceException: Animation Event is out of scope");
        Expect("bare get data", Message(() => { string d = bare.data; }), "NullReferenceException: Animation Event is out of scope");
        Expect("bare set time", Raised(() => bare.time = 1), "ZorvaException");
        GC.SuppressFinalize(bare);
        Trace.Add("Events: done");
        return new double[0];
    }

    static Animation s_LentHost;

    // Plays a clip whose event at 0.1 s is lent to LentEventReceiver.Lent.
    public static double[] LentStart(double[] unused)
    {
        s_LentHost = NewAnimation("lent");
        s_LentHost.gameObject.AddComponent(typeof(LentEventReceiver));
        AnimationClip clip = Clip("withEvent", 1);
        AnimationEvent e = new AnimationEvent();
        e.time = 0.1f;
        e.functionName = "Lent";
        e.intParameter = 7;
        clip.AddEvent(e);
        s_LentHost.AddClip(clip, "withEvent");
        s_LentHost.Play("withEvent");
        LentEventReceiver.expected = s_LentHost["withEvent"];
        return new double[] { s_LentHost.GetInstanceID() };
    }

    public static double[] LentAfter(double[] unused)
    {
        AnimationEvent kept = LentEventReceiver.kept;
        Expect("kept", kept != null, true);
        Expect("kept time", Message(() => { float t = kept.time; }), "NullReferenceException: Animation Event is out of scope");
        Expect("kept state", Message(() => { AnimationState s = kept.animationState; }), "NullReferenceException: Animation Event is out of scope");
        Expect("kept name", Message(() => { string n = kept.functionName; }), "NullReferenceException: Animation Event is out of scope");
        Expect("kept set", Raised(() => kept.time = 2), "ZorvaException");
        ZorvaEngine.Object.DestroyImmediate(s_LentHost.gameObject);
        Trace.Add("LentAfter: done");
        return new double[0];
    }

    static Animation s_OverloadHost;

    // Calls one overload on a component playing "a" beside a still "b"; the
    // host reads what reached the engine.
    public static double[] Overload(double[] arguments)
    {
        if (s_OverloadHost != null)
            ZorvaEngine.Object.DestroyImmediate(s_OverloadHost.gameObject);
        Animation a = NewAnimation("overloads");
        s_OverloadHost = a;
        a.AddClip(Clip("a", 1), "a");
        a.AddClip(Clip("b", 1), "b");
        // On a layer of its own: only a play that stops all stops it.
        a["a"].layer = 1;
        a.Play("a");
        switch ((int)arguments[0])
        {
            case 0: a.CrossFade("b"); break;
            case 1: a.CrossFade("b", 0.5f); break;
            case 2: a.Blend("b"); break;
            case 3: a.Blend("b", 0.4f); break;
            case 4: a.CrossFadeQueued("b"); break;
            case 5: a.CrossFadeQueued("b", 0.5f); break;
            case 6: a.CrossFadeQueued("b", 0.5f, QueueMode.PlayNow); break;
            case 7: a.PlayQueued("b"); break;
            case 8: a.PlayQueued("b", QueueMode.PlayNow); break;
            case 9: a.Play("b"); break;
            case 10: a.Play("b", LegacyPlayMode.StopAll); break;
        }
        return new double[] { a.GetInstanceID() };
    }

    static Animation s_LayerHost;

    // Two playing states; "b" moved to layer 2 by the script.
    public static double[] LayerMark(double[] arguments)
    {
        if (arguments[0] == 0)
        {
            s_LayerHost = NewAnimation("layers");
            s_LayerHost.AddClip(Clip("a", 1), "a");
            s_LayerHost.AddClip(Clip("b", 1), "b");
            s_LayerHost["a"].enabled = true;
            s_LayerHost["b"].enabled = true;
            s_LayerHost["a"].weight = 1;
            s_LayerHost["b"].weight = 1;
            s_LayerHost["b"].layer = 2;
            return new double[] { s_LayerHost.GetInstanceID() };
        }
        ZorvaEngine.Object.DestroyImmediate(s_LayerHost.gameObject);
        return new double[0];
    }

    static Animation s_QueueHost;
    static AnimationState s_Clone;

    // A clone queued after a short clip; the host steps the component.
    public static double[] QueuedStart(double[] unused)
    {
        s_QueueHost = NewAnimation("queue");
        s_QueueHost.AddClip(Clip("short", 0.25f), "short");
        s_QueueHost.Play("short");
        s_Clone = s_QueueHost.PlayQueued("short");
        Expect("a clone", s_Clone != null && s_Clone != s_QueueHost["short"], true);
        return new double[] { s_QueueHost.GetInstanceID() };
    }

    public static double[] QueuedAfter(double[] unused)
    {
        Expect("a finished clone equals null", s_Clone == null, true);
        Expect("a finished clone is false", (bool)s_Clone, false);
        Expect("its weight", Raised(() => { float w = s_Clone.weight; }), "NullReferenceException");
        Expect("its mixing transform", Raised(() => s_Clone.AddMixingTransform(s_QueueHost.transform)), "NullReferenceException");
        Expect("the states left", s_QueueHost.GetStateCount(), 1);
        ZorvaEngine.Object.DestroyImmediate(s_QueueHost.gameObject);
        Trace.Add("QueuedAfter: done");
        return new double[0];
    }

    public static double[] Playing(double[] unused)
    {
        Animation animation = NewAnimation("player");
        AnimationClip walk = Clip("walk", 2);
        AnimationClip run = Clip("run", 1);
        animation.AddClip(walk, "walk");
        animation.AddClip(run, "run");
        animation.AddClip(walk, "walkPart", 30, 60, true);
        Expect("state count", animation.GetClipCount() + "/" + animation.GetStateCount(), "3/3");
        Expect("a cut clip", animation["walkPart"].clip != walk && animation["walkPart"].clip != null, true);
        Expect("the whole clip", animation["walk"].clip == walk, true);
        Expect("cut range", animation["walkPart"].length > 0.49f && animation["walkPart"].length < 1.1f, true);

        Expect("Play by name", animation.Play("walk"), true);
        Expect("IsPlaying by name", animation.IsPlaying("walk") + "/" + animation.IsPlaying("run") + "/" + animation.isPlaying, "True/False/True");
        Expect("Play a missing name", animation.Play("swim"), false);
        Expect("PlayQueued missing", animation.PlayQueued("swim") == null, true);
        Expect("CrossFadeQueued missing", animation.CrossFadeQueued("swim") == null, true);
        Animation queues = NewAnimation("queues");
        queues.AddClip(run, "run");
        AnimationState queued = queues.CrossFadeQueued("run", 0.2f, QueueMode.PlayNow);
        Expect("queued clone", queued != null && queued != queues["run"], true);
        Expect("clone's name", queued.name, "run - Queued Clone");
        AnimationState played = queues.PlayQueued("run");
        Expect("played clone", played != null && played != queued, true);
        Expect("clones are states", queues.GetStateCount(), 3);
        ZorvaEngine.Object.DestroyImmediate(queues.gameObject);
        Expect("a clone of a destroyed component", queued == null && played == null, true);
        Expect("its weight", Raised(() => { float w = queued.weight; }), "NullReferenceException");
        animation.Stop("walk");
        Expect("stopped by name", animation.IsPlaying("walk"), false);
        animation.Play("walk");
        animation["walk"].time = 1.5f;
        animation.Rewind("walk");
        Expect("rewound by name", animation["walk"].time, 0.0f);
        animation["walk"].time = 1.5f;
        animation["run"].time = 0.5f;
        animation.Rewind();
        Expect("rewound all", animation["walk"].time + "/" + animation["run"].time, "0/0");
        animation.Stop();
        Expect("stopped all", animation.isPlaying, false);

        // The enumerator: the states in index order, afresh at each step.
        List<string> names = new List<string>();
        foreach (AnimationState s in animation)
            names.Add(s.name);
        Expect("enumerated", string.Join(",", names.ToArray()), "walk,run,walkPart");
        IEnumerator walkStates = animation.GetEnumerator();
        int steps = 0;
        while (walkStates.MoveNext())
            ++steps;
        Expect("past the end", walkStates.MoveNext() + "/" + walkStates.MoveNext() + "/" + steps, "False/False/3");
        walkStates.Reset();
        Expect("after Reset", walkStates.MoveNext() && ((AnimationState)walkStates.Current).name == "walk", true);
        Expect("the state at index 0", (object)animation.GetEnumerator() != null && animation["walk"] == (AnimationState)walkStates.Current, true);

        Expect("FindClip", animation.FindClip("run") == run, true);
        Expect("FindClip missing", animation.FindClip("swim") == null, true);
        Expect("below 0", Message(() => animation.GetStateAtIndex(-1)), "ZorvaException: Animation State out of bounds!");
        Expect("at the count", Message(() => animation.GetStateAtIndex(3)), "ZorvaException: Animation State out of bounds!");

        animation.cullingType = AnimationCullingType.BasedOnRenderers;
        Expect("animateOnlyIfVisible", animation.animateOnlyIfVisible, true);
        Expect("bounds without user bounds", animation.localBounds.extents, Vector3.zero);
        animation.animateOnlyIfVisible = false;
        Expect("culling type 0", animation.cullingType, AnimationCullingType.AlwaysAnimate);
        animation.localBounds = new Bounds(new Vector3(1, 0, 0), new Vector3(2, 2, 2));
        Expect("user bounds", animation.cullingType + "/" + animation.localBounds.center, "BasedOnUserBounds/(1.0, 0.0, 0.0)");
        animation.wrapMode = WrapMode.Loop;
        Expect("wrap mode to the states", animation.wrapMode + "/" + animation["run"].wrapMode, "Loop/Loop");
        animation.clip = run;
        Expect("default clip", animation.clip == run, true);
        Expect("Play the default", animation.Play(), true);
        animation.playAutomatically = false;
        animation.animatePhysics = true;
        Expect("switches", animation.playAutomatically + "/" + animation.animatePhysics, "False/True");
        animation.animatePhysics = false;
        animation.SyncLayer(1);

        animation.RemoveClip("walkPart");
        Expect("RemoveClip by name", animation.GetClipCount() + "/" + animation.GetStateCount(), "2/2");
        AnimationState keptRun = animation["run"];
        animation.RemoveClip(run);
        Expect("RemoveClip by clip", animation.GetClipCount() + "/" + animation.GetStateCount(), "1/1");
        Expect("a removed state equals null", keptRun == null, true);
        Expect("a removed state is false", (bool)keptRun, false);
        Expect("a removed state's Equals (null)", keptRun.Equals(null), true);
        Expect("a removed state's weight", Raised(() => { float w = keptRun.weight; }), "NullReferenceException");
        Expect("a removed state's set time", Raised(() => keptRun.time = 1), "NullReferenceException");
        Expect("a removed state's name", Raised(() => { string n = keptRun.name; }), "NullReferenceException");
        Expect("null clip", Raised(() => animation.AddClip(null, "x")), "NullReferenceException");
        Expect("null clip removed", Raised(() => animation.RemoveClip((AnimationClip)null)), "NullReferenceException");

        ZorvaEngine.Object.DestroyImmediate(animation);
        Expect("destroyed Play", Raised(() => animation.Play("walk")), "NullReferenceException");
        Expect("destroyed Stop", Raised(() => animation.Stop()), "NullReferenceException");
        Expect("destroyed Sample", Raised(() => animation.Sample()), "NullReferenceException");
        Expect("destroyed indexer", Raised(() => { AnimationState s = animation["walk"]; }), "NullReferenceException");
        Expect("destroyed count", Raised(() => animation.GetClipCount()), "NullReferenceException");
        Trace.Add("Playing: done");
        return new double[0];
    }

    public static double[] States(double[] unused)
    {
        Animation animation = NewAnimation("states");
        animation.AddClip(Clip("two", 2), "two");
        AnimationState state = animation["two"];
        Expect("one object per state", (object)state == (object)animation["two"], true);
        Expect("equal", state.Equals(animation.GetStateAtIndex(0)) && state.GetHashCode() == animation["two"].GetHashCode(), true);
        Expect("Equals (null) while alive", state.Equals(null), false);
        Expect("a live state is true", (bool)state, true);
        Expect("length", state.length, 2.0f);
        state.normalizedTime = 0.5f;
        Expect("normalizedTime", state.time + "/" + state.normalizedTime, "1/0.5");
        state.speed = 3;
        Expect("normalizedSpeed", state.normalizedSpeed, 1.5f);
        state.normalizedSpeed = 0.25f;
        Expect("speed from normalizedSpeed", state.speed, 0.5f);
        state.weight = 0.75f;
        state.enabled = true;
        state.wrapMode = WrapMode.PingPong;
        state.blendMode = AnimationBlendMode.Additive;
        state.layer = 3;
        state.name = "renamed";
        Expect("properties", state.weight + "/" + state.enabled + "/" + state.wrapMode + "/" + state.blendMode + "/" + state.layer + "/" + state.name,
               "0.75/True/PingPong/Additive/3/renamed");
        Expect("by its new name", animation["renamed"] == state, true);
        // Names are compared as the script wrote them: case, length and
        // characters past ASCII count.
        animation.AddClip(Clip("walk", 1), "gr\u00fcn");
        animation.AddClip(Clip("walk", 1), "grun");
        Expect("a name past ASCII", animation["gr\u00fcn"] != null && animation["gr\u00fcn"].name == "gr\u00fcn", true);
        Expect("its ASCII look-alike", animation["grun"] != null && animation["grun"].name == "grun", true);
        Expect("another case", animation["Renamed"] == null, true);
        Expect("a prefix", animation["renam"] == null, true);
        Expect("longer", animation["renamed2"] == null, true);
        Expect("longer past ASCII", animation["gr\u00fcnt"] == null, true);
        Expect("null", animation[null] == null, true);
        Expect("clip", state.clip != null && state.clip.name == "two", true);
        state.AddMixingTransform(animation.transform);
        state.AddMixingTransform(animation.transform, false);
        state.RemoveMixingTransform(animation.transform);
        Expect("null mixing transform", Raised(() => state.AddMixingTransform(null)), "NullReferenceException");
        Expect("remove null", Raised(() => state.RemoveMixingTransform(null)), "NullReferenceException");
        AnimationState bare = (AnimationState)FormatterServices.GetUninitializedObject(typeof(AnimationState));
        Expect("a state without a record", Raised(() => { float w = bare.weight; }), "NullReferenceException");
        Expect("no record equals null", bare == null, true);
        ZorvaEngine.Object.DestroyImmediate(animation.gameObject);
        Expect("the component's state gone", state == null, true);
        Expect("after the component", Raised(() => state.enabled = true), "NullReferenceException");
        Trace.Add("States: done");
        return new double[0];
    }
}
