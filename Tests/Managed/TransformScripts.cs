using System;
using System.Collections;
using System.Collections.Generic;
using ZorvaEngine;

// Moves its own transform by one operation the native test names and hands
// back the pose after it (position, rotation, local position, local
// rotation, local scale) followed by what the operation answered.
public class TransformDriver : MonoBehaviour
{
    static Vector3 V(double[] a, int i)
    {
        return new Vector3((float)a[i], (float)a[i + 1], (float)a[i + 2]);
    }

    static void Put(List<double> o, Vector3 v)
    {
        o.Add(v.x);
        o.Add(v.y);
        o.Add(v.z);
    }

    static void Put(List<double> o, Quaternion q)
    {
        o.Add(q.x);
        o.Add(q.y);
        o.Add(q.z);
        o.Add(q.w);
    }

    static void Put(List<double> o, Matrix4x4 m)
    {
        for (int k = 0; k < 16; k++)
            o.Add(m[k]);
    }

    public double[] Run(double[] a)
    {
        Transform t = transform;
        Transform parent = t.parent;
        List<double> extra = new List<double>();
        float f = (float)a[4];
        switch ((int)a[0])
        {
            case 0: t.Translate(V(a, 1)); break;
            case 1: t.Translate(V(a, 1), RelativeSpace.WorldAxes); break;
            case 2: t.Translate((float)a[1], (float)a[2], (float)a[3]); break;
            case 3: t.Translate((float)a[1], (float)a[2], (float)a[3], RelativeSpace.WorldAxes); break;
            case 4: t.Translate(V(a, 1), parent); break;
            case 5: t.Translate(V(a, 1), (Transform)null); break;
            case 6: t.Translate((float)a[1], (float)a[2], (float)a[3], parent); break;
            case 7: t.Rotate(V(a, 1)); break;
            case 8: t.Rotate(V(a, 1), RelativeSpace.WorldAxes); break;
            case 9: t.Rotate((float)a[1], (float)a[2], (float)a[3]); break;
            case 10: t.Rotate((float)a[1], (float)a[2], (float)a[3], RelativeSpace.WorldAxes); break;
            case 11: t.Rotate(V(a, 1), f); break;
            case 12: t.Rotate(V(a, 1), f, RelativeSpace.WorldAxes); break;
            case 13: t.RotateAround(V(a, 5), V(a, 1), f); break;
            case 14: t.RotateAround(V(a, 1), f); break;
            case 15: t.RotateAroundLocal(V(a, 1), f); break;
            case 16: t.LookAt(V(a, 1)); break;
            case 17: t.LookAt(V(a, 1), V(a, 5)); break;
            case 18: t.LookAt(parent); break;
            case 19: t.LookAt(parent, V(a, 5)); break;
            case 20: t.LookAt((Transform)null); break;
            case 21:
                Put(extra, t.TransformPoint(V(a, 1)));
                Put(extra, t.InverseTransformPoint(V(a, 1)));
                Put(extra, t.TransformDirection(V(a, 1)));
                Put(extra, t.InverseTransformDirection(V(a, 1)));
                Put(extra, t.TransformPoint((float)a[1], (float)a[2], (float)a[3]));
                Put(extra, t.InverseTransformPoint((float)a[1], (float)a[2], (float)a[3]));
                Put(extra, t.TransformDirection((float)a[1], (float)a[2], (float)a[3]));
                Put(extra, t.InverseTransformDirection((float)a[1], (float)a[2], (float)a[3]));
                break;
            case 22: t.eulerDegrees = V(a, 1); break;
            case 23: t.worldAxisX = V(a, 1); break;
            case 24: t.worldAxisY = V(a, 1); break;
            case 25: t.worldAxisZ = V(a, 1); break;
            case 26: t.position = V(a, 1); break;
            case 27: t.localEulerAngles = V(a, 1); break;
            case 28: t.localScale = V(a, 1); break;
            default: throw new ArgumentException("operation " + a[0]);
        }
        List<double> o = new List<double>();
        Put(o, t.position);
        Put(o, t.rotation);
        Put(o, t.localPosition);
        Put(o, t.localRotation);
        Put(o, t.localScale);
        Put(o, t.eulerDegrees);
        Put(o, t.localEulerAngles);
        Put(o, t.worldAxisX);
        Put(o, t.worldAxisY);
        Put(o, t.worldAxisZ);
        Put(o, t.lossyScale);
        Put(o, t.localToWorldMatrix);
        Put(o, t.worldToLocalMatrix);
        o.AddRange(extra);
        return o.ToArray();
    }
}

// The hierarchy members of transforms: parents, children, finding, the
// child enumerator and detaching.
public class HierarchyProbe : MonoBehaviour
{
    static List<GameObject> s_Made = new List<GameObject>();

    static Transform Make(string name, Transform parent)
    {
        GameObject made = new GameObject(name);
        s_Made.Add(made);
        made.transform.parent = parent;
        return made.transform;
    }

    static string Children(Transform t)
    {
        string names = "";
        for (int i = 0; i < t.childCount; i++)
            names += (i == 0 ? "" : ",") + t.GetChild(i).name;
        return "[" + names + "]";
    }

    static string Pose(Transform t)
    {
        Vector3 p = t.position, s = t.lossyScale;
        Quaternion r = t.rotation;
        return p.ToString("F3") + r.ToString("F3") + s.ToString("F3");
    }

    public void Cleanup()
    {
        foreach (GameObject made in s_Made)
            if (made != null)
                DestroyImmediate(made);
        s_Made.Clear();
    }

