using System;

namespace ZorvaEngine
{
    // The text-editing settings a skin carries.
    [Serializable]
    public sealed partial class GUISettings
    {
        [SerializeField]
        bool m_DoubleClickSelectsWord = true;
        [SerializeField]
        bool m_TripleClickSelectsLine = true;
        [SerializeField]
        Color m_CursorColor = Color.white;
        // Below 0: the platform's own speed.
        [SerializeField]
        float m_CursorFlashSpeed = -1;
        [SerializeField]
        Color m_SelectionColor = new Color(0.5f, 0.5f, 1.0f);

        public bool doubleClickSelectsWord
        {
            get { return m_DoubleClickSelectsWord; }
            set { m_DoubleClickSelectsWord = value; }
        }

        public bool tripleClickSelectsLine
        {
            get { return m_TripleClickSelectsLine; }
            set { m_TripleClickSelectsLine = value; }
        }

        public Color cursorColor
        {
            get { return m_CursorColor; }
            set { m_CursorColor = value; }
        }

        // Seconds of one blink; 0 keeps the cursor on.
        public float cursorFlashSpeed
        {
            get { return m_CursorFlashSpeed >= 0 ? m_CursorFlashSpeed : Internal_GetCursorFlashSpeed(); }
            set { m_CursorFlashSpeed = value; }
        }

        public Color selectionColor
        {
            get { return m_SelectionColor; }
            set { m_SelectionColor = value; }
        }
    }
}
