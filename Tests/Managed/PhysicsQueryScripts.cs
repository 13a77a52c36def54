using System;
using ZorvaEngine;

// Every public overload of the scene queries, chosen by number, on the
// scene the native test builds.
public static class PhysicsQueryProbe
{
    // The overloads by number; the native test keeps the same list.
    public enum Form
    {
        Raycast_OD, Raycast_ODDist, Raycast_ODDistMask, Raycast_ODHit, Raycast_ODHitDist, Raycast_ODHitDistMask,
        Raycast_Ray, Raycast_RayDist, Raycast_RayDistMask, Raycast_RayHit, Raycast_RayHitDist, Raycast_RayHitDistMask,
        RaycastAll_Ray, RaycastAll_RayDist, RaycastAll_RayDistMask, RaycastAll_ODDistMask, RaycastAll_ODDist,
        RaycastAll_OD,
        Linecast_SE, Linecast_SEMask, Linecast_SEHit, Linecast_SEHitMask,
        OverlapSphere_PRMask, OverlapSphere_PR,
        CapsuleCast_PPRD, CapsuleCast_PPRDDist, CapsuleCast_PPRDDistMask, CapsuleCast_PPRDHit,
        CapsuleCast_PPRDHitDist, CapsuleCast_PPRDHitDistMask,
        SphereCast_ORDHit, SphereCast_ORDHitDist, SphereCast_ORDHitDistMask, SphereCast_RayR, SphereCast_RayRDist,
        SphereCast_RayRDistMask, SphereCast_RayRHit, SphereCast_RayRHitDist, SphereCast_RayRHitDistMask,
        CapsuleCastAll_PPRDDistMask, CapsuleCastAll_PPRDDist, CapsuleCastAll_PPRD,
        SphereCastAll_ORDDistMask, SphereCastAll_ORDDist, SphereCastAll_ORD, SphereCastAll_RayRDistMask,
        SphereCastAll_RayRDist, SphereCastAll_RayR,
        CheckSphere_PRMask, CheckSphere_PR, CheckCapsule_SERMask, CheckCapsule_SER,
        Count
    }

    static string Name(Collider c)
    {
        return c == null ? "null" : c.gameObject.name;
    }

    // A record with every field set, its collider a real one, so that what
    // a query leaves of it shows.
    static RaycastHit Marked()
    {
        RaycastHit hit;
        Physics.Raycast(new Vector3(0, -50, 0), new Vector3(0, 1, 0), out hit, float.PositiveInfinity, -1);
        hit.point = new Vector3(7, 8, 9);
        hit.normal = new Vector3(0, 0, 1);
        hit.distance = 42;
        hit.barycentricCoordinate = new Vector3(0, 0.25f, 0.5f);
        return hit;
    }

