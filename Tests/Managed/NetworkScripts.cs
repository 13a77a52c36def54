using System;
using System.Collections;
using System.Globalization;
using System.Reflection;
using System.Runtime.InteropServices;
using ZorvaEngine;

// Texts the network scripts trace with; floats and vectors as the player's
// network run writes them (PlayerNetworkText).
public static class NetText
{
    public static string Of(float v)
    {
        return PlayerNetworkText.Of(v);
    }

    public static string Of(Vector3 v)
    {
        return PlayerNetworkText.Of(v);
    }

    public static string Of(Quaternion q)
    {
        return PlayerNetworkText.Of(q);
    }

    public static string Of(double v)
    {
        return v.ToString("R", CultureInfo.InvariantCulture);
    }

    // Time stamp, sender and the view found by the record's ID (or "none").
    public static string Of(NetworkMessageInfo info)
    {
        NetworkView view = info.networkView;
        return Of(info.timestamp) + " " + info.sender + " " + (view == null ? "none" : view.gameObject.name);
    }
}

// RPC declarations of every kind the packer writes and some it refuses;
// each traces what arrived.
public class RPCDeclarations : MonoBehaviour
{
    [RPC]
    void TakeInt(int a)
    {
        Trace.Add("TakeInt " + a);
    }

    [RPC]
    void TakeIntInfo(int a, NetworkMessageInfo info)
    {
        Trace.Add("TakeIntInfo " + a + " " + NetText.Of(info));
    }

    [RPC]
    void TakeInfoFirst(NetworkMessageInfo info, int a)
    {
        Trace.Add("TakeInfoFirst " + a);
    }

    [RPC]
    void TakeEverything(bool b, int i, float f, NetworkPlayer p, NetworkViewID v, Vector3 w, Quaternion q)
    {
        Trace.Add("TakeEverything " + b + " " + i + " " + NetText.Of(f) + " " + p + " " + v + " " + NetText.Of(w) + " " +
                  NetText.Of(q));
    }

    [RPC]
    void TakeString(string s)
    {
        Trace.Add("TakeString " + s.Length + " " + (s.Length <= 16 ? s : s.Substring(0, 4)));
    }

    [RPC]
    void TakeBytes(byte[] bytes)
    {
        Trace.Add("TakeBytes " + bytes.Length + " [" + string.Join(",", Array.ConvertAll(bytes, b => b.ToString())) + "]");
    }

    [RPC]
    void TakeVector(Vector3 v)
    {
        Trace.Add("TakeVector " + NetText.Of(v));
    }

    [RPC]
    void TakeColor(Color c)
    {
        Trace.Add("TakeColor");
    }

    [RPC]
    void TakeLong(long x)
    {
        Trace.Add("TakeLong");
    }

    [RPC]
    void TakeInts(int[] x)
    {
        Trace.Add("TakeInts");
    }

    void NotMarked(int a)
    {
        Trace.Add("NotMarked");
    }

    // Runs as a coroutine when called by the network.
    [RPC]
    IEnumerator Steps(int n)
    {
        Trace.Add("Steps " + n);
        yield return null;
        Trace.Add("Steps after a frame");
    }
}

// Two scripts on one object with the same call: the first refuses 1.
public class SharedCallFirst : MonoBehaviour
{
    [RPC]
    void Shared(int a)
    {
        Trace.Add("first " + a);
        if (a == 1)
            throw new InvalidOperationException("the first script refuses 1");
    }
}

public class SharedCallSecond : MonoBehaviour
{
    [RPC]
    void Shared(int a)
    {
        Trace.Add("second " + a);
    }
}

// The same name over another parameter list.
public class SharedCallOther : MonoBehaviour
{
    [RPC]
    void Shared(string a)
    {
        Trace.Add("other " + a);
    }
}

