using System;
using ZorvaEngine;

// Logs its game object's pose at every fixed step and in every frame as the
// bits of its floats, and every "OnJointBreak" it hears with its step.
public class PlayerJointProbe : MonoBehaviour
{
    int m_Step;

    protected static string Bits(float v)
    {
        return BitConverter.ToInt32(BitConverter.GetBytes(v), 0).ToString("X8");
    }

    protected void Log(string what)
    {
        Debug.Log("PlayerJoints: " + what);
    }

    string Pose()
    {
        Vector3 p = transform.position;
        Quaternion q = transform.rotation;
        return Bits(p.x) + " " + Bits(p.y) + " " + Bits(p.z) + " " + Bits(q.x) + " " + Bits(q.y) + " " + Bits(q.z) + " " +
               Bits(q.w);
    }

    protected int Step { get { return m_Step; } }

    protected virtual void FixedUpdate()
    {
        ++m_Step;
        Log("step " + m_Step + " " + gameObject.name + " " + Pose());
    }

    void LateUpdate()
    {
        Log("frame " + Time.frameCount + " " + gameObject.name + " " + Pose());
    }

    void OnJointBreak(float impulse)
    {
        Log("break " + m_Step + " " + gameObject.name + " " + Bits(impulse) + " joints=" +
            GetComponents<Joint>().Length);
    }
}

// The door also logs its hinge's angle.
public class PlayerDoorProbe : PlayerJointProbe
{
    protected override void FixedUpdate()
    {
        base.FixedUpdate();
        Log("hinge " + Step + " " + Bits(GetComponent<HingeJoint>().angle));
    }
}

// Walks along +x by SimpleMove every frame, logging the flags and each hit.
public class PlayerWalkerProbe : PlayerJointProbe
{
    void Update()
    {
        CharacterController controller = GetComponent<CharacterController>();
        bool grounded = controller.SimpleMove(new Vector3(1.2f, 0, 0));
        Log("walk " + Time.frameCount + " flags=" + (int)controller.collisionFlags + " grounded=" + grounded);
    }

    void OnControllerColliderHit(ControllerColliderHit hit)
    {
        Log("hit " + Time.frameCount + " " + hit.collider.gameObject.name + " " + Bits(hit.normal.y));
    }
}

// Drives the rear wheels and steers the front ones; logs which wheels touch ground.
public class PlayerCarProbe : PlayerJointProbe
{
    static string[] s_Wheels = { "Wheel RL", "Wheel RR", "Wheel FL", "Wheel FR" };

    void Start()
    {
        GameObject.Find("Wheel RL").GetComponent<WheelCollider>().motorTorque = 2;
        GameObject.Find("Wheel RR").GetComponent<WheelCollider>().motorTorque = 2;
        GameObject.Find("Wheel FL").GetComponent<WheelCollider>().steerAngle = 10;
        GameObject.Find("Wheel FR").GetComponent<WheelCollider>().steerAngle = 10;
    }

    protected override void FixedUpdate()
    {
        base.FixedUpdate();
        string grounded = "";
        foreach (string name in s_Wheels)
        {
            WheelHit hit;
            bool touching = GameObject.Find(name).GetComponent<WheelCollider>().GetGroundHit(out hit);
            grounded += touching && hit.collider != null ? hit.collider.gameObject.name.Substring(0, 1) : "-";
        }
        Log("wheels " + Step + " " + grounded);
    }
}
