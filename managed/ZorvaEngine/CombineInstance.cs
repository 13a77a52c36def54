namespace ZorvaEngine
{
    // One entry of a mesh combine. The engine reads an array of these field
    // by field at the runtime's offsets, so the three fields stay in this order.
    public struct CombineInstance
    {
        private Mesh m_SourceMesh;
        private int m_SourceSubmesh;
        private Matrix4x4 m_Placement;

        public Mesh sourceMesh
        {
            get { return m_SourceMesh; }
            set { m_SourceMesh = value; }
        }

        public int sourceSubmesh
        {
            get { return m_SourceSubmesh; }
            set { m_SourceSubmesh = value; }
        }

        public Matrix4x4 placement
        {
            get { return m_Placement; }
            set { m_Placement = value; }
        }
    }
}
