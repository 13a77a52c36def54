using System;
using System.Collections;
using System.Collections.Generic;
using ZorvaEngine;

// Traces its game object's name when it is enabled and disabled.
public class ActivityTrace : MonoBehaviour
{
    void OnEnable() { Trace.Add(gameObject.name + ".OnEnable"); }
    void OnDisable() { Trace.Add(gameObject.name + ".OnDisable"); }
}

public class MarkA : MonoBehaviour
{
}

public class MarkB : MarkA
{
}

// Receives the messages the scene probe sends, with what it was given.
public class Listener : MonoBehaviour
{
    void Hear() { Trace.Add(gameObject.name + ".Hear"); }
    void HearText(string text) { Trace.Add(gameObject.name + ".HearText:" + text); }
}

// Builds scenes from script code and reports what the scene members answer.
// Every game object it makes is a child of one root per test, which the
// test destroys at the end through Cleanup.
public class SceneProbe : MonoBehaviour
{
    static List<GameObject> s_Roots = new List<GameObject>();

    static GameObject Made(string name, params Type[] components)
    {
        GameObject made = new GameObject(name, components);
        return made;
    }

    static GameObject Root(string name, params Type[] components)
    {
        GameObject root = Made(name, components);
        s_Roots.Add(root);
        return root;
    }

    static GameObject Child(GameObject parent, string name, params Type[] components)
    {
        GameObject child = Made(name, components);
        child.transform.parent = parent.transform;
        return child;
    }

    static string NameOf(Component component)
    {
        return component == null ? "null" : component.gameObject.name + ":" + component.GetType().Name;
    }

    static string Names(Component[] components)
    {
        if (components == null)
            return "null";
        string[] names = new string[components.Length];
        for (int i = 0; i < names.Length; i++)
            names[i] = NameOf(components[i]);
        return components.GetType().GetElementType().Name + "[" + string.Join(",", names) + "]";
    }

    public void Cleanup()
    {
        foreach (GameObject root in s_Roots)
            DestroyImmediate(root);
        s_Roots.Clear();
    }

    // Root (active)              ActivityTrace, MarkA
    //   ChildA (inactive)        ActivityTrace, MarkA
    //     GrandA1 (active)       ActivityTrace, MarkB
    //     GrandA2 (inactive)     ActivityTrace
    //   ChildB (active)          ActivityTrace
    //     GrandB1 (active)       ActivityTrace, MarkA
    static GameObject s_Root, s_ChildA, s_GrandA1, s_GrandA2, s_ChildB, s_GrandB1;

    public void BuildHierarchy()
    {
        s_Root = Root("Root", typeof(ActivityTrace), typeof(MarkA));
        s_ChildA = Child(s_Root, "ChildA", typeof(ActivityTrace), typeof(MarkA));
        s_GrandA1 = Child(s_ChildA, "GrandA1", typeof(ActivityTrace), typeof(MarkB));
        s_GrandA2 = Child(s_ChildA, "GrandA2", typeof(ActivityTrace));
        s_ChildB = Child(s_Root, "ChildB", typeof(ActivityTrace));
        s_GrandB1 = Child(s_ChildB, "GrandB1", typeof(ActivityTrace), typeof(MarkA));
        s_ChildA.active = false;
        s_GrandA2.active = false;
        Trace.Take();
    }

    static GameObject Node(string name)
    {
        foreach (GameObject node in new GameObject[] { s_Root, s_ChildA, s_GrandA1, s_GrandA2, s_ChildB, s_GrandB1 })
            if (node.name == name)
                return node;
        throw new ArgumentException(name);
    }

    static Type TypeNamed(string name)
    {
        switch (name)
        {
            case "MarkA": return typeof(MarkA);
            case "MarkB": return typeof(MarkB);
            case "ActivityTrace": return typeof(ActivityTrace);
            case "Transform": return typeof(Transform);
            case "Behaviour": return typeof(Behaviour);
            case "Camera": return typeof(Camera);
        }
        throw new ArgumentException(name);
    }

