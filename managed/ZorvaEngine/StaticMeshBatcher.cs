namespace ZorvaEngine
{
    // Merges the meshes of many scene objects into a few combined meshes and
    // makes their renderers draw parts of those; always as triangle strips
    // where every source has them.
    public class StaticMeshBatcher
    {
        public StaticMeshBatcher()
        {
        }

        // Every game object below the root; a null root takes every game object, in world space.
        public static void Combine(GameObject root)
        {
            StaticBatchBuilder.CombineStaticRenderersUnderRoot(root, true);
        }

        // The array comes back sorted by first material, then lightmap index.
        public static void Combine(GameObject[] gos, GameObject root)
        {
            StaticBatchBuilder.CombineGameObjects(gos, root, true);
        }
    }
}
