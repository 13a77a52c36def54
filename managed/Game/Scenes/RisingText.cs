using ZorvaEngine;

// A floating text that rises one unit a second and removes itself once it
// is older than its lifetime.
public class RisingText : MonoBehaviour
{
    public const float Lifetime = 2.0f;

    public float age = 0f;

    void Update()
    {
        float dt = Time.deltaTime;
        transform.Translate(0f, dt, 0f);
        age += dt;
        if (age > Lifetime)
            Destroy(gameObject);
    }
}
