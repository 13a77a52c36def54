using System;
using System.Collections.Generic;
using System.Reflection;
using ZorvaEngine;

// Bodies, constant forces, colliders and materials as scripts reach them.
// The native test builds the scene, steps it and checks what each call left
// in the engine.
public static class PhysicsBodyProbe
{
    static bool Bool(double bits)
    {
        return ByteBool.From(bits);
    }

    static double Flag(bool value)
    {
        return value ? 1 : 0;
    }

    static GameObject Find(double which)
    {
        return GameObject.Find(s_Names[(int)which]);
    }

    // The game objects the native test makes, by number.
    static readonly string[] s_Names = { "Body", "Wall", "Ball", "Pill", "Other", "Slab", "Probe" };

    static Rigidbody Body(double which)
    {
        return Find(which).rigidbody;
    }

    static Vector3 V(double[] a, int at)
    {
        return new Vector3((float)a[at], (float)a[at + 1], (float)a[at + 2]);
    }

    static double[] D(Vector3 v)
    {
        return new double[] { v.x, v.y, v.z };
    }

    static double[] D(Quaternion q)
    {
        return new double[] { q.x, q.y, q.z, q.w };
    }

    // ---- body properties, by number: (object, property, values...) sets
    // it; (object, property) alone reads it.
    public static double[] BodyProperty(double[] a)
    {
        Rigidbody b = Body(a[0]);
        bool set = a.Length > 2;
        switch ((int)a[1])
        {
            case 0: if (set) b.velocity = V(a, 2); return D(b.velocity);
            case 1: if (set) b.angularVelocity = V(a, 2); return D(b.angularVelocity);
            case 2: if (set) b.drag = (float)a[2]; return new double[] { b.drag };
            case 3: if (set) b.angularDrag = (float)a[2]; return new double[] { b.angularDrag };
            case 4: if (set) b.mass = (float)a[2]; return new double[] { b.mass };
            case 5: if (set) b.useGravity = Bool(a[2]); return new double[] { Flag(b.useGravity) };
            case 6: if (set) b.isKinematic = Bool(a[2]); return new double[] { Flag(b.isKinematic) };
            case 7: if (set) b.freezeRotation = Bool(a[2]); return new double[] { Flag(b.freezeRotation) };
            case 8: if (set) b.constraints = (RigidbodyConstraints)(int)a[2]; return new double[] { (int)b.constraints };
            case 9:
                if (set) b.collisionDetectionMode = (CollisionDetectionMode)(int)a[2];
                return new double[] { (int)b.collisionDetectionMode };
            case 10: if (set) b.centerOfMass = V(a, 2); return D(b.centerOfMass);
            case 11:
                if (set) b.inertiaTensorRotation = new Quaternion((float)a[2], (float)a[3], (float)a[4], (float)a[5]);
                return D(b.inertiaTensorRotation);
            case 12: if (set) b.inertiaTensor = V(a, 2); return D(b.inertiaTensor);
            case 13: if (set) b.detectCollisions = Bool(a[2]); return new double[] { Flag(b.detectCollisions) };
            case 14: if (set) b.useConeFriction = Bool(a[2]); return new double[] { Flag(b.useConeFriction) };
            case 15: if (set) b.position = V(a, 2); return D(b.position);
            case 16:
                if (set) b.rotation = new Quaternion((float)a[2], (float)a[3], (float)a[4], (float)a[5]);
                return D(b.rotation);
            case 17:
                if (set) b.interpolation = (RigidbodyInterpolation)(int)a[2];
                return new double[] { (int)b.interpolation };
            case 18: if (set) b.solverIterationCount = (int)a[2]; return new double[] { b.solverIterationCount };
            case 19: if (set) b.sleepVelocity = (float)a[2]; return new double[] { b.sleepVelocity };
            case 20: if (set) b.sleepAngularVelocity = (float)a[2]; return new double[] { b.sleepAngularVelocity };
            case 21: if (set) b.maxAngularVelocity = (float)a[2]; return new double[] { b.maxAngularVelocity };
            case 22: return D(b.worldCenterOfMass);
            case 23: if (set) b.SetMaxAngularVelocity((float)a[2]); return new double[] { b.maxAngularVelocity };
        }
        throw new ArgumentException("no such property");
    }

