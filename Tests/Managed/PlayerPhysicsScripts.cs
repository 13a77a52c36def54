using System;
using ZorvaEngine;

// Logs its game object's pose at every fixed step and in every frame as the
// bits of its floats, and each physics message it hears with its fixed step.
public class PlayerPhysicsProbe : MonoBehaviour
{
    int m_Step;

    static string Bits(float v)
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

// The only body that asks for "OnCollisionStay".
public class PlayerPhysicsStayProbe : PlayerPhysicsProbe
{
    void OnCollisionStay()
    {
        Heard("OnCollisionStay");
    }
}