// The argument lists the RPC check table supplies, by name.
public static class RPCArgumentCases
{
    public static object[] Arguments(string which)
    {
        NetworkViewID three = GameObject.Find("view three").networkView.viewID;
        switch (which)
        {
            case "one int": return new object[] { 7 };
            case "none": return new object[0];
            case "two ints": return new object[] { 1, 2 };
            case "null": return new object[] { null };
            case "a float for an int": return new object[] { 7.0f };
            case "a quaternion for a vector": return new object[] { Quaternion.identity };
            case "a colour": return new object[] { Color.red };
            case "a long": return new object[] { 7L };
            case "an int array": return new object[] { new int[] { 1, 2 } };
            case "an info supplied": return new object[] { 7, new NetworkMessageInfo() };
            case "an int for a leading info": return new object[] { 7 };
            case "three bytes": return new object[] { new byte[] { 1, 2, 250 } };
            case "no bytes": return new object[] { new byte[0] };
            case "everything":
                return new object[] { true, -2, 0.5f, Network.connections[1], three, new Vector3(1, 2, 3),
                                      new Quaternion(0, 0, 0.6f, 0.8f) };
            case "a short string": return new object[] { "hello" };
            case "a long string": return new object[] { new string('x', 5000) };
            case "an empty string": return new object[] { "" };
        }
        throw new ArgumentException(which);
    }
}

// A script whose state is its fields, serialised in one pass; it traces
// the pass's direction and record and keeps the stream for later.
public class StreamedState : MonoBehaviour
{
    public static BitStream s_Kept;

    public bool flag = true;
    public int count = -5;
    public float speed = 0.25f;
    public Vector3 where = new Vector3(1, 2, 3);
    public Quaternion turn = new Quaternion(0, 0.6f, 0, 0.8f);
    public char letter = 'Z';
    public short small = -300;
    public NetworkPlayer who;
    public NetworkViewID other;
    public string label = "state";

    void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
    {
        s_Kept = stream;
        Trace.Add((stream.isWriting ? "write " : "read ") + stream.isReading + " " + NetText.Of(info.timestamp) + " " +
                  info.sender + " " + (info.networkView == null ? "none" : info.networkView.gameObject.name));
        stream.Serialize(ref flag);
        stream.Serialize(ref count);
        stream.Serialize(ref speed);
        stream.Serialize(ref where);
        stream.Serialize(ref turn);
        stream.Serialize(ref letter);
        stream.Serialize(ref small);
        stream.Serialize(ref who);
        stream.Serialize(ref other);
        stream.Serialize(ref label);
        if (stream.isReading)
            Trace.Add("values " + flag + " " + count + " " + NetText.Of(speed) + " " + NetText.Of(where) + " " +
                      NetText.Of(turn) + " " + letter + " " + small + " " + who + " " + other + " " + label);
    }

    public double[] SetSpeed(double[] arguments)
    {
        speed = (float)arguments[0];
        return new double[0];
    }

    public double[] Vary(double[] arguments)
    {
        flag = false;
        count = 123456;
        speed = -1.5f;
        where = new Vector3(4, 5, 6);
        turn = new Quaternion(0.6f, 0, 0, 0.8f);
        letter = 'q';
        small = 77;
        label = "moved on";
        return new double[0];
    }

    public double[] SetOther(double[] arguments)
    {
        other = Network.AllocateViewID();
        who = Network.connections[0];
        return new double[0];
    }

    // Every member of a stream outside its pass raises.
    public static double[] UseKeptStream(double[] unused)
    {
        BitStream kept = s_Kept;
        int i = 0;
        float f = 0;
        bool b = false;
        string s = "";
        Vector3 v = Vector3.zero;
        NetworkViewID id = NetworkViewID.unassigned;
        Trace.Add("kept " + CurveChecks.Raised(() => i = kept.isReading ? 1 : 0) + " " + CurveChecks.Raised(() => kept.Serialize(ref i)) +
                  " " + CurveChecks.Raised(() => kept.Serialize(ref f)) + " " + CurveChecks.Raised(() => kept.Serialize(ref b)) + " " +
                  CurveChecks.Raised(() => kept.Serialize(ref s)) + " " + CurveChecks.Raised(() => kept.Serialize(ref v)) + " " +
                  CurveChecks.Raised(() => kept.Serialize(ref id)));
        return new double[0];
    }
}

// The record an instantiated copy is woken with.
public class InstantiateProbe : MonoBehaviour
{
    void OnNetworkInstantiate(NetworkMessageInfo info)
    {
        Trace.Add("OnNetworkInstantiate " + NetText.Of(info.timestamp) + " " + info.sender + " " +
                  (info.networkView == null ? "none" : info.networkView.gameObject.name));
    }
}

