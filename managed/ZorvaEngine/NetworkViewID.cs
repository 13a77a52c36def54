namespace ZorvaEngine
{
    // A network view's identity: level prefix, ID and kind (1 a scene ID);
    // unassigned is all three zero.
    public partial struct NetworkViewID
    {
#pragma warning disable 649
        private int a;
        private int b;
        private int c;
#pragma warning restore 649

        public bool isMine
        {
            get { return INTERNAL_CALL_Internal_IsMine(ref this); }
        }

        public NetworkPlayer owner
        {
            get
            {
                NetworkPlayer player;
                INTERNAL_CALL_Internal_GetOwner(ref this, out player);
                return player;
            }
        }

        public override string ToString()
        {
            return INTERNAL_CALL_Internal_GetString(ref this);
        }

        public override int GetHashCode()
        {
            return a ^ b ^ c;
        }

        public override bool Equals(object other)
        {
            if (!(other is NetworkViewID))
                return false;
            NetworkViewID rhs = (NetworkViewID)other;
            return INTERNAL_CALL_Internal_Compare(ref this, ref rhs);
        }

        public static bool operator ==(NetworkViewID lhs, NetworkViewID rhs)
        {
            return INTERNAL_CALL_Internal_Compare(ref lhs, ref rhs);
        }

        public static bool operator !=(NetworkViewID lhs, NetworkViewID rhs)
        {
            return !INTERNAL_CALL_Internal_Compare(ref lhs, ref rhs);
        }
    }
}
