using System;
using System.Reflection;
using ZorvaEngine;

// The game scripts that the progress scripts talk to but this assembly does
// not hold (the settings keeper, the level controller, the game state and
// the unit kinds), reached by class and member name at run time: whichever
// loaded script assembly brings a class of that name serves.
internal static class GamePartners
{
    public const string KeeperClass = "PersistentSettings";
    public const string ControllerClass = "GameController";
    private const string CountersClass = "GameState";
    private const string UnitKindsClass = "PlacedUnit";

    private const BindingFlags InstanceMembers = BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic;
    private const BindingFlags StaticMembers = BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic;

    private static Func<int, string> kindNameOf;
    private static Action resetCounters;
    private static bool kindNamesMissingReported;

    // The hub of the owner's component of that script class. A missing
    // object or component raises the null-reference error.
    public static EventHub HubOf(GameObject owner, string className)
    {
        return (EventHub)ReadMember(owner.GetComponent(className), "hub");
    }

    // The keeper component on the object, or none.
    public static Component KeeperOn(GameObject owner)
    {
        return owner.GetComponent(KeeperClass);
    }

    // The keeper's chosen level, its level record (the object it shares with
    // the saved progress) and its own copy of the medals.
    public static int KeeperLevel(Component keeper)
    {
        return (int)ReadMember(keeper, "chosenLevel");
    }

    public static LevelRecord KeeperRecord(Component keeper)
    {
        return (LevelRecord)ReadMember(keeper, "stats");
    }

    public static MedalsHolder KeeperMedals(Component keeper)
    {
        return (MedalsHolder)ReadMember(keeper, "medals");
    }

    // Whether a unit-kind class is loaded; without one no board object is
    // kept (said once in the log).
    public static bool HasKindNames()
    {
        if (kindNameOf != null)
            return true;
        MethodInfo method = StaticMethod(UnitKindsClass, "KindName", new Type[] { typeof(int) });
        if (method == null)
        {
            if (!kindNamesMissingReported)
                Debug.LogError("Saved progress: no class " + UnitKindsClass + " with KindName (int) is loaded; board objects are not kept");
            kindNamesMissingReported = true;
            return false;
        }
        kindNameOf = (Func<int, string>)Delegate.CreateDelegate(typeof(Func<int, string>), method);
        return true;
    }

    // The name of board-object kind code 11 + k, the empty text for any
    // other code (and for every code without a unit-kind class).
    public static string KindNameOf(int kind)
    {
        return HasKindNames() ? kindNameOf(kind) : "";
    }

    // The game state's new-game reset: the level's start values, each
    // announced on the controller's hub.
    public static void ResetCounters()
    {
        if (resetCounters == null)
        {
            MethodInfo method = StaticMethod(CountersClass, "NewGame", Type.EmptyTypes);
            if (method == null)
            {
                Debug.LogError("Saved progress: no class " + CountersClass + " with NewGame () is loaded; the level's counters are not reset");
                return;
            }
            resetCounters = (Action)Delegate.CreateDelegate(typeof(Action), method);
        }
        resetCounters();
    }

    // A field of that name, else a property; none raises the null-reference error.
    private static object ReadMember(object owner, string name)
    {
        Type type = owner.GetType();
        FieldInfo field = type.GetField(name, InstanceMembers);
        if (field != null)
            return field.GetValue(owner);
        PropertyInfo property = type.GetProperty(name, InstanceMembers);
        if (property == null)
            throw new NullReferenceException(type.Name + " has no member " + name);
        return property.GetValue(owner, null);
    }

    private static MethodInfo StaticMethod(string className, string methodName, Type[] parameters)
    {
        foreach (Assembly assembly in AppDomain.CurrentDomain.GetAssemblies())
        {
            Type type = assembly.GetType(className, false);
            if (type == null)
                continue;
            MethodInfo method = type.GetMethod(methodName, StaticMembers, null, parameters, null);
            if (method != null)
                return method;
        }
        return null;
    }
}
