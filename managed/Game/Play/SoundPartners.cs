using System;
using System.Collections.Generic;
using System.Reflection;
using ZorvaEngine;

// Members of engine objects that the scripts' side of the engine does not
// declare yet (the sound source's play-on-awake flag, volume, clip, playing
// state, play and stop, which the countdown and the goal alarm use), reached
// by class and member name at run time on whatever object is given: a class
// that has them serves. A member the object's class lacks is said once in
// the log and reads as none; no object (a controller without a sound
// source) reads as none too. An error raised inside a member passes to the
// caller as it was raised.
internal static class SoundPartners
{
    private const BindingFlags AnyMember = BindingFlags.Instance | BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic;

    private static readonly Dictionary<string, Type> types = new Dictionary<string, Type>();
    // Each class's member of a name, found once (none when it has none).
    private static readonly Dictionary<string, MemberInfo> members = new Dictionary<string, MemberInfo>();
    private static readonly Dictionary<string, bool> reported = new Dictionary<string, bool>();

    public static Type Find(string className)
    {
        Type found;
        if (types.TryGetValue(className, out found))
            return found;
        foreach (Assembly assembly in AppDomain.CurrentDomain.GetAssemblies())
        {
            found = assembly.GetType(className, false);
            if (found != null)
                break;
        }
        if (found == null)
        {
            Report("no class " + className + " is loaded");
            return null;
        }
        types[className] = found;
        return found;
    }

    // A field, else a property, of the object, or of the class when the
    // target is a class name.
    public static object Get(object target, string name)
    {
        object owner;
        Type type = TypeOf(target, out owner);
        if (type == null)
            return null;
        MemberInfo member = Member(type, name);
        FieldInfo field = member as FieldInfo;
        if (field != null)
            return field.GetValue(owner);
        PropertyInfo property = member as PropertyInfo;
        if (property != null && property.CanRead)
            return property.GetValue(owner, null);
        Report(type.Name + " has no member " + name);
        return null;
    }

    public static void Set(object target, string name, object value)
    {
        object owner;
        Type type = TypeOf(target, out owner);
        if (type == null)
            return;
        MemberInfo member = Member(type, name);
        FieldInfo field = member as FieldInfo;
        PropertyInfo property = member as PropertyInfo;
        try
        {
            if (field != null)
                field.SetValue(owner, value);
            else if (property != null && property.CanWrite)
                property.SetValue(owner, value, null);
            else
                Report(type.Name + " has no member " + name + " to set");
        }
        catch (TargetInvocationException e)
        {
            throw e.InnerException;
        }
    }

    // A field, else a property, of the name.
    private static MemberInfo Member(Type type, string name)
    {
        string key = type.AssemblyQualifiedName + "::" + name;
        MemberInfo member;
        if (members.TryGetValue(key, out member))
            return member;
        member = type.GetField(name, AnyMember);
        if (member == null)
            member = type.GetProperty(name, AnyMember);
        members[key] = member;
        return member;
    }

    public static object Call(object target, string name, params object[] args)
    {
        object owner;
        Type type = TypeOf(target, out owner);
        if (type == null)
            return null;
        for (Type t = type; t != null; t = t.BaseType)
        {
            foreach (MethodInfo method in t.GetMethods(AnyMember | BindingFlags.DeclaredOnly))
            {
                if (method.Name != name || method.GetParameters().Length != args.Length)
                    continue;
                try
                {
                    return method.Invoke(owner, args);
                }
                catch (TargetInvocationException e)
                {
                    throw e.InnerException;
                }
            }
        }
        Report(type.Name + " has no operation " + name + " of " + args.Length + " arguments");
        return null;
    }

    public static bool Flag(object target, string name)
    {
        object value = Get(target, name);
        return value is bool && (bool)value;
    }

    public static int Int(object target, string name, int otherwise)
    {
        object value = Get(target, name);
        return value is int ? (int)value : otherwise;
    }

    // A target given as a text names a class and its static members.
    private static Type TypeOf(object target, out object owner)
    {
        owner = null;
        string className = target as string;
        if (className != null)
            return Find(className);
        if (target == null)
            return null;
        owner = target;
        return target.GetType();
    }

    private static void Report(string what)
    {
        if (reported.ContainsKey(what))
            return;
        reported[what] = true;
        Debug.LogError("Sound source: " + what);
    }
}
