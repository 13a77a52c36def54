using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using ZorvaEngine;

// Hears the controller's hits: their fields in order, then tries to destroy
// the touched collider at once (refused during the delivery).
public class ControllerHitListener : MonoBehaviour
{
    void OnControllerColliderHit(ControllerColliderHit hit)
    {
        CharacterController own = GetComponent<CharacterController>();
        Trace.Add("hit controller=" + (hit.controller == own) + " collider=" + hit.collider.gameObject.name +
                  " n=" + hit.normal.y.ToString("0.00") + " dir=" + hit.moveDirection.x.ToString("0.00") + "," +
                  hit.moveDirection.y.ToString("0.00") + " len=" + hit.moveLength.ToString("0.000") + " push=" +
                  hit.push + " flags=" + (int)own.collisionFlags);
        if (ControllerProbe.s_DestroyInHandler)
            ZorvaEngine.Object.DestroyImmediate(hit.collider);
    }
}

// The character controller as scripts reach it; "Walker" is made by the native test.
public static class ControllerProbe
{
    public static bool s_DestroyInHandler;
    static CharacterController s_Walker;

    [StructLayout(LayoutKind.Explicit)]
    struct BoolBits
    {
        [FieldOffset(0)] public byte bits;
        [FieldOffset(0)] public bool value;
    }

    public static double[] Remember(double[] unused)
    {
        s_Walker = GameObject.Find("ControllerWalker").GetComponent<CharacterController>();
        return new double[] { s_Walker != null ? 1 : 0 };
    }

    // radius, height, slope, step, centre xyz, detect-collisions byte -> read back.
    public static double[] Members(double[] a)
    {
        CharacterController c = s_Walker;
        c.radius = (float)a[0];
        c.height = (float)a[1];
        c.slopeLimit = (float)a[2];
        c.stepOffset = (float)a[3];
        c.center = new Vector3((float)a[4], (float)a[5], (float)a[6]);
        BoolBits b = new BoolBits();
        b.bits = (byte)a[7];
        c.detectCollisions = b.value;
        Vector3 centre = c.center;
        return new double[] { c.radius, c.height, c.slopeLimit, c.stepOffset, centre.x, centre.y, centre.z,
                              c.detectCollisions ? 1 : 0 };
    }

    // The motion -> Move's answer, collisionFlags, isGrounded, velocity.
    public static double[] Move(double[] a)
    {
        CharacterController c = s_Walker;
        s_DestroyInHandler = a.Length > 3 && a[3] != 0;
        CollisionFlags flags = c.Move(new Vector3((float)a[0], (float)a[1], (float)a[2]));
        s_DestroyInHandler = false;
        Vector3 v = c.velocity;
        return new double[] { (int)flags, (int)c.collisionFlags, c.isGrounded ? 1 : 0, v.x, v.y, v.z };
    }

    public static double[] SimpleMove(double[] a)
    {
        CharacterController c = s_Walker;
        bool grounded = c.SimpleMove(new Vector3((float)a[0], (float)a[1], (float)a[2]));
        return new double[] { grounded ? 1 : 0, (int)c.collisionFlags };
    }

    // Every call on the controller after it was destroyed; traces what each raised.
    public static double[] Destroyed(double[] unused)
    {
        CharacterController c = s_Walker;
        ZorvaEngine.Object.DestroyImmediate(c);
        Vector3 v = Vector3.zero;
        List<Action> calls = new List<Action> {
            () => c.SimpleMove(v), () => c.Move(v), () => { bool b = c.isGrounded; }, () => v = c.velocity,
            () => { object o = c.collisionFlags; }, () => { float f = c.radius; }, () => c.radius = 1,
            () => { float f = c.height; }, () => c.height = 1, () => v = c.center, () => c.center = v,
            () => { float f = c.slopeLimit; }, () => c.slopeLimit = 1, () => { float f = c.stepOffset; },
            () => c.stepOffset = 1, () => { bool b = c.detectCollisions; }, () => c.detectCollisions = true,
        };
        foreach (Action call in calls)
            Trace.Add(Trace.Raised(call));
        return new double[] { calls.Count };
    }
}
