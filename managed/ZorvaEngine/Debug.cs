using System.IO;
using System.Text;

namespace ZorvaEngine
{
    // The scripts' door into the engine's central log.
    public sealed partial class Debug
    {
        // Logged by Log when it is given null.
        private const string NullMessage = "Null";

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

        // A line from start to start + direction.
        public static void DrawDirection(Vector3 start, Vector3 direction, Color color, float duration)
        {
            DrawLine(start, start + direction, color, duration);
        }

        public static void DrawDirection(Vector3 start, Vector3 direction, Color color)
        {
            DrawDirection(start, direction, color, 0.0f);
        }

        public static void DrawDirection(Vector3 start, Vector3 direction)
        {
            DrawDirection(start, direction, Color.white, 0.0f);
        }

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
    }

    // A text writer that prints everything written to it on the engine's
    // console; installed as the class library's console output.
    public partial class ZorvaLogWriter : TextWriter
    {
        public ZorvaLogWriter()
        {
        }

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
