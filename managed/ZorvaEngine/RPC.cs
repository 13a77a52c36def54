using System;

namespace ZorvaEngine
{
    // Marks a script method that remote procedure calls may run.
    [AttributeUsage(AttributeTargets.Method, AllowMultiple = true)]
    public sealed class RPC : Attribute
    {
    }
}
