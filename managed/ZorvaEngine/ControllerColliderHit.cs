namespace ZorvaEngine
{
    // A collider that a character controller touched while it moved; one
    // object is shared by every handler of that one message.
    public class ControllerColliderHit
    {
#pragma warning disable 649
        internal CharacterController m_Controller;
        internal Collider m_Collider;
        internal Vector3 m_Point;
        internal Vector3 m_Normal;
        internal Vector3 m_MoveDirection;
        internal float m_MoveLength;
        internal bool m_Push;
#pragma warning restore 649

        public ControllerColliderHit()
        {
        }

        public CharacterController controller { get { return m_Controller; } }
        public Collider collider { get { return m_Collider; } }
        public Rigidbody rigidbody { get { return m_Collider.attachedRigidbody; } }
        public GameObject gameObject { get { return m_Collider.gameObject; } }
        public Transform transform { get { return m_Collider.transform; } }
        public Vector3 point { get { return m_Point; } }
        public Vector3 normal { get { return m_Normal; } }
        public Vector3 moveDirection { get { return m_MoveDirection; } }
        public float moveLength { get { return m_MoveLength; } }
        // A flag for scripts: made false, never read by the engine.
        public bool push { get { return m_Push; } set { m_Push = value; } }
    }
}
