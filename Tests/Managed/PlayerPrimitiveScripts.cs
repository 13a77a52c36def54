using System;
using ZorvaEngine;

// Makes a plane primitive at y = -2 and a sphere primitive above it with a
// body of its own, then logs the sphere's height each frame.
public class PlayerPrimitiveDrop : MonoBehaviour
{
    GameObject m_Sphere;

    void Start()
    {
        GameObject plane = GameObject.CreatePrimitive(PrimitiveType.Plane);
        plane.transform.position = new Vector3(0, -2, 0);
        m_Sphere = GameObject.CreatePrimitive(PrimitiveType.Sphere);
        // Over the inside of one of the plane's triangles, away from its seams.
        m_Sphere.transform.position = new Vector3(0.25f, 3, 0.5f);
        m_Sphere.AddComponent(typeof(Rigidbody));
        Debug.Log("PlayerPrimitive: made " + plane.name + " " + m_Sphere.name);
    }

    void LateUpdate()
    {
        Debug.Log("PlayerPrimitive: frame " + Time.frameCount + " " + m_Sphere.transform.position.y.ToString("R"));
    }
}
