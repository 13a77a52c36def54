using ZorvaEngine;

// The managed side of the particle benchmark: an emitter's whole particle
// list read and assigned from a script, 16250 particles each time.
public class ParticleScriptBench : MonoBehaviour
{
    const int kCount = 16250;
    ParticleEmitter emitter;
    Particle[] particles;

    void Prepare()
    {
        if (emitter != null)
            return;
        GameObject system = new GameObject("Bench Particles");
        emitter = (ParticleEmitter)system.AddComponent("EllipsoidParticleEmitter");
        emitter.emit = false;
        particles = new Particle[kCount];
        for (int i = 0; i < kCount; ++i)
        {
            particles[i].position = new Vector3(i, 0.5f, -i);
            particles[i].velocity = new Vector3(0, 1, 0);
            particles[i].size = 0.25f;
            particles[i].rotation = i % 360;
            particles[i].angularVelocity = 45;
            particles[i].energy = 2;
            particles[i].initialEnergy = 3;
            particles[i].color = new Color(0.5f, 0.25f, 1, 0.75f);
        }
        emitter.particles = particles;
    }

    public int SetParticles(int n)
    {
        Prepare();
        for (int i = 0; i < n; ++i)
            emitter.particles = particles;
        return emitter.particleCount;
    }

    public int GetParticles(int n)
    {
        Prepare();
        int sum = 0;
        for (int i = 0; i < n; ++i)
            sum += emitter.particles[i % kCount].position.x > 0 ? 1 : 0;
        return sum;
    }
}