// Checks of the networking classes in a session the test started: the
// manager is a server with players 1 and 2. A check traces nothing when it
// holds and one line naming what differs when it does not; each group ends
// with "<group>: done".
public static class NetworkChecks
{
    static void Expect(string what, object actual, object expected)
    {
        string a = Convert.ToString(actual, CultureInfo.InvariantCulture);
        string e = Convert.ToString(expected, CultureInfo.InvariantCulture);
        if (a != e)
            Trace.Add(what + " = " + a + ", expected " + e);
    }

    static NetworkViewID MakeID(int prefix, int id, int type)
    {
        object boxed = new NetworkViewID();
        FieldInfo[] fields = { typeof(NetworkViewID).GetField("a", BindingFlags.NonPublic | BindingFlags.Instance),
                               typeof(NetworkViewID).GetField("b", BindingFlags.NonPublic | BindingFlags.Instance),
                               typeof(NetworkViewID).GetField("c", BindingFlags.NonPublic | BindingFlags.Instance) };
        fields[0].SetValue(boxed, prefix);
        fields[1].SetValue(boxed, id);
        fields[2].SetValue(boxed, type);
        return (NetworkViewID)boxed;
    }

    public static double[] ViewIDs(double[] unused)
    {
        NetworkViewID none = NetworkViewID.unassigned;
        Expect("unassigned", none.ToString(), "AllocatedID: 0");
        Expect("unassigned equals a default", none == new NetworkViewID(), true);
        NetworkViewID scene = MakeID(3, 5, 1);
        NetworkViewID allocated = MakeID(3, 5, 0);
        Expect("scene text", scene.ToString(), "SceneID: 5 Level Prefix: 3");
        Expect("differing in the type only ==", scene == allocated, false);
        Expect("differing in the type only !=", scene != allocated, true);
        Expect("differing in the type only Equals", scene.Equals((object)allocated), false);
        Expect("equal values", scene == MakeID(3, 5, 1), true);
        Expect("Equals of an equal value", scene.Equals((object)MakeID(3, 5, 1)), true);
        Expect("Equals of another type", scene.Equals((object)5), false);
        Expect("Equals of null", scene.Equals(null), false);
        Expect("hash", scene.GetHashCode(), 3 ^ 5 ^ 1);
        Expect("hash differing in the type", scene.GetHashCode() != allocated.GetHashCode(), true);

        // The server's own allocation is its own; a player's batch is that player's.
        NetworkViewID mine = Network.AllocateViewID();
        Expect("allocated is mine", mine.isMine, true);
        Expect("allocated owner", mine.owner, Network.player);
        NetworkViewID players = GameObject.Find("player one's").networkView.viewID;
        Expect("player's is mine", players.isMine, false);
        Expect("player's owner", players.owner.ToString(), "1");
        Trace.Add("ViewIDs: done");
        return new double[0];
    }

    public static double[] Players(double[] unused)
    {
        NetworkPlayer[] connections = Network.connections;
        Expect("connections", connections.Length, 2);
        NetworkPlayer one = connections[0];
        NetworkPlayer two = connections[1];
        Expect("text", one.ToString() + " " + two.ToString(), "1 2");
        Expect("hash", one.GetHashCode(), 1);
        Expect("==", one == connections[0], true);
        Expect("!=", one != two, true);
        Expect("Equals", one.Equals((object)connections[0]), true);
        Expect("Equals of another player", one.Equals((object)two), false);
        Expect("Equals of the number", one.Equals((object)1), false);
        Expect("server is player 0", Network.player.ToString(), "0");
        Trace.Add("addresses " + one.ipAddress + ":" + one.port + " " + two.ipAddress + ":" + two.port + " local " +
                  Network.player.ipAddress + ":" + Network.player.port);
        // The constructor logs its error and gives player 0.
        NetworkPlayer made = new NetworkPlayer("127.0.0.1", 5);
        Expect("constructed", made.ToString(), "0");
        Trace.Add("Players: done");
        return new double[0];
    }

