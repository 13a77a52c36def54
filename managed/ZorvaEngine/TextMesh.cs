namespace ZorvaEngine
{
    // A text drawn as a mesh in the scene by the game object's mesh renderer.
    public partial class TextMesh : Component
    {
    }
}
