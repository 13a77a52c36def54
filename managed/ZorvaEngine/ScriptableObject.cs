using System;

namespace ZorvaEngine
{
    // A script-defined data object: an engine object without a game object.
    public partial class ScriptableObject : Object
    {
        public void SetDirty()
        {
            INTERNAL_CALL_SetDirty(this);
        }

        public static ScriptableObject CreateInstance(Type type)
        {
            return CreateInstanceFromType(type);
        }

        public static T CreateInstance<T>() where T : ScriptableObject
        {
            return (T)CreateInstance(typeof(T));
        }
    }
}
