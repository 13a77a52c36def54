using System;
using System.Diagnostics;
using System.Reflection;
using System.Text;

namespace ZorvaEngine
{
    // Turns script stack traces and exceptions into the text the engine's log
    // prints. The engine calls SetProjectFolder, ExtractStringFromExceptionInternal
    // and PostprocessStacktrace by name.
    public class StackTraceUtility
    {
        private const string LineSeparator = "\n";
        private const string TypeNameSeparator = ": ";
        private const string RethrowPrefix = "Rethrow as ";
        private const string NamespaceSeparator = ".";
        private const string MemberSeparator = ":";
        private const string ParameterOpening = "(";
        private const string ParameterSeparator = ", ";
        private const string ClosingMark = ")";
        // Ends with "(at " so that the engine can find a frame's file and line.
        private const string FilePrefix = " (at ";
        // Frames of the log itself never show a file.
        private const string ExcludedClassName = "Debug";
        private const string ExcludedClassNamespace = "ZorvaEngine";
        private static readonly string[] LibraryPrefixes =
        {
            "ZorvaEngine.",
            "ZorvaEditor.",
            "System.",
            "Microsoft.CSharp.",
            "Boo.Lang.",
            "ZorvaScript.Lang.Extension",
        };
        private const string UnmanagedFrameMark = "at <unknown> <";
        // The editor's frame that runs the player loop in its preview: it and
        // everything below it are the editor's, not the script's.
        private const string EndOfTraceMark = "at ZorvaEditor.PlayModeHost.RunPlayerLoopInPreview";
        private const string MethodEndMark = " [0x";
        private static readonly string[] WrapperMarks =
        {
            "(wrapper managed-to-native)",
            "(wrapper delegate-invoke)",
            "(wrapper delegate-end-invoke)",
        };
        private const string BracketOpening = "[";
        private const string BracketClosing = "]";
        private const string LineLead = "at ";
        private const string OffsetOpening = "[0x";
        private const string NoiseText = " in <filename unknown>:0 ";
        private const string OldFilePrefix = "  in ";

        private static string projectFolder;

        static StackTraceUtility()
        {
            projectFolder = "";
        }

        public StackTraceUtility()
        {
        }

        internal static void SetProjectFolder(string folder)
        {
            projectFolder = folder ?? "";
        }

        public static string ExtractStackTrace()
        {
            StackTrace trace = new StackTrace(1, true);
            return FormatStackTrace(trace);
        }

        private static bool IsLibraryFrame(object name)
        {
            string frame = (string)name;
            foreach (string prefix in LibraryPrefixes)
                if (frame.StartsWith(prefix))
                    return true;
            return false;
        }

        public static string ExceptionToString(object exception)
        {
            string message = "";
            string stackTrace = "";
            ExtractStringFromExceptionInternal(exception, out message, out stackTrace);
            return message + LineSeparator + stackTrace;
        }

