namespace ZorvaEngine
{
    // A connected player by its index: 0 the server, -1 none.
    public partial struct NetworkPlayer
    {
        internal int index;

        public NetworkPlayer(string ip, int port)
        {
            Debug.LogError("Not yet implemented");
            index = 0;
        }

        internal NetworkPlayer(int playerIndex)
        {
            index = playerIndex;
        }

        private bool IsLocal { get { return index == Internal_GetPlayerIndex(); } }

        public string ipAddress
        {
            get { return IsLocal ? Internal_GetLocalIP() : Internal_GetIPAddress(index); }
        }

        public int port
        {
            get { return IsLocal ? Internal_GetLocalPort() : Internal_GetPort(index); }
        }

        public string guid
        {
            get { return IsLocal ? Internal_GetLocalGUID() : Internal_GetGUID(index); }
        }

        public string externalIP
        {
            get { return Internal_GetExternalIP(); }
        }

        public int externalPort
        {
            get { return Internal_GetExternalPort(); }
        }

        internal static NetworkPlayer unassigned
        {
            get { return new NetworkPlayer(-1); }
        }

        public override string ToString()
        {
            return index.ToString();
        }

        public override int GetHashCode()
        {
            return index.GetHashCode();
        }

        public override bool Equals(object other)
        {
            if (!(other is NetworkPlayer))
                return false;
            return ((NetworkPlayer)other).index == index;
        }

        public static bool operator ==(NetworkPlayer lhs, NetworkPlayer rhs)
        {
            return lhs.index == rhs.index;
        }

        public static bool operator !=(NetworkPlayer lhs, NetworkPlayer rhs)
        {
            return lhs.index != rhs.index;
        }
    }
}
