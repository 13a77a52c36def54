using System;
using System.Collections.Generic;

namespace ZorvaEngine
{
    // What the engine asks about a script class's attributes, by name: the
    // components it needs and whether it is an editor script. Both walk the
    // class and its bases up to, not including, MonoBehaviour, reading each
    // class's own attributes only.
    public class AttributeHelperEngine
    {
        public AttributeHelperEngine()
        {
        }

        // A class directly below MonoBehaviour with one dependency attribute
        // gets its three slots as written, nulls included; every other case
        // the non-null types of every attribute, the class's own first. Null
        // when there are none.
        public static Type[] GetRequiredComponents(Type klass)
        {
            List<Type> list = null;
            while (klass != null && klass != typeof(MonoBehaviour))
            {
                object[] attrs = klass.GetCustomAttributes(typeof(ComponentDependencyAttribute), false);
                for (int i = 0; i < attrs.Length; i++)
                {
                    ComponentDependencyAttribute dependency = (ComponentDependencyAttribute)attrs[i];
                    if (list == null && attrs.Length == 1 && klass.BaseType == typeof(MonoBehaviour))
                        return new Type[] { dependency.m_FirstType, dependency.m_SecondType, dependency.m_ThirdType };
                    if (list == null)
                        list = new List<Type>();
                    if (dependency.m_FirstType != null)
                        list.Add(dependency.m_FirstType);
                    if (dependency.m_SecondType != null)
                        list.Add(dependency.m_SecondType);
                    if (dependency.m_ThirdType != null)
                        list.Add(dependency.m_ThirdType);
                }
                klass = klass.BaseType;
            }
            if (list == null)
                return null;
            return list.ToArray();
        }

        // Nothing in the player calls it.
        public static bool CheckIsEditorScript(Type klass)
        {
            while (klass != null && klass != typeof(MonoBehaviour))
            {
                if (klass.GetCustomAttributes(typeof(EditorScriptAttribute), false).Length != 0)
                    return true;
                klass = klass.BaseType;
            }
            return false;
        }
    }
}
