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

    // The player as a whole.
    public sealed class Application
    {
        public delegate void LogHandler(string message, string stackTrace, LogType type);

        private static LogHandler s_LogHandler;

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
