using ZorvaEngine;

// Moves its game object round a circle in the x-y plane, at the speed the
// bundle gives it, from the angle of game time 0.
public class Orbiter : MonoBehaviour
{
    public Vector3 centre;
    public float radius = 1.0f;
    // Radians a second.
    public float speed = 1.0f;

    void Update()
    {
        float angle = Time.time * speed;
        transform.position = centre + new Vector3(Mathf.Cos(angle) * radius, Mathf.Sin(angle) * radius, 0.0f);
    }
}
