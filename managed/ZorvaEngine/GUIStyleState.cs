using System;

namespace ZorvaEngine
{
    // The background and text colour of one state of a style. A state that
    // belongs to a style hands every change to the style's native record.
    [Serializable]
    public sealed class GUIStyleState
    {
        [SerializeField]
        private Texture2D m_Background;
        [SerializeField]
        private Color m_TextColor = new Color(0, 0, 0, 1);
        [NonSerialized]
        internal GUIStyle m_Owner;

        public GUIStyleState()
        {
        }

        public Texture2D background
        {
            get { return m_Background; }
            set
            {
                m_Background = value;
                ApplyToOwner();
            }
        }

        public Color textColor
        {
            get { return m_TextColor; }
            set
            {
                m_TextColor = value;
                ApplyToOwner();
            }
        }

        // Copies the values, never the owner.
        internal void Assign(GUIStyleState other)
        {
            m_Background = other.m_Background;
            m_TextColor = other.m_TextColor;
            ApplyToOwner();
        }

        private void ApplyToOwner()
        {
            if (m_Owner != null)
                m_Owner.Apply();
        }
    }
}
