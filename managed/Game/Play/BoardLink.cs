using System;
using System.Collections.Generic;
using System.Reflection;
using ZorvaEngine;

// The board's scripts that the level controller drives (the map grid, the
// level maps, the wave tables, the wave spawner's operations, the level
// start routine and the projectile pool), reached by class and member name
// at run time: whichever loaded script assembly brings a class of that name
// serves. A class or member that no loaded assembly has is said once in
// the log, and the step that needs it does nothing; an error raised inside
// a member passes to the caller as it was raised.
internal static class BoardLink
{
    public const string GridClass = "MapGrid";
    public const string MapsClass = "LevelMaps";
    public const string TablesClass = "WaveTables";
    public const string StartRoutineClass = "LevelStartRoutine";

    private const BindingFlags AnyMember = BindingFlags.Instance | BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic;

    private static readonly Dictionary<string, Type> types = new Dictionary<string, Type>();
    private static readonly Dictionary<string, MethodInfo> methods = new Dictionary<string, MethodInfo>();
    private static readonly Dictionary<string, bool> reported = new Dictionary<string, bool>();

    // The first loaded class of that name, or none.
    public static Type Find(string className)
    {
        Type found;
        if (types.TryGetValue(className, out found) && found != null)
            return found;
        found = null;
        foreach (Assembly assembly in AppDomain.CurrentDomain.GetAssemblies())
        {
            found = assembly.GetType(className, false);
            if (found != null)
                break;
        }
        if (found != null)
            types[className] = found;
        else
            Report("no class " + className + " is loaded");
        return found;
    }

    // A new object of the class made with no arguments, or none.
    public static object New(string className)
    {
        Type type = Find(className);
        if (type == null)
            return null;
        try
        {
            return Activator.CreateInstance(type);
        }
        catch (TargetInvocationException e)
        {
            throw e.InnerException;
        }
    }

    // The level start routine over the controller and the count: the
    // class's constructor of two arguments, an int and the controller, in
    // whichever order it takes them.
    public static System.Collections.IEnumerator NewStartRoutine(GameController owner, int count)
    {
        Type type = Find(StartRoutineClass);
        if (type == null)
            return null;
        foreach (ConstructorInfo constructor in type.GetConstructors())
        {
            ParameterInfo[] parameters = constructor.GetParameters();
            if (parameters.Length != 2)
                continue;
            object[] args = new object[2];
            bool fits = true;
            for (int i = 0; i < 2; ++i)
            {
                Type p = parameters[i].ParameterType;
                if (p == typeof(int))
                    args[i] = count;
                else if (p.IsAssignableFrom(typeof(GameController)))
                    args[i] = owner;
                else
                    fits = false;
            }
            if (!fits || args[0] == null || args[1] == null || args[0].GetType() == args[1].GetType())
                continue;
            try
            {
                return (System.Collections.IEnumerator)constructor.Invoke(args);
            }
            catch (TargetInvocationException e)
            {
                throw e.InnerException;
            }
        }
        Report(StartRoutineClass + " has no constructor of a count and the controller");
        return null;
    }

    // An instance method of the target's class; none, or a target of none,
    // answers none.
    public static object Call(object target, string name, params object[] args)
    {
        if (target == null)
            return null;
        return Invoke(target.GetType(), target, name, args);
    }

    public static object CallStatic(string className, string name, params object[] args)
    {
        Type type = Find(className);
        if (type == null)
            return null;
        return Invoke(type, null, name, args);
    }

    public static bool CallBool(object target, string name, params object[] args)
    {
        object answer = Call(target, name, args);
        return answer is bool && (bool)answer;
    }

    // A field, else a property, of the target (or of the class, for a
    // static member when the target is a type).
    public static object Get(object target, string name)
    {
        Type type = target as Type ?? target.GetType();
        object owner = target is Type ? null : target;
        FieldInfo field = type.GetField(name, AnyMember);
        if (field != null)
            return field.GetValue(owner);
        PropertyInfo property = type.GetProperty(name, AnyMember);
        if (property != null && property.CanRead)
            return property.GetValue(owner, null);
        Report(type.Name + " has no member " + name);
        return null;
    }

    public static void Set(object target, string name, object value)
    {
        Type type = target as Type ?? target.GetType();
        object owner = target is Type ? null : target;
        FieldInfo field = type.GetField(name, AnyMember);
        if (field != null)
        {
            field.SetValue(owner, value);
            return;
        }
        PropertyInfo property = type.GetProperty(name, AnyMember);
        if (property != null && property.CanWrite)
        {
            property.SetValue(owner, value, null);
            return;
        }
        Report(type.Name + " has no member " + name + " to set");
    }

    // The level's number of waves, kept by the wave tables; 0 without them.
    public static int WaveCount()
    {
        Type tables = Find(TablesClass);
        if (tables == null)
            return 0;
        object count = Get(tables, "WaveCount");
        return count is int ? (int)count : 0;
    }

    public static void SetWaveCount(int count)
    {
        Type tables = Find(TablesClass);
        if (tables != null)
            Set(tables, "WaveCount", count);
    }

    private static object Invoke(Type type, object target, string name, object[] args)
    {
        MethodInfo method = MethodOf(type, name, args.Length);
        if (method == null)
            return null;
        try
        {
            return method.Invoke(target, args);
        }
        catch (TargetInvocationException e)
        {
            throw e.InnerException;
        }
    }

    private static MethodInfo MethodOf(Type type, string name, int argumentCount)
    {
        string key = type.FullName + "::" + name + "/" + argumentCount;
        MethodInfo method;
        if (methods.TryGetValue(key, out method))
            return method;
        for (Type t = type; t != null && method == null; t = t.BaseType)
        {
            foreach (MethodInfo candidate in t.GetMethods(AnyMember | BindingFlags.DeclaredOnly))
            {
                if (candidate.Name == name && candidate.GetParameters().Length == argumentCount)
                {
                    method = candidate;
                    break;
                }
            }
        }
        if (method == null)
        {
            Report(type.Name + " has no method " + name + " of " + argumentCount + " arguments");
            return null;
        }
        methods[key] = method;
        return method;
    }

    private static void Report(string what)
    {
        if (reported.ContainsKey(what))
            return;
        reported[what] = true;
        Debug.LogError("Level controller: " + what + "; the step that needs it does nothing");
    }
}
