using ZorvaEngine;

// A quad batch whose clients may move freely: every frame it places every
// visible quad again and hands the mesh all vertices.
public class TrackingQuadBatch : QuadBatch
{
    protected Transform cameraTransform;
    protected BatchQuad placing;
    protected Vector3 clientPosition;

    public void PlaceAll()
    {
        for (int i = 0; i < plainQuads.Count; ++i)
        {
            placing = plainQuads[i];
            placing.Place();
        }
        if (cameraFacingQuads.Count > 0)
        {
            cameraTransform = Camera.main.transform;
            for (int i = 0; i < cameraFacingQuads.Count; ++i)
            {
                placing = cameraFacingQuads[i];
                clientPosition = placing.clientTransform.position;
                vertices[placing.m1] = clientPosition + cameraTransform.TransformDirection(placing.p1);
                vertices[placing.m2] = clientPosition + cameraTransform.TransformDirection(placing.p2);
                vertices[placing.m3] = clientPosition + cameraTransform.TransformDirection(placing.p3);
                vertices[placing.m4] = clientPosition + cameraTransform.TransformDirection(placing.p4);
            }
        }
        placing = null;
    }

    // The mesh is never cleared here: the vertices went already, and the
    // other arrays follow a count or order change.
    public override void UpdateMesh()
    {
        PlaceAll();
        mesh.vertices = vertices;
        StepAnimations();
        if (quadCountChanged)
        {
            mesh.uv = uvs;
            mesh.colors = colors;
            mesh.triangles = triangles;
            quadCountChanged = false;
            uvsChanged = false;
            colorsChanged = false;
            return;
        }
        if (uvsChanged)
        {
            mesh.uv = uvs;
            uvsChanged = false;
        }
        if (colorsChanged)
        {
            colorsChanged = false;
            mesh.colors = colors;
        }
        if (boundsUpdateRequested || automaticBounds)
        {
            mesh.RecalculateBounds();
            boundsUpdateRequested = false;
        }
    }
}