        internal static void ExtractStringFromExceptionInternal(object exceptiono, out string message, out string stackTrace)
        {
            if (exceptiono == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with null exception");
            Exception exception = exceptiono as Exception;
            if (exception == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with an exception that was not of type System.Exception");

            StringBuilder builder = new StringBuilder(exception.StackTrace == null ? 512 : exception.StackTrace.Length * 2);
            message = "";
            string trace = "";
            while (exception != null)
            {
                if (trace.Length == 0)
                    trace = exception.StackTrace;
                else
                    trace = exception.StackTrace + LineSeparator + trace;

                string text = exception.GetType().Name;
                if (exception.Message != null && exception.Message.Trim().Length != 0)
                    text = text + TypeNameSeparator + exception.Message;
                message = text;

                if (exception.InnerException != null)
                    trace = RethrowPrefix + text + LineSeparator + trace;
                exception = exception.InnerException;
            }

            builder.Append(trace + LineSeparator);
            StackTrace current = new StackTrace(1, true);
            builder.Append(FormatStackTrace(current));
            stackTrace = builder.ToString();
        }

        internal static string PostprocessStacktrace(string oldString, bool stripEngineInternalInformation)
        {
            if (oldString == null)
                return String.Empty;

            string[] lines = oldString.Split('\n');
            StringBuilder builder = new StringBuilder(oldString.Length);
            for (int i = 0; i < lines.Length; i++)
                lines[i] = lines[i].Trim();

            for (int i = 0; i < lines.Length; i++)
            {
                string line = lines[i];
                if (line.Length == 0 || line[0] == '\n')
                    continue;
                if (line.StartsWith(UnmanagedFrameMark))
                    continue;
                if (stripEngineInternalInformation && line.StartsWith(EndOfTraceMark))
                    break;
                if (stripEngineInternalInformation && i < lines.Length - 1 && IsLibraryFrame(line))
                {
                    if (IsLibraryFrame(lines[i + 1]))
                        continue;
                    int methodEnd = line.IndexOf(MethodEndMark);
                    if (methodEnd != -1)
                        line = line.Substring(0, methodEnd);
                }
                if (line.IndexOf(WrapperMarks[0]) != -1 || line.IndexOf(WrapperMarks[1]) != -1 || line.IndexOf(WrapperMarks[2]) != -1)
                    continue;
                if (stripEngineInternalInformation && line.StartsWith(BracketOpening) && line.EndsWith(BracketClosing))
                    continue;
                if (line.StartsWith(LineLead))
                    line = line.Remove(0, 3);

                int offsetStart = line.IndexOf(OffsetOpening);
                if (offsetStart != -1)
                {
                    int offsetEnd = line.IndexOf(BracketClosing, offsetStart);
                    if (offsetEnd > offsetStart)
                        line = line.Remove(offsetStart, offsetEnd - offsetStart + 1);
                }

                line = line.Replace(NoiseText, "");
                // The class library refuses to replace an empty text, and
                // with no project folder there is nothing to remove.
                if (projectFolder.Length != 0)
                    line = line.Replace(projectFolder, "");
                line = line.Replace('\\', '/');

                int filePrefix = line.LastIndexOf(OldFilePrefix);
                if (filePrefix != -1)
                {
                    line = line.Remove(filePrefix, 5);
                    line = line.Insert(filePrefix, FilePrefix);
                    line = line.Insert(line.Length, ClosingMark);
                }

                builder.Append(line + LineSeparator);
            }
            return builder.ToString();
        }

        internal static string FormatStackTrace(StackTrace stackTrace)
        {
            StringBuilder builder = new StringBuilder(255);
            for (int i = 0; i < stackTrace.FrameCount; i++)
            {
                StackFrame frame = stackTrace.GetFrame(i);
                MethodBase method = frame.GetMethod();
                if (method == null)
                    continue;
                Type type = method.DeclaringType;
                if (type == null)
                    continue;

                string ns = type.Namespace;
                if (ns != null && ns.Length != 0)
                {
                    builder.Append(ns);
                    builder.Append(NamespaceSeparator);
                }
                builder.Append(type.Name);
                builder.Append(MemberSeparator);
                builder.Append(method.Name);
                builder.Append(ParameterOpening);

                ParameterInfo[] parameters = method.GetParameters();
                for (int j = 0; j < parameters.Length; j++)
                {
                    if (j != 0)
                        builder.Append(ParameterSeparator);
                    builder.Append(parameters[j].ParameterType.Name);
                }
                builder.Append(ClosingMark);

                string fileName = frame.GetFileName();
                if (fileName != null && !(type.Name == ExcludedClassName && type.Namespace == ExcludedClassNamespace))
                {
                    builder.Append(FilePrefix);
                    if (fileName.StartsWith(projectFolder))
                        fileName = fileName.Substring(projectFolder.Length, fileName.Length - projectFolder.Length);
                    builder.Append(fileName);
                    builder.Append(MemberSeparator);
                    builder.Append(frame.GetFileLineNumber().ToString());
                    builder.Append(ClosingMark);
                }
                builder.Append(LineSeparator);
            }
            return builder.ToString();
        }
    }
}
