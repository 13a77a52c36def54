using System.Collections;

namespace ZorvaEngine
{
    // What a collision handler is told about the other object of a touching
    // pair. The engine makes one per handler call and keeps no reference to it.
    public class Collision : IEnumerable
    {
#pragma warning disable 649
        internal Vector3 m_RelativeVelocity;
        internal Rigidbody m_Rigidbody;
        internal Collider m_Collider;
        internal ContactPoint[] m_Contacts;
#pragma warning restore 649

        public Collision()
        {
        }

        // The other body's velocity minus the receiver's.
        public Vector3 relativeVelocity { get { return m_RelativeVelocity; } }
        public Vector3 relativeVelocityAlias { get { return m_RelativeVelocity; } }
        public Rigidbody rigidbody { get { return m_Rigidbody; } }
        public Collider collider { get { return m_Collider; } }

        public Transform transform
        {
            get { return m_Rigidbody != null ? m_Rigidbody.transform : m_Collider.transform; }
        }

        public GameObject gameObject
        {
            get { return m_Rigidbody != null ? m_Rigidbody.gameObject : m_Collider.gameObject; }
        }

        // The stored array itself: a script may keep or change it.
        public ContactPoint[] contacts { get { return m_Contacts; } }

        public IEnumerator GetEnumerator()
        {
            return m_Contacts.GetEnumerator();
        }

        public Vector3 zeroForce { get { return Vector3.zero; } }

        public Component otherComponent
        {
            get
            {
                if (m_Rigidbody != null)
                    return m_Rigidbody;
                return m_Collider;
            }
        }
    }
}
