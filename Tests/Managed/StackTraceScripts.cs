using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.CompilerServices;
using ZorvaEngine;

// Real traces of this runtime through the engine's stack-trace utility.
// Lines the golden tests name carry a "// line:<name>" mark.
public class StackTraceProbe : MonoBehaviour
{
    static readonly Type Utility = typeof(StackTraceUtility);

    static object Invoke(string method, params object[] args)
    {
        MethodInfo found = Utility.GetMethod(method, BindingFlags.Static | BindingFlags.NonPublic | BindingFlags.Public);
        try
        {
            return found.Invoke(null, args); // line:invoke
        }
        catch (TargetInvocationException e)
        {
            throw e.InnerException;
        }
    }

    static string Postprocess(string trace)
    {
        return (string)Invoke("PostprocessStacktrace", trace, true);
    }

    // "message" then "trace" as the engine gets them, the trace processed.
    static void Report(string name, Exception exception)
    {
        object[] args = { exception, null, null };
        Invoke("ExtractStringFromExceptionInternal", args); // line:report
        Trace.Add(name + ".message=" + args[1]);
        Trace.Add(name + ".trace=" + Postprocess((string)args[2]));
    }

    [MethodImpl(MethodImplOptions.NoInlining)]
    static void ThrowInner()
    {
        throw new InvalidOperationException("inner failed"); // line:inner
    }

    [MethodImpl(MethodImplOptions.NoInlining)]
    static void WrapInner()
    {
        try
        {
            ThrowInner(); // line:wrap-call
        }
        catch (Exception e)
        {
            throw new ArgumentException("outer failed", e); // line:wrap
        }
    }

    [MethodImpl(MethodImplOptions.NoInlining)]
    static void Rethrow()
    {
        try
        {
            ThrowInner(); // line:rethrow-call
        }
        catch (Exception)
        {
            throw; // line:rethrow
        }
    }

    [MethodImpl(MethodImplOptions.NoInlining)]
    public static void Target()
    {
        throw new NotSupportedException(); // line:target
    }

    public void Exceptions()
    {
        try
        {
            ThrowInner(); // line:plain-call
        }
        catch (Exception e)
        {
            Report("plain", e); // line:plain-report
        }
        try
        {
            WrapInner(); // line:outer-call
        }
        catch (Exception e)
        {
            Report("outer", e); // line:outer-report
        }
        try
        {
            Rethrow(); // line:rethrown-call
        }
        catch (Exception e)
        {
            Report("rethrown", e); // line:rethrown-report
        }
        try
        {
            typeof(StackTraceProbe).GetMethod("Target").Invoke(null, null); // line:wrapper-call
        }
        catch (Exception e)
        {
            Report("wrapper", e); // line:wrapper-report
        }
        Report("unthrown", new Exception("   ")); // line:unthrown
    }

    // The current stack from inside a comparison the class library calls:
    // its frames form a run of library frames.
    public void LibraryRun()
    {
        List<int> numbers = new List<int> { 2, 1 };
        string formatted = null;
        numbers.Sort((a, b) => // line:sort
        {
            if (formatted == null)
                formatted = StackTraceUtility.ExtractStackTrace(); // line:library
            return a.CompareTo(b);
        });
        Trace.Add("raw=" + formatted);
        Trace.Add("processed=" + Postprocess(formatted));
    }

    public void Crafted()
    {
        string[] inputs =
        {
            "  at Game.Board.Place () [0x00012] in C:\\src\\Game\\Board.cs:14 ",
            "  at Game.Board.Place () [0x00012 in /src/Game/Board.cs:14 ",
            "  at <unknown> <0xffffffff>\n  at Game.Board.Tick () [0x00000] in <filename unknown>:0 \n",
            "[0x01]\nkept\n  at (wrapper delegate-invoke) <Module>.invoke_void()\nat ZorvaEditor.PlayModeHost.RunPlayerLoopInPreview ()\nafter",
            "\n\n \n",
            "",
            null,
        };
        for (int i = 0; i < inputs.Length; i++)
            Trace.Add(i + "=" + Postprocess(inputs[i]).Replace("\n", "\\n"));
    }

    // An exception logged before the project folder is set, or with an empty
    // data path: the folder is empty.
    public void EmptyProjectFolder(string previous)
    {
        Invoke("SetProjectFolder", "");
        try
        {
            Trace.Add("empty=" + Postprocess("  at Game.Board.Place () [0x00012] in /src/Game/Board.cs:14 ").Replace("\n", "\\n"));
            Trace.Add("formatted=" + (StackTraceUtility.ExtractStackTrace().Length > 0));
        }
        catch (Exception e)
        {
            Trace.Add("raised " + e.GetType().Name);
        }
        Invoke("SetProjectFolder", "/src/");
        Trace.Add("set=" + Postprocess("  at Game.Board.Place () [0x00012] in /src/Game/Board.cs:14 ").Replace("\n", "\\n"));
        Invoke("SetProjectFolder", previous);
    }

    public void Failures()
    {
        foreach (object bad in new object[] { null, "not an exception" })
        {
            try
            {
                Invoke("ExtractStringFromExceptionInternal", bad, null, null);
            }
            catch (Exception e)
            {
                Trace.Add(e.GetType().Name + ":" + e.Message.Length);
            }
        }
        try
        {
            Invoke("IsLibraryFrame", 5);
        }
        catch (Exception e)
        {
            Trace.Add(e.GetType().Name);
        }
        string text = StackTraceUtility.ExceptionToString(new FormatException("bad"));
        // Message, separator, then the formatted stack of the caller.
        Trace.Add("toString=" + text.Substring(0, text.IndexOf("ZorvaEngine.")).Replace("\n", "\\n") +
                  text.Contains("StackTraceProbe:Failures() (at "));
    }

    // Every fixed text's length, by field, in declaration order.
    public void FixedTextLengths()
    {
        foreach (FieldInfo field in Utility.GetFields(BindingFlags.Static | BindingFlags.NonPublic))
        {
            object value = field.GetValue(null);
            if (value is string && field.Name != "projectFolder")
                Trace.Add(field.Name + "=" + ((string)value).Length);
            else if (value is string[])
                foreach (string text in (string[])value)
                    Trace.Add(field.Name + "=" + text.Length);
        }
    }

    // An exception that leaves the script for the native caller.
    [MethodImpl(MethodImplOptions.NoInlining)]
    public static void ThrowToCaller(string text)
    {
        throw new InvalidOperationException(text); // line:to-caller
    }
}
