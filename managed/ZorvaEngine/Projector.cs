namespace ZorvaEngine
{
    // Projects a material onto the scene through a frustum.
    public partial class Projector : Behaviour
    {
        public Projector()
        {
        }

        // The same settings under their second names.
        public bool orthographicAlias
        {
            get { return orthographic; }
            set { orthographic = value; }
        }

        public float orthographicSizeAlias
        {
            get { return orthographicSize; }
            set { orthographicSize = value; }
        }
    }
}
