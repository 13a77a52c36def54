using System.Runtime.CompilerServices;

namespace ZorvaEngine
{
    // The type of a log message as the central log computes it from its mode bits.
    public enum LogType
    {
        Error = 0,
        Assert = 1,
        Warning = 2,
        Log = 3,
        Exception = 4,
    }

    // The player's platform; this player always reports 8.
    public enum PlayerPlatform
    {
        IPhonePlayer = 8,
    }

    // The priority of the engine's loading thread, passed through unchanged.
    public enum ThreadPriority
    {
        Low = 0,
        BelowNormal = 1,
        Normal = 2,
        High = 4,
    }

    // How the internet can be reached.
    public enum InternetAccess
    {
        NotReachable = 0,
        ReachableViaCarrierDataNetwork = 1,
        ReachableViaLocalAreaNetwork = 2,
    }

    // The device's language as the engine numbers it.
    public enum UserLanguage
    {
        Afrikaans = 0,
        Arabic,
        Basque,
        Belarusian,
        Bulgarian,
        Catalan,
        Chinese,
        Czech,
        Danish,
        Dutch,
        English,
        Estonian,
        Faroese,
        Finnish,
        French,
        German,
        Greek,
        Hebrew,
        Hungarian,
        Icelandic,
        Indonesian,
        Italian,
        Japanese,
        Korean,
        Latvian,
        Lithuanian,
        Norwegian,
        Polish,
        Portuguese,
        Romanian,
        Russian,
        SerboCroatian,
        Slovak,
        Slovenian,
        Spanish,
        Swedish,
        Thai,
        Turkish,
        Ukrainian,
        Vietnamese,
        Unknown,
    }

    // The player as a whole.
    public sealed class Application
    {
        public delegate void LogHandler(string message, string stackTrace, LogType type);

        private static LogHandler s_LogHandler;

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Quit();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CancelQuit();

        // Every level load goes through one call: by index with a null name,
        // by name with index -1.
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern AsyncOperation LoadLevelAsync(string monoLevelName, int index, bool additive, bool mustCompleteNextFrame);

        public static void LoadLevel(int index)
        {
            LoadLevelAsync(null, index, false, true);
        }

        public static void LoadLevel(string name)
        {
            LoadLevelAsync(name, -1, false, true);
        }

        public static AsyncOperation LoadLevelAsync(int index)
        {
            return LoadLevelAsync(null, index, false, false);
        }

        public static AsyncOperation LoadLevelAsync(string levelName)
        {
            return LoadLevelAsync(levelName, -1, false, false);
        }

        public static AsyncOperation LoadLevelAdditiveAsync(int index)
        {
            return LoadLevelAsync(null, index, true, false);
        }

        public static AsyncOperation LoadLevelAdditiveAsync(string levelName)
        {
            return LoadLevelAsync(levelName, -1, true, false);
        }

        public static void LoadLevelAdditive(int index)
        {
            LoadLevelAsync(null, index, true, true);
        }

        public static void LoadLevelAdditive(string name)
        {
            LoadLevelAsync(name, -1, true, true);
        }

        public static extern bool isLoadingLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool CanStreamedLevelBeLoadedByName(string levelName);

        public static bool CanStreamedLevelBeLoaded(string levelName)
        {
            return CanStreamedLevelBeLoadedByName(levelName);
        }

        public static extern int loadedLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public static extern string loadedLevelName
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public static extern int levelCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GetStreamProgressForLevel(int levelIndex);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool CanStreamedLevelBeLoaded(int levelIndex);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CaptureScreenshot(string filename);

        public static extern bool runInBackground
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DontDestroyOnLoad(Object mono);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int GetBuildZorvaVersion();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int GetNumericZorvaVersion(string version);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void OpenURL(string url);

        public static extern int targetFrameRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern UserLanguage systemLanguage
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public static extern ThreadPriority backgroundLoadingPriority
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern InternetAccess internetReachability
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public static extern bool isPlaying
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public static extern bool isEditor
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public static extern bool isWebPlayer
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public static bool isPlayer
        {
            get { return !isEditor; }
        }

        public static extern PlayerPlatform platform
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public static extern string dataPath
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public static extern string persistentDataPath
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public static extern string temporaryCachePath
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // The hosting page's texts, kept in the player settings.
        public static extern string srcValue
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public static extern string absoluteURL
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public static string dataURL
        {
            get { return absoluteURL; }
        }

        public static extern int streamedBytes
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GetStreamProgressForLevelByName(string levelName);

        public static float GetStreamProgressForLevel(string levelName)
        {
            return GetStreamProgressForLevelByName(levelName);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_ExternalCall(string script);

        public static extern string zorvaVersion
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public static extern bool webSecurityEnabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public static extern string webSecurityHostUrl
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void CommitSuicide(int mode);

        // Registers the handler for messages logged on the main thread.
        public static void SetLogHandler(LogHandler handler)
        {
            s_LogHandler = handler;
            SetLogCallbackDefined(handler != null, false);
        }

        // Registers the handler for messages logged on any thread.
        public static void SetLogHandlerThreaded(LogHandler handler)
        {
            s_LogHandler = handler;
            SetLogCallbackDefined(handler != null, true);
        }

        // Called by the engine, by name, for every message of the central log
        // while a handler is registered.
        private static void CallLogCallback(string message, string stackTrace, LogType type)
        {
            LogHandler handler = s_LogHandler;
            if (handler != null)
                handler(message, stackTrace, type);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void SetLogCallbackDefined(bool defined, bool threaded);
    }
}
