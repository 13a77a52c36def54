namespace ZorvaEngine
{
    // The screen's orientations, as the platform numbers its interface
    // orientations; 5 follows the device.
    public enum iPhoneScreenOrientation
    {
        Unknown = 0,
        Portrait = 1,
        PortraitFlipped = 2,
        HomeRight = 3,
        HomeLeft = 4,
        FollowDevice = 5,
    }

    // The device's screen settings, identity, reachability, generation and
    // location service.
    public sealed partial class iPhoneSettings
    {
        // Metres.
        public static void StartLocationServiceUpdates(float desiredAccuracy)
        {
            StartLocationServiceUpdates(desiredAccuracy, 10.0f);
        }

        public static void StartLocationServiceUpdates()
        {
            StartLocationServiceUpdates(10.0f, 10.0f);
        }
    }
}
