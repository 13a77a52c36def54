using System;

namespace ZorvaEngine
{
    // Something attached to a game object. The engine binds every component
    // handle it gives to scripts; behaviours and scripts derive from it.
    public partial class Component : Object
    {
        // The first component of T on the owning game object; null when there
        // is none or it is not a T.
        public T GetComponent<T>()
        {
            object found = GetComponent(typeof(T));
            return found is T ? (T)found : default(T);
        }

        // The engine builds the array with T as its element type.
        public T[] GetComponents<T>()
        {
            return (T[])GetComponentsWithCorrectReturnType(typeof(T));
        }
    }
}
