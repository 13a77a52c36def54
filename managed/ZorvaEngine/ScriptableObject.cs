using System;
using System.Runtime.CompilerServices;

namespace ZorvaEngine
{
    // A script-defined data object: an engine object without a game object.
    public class ScriptableObject : Object
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern ScriptableObject();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern ScriptableObject CreateInstance(string className);

        public static ScriptableObject CreateInstance(Type type)
        {
            return CreateInstanceFromType(type);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern ScriptableObject CreateInstanceFromType(Type type);

        public static T CreateInstance<T>() where T : ScriptableObject
        {
            return (T)CreateInstance(typeof(T));
        }
    }
}
