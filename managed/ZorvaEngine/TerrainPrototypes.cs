namespace ZorvaEngine
{
    // A tree model of a terrain: the prefab drawn for each tree that names
    // it, and how far the wind bends it. A terrain data hands out copies.
    public sealed class TreePrototype
    {
        internal GameObject m_Prefab;
        internal float m_BendFactor;

        public TreePrototype()
        {
        }

        public GameObject prefab { get { return m_Prefab; } set { m_Prefab = value; } }
        public float bendFactor { get { return m_BendFactor; } set { m_BendFactor = value; } }
    }

    // How a detail layer is drawn, one detail material per value.
    public enum DetailDrawMode
    {
        WavingBillboard = 0,
        VertexLit = 1,
        WavingMesh = 2,
    }

    // One detail layer of a terrain: a grass texture or a small mesh, its
    // size range, its colours and how it is drawn.
    public sealed class DetailPrototype
    {
        internal GameObject m_Prototype;
        internal Texture2D m_PrototypeTexture;
        internal Color m_HealthyColor = new Color(0.2627451f, 0.9764706f, 0.16470589f, 1.0f);
        internal Color m_DryColor = new Color(0.8039216f, 0.7372549f, 0.101960786f, 1.0f);
        internal float m_MinWidth = 1.0f;
        internal float m_MaxWidth = 2.0f;
        internal float m_MinHeight = 1.0f;
        internal float m_MaxHeight = 2.0f;
        internal float m_NoiseSpread = 0.1f;
        internal float m_BendFactor = 0.1f;
        internal DetailDrawMode m_RenderMode = DetailDrawMode.WavingMesh;
        // An integer, as the engine's record keeps it.
        internal int m_UsePrototypeMesh;

        public DetailPrototype()
        {
        }

        public GameObject prototype { get { return m_Prototype; } set { m_Prototype = value; } }
        public Texture2D prototypeTexture { get { return m_PrototypeTexture; } set { m_PrototypeTexture = value; } }
        public float minWidth { get { return m_MinWidth; } set { m_MinWidth = value; } }
        public float maxWidth { get { return m_MaxWidth; } set { m_MaxWidth = value; } }
        public float minHeight { get { return m_MinHeight; } set { m_MinHeight = value; } }
        public float maxHeight { get { return m_MaxHeight; } set { m_MaxHeight = value; } }
        public float noiseSpread { get { return m_NoiseSpread; } set { m_NoiseSpread = value; } }
        public float bendFactor { get { return m_BendFactor; } set { m_BendFactor = value; } }
        public Color healthyColor { get { return m_HealthyColor; } set { m_HealthyColor = value; } }
        public Color dryColor { get { return m_DryColor; } set { m_DryColor = value; } }
        public DetailDrawMode renderMode { get { return m_RenderMode; } set { m_RenderMode = value; } }

        public bool usePrototypeMesh
        {
            get { return m_UsePrototypeMesh != 0; }
            set { m_UsePrototypeMesh = value ? 1 : 0; }
        }
    }

    // A splat texture of a terrain and how it tiles.
    public sealed class SplatPrototype
    {
        internal Texture2D m_Texture;
        internal Vector2 m_TileSize = new Vector2(15.0f, 15.0f);
        internal Vector2 m_TileOffset = new Vector2(0.0f, 0.0f);

        public SplatPrototype()
        {
        }

        public Texture2D texture { get { return m_Texture; } set { m_Texture = value; } }
        public Vector2 tileSize { get { return m_TileSize; } set { m_TileSize = value; } }
        public Vector2 tileOffset { get { return m_TileOffset; } set { m_TileOffset = value; } }
    }

    // One placed tree, laid out as the engine's tree record (36 bytes), so
    // arrays of them cross as one block. The position is in the terrain's
    // normalised space: x and z across it from 0 to 1, y the height as a
    // fraction of the terrain's.
    public struct TreeInstance
    {
        Vector3 m_Position;
        float m_WidthScale;
        float m_HeightScale;
        Color32 m_Color;
        Color32 m_LightmapColor;
        int m_Index;
        // Scratch of the tree renderer: the squared horizontal distance from
        // the camera when it last sorted.
        float m_SortDistance;

        public Vector3 position { get { return m_Position; } set { m_Position = value; } }
        public float widthScale { get { return m_WidthScale; } set { m_WidthScale = value; } }
        public float heightScale { get { return m_HeightScale; } set { m_HeightScale = value; } }
        public Color color { get { return Color32.ToColor(m_Color); } set { m_Color = Color32.FromColor(value); } }

        public Color lightmapColor
        {
            get { return Color32.ToColor(m_LightmapColor); }
            set { m_LightmapColor = Color32.FromColor(value); }
        }

        public int index { get { return m_Index; } set { m_Index = value; } }
        public float sortDistance { get { return m_SortDistance; } set { m_SortDistance = value; } }
    }
}