    // (object, form, x, y, z, mode) pushes the body with one overload:
    // forms 0-3 AddForce (Vector3 and mode, Vector3, x y z and mode, x y z),
    // 4-7 AddRelativeForce, 8-11 AddTorque, 12-15 AddRelativeTorque in the
    // same order; 16, 17 AddForceAtPosition with the point (a[6..8]) with and
    // without the mode.
    public static double[] Push(double[] a)
    {
        Rigidbody b = Body(a[0]);
        Vector3 v = V(a, 2);
        float x = v.x, y = v.y, z = v.z;
        ForceMode m = (ForceMode)(int)a[5];
        switch ((int)a[1])
        {
            case 0: b.AddForce(v, m); break;
            case 1: b.AddForce(v); break;
            case 2: b.AddForce(x, y, z, m); break;
            case 3: b.AddForce(x, y, z); break;
            case 4: b.AddRelativeForce(v, m); break;
            case 5: b.AddRelativeForce(v); break;
            case 6: b.AddRelativeForce(x, y, z, m); break;
            case 7: b.AddRelativeForce(x, y, z); break;
            case 8: b.AddTorque(v, m); break;
            case 9: b.AddTorque(v); break;
            case 10: b.AddTorque(x, y, z, m); break;
            case 11: b.AddTorque(x, y, z); break;
            case 12: b.AddRelativeTorque(v, m); break;
            case 13: b.AddRelativeTorque(v); break;
            case 14: b.AddRelativeTorque(x, y, z, m); break;
            case 15: b.AddRelativeTorque(x, y, z); break;
            case 16: b.AddForceAtPosition(v, V(a, 6), m); break;
            case 17: b.AddForceAtPosition(v, V(a, 6)); break;
            default: throw new ArgumentException("no such form");
        }
        return new double[0];
    }

    // (object, force, x, y, z, radius[, upwards[, mode]]): the three forms.
    public static double[] Explode(double[] a)
    {
        Rigidbody b = Body(a[0]);
        if (a.Length == 6)
            b.AddExplosionForce((float)a[1], V(a, 2), (float)a[5]);
        else if (a.Length == 7)
            b.AddExplosionForce((float)a[1], V(a, 2), (float)a[5], (float)a[6]);
        else
            b.AddExplosionForce((float)a[1], V(a, 2), (float)a[5], (float)a[6], (ForceMode)(int)a[7]);
        return new double[0];
    }

    // (object, what, x, y, z): 0 point velocity, 1 relative point velocity,
    // 2 closest point on the body's bounds, 3 on the collider's bounds.
    public static double[] PointQuery(double[] a)
    {
        GameObject go = Find(a[0]);
        Vector3 p = V(a, 2);
        switch ((int)a[1])
        {
            case 0: return D(go.rigidbody.GetPointVelocity(p));
            case 1: return D(go.rigidbody.GetRelativePointVelocity(p));
            case 2: return D(go.rigidbody.ClosestPointOnBounds(p));
            default: return D(go.collider.ClosestPointOnBounds(p));
        }
    }

    // (object, what[, argument]): 0 Sleep, 1 WakeUp, 2 SetDensity, 3 MovePosition
    // (x y z), 4 MoveRotation (x y z w); answers IsSleeping after.
    public static double[] Act(double[] a)
    {
        Rigidbody b = Body(a[0]);
        switch ((int)a[1])
        {
            case 0: b.Sleep(); break;
            case 1: b.WakeUp(); break;
            case 2: b.SetDensity((float)a[2]); break;
            case 3: b.MovePosition(V(a, 2)); break;
            case 4: b.MoveRotation(new Quaternion((float)a[2], (float)a[3], (float)a[4], (float)a[5])); break;
        }
        return new double[] { Flag(b.IsSleeping()) };
    }

    static string Name(Collider c)
    {
        return c == null ? "null" : c.gameObject.name;
    }

