using System;

namespace ZorvaEngine
{
    // The component types a script needs on its game object; the engine adds
    // them before the script and refuses to remove them while it is there.
    // Unused slots are null.
    [AttributeUsage(AttributeTargets.Class, AllowMultiple = true)]
    public class ComponentDependencyAttribute : Attribute
    {
        internal Type m_FirstType;
        internal Type m_SecondType;
        internal Type m_ThirdType;

        public ComponentDependencyAttribute(Type a)
        {
            m_FirstType = a;
        }

        public ComponentDependencyAttribute(Type a, Type b)
        {
            m_FirstType = a;
            m_SecondType = b;
        }

        public ComponentDependencyAttribute(Type a, Type b, Type c)
        {
            m_FirstType = a;
            m_SecondType = b;
            m_ThirdType = c;
        }
    }

    // Marks a script class that belongs to the editor, not the game.
    public class EditorScriptAttribute : Attribute
    {
        public EditorScriptAttribute()
        {
        }
    }

    // The engine looks the next three up by name: a field kept out of the
    // inspector, a private field that is serialized, and a class whose
    // private fields all are.
    public class HideInInspector : Attribute
    {
        public HideInInspector()
        {
        }
    }

    public class SerializeField : Attribute
    {
        public SerializeField()
        {
        }
    }

    public class SerializePrivateVariables : Attribute
    {
        public SerializePrivateVariables()
        {
        }
    }

    // Attributes nothing in the player reads: two that carry a value and two
    // plain markers, kept so that scripts using them compile.
    public class ValueAttributeA : Attribute
    {
        private object m_Value;

        public ValueAttributeA(object value)
        {
            m_Value = value;
        }

        public object value
        {
            get { return m_Value; }
        }
    }

    public class ValueAttributeB : Attribute
    {
        private object m_Value;

        public ValueAttributeB(object value)
        {
            m_Value = value;
        }

        public object value
        {
            get { return m_Value; }
        }
    }

    public class MarkerAttributeA : Attribute
    {
        public MarkerAttributeA()
        {
        }
    }

    public class MarkerAttributeB : Attribute
    {
        public MarkerAttributeB()
        {
        }
    }
}
