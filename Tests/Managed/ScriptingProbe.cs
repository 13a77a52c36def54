using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.Serialization;
using ZorvaEngine;

// A value type with an instance internal call of its own, as the generated
// bindings declare them for the engine's value types.
public struct ProbeValue
{
    public float a;
    public float b;
    public float c;
    public float d;

    // Returns the sum of the fields and adds 10 to a.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern float SumAndBump();
}

// Internal calls the scripting-utility tests register themselves, and
// managed values those tests inspect.
public static class ScriptingProbe
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern void Raise(int which, string text);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern string RoundTrip(string text);

    // The sum the value's own call returned, then the value's first field.
    public static string ValueReceiver()
    {
        ProbeValue value = new ProbeValue();
        value.a = 1.0f;
        value.b = 2.0f;
        value.c = 3.0f;
        value.d = 4.0f;
        float sum = value.SumAndBump();
        return ((int)sum).ToString() + "," + ((int)value.a).ToString();
    }

    // The exception a raise produced, as "Full.TypeName:message".
    public static string RaiseAndCatch(int which, string text)
    {
        try
        {
            Raise(which, text);
        }
        catch (Exception e)
        {
            return e.GetType().FullName + ":" + e.Message;
        }
        return "not raised";
    }

    public static List<int> MakeList()
    {
        return new List<int>();
    }

    public static Exception Nested()
    {
        try
        {
            try
            {
                throw new ArgumentException("inner");
            }
            catch (Exception inner)
            {
                throw new InvalidOperationException("outer", inner);
            }
        }
        catch (Exception e)
        {
            return e;
        }
    }

    public static Exception WithoutMessage()
    {
        return new SpacedException("   ");
    }

    public static string HResults()
    {
        SerializationInfo info = new SerializationInfo(typeof(ZorvaException), new FormatterConverter());
        info.AddValue("ClassName", "ZorvaException");
        info.AddValue("Message", "kept");
        info.AddValue("InnerException", null, typeof(Exception));
        info.AddValue("HelpURL", null, typeof(string));
        info.AddValue("StackTraceString", null, typeof(string));
        info.AddValue("RemoteStackTraceString", null, typeof(string));
        info.AddValue("RemoteStackIndex", 0);
        info.AddValue("ExceptionMethod", null, typeof(string));
        info.AddValue("HResult", unchecked((int)0x80131501));
        info.AddValue("Source", null, typeof(string));
        Exception serialized = new SerializedZorvaException(info, new StreamingContext());
        return new ZorvaException("m").HResult.ToString("X8") + "|" + new ZorvaException().HResult.ToString("X8") + "|" +
               new EngineExceptionC("m", null).HResult.ToString("X8") + "|" + serialized.HResult.ToString("X8");
    }

    class SerializedZorvaException : ZorvaException
    {
        public SerializedZorvaException(SerializationInfo info, StreamingContext context) : base(info, context) { }
    }
}

public class SpacedException : Exception
{
    public SpacedException(string message) : base(message) { }
}