    // (form, origin or first point xyz, direction or end xyz, radius,
    // distance, mask, second point xyz) -> the answer (1 or 0 for a bool,
    // the count for an array), then for a hit record: its distance, point
    // xyz, normal xyz, barycentric xy, and 1 while the record still holds
    // the marked values of a miss. Colliders are traced by name ("-" where
    // the overload gives none).
    public static double[] Ask(double[] a)
    {
        Form form = (Form)(int)a[0];
        Vector3 o = new Vector3((float)a[1], (float)a[2], (float)a[3]);
        Vector3 d = new Vector3((float)a[4], (float)a[5], (float)a[6]);
        float r = (float)a[7];
        float dist = (float)a[8];
        int mask = (int)a[9];
        Vector3 p2 = new Vector3((float)a[10], (float)a[11], (float)a[12]);
        Ray ray = new Ray(o, d);
        // A Ray keeps its direction normalised; the ray forms see that one.
        RaycastHit hit = Marked();
        bool? answer = null;
        RaycastHit[] hits = null;
        Collider[] found = null;
        bool record = false;
        switch (form)
        {
            case Form.Raycast_OD: answer = Physics.Raycast(o, d); break;
            case Form.Raycast_ODDist: answer = Physics.Raycast(o, d, dist); break;
            case Form.Raycast_ODDistMask: answer = Physics.Raycast(o, d, dist, mask); break;
            case Form.Raycast_ODHit: answer = Physics.Raycast(o, d, out hit); record = true; break;
            case Form.Raycast_ODHitDist: answer = Physics.Raycast(o, d, out hit, dist); record = true; break;
            case Form.Raycast_ODHitDistMask: answer = Physics.Raycast(o, d, out hit, dist, mask); record = true; break;
            case Form.Raycast_Ray: answer = Physics.Raycast(ray); break;
            case Form.Raycast_RayDist: answer = Physics.Raycast(ray, dist); break;
            case Form.Raycast_RayDistMask: answer = Physics.Raycast(ray, dist, mask); break;
            case Form.Raycast_RayHit: answer = Physics.Raycast(ray, out hit); record = true; break;
            case Form.Raycast_RayHitDist: answer = Physics.Raycast(ray, out hit, dist); record = true; break;
            case Form.Raycast_RayHitDistMask: answer = Physics.Raycast(ray, out hit, dist, mask); record = true; break;
            case Form.RaycastAll_Ray: hits = Physics.RaycastAll(ray); break;
            case Form.RaycastAll_RayDist: hits = Physics.RaycastAll(ray, dist); break;
            case Form.RaycastAll_RayDistMask: hits = Physics.RaycastAll(ray, dist, mask); break;
            case Form.RaycastAll_ODDistMask: hits = Physics.RaycastAll(o, d, dist, mask); break;
            case Form.RaycastAll_ODDist: hits = Physics.RaycastAll(o, d, dist); break;
            case Form.RaycastAll_OD: hits = Physics.RaycastAll(o, d); break;
            case Form.Linecast_SE: answer = Physics.Linecast(o, d); break;
            case Form.Linecast_SEMask: answer = Physics.Linecast(o, d, mask); break;
            case Form.Linecast_SEHit: answer = Physics.Linecast(o, d, out hit); record = true; break;
            case Form.Linecast_SEHitMask: answer = Physics.Linecast(o, d, out hit, mask); record = true; break;
            case Form.OverlapSphere_PRMask: found = Physics.OverlapSphere(o, r, mask); break;
            case Form.OverlapSphere_PR: found = Physics.OverlapSphere(o, r); break;
            case Form.CapsuleCast_PPRD: answer = Physics.CapsuleCast(o, p2, r, d); break;
            case Form.CapsuleCast_PPRDDist: answer = Physics.CapsuleCast(o, p2, r, d, dist); break;
            case Form.CapsuleCast_PPRDDistMask: answer = Physics.CapsuleCast(o, p2, r, d, dist, mask); break;
            case Form.CapsuleCast_PPRDHit: answer = Physics.CapsuleCast(o, p2, r, d, out hit); record = true; break;
            case Form.CapsuleCast_PPRDHitDist:
                answer = Physics.CapsuleCast(o, p2, r, d, out hit, dist); record = true; break;
            case Form.CapsuleCast_PPRDHitDistMask:
                answer = Physics.CapsuleCast(o, p2, r, d, out hit, dist, mask); record = true; break;
            case Form.SphereCast_ORDHit: answer = Physics.SphereCast(o, r, d, out hit); record = true; break;
            case Form.SphereCast_ORDHitDist: answer = Physics.SphereCast(o, r, d, out hit, dist); record = true; break;
            case Form.SphereCast_ORDHitDistMask:
                answer = Physics.SphereCast(o, r, d, out hit, dist, mask); record = true; break;
            case Form.SphereCast_RayR: answer = Physics.SphereCast(ray, r); break;
            case Form.SphereCast_RayRDist: answer = Physics.SphereCast(ray, r, dist); break;
            case Form.SphereCast_RayRDistMask: answer = Physics.SphereCast(ray, r, dist, mask); break;
            case Form.SphereCast_RayRHit: answer = Physics.SphereCast(ray, r, out hit); record = true; break;
            case Form.SphereCast_RayRHitDist: answer = Physics.SphereCast(ray, r, out hit, dist); record = true; break;
            case Form.SphereCast_RayRHitDistMask:
                answer = Physics.SphereCast(ray, r, out hit, dist, mask); record = true; break;
            case Form.CapsuleCastAll_PPRDDistMask: hits = Physics.CapsuleCastAll(o, p2, r, d, dist, mask); break;
            case Form.CapsuleCastAll_PPRDDist: hits = Physics.CapsuleCastAll(o, p2, r, d, dist); break;
            case Form.CapsuleCastAll_PPRD: hits = Physics.CapsuleCastAll(o, p2, r, d); break;
            case Form.SphereCastAll_ORDDistMask: hits = Physics.SphereCastAll(o, r, d, dist, mask); break;
            case Form.SphereCastAll_ORDDist: hits = Physics.SphereCastAll(o, r, d, dist); break;
            case Form.SphereCastAll_ORD: hits = Physics.SphereCastAll(o, r, d); break;
            case Form.SphereCastAll_RayRDistMask: hits = Physics.SphereCastAll(ray, r, dist, mask); break;
            case Form.SphereCastAll_RayRDist: hits = Physics.SphereCastAll(ray, r, dist); break;
            case Form.SphereCastAll_RayR: hits = Physics.SphereCastAll(ray, r); break;
            case Form.CheckSphere_PRMask: answer = Physics.CheckSphere(o, r, mask); break;
            case Form.CheckSphere_PR: answer = Physics.CheckSphere(o, r); break;
            case Form.CheckCapsule_SERMask: answer = Physics.CheckCapsule(o, d, r, mask); break;
            case Form.CheckCapsule_SER: answer = Physics.CheckCapsule(o, d, r); break;
            default: throw new ArgumentException("no such form");
        }
        if (answer.HasValue)
        {
            if (!record)
            {
                Trace.Add("-");
                return new double[] { answer.Value ? 1 : 0 };
            }
            Trace.Add(Name(hit.collider));
            RaycastHit marked = Marked();
            bool untouched = hit.point == marked.point && hit.normal == marked.normal &&
                             hit.distance == marked.distance &&
                             hit.barycentricCoordinate == marked.barycentricCoordinate;
            return new double[] { answer.Value ? 1 : 0, hit.distance, hit.point.x, hit.point.y, hit.point.z,
                                  hit.normal.x, hit.normal.y, hit.normal.z, hit.barycentricCoordinate.y,
                                  hit.barycentricCoordinate.z, untouched ? 1 : 0 };
        }
        if (hits != null)
        {
            string[] names = new string[hits.Length];
            double[] result = new double[1 + hits.Length];
            result[0] = hits.Length;
            for (int i = 0; i < hits.Length; ++i)
            {
                names[i] = Name(hits[i].collider);
                result[1 + i] = hits[i].distance;
            }
            Trace.Add(string.Join(",", names));
            return result;
        }
        if (found != null)
        {
            string[] names = new string[found.Length];
            for (int i = 0; i < found.Length; ++i)
                names[i] = Name(found[i]);
            Trace.Add(string.Join(",", names));
            return new double[] { found.Length };
        }
        // A query that answered null: never expected.
        Trace.Add("returned null");
        return new double[] { -1 };
    }

