using System;

namespace ZorvaEngine
{
    // How an immediate-mode control looks. Its fields are serialized with the
    // script that holds it; after they are read the engine calls Apply,
    // which hands them to the GUI's native style (the GUI area adds that
    // style; until then the managed fields are the whole style).
    [Serializable]
    public partial class GUIStyle
    {
        [SerializeField]
        private string m_Name = "";

        public GUIStyle()
        {
        }

        public string name
        {
            get { return m_Name; }
            set { m_Name = value; }
        }

        public void Apply()
        {
        }
    }
}