    public void Parenting()
    {
        Transform a = Make("A", null);
        a.position = new Vector3(1, 2, 3);
        a.eulerDegrees = new Vector3(0, 90, 0);
        a.localScale = new Vector3(2, 2, 2);
        Transform b = Make("B", a);
        b.localPosition = new Vector3(1, 0, 0);
        Transform c = Make("C", b);
        Transform other = Make("Other", null);
        other.position = new Vector3(-5, 0, 0);
        other.eulerDegrees = new Vector3(30, 0, 0);

        string before = Pose(b);
        b.parent = other;
        Trace.Add("moved keeps pose:" + (Pose(b) == before) + " parent:" + b.parent.name + " children:" + Children(a) + Children(other));
        Trace.Add("local changed:" + (b.localPosition != new Vector3(1, 0, 0)));
        b.parent = null;
        Trace.Add("root keeps pose:" + (Pose(b) == before) + " parent:" + (b.parent == null) + " root:" + b.root.name);
        b.parent = a;
        // Into its own subtree or onto itself: nothing changes.
        a.parent = c;
        b.parent = b;
        Trace.Add("own subtree:" + (a.parent == null) + "," + (b.parent == a) + " " + Children(a) + Children(b) + Children(c));
        Trace.Add("root:" + c.root.name + "," + a.root.name + " child of:" + c.IsChildOf(a) + "," + c.IsChildOf(c) + "," + a.IsChildOf(c) +
                  "," + c.IsChildOf(other));
        Trace.Add("counts:" + a.childCount + "," + a.GetChildCount() + "," + c.childCount);
        // Appended last: re-parenting to the same parent moves it to the end.
        Transform d = Make("D", a);
        b.parent = a;
        Trace.Add("order:" + Children(a));
        Transform gone = Make("Gone", null);
        GameObject goneObject = gone.gameObject;
        DestroyImmediate(goneObject);
        Trace.Add("destroyed argument:" + Trace.Raised(delegate { a.IsChildOf(gone); }) + " " + Trace.Raised(delegate { a.IsChildOf(null); }));
        d.parent = gone;
        Trace.Add("destroyed parent is none:" + (d.parent == null));
    }

    // A prefab transform named "Prefab" with a child, and a plain one, are
    // made by the native test.
    public void PrefabParenting()
    {
        Transform prefab = GameObject.Find("Prefab").transform;
        Transform plain = Make("Plain", null);
        prefab.parent = plain;
        plain.parent = prefab;
        Trace.Add("prefab parent:" + (prefab.parent == null) + " plain parent:" + (plain.parent == null) + " children:" + Children(plain) +
                  Children(prefab));
        // Each child once: the first refusal ends the walk.
        prefab.DetachChildren();
        Trace.Add("after detach:" + Children(prefab));
    }

    public void Detach()
    {
        Transform a = Make("A", null);
        a.position = new Vector3(0, 1, 0);
        a.eulerDegrees = new Vector3(0, 0, 45);
        a.localScale = new Vector3(1, 3, 1);
        Transform[] children = { Make("C0", a), Make("C1", a), Make("C2", a) };
        string[] before = new string[3];
        for (int i = 0; i < 3; i++)
        {
            children[i].localPosition = new Vector3(i, 0, 1);
            before[i] = Pose(children[i]);
        }
        a.DetachChildren();
        string line = "children:" + Children(a);
        for (int i = 0; i < 3; i++)
            line += " " + children[i].name + ":" + (children[i].parent == null) + "," + (Pose(children[i]) == before[i]);
        Trace.Add(line);
        Transform leaf = Make("Leaf", null);
        leaf.DetachChildren();
        Trace.Add("leaf:" + Children(leaf));
    }

    public void ChildBounds()
    {
        Transform a = Make("A", null);
        Make("C0", a);
        Make("C1", a);
        Transform leaf = Make("Leaf", null);
        foreach (int index in new int[] { -1, 0, 1, 2, int.MaxValue, int.MinValue })
            Trace.Add(index + ":" + Trace.Raised(delegate { Trace.Add(a.GetChild(index).name); }));
        Trace.Add("leaf:" + Trace.Raised(delegate { leaf.GetChild(0); }));
        IEnumerator e = a.GetEnumerator();
        Trace.Add("before:" + Trace.Raised(delegate { object o = e.Current; }));
        while (e.MoveNext())
            Trace.Add("at:" + ((Transform)e.Current).name);
        Trace.Add("after:" + Trace.Raised(delegate { object o = e.Current; }) + " again:" + e.MoveNext());
        e.Reset();
        Trace.Add("reset:" + e.MoveNext() + "," + ((Transform)e.Current).name);
        int visited = 0;
        foreach (Transform child in leaf)
            visited++;
        Trace.Add("empty:" + visited);
    }

    // Children appended during the walk are visited; removing one skips
    // the child that moves into its visited place.
    public void EnumerateWhileChanging()
    {
        Transform a = Make("A", null);
        Transform c0 = Make("C0", a);
        Make("C1", a);
        Make("C2", a);
        string visited = "";
        foreach (Transform child in a)
        {
            visited += child.name + " ";
            if (child.name == "C0")
                Make("C3", a);
            if (child.name == "C1")
                c0.parent = null;
        }
        Trace.Add(visited.Trim() + " " + Children(a));
    }

    public void Finding()
    {
        Transform a = Make("A", null);
        Transform b = Make("B", a);
        Make("C", b);
        Make("B", a);
        Transform deep = a;
        for (int i = 0; i < 5; i++)
            deep = Make("D", deep);
        foreach (string path in new string[] { "B", "B/C", "B/C/", "C", "D/D/D/D/D", "D/D/D/D/D/D", "", "/A", "../A" })
        {
            Transform found = a.Find(path);
            Trace.Add(path + ":" + (found == null ? "null" : found.name + (found == a.FindByName(path) ? "" : "!")));
        }
    }
}