    // (n): n of each single-answer query against the scene, hits and misses
    // alike -> how many collections ran and how far the used heap grew.
    public static double[] SingleAnswerHeap(double[] a)
    {
        int n = (int)a[0];
        Vector3 origin = new Vector3(0, 0, 0);
        Vector3 along = new Vector3(1, 0, 0);
        Vector3 up = new Vector3(0, 1, 0);
        Ray ray = new Ray(origin, along);
        RaycastHit hit;
        int found = 0;
        // Once first, so that nothing the runtime makes on a first call counts.
        for (int pass = 0; pass < 2; ++pass)
        {
            int collections = GC.CollectionCount(0);
            long used = GC.GetTotalMemory(false);
            for (int i = 0; i < (pass == 0 ? 1 : n); ++i)
            {
                found += Physics.Raycast(ray, out hit) ? 1 : 0;
                found += Physics.Raycast(origin, up, 50) ? 1 : 0;
                found += Physics.Linecast(origin, new Vector3(20, 0, 0), out hit) ? 1 : 0;
                found += Physics.CapsuleCast(origin, origin, 0.25f, along, out hit, 100) ? 1 : 0;
                found += Physics.SphereCast(ray, 0.25f, 100) ? 1 : 0;
                found += Physics.CheckSphere(new Vector3(5, 0, 0), 1, -1) ? 1 : 0;
                found += Physics.CheckCapsule(origin, up, 0.5f) ? 1 : 0;
            }
            if (pass == 1)
                return new double[] { GC.CollectionCount(0) - collections, GC.GetTotalMemory(false) - used, found };
        }
        return new double[0];
    }

    // (n, kind) n all-hits or overlap queries down the row of boxes at
    // y = 200 (every 3 from z = 3), reaching from none of them to all:
    // kind 0 RaycastAll, 1 CapsuleCastAll, 2 SphereCastAll, 3 OverlapSphere
    // -> the hits counted.
    public static double[] AllHitsLoop(double[] a)
    {
        int n = (int)a[0];
        int kind = (int)a[1];
        Vector3 origin = new Vector3(0, 200, 0);
        Vector3 along = new Vector3(0, 0, 1);
        double hits = 0;
        for (int i = 0; i < n; ++i)
        {
            float reach = (i % 152) * 3.0f;
            switch (kind)
            {
                case 0: hits += Physics.RaycastAll(origin, along, reach).Length; break;
                case 1: hits += Physics.CapsuleCastAll(origin, origin, 0.25f, along, reach).Length; break;
                case 2: hits += Physics.SphereCastAll(origin, 0.25f, along, reach).Length; break;
                default: hits += Physics.OverlapSphere(new Vector3(0, 200, reach * 0.5f), reach * 0.5f).Length; break;
            }
        }
        return new double[] { hits };
    }

    public static double[] FormCount(double[] unused)
    {
        return new double[] { (int)Form.Count };
    }
}
