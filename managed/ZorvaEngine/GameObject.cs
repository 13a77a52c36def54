using System;
using System.Collections.Generic;

namespace ZorvaEngine
{
    // A node of the scene: a transform and any number of components. The
    // subtree walks go down the transform hierarchy in child order.
    public partial class GameObject : Object
    {
        public GameObject()
        {
            Internal_CreateGameObject(this, null);
        }

        public GameObject(string name)
        {
            Internal_CreateGameObject(this, name);
        }

        // A component that cannot be added is logged by the engine and the
        // next one is tried.
        public GameObject(string name, params Type[] components)
        {
            Internal_CreateGameObject(this, name);
            int count = components.Length;
            for (int i = 0; i < count; i++)
                AddComponent(components[i]);
        }

        public GameObject gameObject
        {
            get { return this; }
        }

        // The first component of T; null when there is none or it is not a T.
        public T GetComponent<T>()
        {
            object found = GetComponent(typeof(T));
            return found is T ? (T)found : default(T);
        }

        public Component GetComponent(string type)
        {
            return GetComponentByName(type);
        }

        // The engine builds the array with T as its element type.
        public T[] GetComponents<T>()
        {
            return (T[])GetComponentsWithCorrectReturnType(typeof(T));
        }

        // Depth first, the first hit wins. An inactive game object's own
        // components are skipped, its descendants are still searched.
        public Component GetComponentInSubtree(Type type)
        {
            if (active)
            {
                Component own = GetComponent(type);
                if (own != null)
                    return own;
            }
            Transform ownTransform = transform;
            if (ownTransform != null)
            {
                foreach (Transform child in ownTransform)
                {
                    Component found = child.gameObject.GetComponentInSubtree(type);
                    if (found != null)
                        return found;
                }
            }
            return null;
        }

        public T GetComponentInSubtree<T>()
        {
            object found = GetComponentInSubtree(typeof(T));
            return found is T ? (T)found : default(T);
        }

        public Component[] GetComponentsInSubtree(Type type)
        {
            return GetComponentsInSubtree(type, false);
        }

        // In pre-order: a game object's own components before its children's.
        public Component[] GetComponentsInSubtree(Type type, bool includeInactive)
        {
            List<Component> found = new List<Component>();
            CollectComponentsInSubtree(type, found, includeInactive);
            return found.ToArray();
        }

        public T[] GetComponentsInSubtree<T>(bool includeInactive)
        {
            List<Component> found = new List<Component>();
            CollectComponentsInSubtree(typeof(T), found, includeInactive);
            T[] result = new T[found.Count];
            for (int i = 0; i < result.Length; i++)
                result[i] = (T)(object)found[i];
            return result;
        }

        public T[] GetComponentsInSubtree<T>()
        {
            return GetComponentsInSubtree<T>(false);
        }

        private void CollectComponentsInSubtree(Type type, List<Component> found, bool includeInactive)
        {
            if (includeInactive || active)
                found.AddRange(GetComponents(type));
            Transform ownTransform = transform;
            if (ownTransform != null)
            {
                foreach (Transform child in ownTransform)
                    child.gameObject.CollectComponentsInSubtree(type, found, includeInactive);
            }
        }

        public Component AddComponent(Type componentType)
        {
            return Internal_AddComponentWithType(componentType);
        }

        public T AddComponent<T>()
        {
            object added = AddComponent(typeof(T));
            return added is T ? (T)added : default(T);
        }

        // The deepest descendants are switched first, this game object last.
        public void SetActiveInSubtree(bool state)
        {
            foreach (Transform child in transform)
                child.gameObject.SetActiveInSubtree(state);
            active = state;
        }

        public static GameObject FindByTag(string tag)
        {
            return FindGameObjectWithTag(tag);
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
