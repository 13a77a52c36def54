namespace ZorvaEngine
{
    // The network session: servers, connections, players, networked
    // instances, buffered calls, groups and the session's settings.
    public sealed partial class Network
    {
        public static NetworkConnectionError InitializeServer(int connections, int listenPort)
        {
            return Internal_InitializeServerDeprecated(connections, listenPort);
        }

        public static NetworkConnectionError Connect(string IP, int remotePort)
        {
            return Internal_ConnectToSingleIP(IP, remotePort, 0, "");
        }

        public static NetworkConnectionError Connect(string IP, int remotePort, string password)
        {
            return Internal_ConnectToSingleIP(IP, remotePort, 0, password);
        }

        public static NetworkConnectionError Connect(string[] IPs, int remotePort)
        {
            return Internal_ConnectToIPs(IPs, remotePort, 0, "");
        }

        public static NetworkConnectionError Connect(string[] IPs, int remotePort, string password)
        {
            return Internal_ConnectToIPs(IPs, remotePort, 0, password);
        }

        public static NetworkConnectionError Connect(string GUID)
        {
            return Internal_ConnectToGuid(GUID, "");
        }

        public static NetworkConnectionError Connect(string GUID, string password)
        {
            return Internal_ConnectToGuid(GUID, password);
        }

        // By GUID when the host uses NAT and has one; otherwise by its addresses and port.
        public static NetworkConnectionError Connect(HostData hostData)
        {
            return Connect(hostData, "");
        }

        public static NetworkConnectionError Connect(HostData hostData, string password)
        {
            if (hostData == null)
                throw new System.NullReferenceException();
            if (hostData.useNat && !string.IsNullOrEmpty(hostData.guid))
                return Connect(hostData.guid, password);
            return Connect(hostData.ip, hostData.port, password);
        }

        public static NetworkConnectionError Connect(string IP, int remotePort, int localPort)
        {
            return Internal_ConnectToSingleIP(IP, remotePort, localPort, "");
        }

        public static NetworkConnectionError Connect(string[] IPs, int remotePort, int localPort)
        {
            return Internal_ConnectToIPs(IPs, remotePort, localPort, "");
        }

        public static void Disconnect()
        {
            Disconnect(200);
        }

        public static void CloseConnection(NetworkPlayer target, bool sendDisconnectionNotification)
        {
            CloseConnection(target.index, sendDisconnectionNotification);
        }

        public static NetworkPlayer player
        {
            get { return new NetworkPlayer(Internal_GetPlayer()); }
        }

        public static double time
        {
            get
            {
                double t;
                Internal_GetTime(out t);
                return t;
            }
        }

        public static int GetAveragePing(NetworkPlayer player)
        {
            return GetAveragePing(player.index);
        }

        public static int GetLastPing(NetworkPlayer player)
        {
            return GetLastPing(player.index);
        }

        public static NetworkViewID AllocateViewID()
        {
            NetworkViewID viewID;
            Internal_AllocateViewID(out viewID);
            return viewID;
        }

        public static Object Instantiate(Object prefab, Vector3 position, Quaternion rotation, int group)
        {
            return INTERNAL_CALL_Instantiate(prefab, ref position, ref rotation, group);
        }

        public static void Destroy(NetworkViewID viewID)
        {
            INTERNAL_CALL_Destroy(ref viewID);
        }

        // The object's network view's ID; an object without one is an error.
        public static void Destroy(GameObject gameObject)
        {
            if (gameObject == null)
                return;
            NetworkView view = gameObject.networkView;
            if (view == null)
            {
                Debug.LogError("Couldn't destroy game object because no network view is attached to it.");
                return;
            }
            Destroy(view.viewID);
        }

        public static void DestroyPlayerObjects(NetworkPlayer playerID)
        {
            DestroyPlayerObjects(playerID.index);
        }

        public static void RemoveRPCs(NetworkPlayer playerID)
        {
            Internal_RemoveRPCs(playerID.index, NetworkViewID.unassigned, 0xFFFFFFFF);
        }

        public static void RemoveRPCs(NetworkPlayer playerID, int group)
        {
            Internal_RemoveRPCs(playerID.index, NetworkViewID.unassigned, 1u << group);
        }

        public static void RemoveRPCs(NetworkViewID viewID)
        {
            Internal_RemoveRPCs(-1, viewID, 0xFFFFFFFF);
        }

        public static void RemoveRPCsInGroup(int group)
        {
            Internal_RemoveRPCs(-1, NetworkViewID.unassigned, 1u << group);
        }

        private static void Internal_RemoveRPCs(int playerIndex, NetworkViewID viewID, uint channelMask)
        {
            INTERNAL_CALL_Internal_RemoveRPCs(playerIndex, ref viewID, channelMask);
        }

        public static void SetSendingEnabled(int group, bool enabled)
        {
            Internal_SetSendingGlobal(group, enabled);
        }

        public static void SetSendingEnabled(NetworkPlayer player, int group, bool enabled)
        {
            Internal_SetSendingSpecific(player.index, group, enabled);
        }

        public static void SetReceivingEnabled(NetworkPlayer player, int group, bool enabled)
        {
            SetReceivingEnabled(player.index, group, enabled);
        }

        public static ConnectionTesterStatus TestConnection()
        {
            return TestConnection(false);
        }
    }
}
