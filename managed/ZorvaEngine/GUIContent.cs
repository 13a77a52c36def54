using System;

namespace ZorvaEngine
{
    // What a control shows: a text, an image and a tooltip.
    [Serializable]
    public class GUIContent
    {
        [SerializeField]
        private string m_Text = "";
        [SerializeField]
        private Texture m_Image;
        [SerializeField]
        private string m_Tooltip = "";

        // Shared instances the controls fill for one call; a later call of the
        // same kind overwrites them.
        private static readonly GUIContent s_Text = new GUIContent();
        private static readonly GUIContent s_Image = new GUIContent();
        private static readonly GUIContent s_TextImage = new GUIContent();

        public static GUIContent none = new GUIContent("");

        public GUIContent()
        {
        }

        public GUIContent(string text)
        {
            m_Text = text;
        }

        public GUIContent(Texture image)
        {
            m_Image = image;
        }

        public GUIContent(string text, Texture image)
        {
            m_Text = text;
            m_Image = image;
        }

        public GUIContent(string text, string tooltip)
        {
            m_Text = text;
            m_Tooltip = tooltip;
        }

        public GUIContent(Texture image, string tooltip)
        {
            m_Image = image;
            m_Tooltip = tooltip;
        }

        public GUIContent(string text, Texture image, string tooltip)
        {
            m_Text = text;
            m_Image = image;
            m_Tooltip = tooltip;
        }

        public GUIContent(GUIContent src)
        {
            m_Text = src.m_Text;
            m_Image = src.m_Image;
            m_Tooltip = src.m_Tooltip;
        }

        public string text
        {
            get { return m_Text; }
            set { m_Text = value; }
        }

        public Texture image
        {
            get { return m_Image; }
            set { m_Image = value; }
        }

        public string tooltip
        {
            get { return m_Tooltip; }
            set { m_Tooltip = value; }
        }

        // The control-ID hint of a content: 0 without a text.
        internal int GetHash()
        {
            if (string.IsNullOrEmpty(m_Text))
                return 0;
            return m_Text.GetHashCode() * 37;
        }

        internal static GUIContent TempText(string t)
        {
            s_Text.m_Text = t;
            return s_Text;
        }

        internal static GUIContent TempImage(Texture i)
        {
            s_Image.m_Image = i;
            return s_Image;
        }

        internal static GUIContent TempTextImage(string t, Texture i)
        {
            s_TextImage.m_Text = t;
            s_TextImage.m_Image = i;
            return s_TextImage;
        }

        internal static GUIContent[] TempArray(string[] texts)
        {
            GUIContent[] contents = new GUIContent[texts.Length];
            for (int i = 0; i < texts.Length; ++i)
                contents[i] = new GUIContent(texts[i]);
            return contents;
        }

        internal static GUIContent[] TempArray(Texture[] images)
        {
            GUIContent[] contents = new GUIContent[images.Length];
            for (int i = 0; i < images.Length; ++i)
                contents[i] = new GUIContent(images[i]);
            return contents;
        }
    }
}
