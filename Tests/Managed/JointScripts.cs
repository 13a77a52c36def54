using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using ZorvaEngine;

// The joints as scripts reach them. The game objects "JointDoor" (a hinge),
// "JointSpring", "JointLimb" (a character joint), "JointFree" (a configurable joint),
// "JointFixed" and the body "JointOther" are made by the native test.
public static class JointProbe
{
    // A value's bytes seen beside its fields, as an unsafe view would show them.
    [StructLayout(LayoutKind.Explicit)]
    struct MotorBytes
    {
        [FieldOffset(0)] public JointMotor motor;
        [FieldOffset(8)] public byte freeSpin;
        [FieldOffset(9)] public byte pad0;
        [FieldOffset(10)] public byte pad1;
        [FieldOffset(11)] public byte pad2;
    }

    [StructLayout(LayoutKind.Explicit)]
    struct LimitsFloats
    {
        [FieldOffset(0)] public JointLimits limits;
        [FieldOffset(8)] public float lowHardness;
        [FieldOffset(20)] public float highHardness;
    }

    [StructLayout(LayoutKind.Explicit)]
    struct BoolBits
    {
        [FieldOffset(0)] public byte bits;
        [FieldOffset(0)] public bool value;
    }

    static bool Bool(double bits)
    {
        BoolBits b = new BoolBits();
        b.bits = (byte)bits;
        return b.value;
    }

    static HingeJoint s_Door;
    static SpringJoint s_Spring;
    static CharacterJoint s_Limb;
    static ConfigurableJoint s_Free;
    static Rigidbody s_Other;

    // Keeps the joints while their game objects are active: they are found by name.
    public static double[] Remember(double[] unused)
    {
        s_Door = GameObject.Find("JointDoor").GetComponent<HingeJoint>();
        s_Spring = GameObject.Find("JointSpring").GetComponent<SpringJoint>();
        s_Limb = GameObject.Find("JointLimb").GetComponent<CharacterJoint>();
        s_Free = GameObject.Find("JointFree").GetComponent<ConfigurableJoint>();
        s_Other = GameObject.Find("JointOther").GetComponent<Rigidbody>();
        return new double[] { s_Door != null ? 1 : 0, s_Spring != null ? 1 : 0, s_Limb != null ? 1 : 0,
                              s_Free != null ? 1 : 0, s_Other != null ? 1 : 0 };
    }

    // The value types' sizes and field offsets, as the engine's records lay them out:
    // JointMotor, JointSpring, JointLimits, SoftJointLimit, JointDrive sizes, then
    // the offsets of JointMotor's force and freeSpin and JointDrive's maximumForce.
    public static double[] Layouts(double[] unused)
    {
        return new double[] {
            Marshal.SizeOf(typeof(JointMotor)), Marshal.SizeOf(typeof(JointSpring)),
            Marshal.SizeOf(typeof(JointLimits)), Marshal.SizeOf(typeof(SoftJointLimit)),
            Marshal.SizeOf(typeof(JointDrive)),
            (double)Marshal.OffsetOf(typeof(JointMotor), "m_Force"),
            (double)Marshal.OffsetOf(typeof(JointMotor), "m_FreeSpin"),
            (double)Marshal.OffsetOf(typeof(JointDrive), "m_MaximumForce"),
        };
    }

    // The base's members on the hinge: connected body (1 "JointOther", 0 null),
    // anchor, axis, break force and torque -> what reads back.
    public static double[] Base(double[] a)
    {
        HingeJoint hinge = s_Door;
        hinge.connectedBody = a[0] != 0 ? s_Other : null;
        hinge.anchor = new Vector3((float)a[1], (float)a[2], (float)a[3]);
        hinge.axis = new Vector3((float)a[4], (float)a[5], (float)a[6]);
        hinge.breakForce = (float)a[7];
        hinge.breakTorque = (float)a[8];
        Rigidbody body = hinge.connectedBody;
        return new double[] { body == null ? 0 : (body.gameObject.name == "JointOther" ? 1 : 2), hinge.anchor.x,
                              hinge.anchor.y, hinge.anchor.z, hinge.axis.x, hinge.axis.y, hinge.axis.z,
                              hinge.breakForce, hinge.breakTorque };
    }