    // "<start> <type>": the game-object form, then the component form through
    // the start's transform.
    public void SubtreeFind(string query)
    {
        string[] words = query.Split(' ');
        GameObject start = Node(words[0]);
        Type type = TypeNamed(words[1]);
        Trace.Add(NameOf(start.GetComponentInSubtree(type)));
        Trace.Add(NameOf(start.transform.GetComponentInSubtree(type)));
    }

    public void SubtreeFindGeneric()
    {
        Trace.Add(NameOf(s_ChildA.GetComponentInSubtree<MarkA>()));
        Trace.Add(NameOf(s_ChildA.transform.GetComponentInSubtree<MarkB>()));
        Trace.Add(NameOf(s_ChildB.GetComponentInSubtree<MarkB>()));
        Trace.Add(NameOf(s_GrandA2.GetComponentInSubtree<ActivityTrace>()));
    }

    public void SubtreeCollect(string start)
    {
        GameObject node = Node(start);
        Trace.Add(Names(node.GetComponentsInSubtree(typeof(ActivityTrace))));
        Trace.Add(Names(node.GetComponentsInSubtree(typeof(ActivityTrace), true)));
        Trace.Add(Names(node.GetComponentsInSubtree<MarkA>()));
        Trace.Add(Names(node.GetComponentsInSubtree<MarkA>(true)));
        Trace.Add(Names(node.transform.GetComponentsInSubtree(typeof(MarkA))));
        Trace.Add(Names(node.transform.GetComponentsInSubtree(typeof(MarkA), true)));
        Trace.Add(Names(node.transform.GetComponentsInSubtree<MarkB>(true)));
        Trace.Add(Names(node.transform.GetComponentsInSubtree<Camera>()));
    }

    public void SetSubtreeActive(bool state)
    {
        s_Root.SetActiveInSubtree(state);
        Trace.Add("Root:" + s_Root.active + " ChildA:" + s_ChildA.active + " GrandA2:" + s_GrandA2.active);
    }

    public void Construct()
    {
        GameObject plain = new GameObject();
        s_Roots.Add(plain);
        Trace.Add(plain.name + ":" + NameOf(plain.transform) + ":" + plain.GetComponents(typeof(Component)).Length);
        GameObject named = Root("Named");
        Trace.Add(named.name + ":" + named.GetComponents(typeof(Component)).Length);
        // The second Transform cannot be added; the types after it still are.
        GameObject made = Root("Made", typeof(MarkA), typeof(Transform), typeof(MarkB), typeof(ActivityTrace));
        Trace.Add(Names(made.GetComponents(typeof(Component))));
        // The game object exists before the missing array is read.
        Trace.Add(Trace.Raised(delegate { new GameObject("NoList", (Type[])null); }));
        GameObject noList = GameObject.Find("NoList");
        Trace.Add("NoList found:" + (noList != null));
        if (noList != null)
            s_Roots.Add(noList);
        Trace.Add("self:" + ReferenceEquals(made, made.gameObject));
    }

