using System.Collections;

namespace ZorvaEngine
{
    // A component that can be switched on and off.
    public partial class Behaviour : Component
    {
    }

    // Base of every script that lives on a game object. The engine creates
    // and binds script components itself; one made with new by a script stays
    // unbound and compares equal to null.
    public partial class MonoBehaviour : Behaviour
    {
        public void CancelInvoke()
        {
            Internal_CancelInvokeAll();
        }

        public bool IsInvoking()
        {
            return Internal_IsInvokingAll();
        }

        public Coroutine StartCoroutine(IEnumerator routine)
        {
            return StartCoroutine_Auto(routine);
        }

        public Coroutine StartCoroutine(string methodName)
        {
            return StartCoroutine(methodName, null);
        }

        public static void WriteLog(object message)
        {
            Debug.Log(message);
        }
    }
}
