using System;

namespace ZorvaEngine
{
    // Whether a message must find a receiver. The engine takes the value and
    // does not act on it.
    public enum SendMessageOptions
    {
        ReceiverRequired = 0,
        ReceiverOptional = 1,
    }

    // Something attached to a game object. The engine binds every component
    // handle it gives to scripts; behaviours and scripts derive from it. Most
    // members are the owning game object's, reached inside the engine or
    // through the game object's own members.
    public partial class Component : Object
    {
        // Components are made by the engine, never by a constructor.
        public Component()
        {
        }

        // The first component of T on the owning game object; null when there
        // is none or it is not a T.
        public T GetComponent<T>()
        {
            object found = GetComponent(typeof(T));
            return found is T ? (T)found : default(T);
        }

        // By engine or script class name.
        public Component GetComponent(string type)
        {
            return gameObject.GetComponent(type);
        }

        // The engine builds the array with T as its element type.
        public T[] GetComponents<T>()
        {
            return (T[])GetComponentsWithCorrectReturnType(typeof(T));
        }

        public Component GetComponentInSubtree(Type type)
        {
            return gameObject.GetComponentInSubtree(type);
        }

        // The engine finds only instances of T, so the cast never fails.
        public T GetComponentInSubtree<T>()
        {
            return (T)(object)GetComponentInSubtree(typeof(T));
        }

        public Component[] GetComponentsInSubtree(Type type)
        {
            return GetComponentsInSubtree(type, false);
        }

        public Component[] GetComponentsInSubtree(Type type, bool includeInactive)
        {
            return gameObject.GetComponentsInSubtree(type, includeInactive);
        }

        public T[] GetComponentsInSubtree<T>(bool includeInactive)
        {
            return gameObject.GetComponentsInSubtree<T>(includeInactive);
        }

        public T[] GetComponentsInSubtree<T>()
        {
            return GetComponentsInSubtree<T>(false);
        }

        public void SendMessageUpwards(string methodName, object value)
        {
            SendMessageUpwards(methodName, value, SendMessageOptions.ReceiverRequired);
        }

        public void SendMessageUpwards(string methodName)
        {
            SendMessageUpwards(methodName, null, SendMessageOptions.ReceiverRequired);
        }

        public void SendMessageUpwards(string methodName, SendMessageOptions options)
        {
            SendMessageUpwards(methodName, null, options);
        }

        public void SendMessage(string methodName, object value)
        {
            SendMessage(methodName, value, SendMessageOptions.ReceiverRequired);
        }

        public void SendMessage(string methodName)
        {
            SendMessage(methodName, null, SendMessageOptions.ReceiverRequired);
        }

        public void SendMessage(string methodName, SendMessageOptions options)
        {
            SendMessage(methodName, null, options);
        }

        public void BroadcastMessage(string methodName, object value)
        {
            BroadcastMessage(methodName, value, SendMessageOptions.ReceiverRequired);
        }

        public void BroadcastMessage(string methodName)
        {
            BroadcastMessage(methodName, null, SendMessageOptions.ReceiverRequired);
        }

        public void BroadcastMessage(string methodName, SendMessageOptions options)
        {
            BroadcastMessage(methodName, null, options);
        }
    }
}
