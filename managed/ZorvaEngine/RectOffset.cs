using System;

namespace ZorvaEngine
{
    // Distances from the four edges of a rectangle. One that belongs to a
    // style hands every change to the style's native record.
    [Serializable]
    public sealed class RectOffset
    {
        [SerializeField]
        private int m_Left;
        [SerializeField]
        private int m_Right;
        [SerializeField]
        private int m_Top;
        [SerializeField]
        private int m_Bottom;
        [NonSerialized]
        internal GUIStyle m_Owner;

        public RectOffset()
        {
        }

        public RectOffset(int left, int right, int top, int bottom)
        {
            m_Left = left;
            m_Right = right;
            m_Top = top;
            m_Bottom = bottom;
        }

        public int left
        {
            get { return m_Left; }
            set
            {
                m_Left = value;
                ApplyToOwner();
            }
        }

        public int right
        {
            get { return m_Right; }
            set
            {
                m_Right = value;
                ApplyToOwner();
            }
        }

        public int top
        {
            get { return m_Top; }
            set
            {
                m_Top = value;
                ApplyToOwner();
            }
        }

        public int bottom
        {
            get { return m_Bottom; }
            set
            {
                m_Bottom = value;
                ApplyToOwner();
            }
        }

        public int horizontal
        {
            get { return m_Left + m_Right; }
        }

        public int vertical
        {
            get { return m_Top + m_Bottom; }
        }

        // Copies the values, never the owner.
        internal void Assign(RectOffset other)
        {
            m_Left = other.m_Left;
            m_Right = other.m_Right;
            m_Top = other.m_Top;
            m_Bottom = other.m_Bottom;
            ApplyToOwner();
        }

        public Rect Add(Rect rect)
        {
            return new Rect(rect.x - m_Left, rect.y - m_Top, rect.width + m_Left + m_Right, rect.height + m_Top + m_Bottom);
        }

        public Rect Remove(Rect rect)
        {
            return new Rect(rect.x + m_Left, rect.y + m_Top, rect.width - m_Left - m_Right, rect.height - m_Top - m_Bottom);
        }

        public override string ToString()
        {
            return string.Format("RectOffset (l:{0} r:{1} t:{2} b:{3})", m_Left, m_Right, m_Top, m_Bottom);
        }

        private void ApplyToOwner()
        {
            if (m_Owner != null)
                m_Owner.Apply();
        }
    }
}
