using System;
using ZorvaEngine;

// Logs every physics message its game object hears, with the fixed step it
// came in, what the handler's Collision or Collider holds (floats as bits)
// and the velocity of its own body read in the handler. Two of these sit on
// each receiver: this one, then PlayerMessageSecondProbe.
public class PlayerMessageProbe : MonoBehaviour
{
    // The Collision the first probe on an object last took, so that the
    // second can tell whether it got the same object.
    static Collision s_LastTaken;
    int m_Step;

    static string Bits(float v)
    {
        return BitConverter.ToInt32(BitConverter.GetBytes(v), 0).ToString("X8");
    }

    static string Bits(Vector3 v)
    {
        return Bits(v.x) + "," + Bits(v.y) + "," + Bits(v.z);
    }

    static string Named(Component c)
    {
        return c == null ? "null" : c.GetType().Name + ":" + c.gameObject.name;
    }

    protected virtual string Tag { get { return "A"; } }

    void Log(string what)
    {
        Debug.Log("PlayerMessage: " + m_Step + " " + gameObject.name + " " + Tag + " " + what);
    }

    void FixedUpdate()
    {
        ++m_Step;
    }

    string OwnVelocity()
    {
        Rigidbody body = rigidbody;
        return " vel=" + (body == null ? Bits(Vector3.zero) : Bits(body.velocity));
    }

    void Heard(string message, Collision c)
    {
        string text = message + " other=" + Named(c.collider) + " rb=" + Named(c.rigidbody) + " go=" +
                      c.gameObject.name + " tr=" + c.transform.name + " oc=" + Named(c.otherComponent) + " rv=" +
                      Bits(c.relativeVelocity) + " contacts=" + c.contacts.Length;
        foreach (ContactPoint p in c.contacts)
            text += " [" + Bits(p.point) + " n=" + Bits(p.normal) + " this=" + Named(p.thisCollider) + " that=" +
                    Named(p.otherCollider) + "]";
        bool first = Tag == "A";
        string same = first ? "" : " same=" + (object.ReferenceEquals(c, s_LastTaken) ? 1 : 0);
        s_LastTaken = c;
        Log(text + OwnVelocity() + same);
        // The floor looks down through each body that lands on it.
        if (first && message == "OnCollisionEnter" && gameObject.name == "Floor")
        {
            Vector3 p = c.transform.position;
            RaycastHit[] hits = Physics.RaycastAll(new Vector3(p.x, 10, p.z), new Vector3(0, -1, 0));
            string names = "";
            foreach (RaycastHit hit in hits)
                names += " " + hit.collider.gameObject.name;
            Log("ray" + names);
        }
    }

    void OnCollisionEnter(Collision c) { Heard("OnCollisionEnter", c); }
    void OnCollisionStay(Collision c) { Heard("OnCollisionStay", c); }
    void OnCollisionExit(Collision c) { Heard("OnCollisionExit", c); }
    void OnTriggerEnter(Collider other) { Log("OnTriggerEnter other=" + Named(other) + OwnVelocity()); }
    void OnTriggerStay(Collider other) { Log("OnTriggerStay other=" + Named(other) + OwnVelocity()); }
    void OnTriggerExit(Collider other) { Log("OnTriggerExit other=" + Named(other) + OwnVelocity()); }
}

public class PlayerMessageSecondProbe : PlayerMessageProbe
{
    protected override string Tag { get { return "B"; } }
}

// Keeps its body awake, so that it is told of its contacts at every step,
// and throws it upwards at a known fixed step.
public class PlayerMessageLifter : MonoBehaviour
{
    public const int kLiftStep = 60;
    int m_Step;

    void Start()
    {
        rigidbody.sleepVelocity = 0;
        rigidbody.sleepAngularVelocity = 0;
    }

    void FixedUpdate()
    {
        if (++m_Step == kLiftStep)
            rigidbody.velocity = new Vector3(0, 4, 0);
    }
}

// On landing tries to destroy its game object at once (refused during the
// dispatch), then destroys it at the end of the frame.
public class PlayerMessageDoomed : MonoBehaviour
{
    void OnCollisionEnter(Collision c)
    {
        DestroyImmediate(gameObject);
        Debug.Log("PlayerMessage: doomed " + (this != null ? "kept" : "gone") + " after DestroyImmediate");
        Destroy(gameObject);
    }
}