    // (object, x, y, z[, distance]) -> hit flag, distance, point, normal,
    // then the collider traced by name.
    public static double[] Sweep(double[] a)
    {
        RaycastHit hit;
        bool found = a.Length > 4 ? Body(a[0]).SweepTest(V(a, 1), out hit, (float)a[4])
                                  : Body(a[0]).SweepTest(V(a, 1), out hit);
        Trace.Add(Name(hit.collider));
        return new double[] { Flag(found), hit.distance, hit.point.x, hit.point.y, hit.point.z,
                              hit.normal.x, hit.normal.y, hit.normal.z };
    }

    // (object, x, y, z[, distance]) -> each hit's distance; names traced.
    public static double[] SweepAll(double[] a)
    {
        RaycastHit[] hits = a.Length > 4 ? Body(a[0]).SweepTestAll(V(a, 1), (float)a[4])
                                         : Body(a[0]).SweepTestAll(V(a, 1));
        return Distances(hits);
    }

    static double[] Distances(RaycastHit[] hits)
    {
        if (hits == null)
            return new double[] { -1 };
        double[] result = new double[hits.Length];
        string[] names = new string[hits.Length];
        for (int i = 0; i < hits.Length; ++i)
        {
            result[i] = hits[i].distance;
            names[i] = Name(hits[i].collider);
        }
        Trace.Add(string.Join(",", names));
        return result;
    }

    // The body's internal sweep calls on a null receiver with the direction
    // (x, y, z): what each answered or raised, and the record's collider.
    public static double[] NullReceiverSweeps(double[] a)
    {
        const BindingFlags flags = BindingFlags.NonPublic | BindingFlags.Static;
        MethodInfo single = typeof(Rigidbody).GetMethod("INTERNAL_CALL_SweepTest", flags);
        MethodInfo all = typeof(Rigidbody).GetMethod("INTERNAL_CALL_SweepTestAll", flags);
        object[] singleArguments = { null, V(a, 0), Stale(), float.PositiveInfinity };
        object[] allArguments = { null, V(a, 0), float.PositiveInfinity };
        object answer = null;
        Trace.Add(Raised(() => answer = single.Invoke(null, singleArguments)));
        Trace.Add(answer == null ? "none" : answer.ToString());
        Trace.Add(Name(((RaycastHit)singleArguments[2]).collider));
        object array = null;
        Trace.Add(Raised(() => array = all.Invoke(null, allArguments)));
        Trace.Add(array == null ? "none" : ((RaycastHit[])array).Length.ToString());
        return new double[0];
    }

    // A record whose collider is set, to show that it is cleared.
    static RaycastHit Stale()
    {
        RaycastHit hit;
        Physics.Raycast(new Vector3(0, 50, 0), new Vector3(0, -1, 0), out hit);
        return hit;
    }

    // What an invoked action raised, the invocation's wrapper removed.
    static string Raised(Action action)
    {
        return Trace.Raised(() =>
        {
            try
            {
                action();
            }
            catch (TargetInvocationException e)
            {
                throw e.InnerException;
            }
        });
    }

    // ---- constant forces: (property, x, y, z) sets, (property) reads;
    // 0 force, 1 relativeForce, 2 torque, 3 relativeTorque.
    public static double[] ConstantForceProperty(double[] a)
    {
        ConstantForce f = Find(0).constantForce;
        bool set = a.Length > 1;
        switch ((int)a[0])
        {
            case 0: if (set) f.force = V(a, 1); return D(f.force);
            case 1: if (set) f.relativeForce = V(a, 1); return D(f.relativeForce);
            case 2: if (set) f.torque = V(a, 1); return D(f.torque);
            default: if (set) f.relativeTorque = V(a, 1); return D(f.relativeTorque);
        }
    }

    // ---- colliders