    // Components of a game object holding a transform, MarkB and ActivityTrace.
    public void Components()
    {
        GameObject go = Root("Holder", typeof(MarkB), typeof(ActivityTrace));
        Transform t = go.transform;
        Component mark = go.GetComponent(typeof(MarkB));
        Trace.Add("transform same:" + ReferenceEquals(go.GetComponent(typeof(Transform)), go.GetComponent(typeof(Transform))) + "," +
                  ReferenceEquals(t, go.GetComponent<Transform>()) + "," + ReferenceEquals(t, mark.transform) + "," +
                  ReferenceEquals(t, t.transform));
        Trace.Add("script same:" + ReferenceEquals(mark, go.GetComponent(typeof(MarkB))) + "," + ReferenceEquals(mark, go.GetComponent<MarkA>()) +
                  "," + ReferenceEquals(mark, t.GetComponent(typeof(MarkA))));
        Trace.Add("gameObject same:" + ReferenceEquals(go, t.gameObject) + "," + ReferenceEquals(mark.gameObject, t.gameObject));
        foreach (Type type in new Type[] { typeof(Transform), typeof(Component), typeof(Behaviour), typeof(MonoBehaviour), typeof(MarkA),
                                           typeof(MarkB), typeof(ActivityTrace), typeof(Camera), typeof(Vector3), typeof(SceneProbe) })
        {
            Trace.Add(type.Name + ": " + NameOf(go.GetComponent(type)) + " " + NameOf(mark.GetComponent(type)) + " " +
                      Names(go.GetComponents(type)) + " " + Names(t.GetComponents(type)) + " " +
                      ((Array)go.GetComponentsWithCorrectReturnType(type)).GetType().Name);
        }
        Trace.Add("generic: " + NameOf(go.GetComponent<ActivityTrace>()) + " " + NameOf(t.GetComponent<Camera>()) + " " +
                  go.GetComponents<MarkA>().GetType().Name + ":" + go.GetComponents<MarkA>().Length + " " +
                  t.GetComponents<Camera>().GetType().Name + ":" + t.GetComponents<Camera>().Length);
        foreach (string name in new string[] { "Transform", "Component", "MarkB", "MarkA", "ActivityTrace", "Camera", "SceneProbe", "NoSuchThing", "" })
            Trace.Add("by name " + name + ": " + NameOf(go.GetComponent(name)) + " " + NameOf(mark.GetComponent(name)));
        Trace.Add("by name same:" + ReferenceEquals(mark, go.GetComponent("MarkB")));
        Trace.Add("null type: " + NameOf(go.GetComponent((Type)null)) + " " + Names(go.GetComponents((Type)null)));
    }

    public void AddComponents()
    {
        GameObject go = Root("Adder");
        Component byType = go.AddComponent(typeof(MarkA));
        MarkB generic = go.AddComponent<MarkB>();
        Component byName = go.AddComponent("ActivityTrace");
        Component duplicate = go.AddComponent(typeof(Transform));
        Component missing = go.AddComponent("NoSuchComponent");
        Component none = go.AddComponent((Type)null);
        Trace.Add(NameOf(byType) + " " + NameOf(generic) + " " + NameOf(byName) + " " + NameOf(duplicate) + " " + NameOf(missing) + " " +
                  NameOf(none));
        Trace.Add(Names(go.GetComponents(typeof(Component))));
    }

    public void Tags()
    {
        GameObject go = Root("Tagged", typeof(MarkA));
        Component mark = go.GetComponent(typeof(MarkA));
        Trace.Add("tag:" + go.tag + "," + mark.tag);
        go.tag = "Player";
        Trace.Add("tag:" + go.tag + "," + mark.tag + " compare:" + go.CompareTag("Player") + "," + mark.CompareTag("Player") + "," +
                  go.CompareTag("Untagged"));
        mark.tag = "Finish";
        Trace.Add("tag:" + go.tag + " found:" + (GameObject.FindGameObjectWithTag("Finish") == go) + "," + (GameObject.FindByTag("Finish") == go) +
                  " player:" + (GameObject.FindGameObjectWithTag("Player") == null));
        GameObject[] respawns = GameObject.FindGameObjectsWithTag("Respawn");
        Trace.Add("respawns:" + (respawns == null ? "null" : respawns.GetType().Name + ":" + respawns.Length));
        GameObject second = Root("Second");
        second.tag = "Finish";
        GameObject[] finishes = GameObject.FindGameObjectsWithTag("Finish");
        Trace.Add("finishes:" + finishes.GetType().Name + ":" + finishes.Length);
        Trace.Add("set undefined:" + Trace.Raised(delegate { go.tag = "NoSuchTag"; }) + " tag:" + go.tag);
        Trace.Add("compare undefined:" + Trace.Raised(delegate { go.CompareTag("NoSuchTag"); }) + " " + Trace.Raised(delegate { mark.CompareTag("NoSuchTag"); }));
        Trace.Add("find undefined:" + Trace.Raised(delegate { GameObject.FindGameObjectWithTag("NoSuchTag"); }) + " " +
                  Trace.Raised(delegate { GameObject.FindGameObjectsWithTag("NoSuchTag"); }));
    }

