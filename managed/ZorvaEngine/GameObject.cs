using System;

namespace ZorvaEngine
{
    // A node of the scene that holds components.
    public partial class GameObject : Object
    {
        // The first component of T; null when there is none or it is not a T.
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