    // (object, property[, values]): 0 enabled, 1 isTrigger, 2 bounds
    // (centre, extents), 3 attachedRigidbody (1 when it is the object's own
    // body, 0 for none), 4 box centre, 5 box size, 6 box extents, 7 sphere
    // centre, 8 sphere radius, 9 capsule centre, 10 capsule radius, 11
    // capsule height, 12 capsule direction.
    public static double[] ColliderProperty(double[] a)
    {
        GameObject go = Find(a[0]);
        Collider c = go.collider;
        bool set = a.Length > 2;
        switch ((int)a[1])
        {
            case 0: if (set) c.enabled = Bool(a[2]); return new double[] { Flag(c.enabled) };
            case 1: if (set) c.isTrigger = Bool(a[2]); return new double[] { Flag(c.isTrigger) };
            case 2:
            {
                Bounds b = c.bounds;
                return new double[] { b.center.x, b.center.y, b.center.z, b.extents.x, b.extents.y, b.extents.z };
            }
            case 3:
            {
                Rigidbody body = c.attachedRigidbody;
                return new double[] { body == null ? 0 : (object)body == (object)go.rigidbody ? 1 : -1 };
            }
        }
        BoxCollider box = c as BoxCollider;
        SphereCollider sphere = c as SphereCollider;
        CapsuleCollider capsule = c as CapsuleCollider;
        switch ((int)a[1])
        {
            case 4: if (set) box.center = V(a, 2); return D(box.center);
            case 5: if (set) box.size = V(a, 2); return D(box.size);
            case 6: if (set) box.extents = V(a, 2); return D(box.extents);
            case 7: if (set) sphere.center = V(a, 2); return D(sphere.center);
            case 8: if (set) sphere.radius = (float)a[2]; return new double[] { sphere.radius };
            case 9: if (set) capsule.center = V(a, 2); return D(capsule.center);
            case 10: if (set) capsule.radius = (float)a[2]; return new double[] { capsule.radius };
            case 11: if (set) capsule.height = (float)a[2]; return new double[] { capsule.height };
            case 12: if (set) capsule.direction = (int)a[2]; return new double[] { capsule.direction };
        }
        throw new ArgumentException("no such property");
    }

    // (object, origin xyz, direction xyz, distance): the ray against that
    // collider alone -> hit flag, distance, point, normal, and 1 when the
    // record's collider is the very reference the call was made on.
    public static double[] ColliderRay(double[] a)
    {
        Collider c = Find(a[0]).collider;
        RaycastHit hit = Stale();
        bool found = c.Raycast(new Ray(V(a, 1), V(a, 4)), out hit, (float)a[7]);
        Trace.Add(Name(hit.collider));
        return new double[] { Flag(found), hit.distance, hit.point.x, hit.point.y, hit.point.z,
                              hit.normal.x, hit.normal.y, hit.normal.z,
                              Flag(object.ReferenceEquals(hit.collider, c)) };
    }

    // ---- mesh and ray colliders

    static Mesh s_Mesh;

    // (what[, value]) on "Slab"'s mesh collider and "Probe"'s ray collider:
    // 0 sharedMesh set to a new one-triangle mesh (value 1) or null (0),
    // answering 1 when sharedMesh and meshAlias are that very mesh (or both
    // null); 1 convex; 2 smoothSphereCollisions (bits given); 3 the ray
    // collider's center (x y z); 4 its length.
    public static double[] ShapeProperty(double[] a)
    {
        MeshCollider mesh = (MeshCollider)Find(5).collider;
        RaycastCollider ray = (RaycastCollider)Find(6).collider;
        bool set = a.Length > 1;
        switch ((int)a[0])
        {
            case 0:
                if (set)
                {
                    Mesh given = null;
                    if (a[1] != 0)
                    {
                        if (s_Mesh == null)
                        {
                            s_Mesh = new Mesh();
                            s_Mesh.vertices = new Vector3[] { new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(0, 0, 1) };
                            s_Mesh.triangles = new int[] { 0, 2, 1 };
                        }
                        given = s_Mesh;
                    }
                    if (a.Length > 2)
                        mesh.meshAlias = given;
                    else
                        mesh.sharedMesh = given;
                }
                Mesh expected = a.Length > 1 && a[1] == 0 ? null : s_Mesh;
                return new double[] { Flag(object.ReferenceEquals(mesh.sharedMesh, expected) &&
                                           object.ReferenceEquals(mesh.meshAlias, expected)) };
            case 1: if (set) mesh.convex = Bool(a[1]); return new double[] { Flag(mesh.convex) };
            case 2: if (set) mesh.smoothSphereCollisions = Bool(a[1]); return new double[] { Flag(mesh.smoothSphereCollisions) };
            case 3: if (set) ray.center = V(a, 1); return D(ray.center);
            default: if (set) ray.length = (float)a[1]; return new double[] { ray.length };
        }
    }