    // The tag ID the test host gave the game object named "Untold" has no name.
    public void UndefinedTag()
    {
        GameObject go = GameObject.Find("Untold");
        Trace.Add(Trace.Raised(delegate { string t = go.tag; }) + " " + Trace.Raised(delegate { string t = go.transform.tag; }));
    }

    public void Layers()
    {
        GameObject go = Root("Layered");
        Trace.Add("layer:" + go.layer);
        go.layer = 31;
        Trace.Add("layer:" + go.layer);
        go.layer = 32;
        Trace.Add("layer:" + go.layer);
        go.layer = -1;
        Trace.Add("layer:" + go.layer);
        go.isStatic = true;
        Trace.Add("static:" + go.isStatic);
    }

    public void FindByPath(string path)
    {
        GameObject found = GameObject.Find(path);
        Trace.Add(path + " -> " + (found == null ? "null" : found.name));
    }

    public void FindInTransform(string path)
    {
        Transform found = s_Root.transform.Find(path);
        Transform again = s_Root.transform.FindByName(path);
        Trace.Add(path + " -> " + (found == null ? "null" : found.name) + (found == again ? "" : " differs"));
    }

    // Root (Listener) with Middle (Listener) with Leaf (Listener), Leaf's
    // sibling Off inactive.
    static GameObject s_Top, s_Middle, s_Leaf, s_Off;

    public void BuildListeners()
    {
        s_Top = Root("Top", typeof(Listener));
        s_Middle = Child(s_Top, "Middle", typeof(Listener));
        s_Leaf = Child(s_Middle, "Leaf", typeof(Listener));
        s_Off = Child(s_Middle, "Off", typeof(Listener));
        s_Off.active = false;
        // Disabled behaviours still receive messages.
        ((Behaviour)s_Leaf.GetComponent(typeof(Listener))).enabled = false;
    }

    static void Deliver(string overload, string method, Action<string> name, Action<string, object> value,
                        Action<string, SendMessageOptions> options, Action<string, object, SendMessageOptions> full)
    {
        switch (overload)
        {
            case "name": name(method); break;
            case "value": value(method, "v"); break;
            case "options": options(method, SendMessageOptions.ReceiverOptional); break;
            case "full": full(method, "v", SendMessageOptions.ReceiverRequired); break;
            default: throw new ArgumentException(overload);
        }
    }

    // "<operation> <receiver> <overload> <method>": the receiver is the
    // middle game object or its listener component.
    public void Send(string query)
    {
        string[] words = query.Split(' ');
        Component c = s_Middle.GetComponent(typeof(Listener));
        GameObject g = s_Middle;
        bool onComponent = words[1] == "component";
        string overload = words[2], method = words[3];
        if (words[0] == "send" && onComponent)
            Deliver(overload, method, c.SendMessage, c.SendMessage, c.SendMessage, c.SendMessage);
        else if (words[0] == "send")
            Deliver(overload, method, g.SendMessage, g.SendMessage, g.SendMessage, g.SendMessage);
        else if (words[0] == "upwards" && onComponent)
            Deliver(overload, method, c.SendMessageUpwards, c.SendMessageUpwards, c.SendMessageUpwards, c.SendMessageUpwards);
        else if (words[0] == "upwards")
            Deliver(overload, method, g.SendMessageUpwards, g.SendMessageUpwards, g.SendMessageUpwards, g.SendMessageUpwards);
        else if (words[0] == "broadcast" && onComponent)
            Deliver(overload, method, c.BroadcastMessage, c.BroadcastMessage, c.BroadcastMessage, c.BroadcastMessage);
        else
            Deliver(overload, method, g.BroadcastMessage, g.BroadcastMessage, g.BroadcastMessage, g.BroadcastMessage);
    }

