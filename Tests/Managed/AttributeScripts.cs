using System;
using ZorvaEngine;

// Class shapes for the attribute helper: the answers depend on how many
// dependency attributes a class has, on which class of the chain, and on
// whether the class sits directly below MonoBehaviour.
[ComponentDependency(typeof(Transform))]
public class OneDependency : MonoBehaviour
{
}

[ComponentDependency(typeof(Transform), typeof(MarkA))]
[ComponentDependency(typeof(MarkB), null, typeof(ActivityTrace))]
public class TwoDependencies : MonoBehaviour
{
}

// Inherits its base's three slots.
public class InheritsDependency : OneDependency
{
}

[ComponentDependency(typeof(ActivityTrace))]
public class AddsToInherited : OneDependency
{
}

public class NoDependency : MonoBehaviour
{
}

[ComponentDependency(typeof(MarkA), typeof(MarkB), typeof(ActivityTrace))]
public class NotABehaviour
{
}

[EditorScript]
public class EditorTool : MonoBehaviour
{
}

public class DerivedEditorTool : EditorTool
{
}

[EditorScript]
public class EditorNotABehaviour
{
}

// Adding Dependent adds Needed first; Needed cannot be removed while
// Dependent is there.
public class Needed : MonoBehaviour
{
    void Awake() { Trace.Add("Needed.Awake"); }
}

[ComponentDependency(typeof(Needed))]
public class Dependent : MonoBehaviour
{
    void Awake() { Trace.Add("Dependent.Awake"); }
}

public class AttributeProbe : MonoBehaviour
{
    static string Describe(Type[] types)
    {
        if (types == null)
            return "null";
        string[] names = new string[types.Length];
        for (int i = 0; i < types.Length; i++)
            names[i] = types[i] == null ? "null" : types[i].Name;
        return "[" + string.Join(",", names) + "]";
    }

    public void Ask()
    {
        foreach (Type type in new Type[] { typeof(OneDependency), typeof(TwoDependencies), typeof(InheritsDependency), typeof(AddsToInherited),
                                           typeof(NoDependency), typeof(NotABehaviour), typeof(MonoBehaviour), typeof(EditorTool),
                                           typeof(DerivedEditorTool), typeof(EditorNotABehaviour), null })
        {
            Trace.Add((type == null ? "null" : type.Name) + " " + Describe(AttributeHelperEngine.GetRequiredComponents(type)) + " " +
                      AttributeHelperEngine.CheckIsEditorScript(type));
        }
    }

    static GameObject s_Holder;

    public void AddDependent()
    {
        s_Holder = new GameObject("Holder");
        Component added = s_Holder.AddComponent(typeof(Dependent));
        Component[] all = s_Holder.GetComponents(typeof(Component));
        string names = "";
        foreach (Component c in all)
            names += c.GetType().Name + " ";
        Trace.Add(names.Trim() + " added:" + (added is Dependent));
    }

    public void RemoveNeeded()
    {
        DestroyImmediate(s_Holder.GetComponent(typeof(Needed)));
        Trace.Add("after needed:" + s_Holder.GetComponents(typeof(MonoBehaviour)).Length);
        DestroyImmediate(s_Holder.GetComponent(typeof(Dependent)));
        DestroyImmediate(s_Holder.GetComponent(typeof(Needed)));
        Trace.Add("after both:" + s_Holder.GetComponents(typeof(MonoBehaviour)).Length);
        DestroyImmediate(s_Holder);
    }
}
