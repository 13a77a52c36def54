using System;
using System.Collections.Generic;
using ZorvaEngine;

// What collision and controller-hit handlers receive, traced as text with
// floats as their bits, and the objects kept for the native test to compare.
public static class CollisionText
{
    public static List<object> s_Heard = new List<object>();

    static string Bits(float v)
    {
        return BitConverter.ToInt32(BitConverter.GetBytes(v), 0).ToString("X8");
    }

    static string Bits(Vector3 v)
    {
        return Bits(v.x) + "," + Bits(v.y) + "," + Bits(v.z);
    }

    static string Name(ZorvaEngine.Object o)
    {
        if (o == null)
            return "null";
        string kind = o is Rigidbody ? "Rigidbody" : o is Collider ? "Collider" : o is Transform ? "Transform" :
                      o is GameObject ? "GameObject" : o.GetType().Name;
        return kind + ":" + o.name;
    }

    public static string Describe(Collision c)
    {
        string text = "rv=" + Bits(c.relativeVelocity) + " rb=" + Name(c.rigidbody) + " col=" + Name(c.collider) +
                      " go=" + Name(c.gameObject) + " tr=" + Name(c.transform) + " other=" + Name(c.otherComponent);
        if (c.relativeVelocityAlias != c.relativeVelocity || c.zeroForce != Vector3.zero)
            text += " ALIAS-OR-ZERO-FORCE-DIFFERS";
        int enumerated = 0;
        foreach (ContactPoint p in c)
        {
            if (!(p.point == c.contacts[enumerated].point))
                text += " ENUMERATOR-DIFFERS";
            ++enumerated;
        }
        text += " contacts=" + c.contacts.Length + (enumerated == c.contacts.Length ? "" : " ENUMERATED=" + enumerated);
        foreach (ContactPoint p in c.contacts)
            text += " [" + Bits(p.point) + " n=" + Bits(p.normal) + " " + Name(p.thisCollider) + " " + Name(p.otherCollider) + "]";
        return text;
    }

    public static string Describe(ControllerColliderHit hit)
    {
        return "controller=" + Name(hit.controller) + " col=" + Name(hit.collider) + " p=" + Bits(hit.point) +
               " n=" + Bits(hit.normal) + " dir=" + Bits(hit.moveDirection) + " len=" + Bits(hit.moveLength) +
               " push=" + hit.push + " rb=" + Name(hit.rigidbody) + " go=" + Name(hit.gameObject) + " tr=" + Name(hit.transform);
    }

    public static void Heard(MonoBehaviour receiver, string what, object argument)
    {
        s_Heard.Add(argument);
        string text = argument is Collision ? Describe((Collision)argument) : Describe((ControllerColliderHit)argument);
        Trace.Add(receiver.GetType().Name + "@" + receiver.gameObject.name + " " + what + " " + text);
    }

    // (first, second index into what was heard) -> 1 when the two are the same
    // object, then 1 when their contact arrays are; the heard list is emptied
    // when a third argument is given.
    public static double[] Same(double[] a)
    {
        object first = s_Heard[(int)a[0]];
        object second = s_Heard[(int)a[1]];
        double sameContacts = first is Collision && ((Collision)first).contacts == ((Collision)second).contacts ? 1 : 0;
        double[] result = { ReferenceEquals(first, second) ? 1 : 0, sameContacts };
        if (a.Length > 2)
            s_Heard.Clear();
        return result;
    }

    static bool Exactly(Vector3 a, Vector3 b)
    {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }

    // (first, second index into what was heard) -> 1 when the two collisions
    // are one contact seen from its two sides: velocities and normals
    // opposite, colliders swapped, points equal, each side's other objects
    // the receiver of the other.
    public static double[] Mirror(double[] a)
    {
        Collision x = (Collision)s_Heard[(int)a[0]];
        Collision y = (Collision)s_Heard[(int)a[1]];
        bool mirrored = x.contacts.Length == y.contacts.Length && x.contacts.Length > 0 &&
                        Exactly(x.relativeVelocity, -y.relativeVelocity);
        for (int k = 0; mirrored && k < x.contacts.Length; ++k)
        {
            ContactPoint p = x.contacts[k];
            ContactPoint q = y.contacts[k];
            mirrored = Exactly(p.point, q.point) && Exactly(p.normal, -q.normal) && p.thisCollider == q.otherCollider &&
                       p.otherCollider == q.thisCollider && p.thisCollider != null && p.otherCollider != null;
        }
        return new double[] { mirrored ? 1 : 0 };
    }

    public static double[] Clear(double[] unused)
    {
        s_Heard.Clear();
        return new double[0];
    }

    // Sets push on what was heard at the index and reads it back.
    public static double[] Push(double[] a)
    {
        ControllerColliderHit hit = (ControllerColliderHit)s_Heard[(int)a[0]];
        hit.push = true;
        return new double[] { hit.push ? 1 : 0 };
    }

    // The accessors that reach the other side's objects, on what was heard
    // at the index: what each raised ("none" when nothing).
    public static double[] Raising(double[] a)
    {
        object heard = s_Heard[(int)a[0]];
        if (heard is Collision)
        {
            Collision c = (Collision)heard;
            Trace.Add("transform " + Trace.Raised(() => { Transform t = c.transform; }) + " gameObject " +
                      Trace.Raised(() => { GameObject g = c.gameObject; }) + " otherComponent " + Name(c.otherComponent));
        }
        else
        {
            ControllerColliderHit h = (ControllerColliderHit)heard;
            Trace.Add("rigidbody " + Trace.Raised(() => { Rigidbody r = h.rigidbody; }) + " gameObject " +
                      Trace.Raised(() => { GameObject g = h.gameObject; }) + " transform " +
                      Trace.Raised(() => { Transform t = h.transform; }));
        }
        return new double[0];
    }
}

public class CollisionProbe : MonoBehaviour
{
    void OnCollisionEnter(Collision c) { CollisionText.Heard(this, "Enter", c); }
    void OnCollisionStay(Collision c) { CollisionText.Heard(this, "Stay", c); }
    void OnCollisionExit(Collision c) { CollisionText.Heard(this, "Exit", c); }
    void OnControllerColliderHit(ControllerColliderHit hit) { CollisionText.Heard(this, "ControllerHit", hit); }
}

public class SecondCollisionProbe : MonoBehaviour
{
    void OnCollisionEnter(Collision c) { CollisionText.Heard(this, "Enter", c); }
    void OnCollisionStay(Collision c) { CollisionText.Heard(this, "Stay", c); }
    void OnCollisionExit(Collision c) { CollisionText.Heard(this, "Exit", c); }
    void OnControllerColliderHit(ControllerColliderHit hit) { CollisionText.Heard(this, "ControllerHit", hit); }
}

// Handlers without a parameter, and a controller-hit handler that takes the wrong type.
public class BareCollisionProbe : MonoBehaviour
{
    void OnCollisionEnter() { Trace.Add("BareCollisionProbe@" + gameObject.name + " Enter"); }
    void OnCollisionStay() { Trace.Add("BareCollisionProbe@" + gameObject.name + " Stay"); }
    void OnCollisionExit() { Trace.Add("BareCollisionProbe@" + gameObject.name + " Exit"); }
    void OnControllerColliderHit(Collision wrong) { Trace.Add("BareCollisionProbe@" + gameObject.name + " WRONG"); }
}

// Destroys its own game object when it first touches something.
public class SelfDestroyingCollisionProbe : MonoBehaviour
{
    void OnCollisionEnter(Collision c)
    {
        CollisionText.Heard(this, "Enter", c);
        Destroy(gameObject);
    }

    void OnCollisionStay(Collision c) { CollisionText.Heard(this, "Stay", c); }
}