    // Sibling accessors: each kind the game object does not hold gives null,
    // the transform its one transform.
    public void Siblings()
    {
        GameObject go = Root("Siblings", typeof(MarkA));
        Component c = go.GetComponent(typeof(MarkA));
        object[] fromObject = { go.transform, go.rigidbody, go.camera, go.light, go.animation, go.constantForce, go.renderer, go.audio,
                                go.guiText, go.networkView, go.guiElement, go.guiTexture, go.collider, go.hingeJoint, go.particleEmitter };
        object[] fromComponent = { c.transform, c.rigidbody, c.camera, c.light, c.animation, c.constantForce, c.renderer, c.audio,
                                   c.guiText, c.networkView, c.guiElement, c.guiTexture, c.collider, c.hingeJoint, c.particleEmitter };
        string line = "";
        for (int i = 0; i < fromObject.Length; i++)
            line += (fromObject[i] == null ? "null" : fromObject[i].GetType().Name) + (ReferenceEquals(fromObject[i], fromComponent[i]) ? " " : "! ");
        Trace.Add(line.Trim());
        Trace.Add("active:" + c.active + "," + go.active);
        c.active = false;
        Trace.Add("active:" + c.active + "," + go.active);
        c.active = true;
        Trace.Add("active:" + c.active + "," + go.active);
    }

    // Every instance member on a game object, a script component and a
    // transform whose native objects are gone.
    public void Destroyed()
    {
        GameObject go = Root("Doomed", typeof(MarkA));
        Component c = go.GetComponent(typeof(MarkA));
        Transform t = go.transform;
        DestroyImmediate(go);
        s_Roots.Remove(go);
        Action[] actions = {
            delegate { object o = go.transform; }, delegate { object o = go.camera; }, delegate { go.GetComponent(typeof(MarkA)); },
            delegate { go.GetComponent("MarkA"); }, delegate { go.GetComponents(typeof(MarkA)); }, delegate { go.GetComponents<MarkA>(); },
            delegate { go.AddComponent(typeof(MarkA)); }, delegate { go.AddComponent("MarkA"); }, delegate { int l = go.layer; },
            delegate { go.layer = 3; }, delegate { bool a = go.active; }, delegate { go.active = true; }, delegate { string s = go.tag; },
            delegate { go.tag = "Player"; }, delegate { go.CompareTag("Player"); }, delegate { go.SendMessage("Hear"); },
            delegate { go.SendMessageUpwards("Hear"); }, delegate { go.BroadcastMessage("Hear"); }, delegate { bool s = go.isStatic; },
            delegate { go.SetActiveInSubtree(true); }, delegate { go.GetComponentInSubtree(typeof(MarkA)); },
            delegate { object o = c.transform; }, delegate { object o = c.gameObject; }, delegate { object o = c.renderer; },
            delegate { c.GetComponent(typeof(MarkA)); }, delegate { c.GetComponents(typeof(MarkA)); }, delegate { bool a = c.active; },
            delegate { c.active = true; }, delegate { string s = c.tag; }, delegate { c.tag = "Player"; }, delegate { c.CompareTag("Player"); },
            delegate { c.SendMessage("Hear"); }, delegate { c.BroadcastMessage("Hear"); }, delegate { c.SendMessageUpwards("Hear"); },
            delegate { Vector3 p = t.position; }, delegate { t.position = Vector3.zero; }, delegate { Quaternion r = t.localRotation; },
            delegate { object o = t.parent; }, delegate { t.parent = null; }, delegate { int n = t.childCount; }, delegate { t.GetChild(0); },
            delegate { t.DetachChildren(); }, delegate { t.Find("x"); }, delegate { t.IsChildOf(t); }, delegate { t.Translate(1, 2, 3); },
            delegate { t.Rotate(0, 90, 0); }, delegate { t.LookAt(Vector3.zero); }, delegate { t.TransformPoint(Vector3.zero); },
            delegate { Matrix4x4 m = t.localToWorldMatrix; }, delegate { foreach (object o in t) { } },
        };
        string line = "";
        for (int i = 0; i < actions.Length; i++)
            line += Trace.Raised(actions[i]) == "NullReferenceException()" ? "." : "[" + i + ":" + Trace.Raised(actions[i]) + "]";
        Trace.Add(actions.Length + " " + line);
        Trace.Add("equal null:" + (go == null) + "," + (c == null) + "," + (t == null));
        // The tag is checked before the receiver.
        Trace.Add("undefined tag:" + Trace.Raised(delegate { go.CompareTag("NoSuchTag"); }) + " " +
                  Trace.Raised(delegate { c.CompareTag("NoSuchTag"); }));
    }

