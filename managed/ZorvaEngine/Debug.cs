using System.IO;
using System.Runtime.CompilerServices;
using System.Text;

namespace ZorvaEngine
{
    // The scripts' door into the engine's central log.
    public sealed class Debug
    {
        // Logged by Log when it is given null.
        private const string NullMessage = "Null";

        // Debug lines are not shown on this player: the engine ignores them.
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_DrawLine(ref Vector3 start, ref Vector3 end, ref Color color, float duration);

        public static void DrawLine(Vector3 start, Vector3 end, Color color, float duration)
        {
            INTERNAL_CALL_DrawLine(ref start, ref end, ref color, duration);
        }

        public static void DrawLine(Vector3 start, Vector3 end, Color color)
        {
            float duration = 0.0f;
            INTERNAL_CALL_DrawLine(ref start, ref end, ref color, duration);
        }

        public static void DrawLine(Vector3 start, Vector3 end)
        {
            Color color = Color.white;
            float duration = 0.0f;
            INTERNAL_CALL_DrawLine(ref start, ref end, ref color, duration);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Break();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DebugBreak();

        // Level 0 plain message, 1 warning, anything else an error.
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Log(int level, string message, Object context);

        public static void Log(object message)
        {
            Internal_Log(0, message != null ? message.ToString() : NullMessage, null);
        }

        public static void Log(object message, Object context)
        {
            Internal_Log(0, message != null ? message.ToString() : NullMessage, context);
        }

        public static void LogError(object message)
        {
            Internal_Log(2, message.ToString(), null);
        }

        public static void LogError(object message, Object context)
        {
            Internal_Log(2, message.ToString(), context);
        }

        public static void LogWarn(object message)
        {
            Internal_Log(1, message.ToString(), null);
        }

        public static void LogWarn(object message, Object context)
        {
            Internal_Log(1, message.ToString(), context);
        }

        public static extern bool isDebugBuild
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }
    }

    // A text writer that prints everything written to it on the engine's
    // console; installed as the class library's console output.
    public class ZorvaLogWriter : TextWriter
    {
        public ZorvaLogWriter()
        {
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void WriteStringToZorvaLog(string text);

        public static void Install()
        {
            System.Console.SetOut(new ZorvaLogWriter());
        }

        public override Encoding Encoding
        {
            get { return Encoding.UTF8; }
        }

        public override void Write(char value)
        {
            WriteStringToZorvaLog(value.ToString());
        }

        public override void Write(string s)
        {
            WriteStringToZorvaLog(s);
        }
    }

    internal class ScriptConsoleSetup
    {
        public static void Run()
        {
            ZorvaLogWriter.Install();
        }
    }
}
