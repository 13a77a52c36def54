namespace ZorvaEngine
{
    // One display mode: width, height and refresh rate, then a word the
    // engine writes 0.
    public struct Resolution
    {
        private int m_Width;
        private int m_Height;
        private int m_RefreshRate;
#pragma warning disable 169
        private int m_Reserved;
#pragma warning restore 169

        public int width
        {
            get { return m_Width; }
            set { m_Width = value; }
        }

        public int height
        {
            get { return m_Height; }
            set { m_Height = value; }
        }

        public int refreshRate
        {
            get { return m_RefreshRate; }
            set { m_RefreshRate = value; }
        }
    }

    // The platform's interface orientations, and turning with the device.
    public enum ScreenOrientation
    {
        Portrait = 1,
        PortraitFlipped = 2,
        HomeRight = 3,
        HomeLeft = 4,
        FollowDevice = 5,
    }

    // The screen: size, orientation requests, autorotation, display modes,
    // cursor flags and the sleep timeout.
    public sealed partial class Screen
    {
        public Screen()
        {
        }

        public static Resolution[] resolutionList
        {
            get { return resolutions; }
        }

        public static void SetResolution(int width, int height, bool fullscreen)
        {
            SetResolution(width, height, fullscreen, 0);
        }
    }
}