    public static double[] ForgetMesh(double[] unused)
    {
        if (s_Mesh != null)
            ZorvaEngine.Object.DestroyImmediate(s_Mesh);
        s_Mesh = null;
        return new double[0];
    }

    // ---- materials

    static List<PhysicMaterial> s_Materials = new List<PhysicMaterial>();

    // (named) makes a material with either constructor, named "Ice" when
    // asked; answers its number and traces its name.
    public static double[] NewMaterial(double[] a)
    {
        PhysicMaterial m = a[0] != 0 ? new PhysicMaterial("Ice") : new PhysicMaterial();
        s_Materials.Add(m);
        Trace.Add("[" + m.name + "]");
        return new double[] { s_Materials.Count - 1 };
    }

    // (material) -> every setting: dynamic, static, bounciness, alias,
    // friction combine, bounce combine, direction xyz, its alias xyz,
    // dynamic2, static2.
    public static double[] MaterialSettings(double[] a)
    {
        PhysicMaterial m = s_Materials[(int)a[0]];
        Vector3 d = m.frictionDirection2;
        Vector3 alias = m.frictionDirectionAlias;
        return new double[] { m.dynamicFriction, m.staticFriction, m.bounciness, m.bouncinessAlias,
                              (int)m.frictionCombine, (int)m.bounceCombine, d.x, d.y, d.z,
                              alias.x, alias.y, alias.z, m.dynamicFriction2, m.staticFriction2 };
    }

    // (material, setting, values...) in MaterialSettings' order (the two
    // aliases by their own numbers 3 and 7); answers the settings after.
    public static double[] SetMaterial(double[] a)
    {
        PhysicMaterial m = s_Materials[(int)a[0]];
        float f = (float)a[2];
        switch ((int)a[1])
        {
            case 0: m.dynamicFriction = f; break;
            case 1: m.staticFriction = f; break;
            case 2: m.bounciness = f; break;
            case 3: m.bouncinessAlias = f; break;
            case 4: m.frictionCombine = (PhysicMaterialCombine)(int)a[2]; break;
            case 5: m.bounceCombine = (PhysicMaterialCombine)(int)a[2]; break;
            case 6: m.frictionDirection2 = V(a, 2); break;
            case 7: m.frictionDirectionAlias = V(a, 2); break;
            case 8: m.dynamicFriction2 = f; break;
            case 9: m.staticFriction2 = f; break;
        }
        return MaterialSettings(new double[] { a[0] });
    }

    // (object, what[, material]): 0 reads material, 1 reads sharedMaterial,
    // 2 sets material, 3 sets sharedMaterial (material -1 for null). Reads
    // answer the material's number (added when new, -1 for null) and trace
    // its name.
    public static double[] ColliderMaterial(double[] a)
    {
        Collider c = Find(a[0]).collider;
        PhysicMaterial given = a.Length > 2 && a[2] >= 0 ? s_Materials[(int)a[2]] : null;
        PhysicMaterial read = null;
        switch ((int)a[1])
        {
            case 0: read = c.material; break;
            case 1: read = c.sharedMaterial; break;
            case 2: c.material = given; return new double[0];
            default: c.sharedMaterial = given; return new double[0];
        }
        if (read == null)
        {
            Trace.Add("null");
            return new double[] { -1 };
        }
        Trace.Add(read.name);
        int index = s_Materials.IndexOf(read);
        if (index < 0)
        {
            s_Materials.Add(read);
            index = s_Materials.Count - 1;
        }
        return new double[] { index };
    }

    public static double[] ForgetMaterials(double[] unused)
    {
        s_Materials.Clear();
        return new double[0];
    }

    // ---- destroyed receivers

