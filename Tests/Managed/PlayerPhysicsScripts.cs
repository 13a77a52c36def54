using System;
using ZorvaEngine;

// Logs its game object's pose at every fixed step and in every frame as the
// bits of its floats, and each physics message it hears with its fixed step.
public class PlayerPhysicsProbe : MonoBehaviour
{
    int m_Step;

    protected static string Bits(float v)
    {
        return BitConverter.ToInt32(BitConverter.GetBytes(v), 0).ToString("X8");
    }

    protected void Log(string what)
    {
        Debug.Log("PlayerPhysics: " + what);
    }

    string Pose()
    {
        Vector3 p = transform.position;
        Quaternion q = transform.rotation;
        return Bits(p.x) + " " + Bits(p.y) + " " + Bits(p.z) + " " + Bits(q.x) + " " + Bits(q.y) + " " + Bits(q.z) + " " +
               Bits(q.w);
    }

    void FixedUpdate()
    {
        ++m_Step;
        Log("step " + m_Step + " " + gameObject.name + " " + Pose());
    }

    void LateUpdate()
    {
        Log("frame " + Time.frameCount + " " + gameObject.name + " " + Pose());
    }

    protected int Step { get { return m_Step; } }

    protected void Heard(string message)
    {
        Log("message " + m_Step + " " + gameObject.name + " " + message);
    }

    void OnCollisionEnter()
    {
        Heard("OnCollisionEnter");
    }

    void OnCollisionExit()
    {
        Heard("OnCollisionExit");
    }

    void OnTriggerEnter(Collider other)
    {
        Heard("OnTriggerEnter " + other.gameObject.name);
    }

    void OnTriggerStay(Collider other)
    {
        Heard("OnTriggerStay " + other.gameObject.name);
    }

    void OnTriggerExit(Collider other)
    {
        Heard("OnTriggerExit " + other.gameObject.name);
    }
}

// The only body that asks for "OnCollisionStay", and takes its Collision:
// each is logged as "collision <step> <name> other=<game object> rb=<other
// body or null> contacts=<n> this=<own when every contact's own collider is
// this body's> rv=<relative velocity bits>".
public class PlayerPhysicsStayProbe : PlayerPhysicsProbe
{
    void OnCollisionStay(Collision collision)
    {
        Heard("OnCollisionStay");
        bool own = true;
        foreach (ContactPoint contact in collision)
            own = own && contact.thisCollider == collider && contact.otherCollider == collision.collider;
        Rigidbody other = collision.rigidbody;
        Vector3 v = collision.relativeVelocity;
        Log("collision " + Step + " " + gameObject.name + " other=" + collision.gameObject.name + " rb=" +
            (other == null ? "null" : other.gameObject.name) + " contacts=" + collision.contacts.Length + " this=" +
            (own ? "own" : "other") + " rv=" + Bits(v.x) + " " + Bits(v.y) + " " + Bits(v.z));
    }
}
