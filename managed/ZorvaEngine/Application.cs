using System;
using System.Collections;
using System.Globalization;
using System.Text;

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
    public sealed partial class Application
    {
        public delegate void LogHandler(string message, string stackTrace, LogType type);

        private static LogHandler s_LogHandler;

        // The script texts of values passed to the hosting page.
        private const string ScriptNull = "null";
        private const string ArgumentSeparator = ", ";
        private const string ListOpening = "Array.of (";
        private const string ListClosing = ")";
        private const string QuoteCharLiteral = "\"\\\"\"";
        // In this order: a backslash added by a later escape must not be escaped again.
        private static readonly string[,] StringEscapes =
        {
            { "\\", "\\\\" },
            { "\n", "\\n" },
            { "\"", "\\\"" },
        };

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

        public static bool CanStreamedLevelBeLoaded(string levelName)
        {
            return CanStreamedLevelBeLoadedByName(levelName);
        }

        public static bool isPlayer
        {
            get { return !isEditor; }
        }

        public static string dataURL
        {
            get { return absoluteURL; }
        }

        public static float GetStreamProgressForLevel(string levelName)
        {
            return GetStreamProgressForLevelByName(levelName);
        }

        // Calls a function of the hosting page with the arguments as script values.
        public static void ExternalCall(string functionName, params object[] args)
        {
            StringBuilder call = new StringBuilder();
            call.Append(functionName);
            call.Append('(');
            int count = args.Length;
            for (int i = 0; i < count; i++)
            {
                if (i != 0)
                    call.Append(ArgumentSeparator);
                call.Append(ToScriptLiteral(args[i]));
            }
            call.Append(')');
            call.Append(';');
            Internal_ExternalCall(call.ToString());
        }

        // Runs a statement in the hosting page.
        public static void ExternalScript(string script)
        {
            if (script.Length > 0 && script[script.Length - 1] != ';')
                script += ';';
            Internal_ExternalCall(script);
        }

        private static string ToScriptLiteral(object value)
        {
            if (value == null)
                return ScriptNull;
            if (value is string)
                return QuotedString((string)value);
            if (value is int || value is short || value is uint || value is ushort || value is byte)
                return value.ToString();
            if (value is float)
                return ((float)value).ToString(NumberFormatInfo.InvariantInfo);
            if (value is double)
                return ((double)value).ToString(NumberFormatInfo.InvariantInfo);
            if (value is char)
            {
                char c = (char)value;
                // Any other char goes through the string escapes, so that a
                // backslash or a line break still gives a valid literal.
                return c == '"' ? QuoteCharLiteral : QuotedString(c.ToString());
            }
            IList list = value as IList;
            if (list != null)
            {
                StringBuilder text = new StringBuilder();
                text.Append(ListOpening);
                for (int i = 0; i < list.Count; i++)
                {
                    if (i != 0)
                        text.Append(ArgumentSeparator);
                    text.Append(ToScriptLiteral(list[i]));
                }
                text.Append(ListClosing);
                return text.ToString();
            }
            return ToScriptLiteral(value.ToString());
        }

        private static string QuotedString(string text)
        {
            for (int i = 0; i < StringEscapes.GetLength(0); i++)
                text = text.Replace(StringEscapes[i, 0], StringEscapes[i, 1]);
            return "\"" + text + "\"";
        }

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
    }
}
