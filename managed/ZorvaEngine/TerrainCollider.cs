namespace ZorvaEngine
{
    // The collider over a terrain's heightmap.
    public sealed partial class TerrainCollider : Collider
    {
        public TerrainCollider()
        {
        }
    }

    // How a wind zone blows: along its forward axis everywhere, or away
    // from its position, weakening to nothing at its radius.
    public enum WindZoneMode
    {
        Everywhere = 0,
        WithinRadius = 1,
    }

    // A wind source for trees and grass; switched off, it blows no more.
    public sealed partial class WindZone : Behaviour
    {
        public WindZone()
        {
        }
    }

    // A tree component of a tree prefab.
    public sealed partial class Tree : Component
    {
        public Tree()
        {
        }
    }
}
