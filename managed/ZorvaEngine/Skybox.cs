namespace ZorvaEngine
{
    // Holds a camera's own skybox material.
    public partial class Skybox : Behaviour
    {
        public Skybox()
        {
        }
    }
}
