using ZorvaEngine;

// Particle systems' collision messages, as two scripts on one game object hear them.
public class ParticleHitLogger : MonoBehaviour
{
    void OnParticleCollision(GameObject other)
    {
        Trace.Add(gameObject.name + ".Hit<-" + (other == null ? "null" : other.name));
    }
}

public class SecondParticleHitLogger : MonoBehaviour
{
    void OnParticleCollision(GameObject other)
    {
        Trace.Add(gameObject.name + ".Second<-" + (other == null ? "null" : other.name));
    }
}

// Destroys the particle system it belongs to at its first collision.
public class DestroysItsParticleSystem : MonoBehaviour
{
    void OnParticleCollision(GameObject other)
    {
        Trace.Add("destroying");
        DestroyImmediate(gameObject);
    }
}
