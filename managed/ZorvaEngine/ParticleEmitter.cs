namespace ZorvaEngine
{
    // Base of the particle emitters. Game objects hand out their first one as particleEmitter.
    public partial class ParticleEmitter : Component
    {
    }
}