    // The RemoveRPCs overload of arguments[0], with the player, group and
    // the view of the object "buffered view".
    public static double[] RemoveRPCs(double[] arguments)
    {
        NetworkPlayer player = Network.connections[0];
        int group = (int)arguments[1];
        NetworkViewID view = GameObject.Find("buffered view").networkView.viewID;
        switch ((int)arguments[0])
        {
            case 0: Network.RemoveRPCs(player); break;
            case 1: Network.RemoveRPCs(player, group); break;
            case 2: Network.RemoveRPCs(view); break;
            case 3: Network.RemoveRPCsInGroup(group); break;
        }
        return new double[0];
    }

    // The view's members through the object "member view"; then its component is gone.
    public static double[] ViewMembers(double[] unused)
    {
        GameObject owner = GameObject.Find("member view");
        NetworkView view = owner.networkView;
        view.group = 3;
        Expect("group", view.group, 3);
        view.stateSynchronization = NetworkStateSynchronization.Unreliable;
        Expect("synchronisation", view.stateSynchronization, NetworkStateSynchronization.Unreliable);
        view.observed = owner.transform;
        Expect("observed", view.observed == owner.transform, true);
        view.observed = null;
        Expect("observed cleared", view.observed == null, true);
        NetworkViewID id = MakeID(0, 7, 1);
        view.viewID = id;
        Expect("view ID", view.viewID, id);
        Expect("is mine (scene IDs are the server's)", view.isMine, true);
        Expect("owner", view.owner.ToString(), "0");
        Expect("found", NetworkView.Find(id) == view, true);
        Expect("scope of player 2", view.SetScope(Network.connections[1], false), true);
        Expect("scope of no player", view.SetScope(new NetworkPlayer(), false), false);
        Trace.Add("ViewMembers: done");
        return new double[0];
    }

    static NetworkView s_DeadView;

    public static double[] KeepView(double[] unused)
    {
        s_DeadView = GameObject.Find("member view").networkView;
        return new double[0];
    }

    public static double[] UseDeadView(double[] unused)
    {
        NetworkView view = s_DeadView;
        int g = 0;
        Trace.Add("dead " + CurveChecks.Raised(() => g = view.group) + " " + CurveChecks.Raised(() => view.group = 1) + " " +
                  CurveChecks.Raised(() => g = (int)view.stateSynchronization) + " " +
                  CurveChecks.Raised(() => g = view.viewID.GetHashCode()) + " " +
                  CurveChecks.Raised(() => view.RPC("TakeInt", RPCMode.Others, 1)) + " " +
                  CurveChecks.Raised(() => view.SetScope(Network.connections[0], true)));
        return new double[0];
    }

    // The record's fixed layout and its default value.
    public static double[] MessageInfoLayout(double[] unused)
    {
        Expect("size", Marshal.SizeOf(typeof(NetworkMessageInfo)), 24);
        Expect("sender offset", (int)Marshal.OffsetOf(typeof(NetworkMessageInfo), "m_Sender"), 8);
        Expect("view ID offset", (int)Marshal.OffsetOf(typeof(NetworkMessageInfo), "m_ViewID"), 12);
        NetworkMessageInfo none = new NetworkMessageInfo();
        Expect("default time", none.timestamp, 0.0);
        Expect("default sender", none.sender.ToString(), "0");
        Expect("default view", none.networkView == null, true);
        Trace.Add("MessageInfoLayout: done");
        return new double[0];
    }

    // A host record's connect: by GUID only with NAT and a GUID.
    public static double[] ConnectHost(double[] arguments)
    {
        HostData host = new HostData();
        host.useNat = arguments[0] != 0;
        host.guid = arguments[1] != 0 ? "12345" : "";
        host.ip = new string[] { "127.0.0.1" };
        host.port = (int)arguments[2];
        Trace.Add("connect " + Network.Connect(host));
        return new double[0];
    }

    // Two polls of the list are two copies: changing one changes neither the
    // other nor the engine's list.
    public static double[] PollHostList(double[] unused)
    {
        HostData[] first = MasterServer.PollHostList();
        HostData[] second = MasterServer.PollHostList();
        Expect("hosts", first.Length, 1);
        Expect("two arrays", ReferenceEquals(first, second), false);
        Expect("two records", ReferenceEquals(first[0], second[0]), false);
        first[0].gameName = "changed";
        first[0].ip[0] = "127.0.0.9";
        HostData host = MasterServer.PollHostList()[0];
        Trace.Add("host " + host.useNat + " " + host.gameType + " " + host.gameName + " " + host.connectedPlayers + " " +
                  host.playerLimit + " " + string.Join(",", host.ip) + " " + host.port + " " + host.passwordProtected + " " +
                  host.comment + " " + host.guid + " / " + second[0].gameName + " " + second[0].ip[0]);
        MasterServer.ClearHostList();
        Expect("cleared", MasterServer.PollHostList().Length, 0);
        Trace.Add("PollHostList: done");
        return new double[0];
    }