    // A motor, limits and spring with its bits and hardness values set by
    // view, the switches given as bytes -> everything read back, bytes too.
    public static double[] Hinge(double[] a)
    {
        HingeJoint hinge = s_Door;
        MotorBytes m = new MotorBytes();
        m.motor.targetVelocity = (float)a[0];
        m.motor.force = (float)a[1];
        m.freeSpin = (byte)a[2];
        m.pad0 = 0xA5;
        m.pad1 = 0x5A;
        m.pad2 = 0x77;
        hinge.motor = m.motor;
        LimitsFloats l = new LimitsFloats();
        l.limits.min = (float)a[3];
        l.limits.minBounce = 0.25f;
        l.limits.max = (float)a[4];
        l.limits.maxBounce = 0.5f;
        l.lowHardness = 0.125f;
        l.highHardness = 0.0625f;
        hinge.limits = l.limits;
        JointSpring s = new JointSpring();
        s.spring = 3;
        s.damper = 4;
        s.targetPosition = (float)a[5];
        hinge.spring = s;
        hinge.useMotor = Bool(a[6]);
        hinge.useLimits = Bool(a[7]);
        hinge.useSpring = Bool(a[8]);

        MotorBytes back = new MotorBytes();
        back.motor = hinge.motor;
        LimitsFloats lb = new LimitsFloats();
        lb.limits = hinge.limits;
        JointSpring sb = hinge.spring;
        return new double[] { back.motor.targetVelocity, back.motor.force, back.freeSpin,
                              back.motor.freeSpin ? 1 : 0, lb.limits.min, lb.limits.minBounce,
                              lb.lowHardness, lb.limits.max, lb.limits.maxBounce, lb.highHardness, sb.spring,
                              sb.damper, sb.targetPosition, hinge.useMotor ? 1 : 0, hinge.useLimits ? 1 : 0,
                              hinge.useSpring ? 1 : 0 };
    }

    // The hinge's angle and speed.
    public static double[] Motion(double[] unused)
    {
        HingeJoint hinge = s_Door;
        return new double[] { hinge.angle, hinge.velocity };
    }

    public static double[] Spring(double[] a)
    {
        SpringJoint spring = s_Spring;
        spring.spring = (float)a[0];
        spring.damper = (float)a[1];
        spring.minDistance = (float)a[2];
        spring.maxDistance = (float)a[3];
        return new double[] { spring.spring, spring.damper, spring.minDistance, spring.maxDistance };
    }

    static SoftJointLimit Soft(double limit, double bounce, double spring, double damper)
    {
        SoftJointLimit l = new SoftJointLimit();
        l.limit = (float)limit;
        l.bounciness = (float)bounce;
        l.spring = (float)spring;
        l.damper = (float)damper;
        return l;
    }

    static JointDrive Drive(double mode, double spring, double damper, double force)
    {
        JointDrive d = new JointDrive();
        d.mode = (JointDriveMode)(int)mode;
        d.positionSpring = (float)spring;
        d.positionDamper = (float)damper;
        d.maximumForce = (float)force;
        return d;
    }

    static void Add(List<double> to, SoftJointLimit l)
    {
        to.Add(l.limit);
        to.Add(l.bounciness);
        to.Add(l.spring);
        to.Add(l.damper);
    }

    static void Add(List<double> to, JointDrive d)
    {
        to.Add((int)d.mode);
        to.Add(d.positionSpring);
        to.Add(d.positionDamper);
        to.Add(d.maximumForce);
    }

    static void Add(List<double> to, Vector3 v)
    {
        to.Add(v.x);
        to.Add(v.y);
        to.Add(v.z);
    }

    static void Add(List<double> to, Quaternion q)
    {
        to.Add(q.x);
        to.Add(q.y);
        to.Add(q.z);
        to.Add(q.w);
    }

    // Every member of the character joint, set from a (a base value v) then read:
    // swing axis, four limits, target rotation, target angular velocity, drive.
    public static double[] Limb(double[] a)
    {
        double v = a[0];
        CharacterJoint limb = s_Limb;
        limb.swingAxis = new Vector3(0, 0, (float)v);
        limb.lowTwistLimit = Soft(-v, 0.1, 1, 2);
        limb.highTwistLimit = Soft(v, 0.2, 3, 4);
        limb.swing1Limit = Soft(v + 1, 0.3, 5, 6);
        limb.swing2Limit = Soft(v + 2, 0.4, 7, 8);
        limb.targetRotation = new Quaternion(0, 0, 0, 2);
        limb.targetAngularVelocity = new Vector3(1, 2, (float)v);
        limb.rotationDrive = Drive(3, v, 2, 9);
        List<double> r = new List<double>();
        Add(r, limb.swingAxis);
        Add(r, limb.lowTwistLimit);
        Add(r, limb.highTwistLimit);
        Add(r, limb.swing1Limit);
        Add(r, limb.swing2Limit);
        Add(r, limb.targetRotation);
        Add(r, limb.targetAngularVelocity);
        Add(r, limb.rotationDrive);
        return r.ToArray();
    }