    // Every member call on the components of "Body" (a body, a constant
    // force and a box collider), "Ball" (sphere), "Pill" (capsule), "Slab"
    // (mesh), "Probe" (ray) and a new material, after they are destroyed;
    // traces what each raised.
    public static double[] CallsOnDestroyed(double[] unused)
    {
        Rigidbody b = Find(0).rigidbody;
        ConstantForce f = Find(0).constantForce;
        Collider c = Find(0).collider;
        BoxCollider box = (BoxCollider)c;
        SphereCollider sphere = (SphereCollider)Find(2).collider;
        CapsuleCollider capsule = (CapsuleCollider)Find(3).collider;
        MeshCollider meshCollider = (MeshCollider)Find(5).collider;
        RaycastCollider rayCollider = (RaycastCollider)Find(6).collider;
        PhysicMaterial m = new PhysicMaterial();
        Vector3 v = new Vector3(1, 0, 0);
        Quaternion q = Quaternion.identity;
        RaycastHit hit;
        // The constant force first: the body cannot go while it needs one.
        foreach (ZorvaEngine.Object o in new ZorvaEngine.Object[] { f, b, c, sphere, capsule, meshCollider, rayCollider, m })
            ZorvaEngine.Object.DestroyImmediate(o);
        Action[] calls =
        {
            () => { var x = b.velocity; }, () => b.velocity = v,
            () => { var x = b.angularVelocity; }, () => b.angularVelocity = v,
            () => { var x = b.drag; }, () => b.drag = 1,
            () => { var x = b.angularDrag; }, () => b.angularDrag = 1,
            () => { var x = b.mass; }, () => b.mass = 1,
            () => { var x = b.useGravity; }, () => b.useGravity = true,
            () => { var x = b.isKinematic; }, () => b.isKinematic = true,
            () => { var x = b.freezeRotation; }, () => b.freezeRotation = true,
            () => { var x = b.constraints; }, () => b.constraints = RigidbodyConstraints.None,
            () => { var x = b.collisionDetectionMode; }, () => b.collisionDetectionMode = CollisionDetectionMode.Discrete,
            () => { var x = b.centerOfMass; }, () => b.centerOfMass = v,
            () => { var x = b.worldCenterOfMass; },
            () => { var x = b.inertiaTensorRotation; }, () => b.inertiaTensorRotation = q,
            () => { var x = b.inertiaTensor; }, () => b.inertiaTensor = v,
            () => { var x = b.detectCollisions; }, () => b.detectCollisions = true,
            () => { var x = b.useConeFriction; }, () => b.useConeFriction = true,
            () => { var x = b.position; }, () => b.position = v,
            () => { var x = b.rotation; }, () => b.rotation = q,
            () => { var x = b.interpolation; }, () => b.interpolation = RigidbodyInterpolation.None,
            () => { var x = b.solverIterationCount; }, () => b.solverIterationCount = 1,
            () => { var x = b.sleepVelocity; }, () => b.sleepVelocity = 1,
            () => { var x = b.sleepAngularVelocity; }, () => b.sleepAngularVelocity = 1,
            () => { var x = b.maxAngularVelocity; }, () => b.maxAngularVelocity = 1,
            () => b.SetDensity(1), () => b.AddForce(v), () => b.AddRelativeForce(v), () => b.AddTorque(v),
            () => b.AddRelativeTorque(v), () => b.AddForceAtPosition(v, v), () => b.AddExplosionForce(1, v, 1),
            () => b.ClosestPointOnBounds(v), () => b.GetRelativePointVelocity(v), () => b.GetPointVelocity(v),
            () => b.MovePosition(v), () => b.MoveRotation(q), () => b.Sleep(), () => b.IsSleeping(),
            () => b.WakeUp(), () => b.SweepTest(v, out hit), () => b.SweepTestAll(v),
            () => { var x = f.force; }, () => f.force = v, () => { var x = f.relativeForce; }, () => f.relativeForce = v,
            () => { var x = f.torque; }, () => f.torque = v, () => { var x = f.relativeTorque; }, () => f.relativeTorque = v,
            () => { var x = c.enabled; }, () => c.enabled = true, () => { var x = c.attachedRigidbody; },
            () => { var x = c.isTrigger; }, () => c.isTrigger = true, () => { var x = c.material; },
            () => c.material = null, () => c.ClosestPointOnBounds(v), () => { var x = c.bounds; },
            () => c.Raycast(new Ray(v, v), out hit, 1), () => { var x = c.sharedMaterial; }, () => c.sharedMaterial = null,
            () => { var x = box.center; }, () => box.center = v, () => { var x = box.size; }, () => box.size = v,
            () => { var x = sphere.center; }, () => sphere.center = v, () => { var x = sphere.radius; }, () => sphere.radius = 1,
            () => { var x = capsule.center; }, () => capsule.center = v, () => { var x = capsule.radius; },
            () => capsule.radius = 1, () => { var x = capsule.height; }, () => capsule.height = 1,
            () => { var x = capsule.direction; }, () => capsule.direction = 1,
            () => { var x = meshCollider.sharedMesh; }, () => meshCollider.sharedMesh = null,
            () => { var x = meshCollider.convex; }, () => meshCollider.convex = true,
            () => { var x = meshCollider.smoothSphereCollisions; }, () => meshCollider.smoothSphereCollisions = true,
            () => { var x = rayCollider.center; }, () => rayCollider.center = v,
            () => { var x = rayCollider.length; }, () => rayCollider.length = 1,
            () => { var x = m.dynamicFriction; }, () => m.dynamicFriction = 1,
            () => { var x = m.staticFriction; }, () => m.staticFriction = 1,
            () => { var x = m.bounciness; }, () => m.bounciness = 1,
            () => { var x = m.frictionDirection2; }, () => m.frictionDirection2 = v,
            () => { var x = m.dynamicFriction2; }, () => m.dynamicFriction2 = 1,
            () => { var x = m.staticFriction2; }, () => m.staticFriction2 = 1,
            () => { var x = m.frictionCombine; }, () => m.frictionCombine = PhysicMaterialCombine.Average,
            () => { var x = m.bounceCombine; }, () => m.bounceCombine = PhysicMaterialCombine.Average,
        };
        foreach (Action call in calls)
            Trace.Add(Trace.Raised(call));
        return new double[] { calls.Length };
    }

