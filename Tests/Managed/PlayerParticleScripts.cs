using ZorvaEngine;

// Emits a burst of single particles in its burstFrame-th Update, one at each
// position of a row in front of the camera, each in its own colour, then
// logs the particles the emitter gives back (floats as the hex of their
// bits, colours in 255ths) and quits in its quitFrame-th Update. The
// particles live on: the game object has no animator.
public class PlayerParticleBurst : MonoBehaviour
{
    public int burstFrame = 3;
    public int quitFrame = 8;
    int m_Updates;

    static void Log(string what)
    {
        Debug.Log("PlayerParticleBurst: " + what);
    }

    static string Bytes(Color c)
    {
        return Mathf.RoundInt(c.r * 255) + " " + Mathf.RoundInt(c.g * 255) + " " + Mathf.RoundInt(c.b * 255) + " " +
               Mathf.RoundInt(c.a * 255);
    }

    void Update()
    {
        ++m_Updates;
        ParticleEmitter emitter = particleEmitter;
        if (m_Updates == burstFrame)
        {
            Color[] colors = { new Color(1, 0.2f, 0.2f, 1), new Color(0.2f, 1, 0.2f, 1), new Color(0.2f, 0.2f, 1, 1) };
            for (int i = 0; i < 3; ++i)
                emitter.Emit(new Vector3(-2 + 2 * i, 0, 0), Vector3.zero, 1.0f, 100.0f, colors[i]);
            Particle[] particles = emitter.particles;
            Log("count " + emitter.particleCount + " " + particles.Length);
            foreach (Particle p in particles)
                Log("particle " + PlayerMathProbe.Hex(p.position) + " " + PlayerMathProbe.Hex(p.velocity) + " " +
                    PlayerMathProbe.Hex(p.size) + " " + PlayerMathProbe.Hex(p.energy) + " " +
                    PlayerMathProbe.Hex(p.initialEnergy) + " " + PlayerMathProbe.Hex(p.rotation) + " " + Bytes(p.color));
        }
        if (m_Updates == quitFrame)
        {
            Log("quitting with " + emitter.particleCount);
            Application.Quit();
        }
    }
}