    // Every member of the configurable joint, set from a base value then read,
    // in the order of the class's members.
    public static double[] Free(double[] a)
    {
        double v = a[0];
        ConfigurableJoint j = s_Free;
        j.secondaryAxis = new Vector3(0, 0, 1);
        j.xMotion = ConfigurableJointMotion.Locked;
        j.yMotion = ConfigurableJointMotion.Limited;
        j.zMotion = (ConfigurableJointMotion)(int)a[1];
        j.angularXMotion = ConfigurableJointMotion.Limited;
        j.angularYMotion = ConfigurableJointMotion.Free;
        j.angularZMotion = ConfigurableJointMotion.Limited;
        j.linearLimit = Soft(v, 0.5, 1, 2);
        j.lowAngularXLimit = Soft(-v, 0.1, 0, 0);
        j.highAngularXLimit = Soft(v, 0.2, 0, 0);
        j.angularYLimit = Soft(v + 1, 0, 0, 0);
        j.angularZLimit = Soft(v + 2, 0, 0, 0);
        j.targetPosition = new Vector3(1, 2, (float)v);
        j.targetVelocity = new Vector3(4, 5, (float)v);
        j.xDrive = Drive(1, v, 1, 10);
        j.yDrive = Drive(2, v, 2, 20);
        j.zDrive = Drive(3, v, 3, 30);
        j.targetRotation = new Quaternion(0, 1, 0, 0);
        j.targetAngularVelocity = new Vector3(7, 8, (float)v);
        j.rotationDriveMode = RotationDriveMode.Slerp;
        j.angularXDrive = Drive(1, v, 4, 40);
        j.angularYZDrive = Drive(2, v, 5, 50);
        j.slerpDrive = Drive(3, v, 6, 60);
        j.projectionMode = JointProjectionMode.PositionOnly;
        j.projectionDistance = (float)v;
        j.projectionAngle = (float)(v * 2);
        j.configuredInWorldSpace = Bool(a[2]);
        List<double> r = new List<double>();
        Add(r, j.secondaryAxis);
        r.Add((int)j.xMotion);
        r.Add((int)j.yMotion);
        r.Add((int)j.zMotion);
        r.Add((int)j.angularXMotion);
        r.Add((int)j.angularYMotion);
        r.Add((int)j.angularZMotion);
        Add(r, j.linearLimit);
        Add(r, j.lowAngularXLimit);
        Add(r, j.highAngularXLimit);
        Add(r, j.angularYLimit);
        Add(r, j.angularZLimit);
        Add(r, j.targetPosition);
        Add(r, j.targetVelocity);
        Add(r, j.xDrive);
        Add(r, j.yDrive);
        Add(r, j.zDrive);
        Add(r, j.targetRotation);
        Add(r, j.targetAngularVelocity);
        r.Add((int)j.rotationDriveMode);
        Add(r, j.angularXDrive);
        Add(r, j.angularYZDrive);
        Add(r, j.slerpDrive);
        r.Add((int)j.projectionMode);
        r.Add(j.projectionDistance);
        r.Add(j.projectionAngle);
        r.Add(j.configuredInWorldSpace ? 1 : 0);
        return r.ToArray();
    }

    // The alias reads and writes the bounciness.
    public static double[] Alias(double[] a)
    {
        SoftJointLimit l = new SoftJointLimit();
        l.bouncinessAlias = (float)a[0];
        double first = l.bounciness;
        l.bounciness = (float)a[1];
        return new double[] { first, l.bouncinessAlias };
    }