    // A game object the test host made without a transform.
    public void Transformless(object handed)
    {
        GameObject go = (GameObject)handed;
        Trace.Add("transform:" + (go.transform == null) + " subtree:" + NameOf(go.GetComponentInSubtree(typeof(Transform))) +
                  " components:" + go.GetComponents(typeof(Component)).Length);
    }

    public void SampleAnimation()
    {
        GameObject go = Root("Posed");
        Trace.Add(Trace.Raised(delegate { go.SampleAnimation(null, 0.5f); }));
        // A clip object whose native clip is gone.
        AnimationClip gone = new AnimationClip();
        ZorvaEngine.Object.DestroyImmediate(gone);
        Trace.Add(Trace.Raised(delegate { go.SampleAnimation(gone, 0.5f); }));
        Trace.Add(Trace.Raised(delegate { go.PlayAnimation(null); }));
        Trace.Add(Trace.Raised(delegate { go.StopAnimation(); }));
    }

    // Adds and destroys a component until the collector ran twice. Nothing
    // else in the loop allocates, so the collections start inside the
    // internal calls, where the new component's wrapper is made.
    public void AddComponentsUntilCollected()
    {
        GameObject holder = Root("Collected");
        int start = GC.CollectionCount(0);
        int calls = 0;
        while (GC.CollectionCount(0) < start + 2 && calls < 10000000)
        {
            DestroyImmediate(holder.AddComponent(typeof(MeshFilter)));
            ++calls;
        }
        Trace.Add(GC.CollectionCount(0) >= start + 2 ? "collected twice" : "no collection in " + calls + " calls");
        Trace.Add(NameOf(holder.AddComponent(typeof(MeshFilter))));
    }
}

// A script behaviour the test host made without a game object.
public class Detached : MonoBehaviour
{
    public void Probe()
    {
        Trace.Add("gameObject:" + (gameObject == null) + " active:" + active);
        Trace.Add(Trace.Raised(delegate { object o = transform; }));
        Trace.Add(Trace.Raised(delegate { object o = renderer; }));
        Trace.Add(Trace.Raised(delegate { GetComponent(typeof(Transform)); }));
        Trace.Add(Trace.Raised(delegate { GetComponents(typeof(Transform)); }));
        Trace.Add(Trace.Raised(delegate { active = true; }));
        Trace.Add(Trace.Raised(delegate { string t = tag; }));
        Trace.Add(Trace.Raised(delegate { tag = "Player"; }));
        Trace.Add(Trace.Raised(delegate { CompareTag("Player"); }));
        Trace.Add(Trace.Raised(delegate { SendMessage("Probe"); }));
        Trace.Add(Trace.Raised(delegate { BroadcastMessage("Probe"); }));
        Trace.Add(Trace.Raised(delegate { SendMessageUpwards("Probe"); }));
        // Its script-side members reach the game object first.
        Trace.Add(Trace.Raised(delegate { GetComponentInSubtree(typeof(Transform)); }));
    }
}