    // ---- scene queries

    // (origin xyz, direction xyz[, distance[, mask]]) -> each hit's distance
    // of the Ray forms of RaycastAll, chosen by the argument count; names traced.
    public static double[] RayAll(double[] a)
    {
        Ray ray = new Ray(V(a, 0), V(a, 3));
        RaycastHit[] hits;
        if (a.Length == 6)
            hits = Physics.RaycastAll(ray);
        else if (a.Length == 7)
            hits = Physics.RaycastAll(ray, (float)a[6]);
        else
            hits = Physics.RaycastAll(ray, (float)a[6], (int)a[7]);
        return Distances(hits);
    }

    // Two rays down the same line: the first array is kept while the second
    // query runs, then both are traced.
    public static double[] RayAllTwice(double[] a)
    {
        Ray ray = new Ray(V(a, 0), V(a, 3));
        RaycastHit[] first = Physics.RaycastAll(ray, float.PositiveInfinity);
        RaycastHit[] second = Physics.RaycastAll(new Ray(V(a, 6), V(a, 3)), float.PositiveInfinity);
        double[] secondDistances = Distances(second);
        double[] firstDistances = Distances(first);
        List<double> all = new List<double>(firstDistances);
        all.Add(object.ReferenceEquals(first, second) ? 1 : 0);
        all.AddRange(secondDistances);
        return all.ToArray();
    }

    // (centre xyz, radius[, mask]) -> how many colliders; names traced.
    public static double[] Overlap(double[] a)
    {
        Collider[] found = a.Length > 4 ? Physics.OverlapSphere(V(a, 0), (float)a[3], (int)a[4])
                                        : Physics.OverlapSphere(V(a, 0), (float)a[3]);
        if (found == null)
            return new double[] { -1 };
        string[] names = new string[found.Length];
        for (int i = 0; i < found.Length; ++i)
            names[i] = Name(found[i]);
        Trace.Add(string.Join(",", names));
        return new double[] { found.Length };
    }
}
