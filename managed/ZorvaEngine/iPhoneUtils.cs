namespace ZorvaEngine
{
    public enum iPhoneMovieControlMode
    {
        // The platform's full playback controls.
        Full = 0,
        Minimal = 1,
        // No controls; a touch on the screen ends the movie.
        CancelOnTouch = 2,
        Hidden = 3,
    }

    // The platform's scaling modes.
    public enum iPhoneMovieScalingMode
    {
        None = 0,
        AspectFit = 1,
        AspectFill = 2,
        Fill = 3,
    }

    // Full-screen movies, from a file of the application or a URL, and vibration.
    public sealed partial class iPhoneUtils
    {
        // A relative path is in the bundle's "Data/Raw/" folder.
        public static void PlayMovie(string path, Color bgColor, iPhoneMovieControlMode controlMode,
                                     iPhoneMovieScalingMode scalingMode)
        {
            INTERNAL_CALL_PlayMovie(path, ref bgColor, controlMode, scalingMode);
        }

        public static void PlayMovie(string path, Color bgColor, iPhoneMovieControlMode controlMode)
        {
            PlayMovie(path, bgColor, controlMode, iPhoneMovieScalingMode.AspectFit);
        }

        public static void PlayMovie(string path, Color bgColor)
        {
            PlayMovie(path, bgColor, iPhoneMovieControlMode.Full, iPhoneMovieScalingMode.AspectFit);
        }

        public static void PlayMovieURL(string url, Color bgColor, iPhoneMovieControlMode controlMode,
                                        iPhoneMovieScalingMode scalingMode)
        {
            INTERNAL_CALL_PlayMovieURL(url, ref bgColor, controlMode, scalingMode);
        }

        public static void PlayMovieURL(string url, Color bgColor, iPhoneMovieControlMode controlMode)
        {
            PlayMovieURL(url, bgColor, controlMode, iPhoneMovieScalingMode.AspectFit);
        }

        public static void PlayMovieURL(string url, Color bgColor)
        {
            PlayMovieURL(url, bgColor, iPhoneMovieControlMode.Full, iPhoneMovieScalingMode.AspectFit);
        }
    }
}
