using System;

namespace ZorvaEngine
{
    // The terrain asset: its heightmap, detail layers, splat maps and trees.
    // Almost every member is the engine's; arrays are indexed [row, column]
    // (the first dimension along y, the second along x), alpha maps
    // [row, column, layer].
    public sealed partial class TerrainData : Object
    {
        // Settings of the two argument checks: the first formats the end of
        // the area and the heightmap's size, the second the layer count.
        internal const string HeightsOutOfBoundsText =
            "The heights reach sample ({0}, {1}), outside the {2} x {3} heightmap; nothing was written.";
        internal const string AlphamapLayersText =
            "The alpha-map array's third dimension must be the {0} splat layers; nothing was written.";

        public Vector3 size
        {
            get { Vector3 value; INTERNAL_get_size(out value); return value; }
            set { INTERNAL_set_size(ref value); }
        }

        public Color wavingGrassTint
        {
            get { Color value; INTERNAL_get_wavingGrassTint(out value); return value; }
            set { INTERNAL_set_wavingGrassTint(ref value); }
        }

        // Checked here, before anything is written.
        public void SetHeights(int xBase, int yBase, float[,] heights)
        {
            if (heights == null)
                throw new NullReferenceException();
            int width = heights.GetLength(1);
            int height = heights.GetLength(0);
            // In 64 bits: an end past the largest int is past the map too.
            long xEnd = (long)xBase + width, yEnd = (long)yBase + height;
            if (xEnd > heightmapWidth || xBase < 0 || yBase < 0 || yEnd > heightmapHeight)
                throw new ArgumentException(String.Format(HeightsOutOfBoundsText, xEnd, yEnd, heightmapWidth, heightmapHeight));
            Internal_SetHeights(xBase, yBase, width, height, heights);
        }

        public void SetHeightsDelayLOD(int xBase, int yBase, float[,] heights)
        {
            Internal_SetHeightsDelayLOD(xBase, yBase, heights.GetLength(1), heights.GetLength(0), heights);
        }

        public void SetDetailLayer(int xBase, int yBase, int layer, int[,] details)
        {
            Internal_SetDetailLayer(xBase, yBase, details.GetLength(1), details.GetLength(0), layer, details);
        }

        public void SetAlphamaps(int x, int y, float[,,] map)
        {
            if (map.GetLength(2) != alphamapLayers)
                throw new ArgumentException(String.Format(AlphamapLayersText, alphamapLayers));
            Internal_SetAlphamaps(x, y, map.GetLength(1), map.GetLength(0), map);
        }

        public Texture2D[] alphamapTextures
        {
            get
            {
                int count = alphamapTextureCount;
                Texture2D[] textures = new Texture2D[count];
                for (int i = 0; i < count; i++)
                    textures[i] = GetAlphamapTexture(i);
                return textures;
            }
        }

        public int RemoveTrees(Vector2 position, float radius, int prototypeIndex)
        {
            return INTERNAL_CALL_RemoveTrees(this, ref position, radius, prototypeIndex);
        }
    }
}
