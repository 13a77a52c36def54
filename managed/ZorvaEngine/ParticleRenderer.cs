namespace ZorvaEngine
{
    // How the particle renderer shapes each particle's quad; the engine's
    // reset sets Billboard.
    public enum ParticleRenderMode
    {
        Billboard = 0,
        StretchAhead = 1,
        SortedBillboard = 2,
        StretchBehind = 3,
        HorizontalBillboard = 4,
        VerticalBillboard = 5,
    }

    // Draws the particles of the emitter on its game object.
    public partial class ParticleRenderer : Renderer
    {
        public ParticleRenderer()
        {
        }

        // The same property as uvAnimationXTile under a second name.
        public int uvAnimationXTileAlias
        {
            get { return uvAnimationXTile; }
            set { uvAnimationXTile = value; }
        }

        // The same property as maxParticleSize under a second name.
        public float maxParticleSizeAlias
        {
            get { return maxParticleSize; }
            set { maxParticleSize = value; }
        }
    }
}
