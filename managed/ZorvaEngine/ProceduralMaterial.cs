namespace ZorvaEngine
{
    // A material fed by a procedural package.
    public sealed partial class ProceduralMaterial : Material
    {
        public ProceduralMaterial()
            : base("")
        {
        }
    }
}
