namespace ZorvaEngine
{
    // The component that holds a game object's mesh: the shared reference as
    // stored, or the filter's own copy of it.
    public partial class MeshFilter : Component
    {
        public MeshFilter()
        {
        }
    }
}