    public static double[] MasterServerSettings(double[] unused)
    {
        MasterServer.ipAddress = "127.0.0.1";
        MasterServer.port = (int)unused[0];
        Expect("address", MasterServer.ipAddress, "127.0.0.1");
        Expect("port", MasterServer.port, (int)unused[0]);
        MasterServer.updateRate = 0;
        Expect("update rate", MasterServer.updateRate, 0);
        MasterServer.dedicatedServer = true;
        Expect("dedicated", MasterServer.dedicatedServer, true);
        MasterServer.dedicatedServer = false;
        // The two-argument form registers with an empty comment.
        MasterServer.RegisterHost("zorva checks", "first game");
        Trace.Add("MasterServerSettings: done");
        return new double[0];
    }

    // A ping dropped by the script while the manager still holds it.
    public static double[] DropPings(double[] unused)
    {
        Ping first = new Ping("127.0.0.1");
        Ping second = new Ping("127.0.0.1");
        Expect("first ip", first.ip, "127.0.0.1");
        Expect("ip", second.ip, "127.0.0.1");
        second.DestroyPing();
        second.DestroyPing();
        Trace.Add("destroyed " + CurveChecks.Raised(() => { bool d = second.isDone; }) + " " +
                  CurveChecks.Raised(() => { int t = second.time; }) + " " + CurveChecks.Raised(() => { string s = second.ip; }));
        first = null;
        Trace.Add("DropPings: done");
        return new double[0];
    }

    // The session's settings through their properties.
    public static double[] Settings(double[] unused)
    {
        Expect("is server", Network.isServer, true);
        Expect("is client", Network.isClient, false);
        Expect("peer type", Network.peerType, NetworkPeerType.Server);
        Network.sendRate = 20;
        Expect("send rate", Network.sendRate, 20);
        Network.sendRate = 0;
        Network.minimumAllocatableViewIDs = 40;
        Expect("minimum IDs", Network.minimumAllocatableViewIDs, 40);
        Network.minimumAllocatableViewIDs = 100;
        Network.incomingPassword = "secret";
        Expect("password", Network.incomingPassword, "secret");
        Network.incomingPassword = "";
        Network.logLevel = NetworkLogLevel.Informational;
        Expect("log level", Network.logLevel, NetworkLogLevel.Informational);
        Network.logLevel = NetworkLogLevel.Off;
        Network.isMessageQueueRunning = false;
        Expect("queue", Network.isMessageQueueRunning, false);
        Network.isMessageQueueRunning = true;
        Network.proxyIP = "127.0.0.1";
        Network.proxyPort = 4000;
        Network.proxyPassword = "p";
        Expect("proxy", Network.proxyIP + ":" + Network.proxyPort + " " + Network.proxyPassword, "127.0.0.1:4000 p");
        Network.natFacilitatorIP = "127.0.0.1";
        Network.natFacilitatorPort = 4001;
        Expect("facilitator", Network.natFacilitatorIP + ":" + Network.natFacilitatorPort, "127.0.0.1:4001");
        Network.connectionTesterIP = "127.0.0.1";
        Network.connectionTesterPort = 4002;
        Expect("tester", Network.connectionTesterIP + ":" + Network.connectionTesterPort, "127.0.0.1:4002");
        double before = Network.time;
        Expect("time runs", Network.time >= before && before > 0, true);
        Expect("average ping of player 1", Network.GetAveragePing(Network.connections[0]), 12);
        Trace.Add("Settings: done");
        return new double[0];
    }

    // Calls through the script-side RPC forms.
    public static double[] CallFromScript(double[] unused)
    {
        NetworkView view = GameObject.Find("view three").networkView;
        view.RPC("TakeIntInfo", RPCMode.All, 11);
        view.RPC("TakeInt", Network.connections[1], 12);
        return new double[0];
    }
}
