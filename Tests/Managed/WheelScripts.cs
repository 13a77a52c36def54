using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using ZorvaEngine;

// The wheel collider as scripts reach it; "WheelCar" (a body with a wheel)
// and the floor are made by the native test.
public static class WheelProbe
{
    static WheelCollider s_Wheel;

    public static double[] Remember(double[] unused)
    {
        s_Wheel = GameObject.Find("WheelCar").GetComponent<WheelCollider>();
        return new double[] { s_Wheel != null ? 1 : 0, Marshal.SizeOf(typeof(WheelFrictionCurve)) };
    }

    static WheelFrictionCurve Curve(double a, double b, double c, double d, double e)
    {
        WheelFrictionCurve f = new WheelFrictionCurve();
        f.extremumSlip = (float)a;
        f.extremumValue = (float)b;
        f.asymptoteSlip = (float)c;
        f.asymptoteValue = (float)d;
        f.stiffnessFactor = (float)e;
        return f;
    }

    // Every stored member set from a, then read: centre xyz, radius, travel,
    // spring (3), mass, forward curve (5), sideways curve (5).
    public static double[] Stored(double[] a)
    {
        WheelCollider w = s_Wheel;
        w.center = new Vector3((float)a[0], (float)a[1], (float)a[2]);
        w.radius = (float)a[3];
        w.suspensionDistance = (float)a[4];
        JointSpring s = new JointSpring();
        s.spring = (float)a[5];
        s.damper = (float)a[6];
        s.targetPosition = (float)a[7];
        w.suspensionSpring = s;
        w.mass = (float)a[8];
        w.forwardFriction = Curve(a[9], a[10], a[11], a[12], a[13]);
        w.sidewaysFriction = Curve(a[14], a[15], a[16], a[17], a[18]);
        Vector3 c = w.center;
        JointSpring sb = w.suspensionSpring;
        WheelFrictionCurve f = w.forwardFriction;
        WheelFrictionCurve l = w.sidewaysFriction;
        return new double[] { c.x, c.y, c.z, w.radius, w.suspensionDistance, sb.spring, sb.damper, sb.targetPosition,
                              w.mass, f.extremumSlip, f.extremumValue, f.asymptoteSlip, f.asymptoteValue,
                              f.stiffnessFactor, l.extremumSlip, l.extremumValue, l.asymptoteSlip, l.asymptoteValue,
                              l.stiffnessFactor };
    }

    // motor, brake, steer set -> read back with rpm and grounded.
    public static double[] Kit(double[] a)
    {
        WheelCollider w = s_Wheel;
        w.motorTorque = (float)a[0];
        w.brakeTorque = (float)a[1];
        w.steerAngle = (float)a[2];
        return new double[] { w.motorTorque, w.brakeTorque, w.steerAngle, w.rpm, w.isGrounded ? 1 : 0 };
    }

    // A hit record of sentinels: whether the call answered true, then its
    // fields, and whether the collider is the floor's.
    public static double[] Ground(double[] unused)
    {
        WheelHit hit = new WheelHit();
        hit.point = new Vector3(-7, -7, -7);
        hit.normal = new Vector3(-7, -7, -7);
        hit.force = -7;
        hit.forwardSlip = -7;
        hit.sidewaysSlip = -7;
        Collider sentinel = GameObject.Find("WheelFloor").GetComponent<Collider>();
        hit.collider = sentinel;
        bool found = s_Wheel.GetGroundHit(out hit);
        return new double[] { found ? 1 : 0, hit.point.x, hit.point.y, hit.normal.y, hit.forwardDir.z, hit.sidewaysDir.x,
                              hit.force, hit.forwardSlip, hit.sidewaysSlip,
                              hit.collider == sentinel ? 1 : 0 };
    }

    public static double[] Destroyed(double[] unused)
    {
        WheelCollider w = s_Wheel;
        ZorvaEngine.Object.DestroyImmediate(w);
        Vector3 v = Vector3.zero;
        JointSpring s = new JointSpring();
        WheelFrictionCurve f = new WheelFrictionCurve();
        WheelHit hit;
        List<Action> calls = new List<Action> {
            () => v = w.center, () => w.center = v, () => { float x = w.radius; }, () => w.radius = 1,
            () => { float x = w.suspensionDistance; }, () => w.suspensionDistance = 1,
            () => s = w.suspensionSpring, () => w.suspensionSpring = s, () => { float x = w.mass; }, () => w.mass = 1,
            () => f = w.forwardFriction, () => w.forwardFriction = f, () => f = w.sidewaysFriction,
            () => w.sidewaysFriction = f, () => { float x = w.motorTorque; }, () => w.motorTorque = 1,
            () => { float x = w.brakeTorque; }, () => w.brakeTorque = 1, () => { float x = w.steerAngle; },
            () => w.steerAngle = 1, () => { bool b = w.isGrounded; }, () => w.GetGroundHit(out hit),
            () => { float x = w.rpm; },
        };
        foreach (Action call in calls)
            Trace.Add(Trace.Raised(call));
        return new double[] { calls.Count };
    }
}