    // Every call of the five joints on a joint destroyed beforehand; traces
    // what each raised.
    public static double[] Destroyed(double[] unused)
    {
        HingeJoint hinge = s_Door;
        SpringJoint spring = s_Spring;
        CharacterJoint limb = s_Limb;
        ConfigurableJoint free = s_Free;
        foreach (Component c in new Component[] { hinge, spring, limb, free })
            ZorvaEngine.Object.DestroyImmediate(c);
        Vector3 v = Vector3.zero;
        Quaternion q = Quaternion.identity;
        SoftJointLimit s = new SoftJointLimit();
        JointDrive d = new JointDrive();
        List<Action> calls = new List<Action> {
            () => { object o = hinge.connectedBody; }, () => hinge.connectedBody = null,
            () => v = hinge.axis, () => hinge.axis = v, () => v = hinge.anchor, () => hinge.anchor = v,
            () => { float f = hinge.breakForce; }, () => hinge.breakForce = 1,
            () => { float f = hinge.breakTorque; }, () => hinge.breakTorque = 1,
            () => { JointMotor m = hinge.motor; }, () => hinge.motor = new JointMotor(),
            () => { JointLimits l = hinge.limits; }, () => hinge.limits = new JointLimits(),
            () => { JointSpring j = hinge.spring; }, () => hinge.spring = new JointSpring(),
            () => { bool b = hinge.useMotor; }, () => hinge.useMotor = true,
            () => { bool b = hinge.useLimits; }, () => hinge.useLimits = true,
            () => { bool b = hinge.useSpring; }, () => hinge.useSpring = true,
            () => { float f = hinge.velocity; }, () => { float f = hinge.angle; },
            () => { float f = spring.spring; }, () => spring.spring = 1,
            () => { float f = spring.damper; }, () => spring.damper = 1,
            () => { float f = spring.minDistance; }, () => spring.minDistance = 1,
            () => { float f = spring.maxDistance; }, () => spring.maxDistance = 1,
            () => v = limb.swingAxis, () => limb.swingAxis = v,
            () => s = limb.lowTwistLimit, () => limb.lowTwistLimit = s,
            () => s = limb.highTwistLimit, () => limb.highTwistLimit = s,
            () => s = limb.swing1Limit, () => limb.swing1Limit = s,
            () => s = limb.swing2Limit, () => limb.swing2Limit = s,
            () => q = limb.targetRotation, () => limb.targetRotation = q,
            () => v = limb.targetAngularVelocity, () => limb.targetAngularVelocity = v,
            () => d = limb.rotationDrive, () => limb.rotationDrive = d,
            () => v = free.secondaryAxis, () => free.secondaryAxis = v,
            () => { object o = free.xMotion; }, () => free.xMotion = 0,
            () => { object o = free.yMotion; }, () => free.yMotion = 0,
            () => { object o = free.zMotion; }, () => free.zMotion = 0,
            () => { object o = free.angularXMotion; }, () => free.angularXMotion = 0,
            () => { object o = free.angularYMotion; }, () => free.angularYMotion = 0,
            () => { object o = free.angularZMotion; }, () => free.angularZMotion = 0,
            () => s = free.linearLimit, () => free.linearLimit = s,
            () => s = free.lowAngularXLimit, () => free.lowAngularXLimit = s,
            () => s = free.highAngularXLimit, () => free.highAngularXLimit = s,
            () => s = free.angularYLimit, () => free.angularYLimit = s,
            () => s = free.angularZLimit, () => free.angularZLimit = s,
            () => v = free.targetPosition, () => free.targetPosition = v,
            () => v = free.targetVelocity, () => free.targetVelocity = v,
            () => d = free.xDrive, () => free.xDrive = d,
            () => d = free.yDrive, () => free.yDrive = d,
            () => d = free.zDrive, () => free.zDrive = d,
            () => q = free.targetRotation, () => free.targetRotation = q,
            () => v = free.targetAngularVelocity, () => free.targetAngularVelocity = v,
            () => { object o = free.rotationDriveMode; }, () => free.rotationDriveMode = 0,
            () => d = free.angularXDrive, () => free.angularXDrive = d,
            () => d = free.angularYZDrive, () => free.angularYZDrive = d,
            () => d = free.slerpDrive, () => free.slerpDrive = d,
            () => { object o = free.projectionMode; }, () => free.projectionMode = 0,
            () => { float f = free.projectionDistance; }, () => free.projectionDistance = 1,
            () => { float f = free.projectionAngle; }, () => free.projectionAngle = 1,
            () => { bool b = free.configuredInWorldSpace; }, () => free.configuredInWorldSpace = true,
        };
        foreach (Action call in calls)
            Trace.Add(Trace.Raised(call));
        return new double[] { calls.Count };
    }
}
