using ZorvaEngine;

// The hit record's own accessors, read back for the native test.
public static class PhysicsRecordProbe
{
    // A new record -> collider, attachedRigidbody and transform null (1 each),
    // the barycentric coordinate, distance, triangleIndex.
    public static double[] NewHit(double[] unused)
    {
        RaycastHit hit = new RaycastHit();
        Vector3 b = hit.barycentricCoordinate;
        return new double[] { hit.collider == null ? 1 : 0, hit.attachedRigidbody == null ? 1 : 0,
                              hit.transform == null ? 1 : 0, b.x, b.y, b.z, hit.distance, hit.triangleIndex };
    }

    // Sets the barycentric coordinate to (x, y, z) and reads it back.
    public static double[] Barycentric(double[] a)
    {
        RaycastHit hit = new RaycastHit();
        hit.barycentricCoordinate = new Vector3((float)a[0], (float)a[1], (float)a[2]);
        Vector3 b = hit.barycentricCoordinate;
        return new double[] { b.x, b.y, b.z };
    }
}
