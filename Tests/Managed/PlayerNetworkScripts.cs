using System.Collections.Generic;
using System.Globalization;
using ZorvaEngine;

// Texts the network run logs with: floats by their shortest round-trip form.
public static class PlayerNetworkText
{
    public static void Log(string what)
    {
        Debug.Log("PlayerNetwork: " + what);
    }

    public static string Of(float v)
    {
        return v.ToString("R", CultureInfo.InvariantCulture);
    }

    public static string Of(Vector3 v)
    {
        return "(" + Of(v.x) + " " + Of(v.y) + " " + Of(v.z) + ")";
    }

    public static string Of(Quaternion q)
    {
        return "(" + Of(q.x) + " " + Of(q.y) + " " + Of(q.z) + " " + Of(q.w) + ")";
    }

    public static string Stamp(NetworkMessageInfo info)
    {
        return info.timestamp.ToString("R", CultureInfo.InvariantCulture);
    }

    // The IDs of the object's views, root first.
    public static string ViewsOf(GameObject root)
    {
        List<string> ids = new List<string>();
        foreach (Transform t in new Transform[] { root.transform, root.transform.Find("Left"), root.transform.Find("Right") })
            if (t != null && t.networkView != null)
                ids.Add(t.networkView.viewID.ToString());
        return string.Join(", ", ids.ToArray());
    }
}

// The networked prefab's root: what it was woken with, and its end.
public class PlayerNetworkShip : MonoBehaviour
{
    // Set once the player quits: the objects it then destroys log nothing.
    public static bool s_Quitting;

    void OnNetworkInstantiate(NetworkMessageInfo info)
    {
        PlayerNetworkText.Log("ship " + PlayerNetworkText.ViewsOf(gameObject) + " from " + info.sender + " at " +
                              PlayerNetworkText.Stamp(info) + " view " + (info.networkView == null ? "none" : "some"));
    }

    void OnApplicationQuit()
    {
        s_Quitting = true;
    }

    void OnDestroy()
    {
        if (!s_Quitting && networkView != null)
            PlayerNetworkText.Log("ship " + networkView.viewID + " destroyed");
    }
}

// The state a script serialises itself: every kind the stream takes.
public class PlayerNetworkState : MonoBehaviour
{
    public bool flag;
    public int count;
    public float speed;
    public Vector3 where;
    public Quaternion turn = Quaternion.identity;
    public string label = "";
    public NetworkViewID other;

    void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
    {
        stream.Serialize(ref flag);
        stream.Serialize(ref count);
        stream.Serialize(ref speed);
        stream.Serialize(ref where);
        stream.Serialize(ref turn);
        stream.Serialize(ref label);
        stream.Serialize(ref other);
    }

    public string Text()
    {
        return flag + " " + count + " " + PlayerNetworkText.Of(speed) + " " + PlayerNetworkText.Of(where) + " " +
               PlayerNetworkText.Of(turn) + " " + label + " " + other;
    }
}

// Calls of a view it puts in group 1.
public class PlayerNetworkGrouped : MonoBehaviour
{
    void Awake()
    {
        networkView.group = 1;
    }

    [RPC]
    void Grouped(string text, NetworkMessageInfo info)
    {
        PlayerNetworkText.Log("grouped " + text + " from " + info.sender);
    }
}

// One peer of the run: the server ("server") or a client ("client"), on
// 127.0.0.1 only. The server conducts the phases with calls; each peer
// logs what it receives and quits by itself at the end, or after
// giveUpSeconds with the phase it was stuck in.
public class PlayerNetworkDriver : MonoBehaviour
{
    public string role = "server";
    public int port = 25000;
    // The master server on 127.0.0.1 (0: none): the server registers, a client finds the server there.
    public int masterPort = 0;
    // The relay proxy on 127.0.0.1 (0: none).
    public int proxyPort = 0;
    public GameObject ship;
    public float giveUpSeconds = 60;

    const string kGameType = "zorva network run";
    string m_Phase = "start";
    float m_Started;
    int m_Joined, m_Routed, m_Seen, m_Left;
    NetworkPlayer[] m_Players = new NetworkPlayer[3];
    GameObject m_OwnShip;
    bool m_Watching;
    bool m_QuitNextFrame;
    readonly List<string> m_Sightings = new List<string>();

    bool IsServer { get { return role == "server"; } }

    void Log(string what)
    {
        PlayerNetworkText.Log(what);
    }

    void Start()
    {
        m_Started = Time.realtimeSinceStartup;
        if (masterPort > 0)
        {
            MasterServer.ipAddress = "127.0.0.1";
            MasterServer.port = masterPort;
        }
        if (proxyPort > 0)
        {
            Network.useProxy = true;
            Network.proxyIP = "127.0.0.1";
            Network.proxyPort = proxyPort;
        }
        if (IsServer)
        {
            Log("initialize " + Network.InitializeServer(4, port, false));
            return;
        }
        if (masterPort > 0)
        {
            m_Phase = "host list";
            MasterServer.RequestHostList(kGameType);
            return;
        }
        Log("connect " + Network.Connect("127.0.0.1", port));
    }

    void OnMasterServerEvent(MasterServerEvent e)
    {
        Log("master server " + e);
        if (e != MasterServerEvent.HostListReceived || IsServer || m_Phase != "host list")
            return;
        HostData[] hosts = MasterServer.PollHostList();
        HostData host = hosts[0];
        Log("hosts " + hosts.Length + ": " + host.gameName + " " + host.comment + " " + string.Join(",", host.ip) + ":" +
            host.port + " players " + host.connectedPlayers + "/" + host.playerLimit + " nat " + host.useNat);
        m_Phase = "connect";
        Log("connect " + Network.Connect(host));
    }

    void OnServerInitialized()
    {
        Log("server up");
        GameObject own = (GameObject)Network.Instantiate(ship, new Vector3(0, 0, 0), Quaternion.identity, 0);
        Log("instantiated " + PlayerNetworkText.ViewsOf(own) + " owner " + own.networkView.owner);
        m_OwnShip = own;
        networkView.RPC("Note", RPCMode.OthersBuffered, "buffered one");
        networkView.RPC("Note", RPCMode.Others, "not buffered");
        if (masterPort > 0)
            MasterServer.RegisterHost(kGameType, "network run", "three peers");
        m_Phase = "players";
        Log("ready for players");
    }

    void OnConnectedToServer()
    {
        Log("connected as player " + Network.player);
        if (Network.player.ToString() == "1")
        {
            m_OwnShip = (GameObject)Network.Instantiate(ship, new Vector3(5, 0, 0), Quaternion.identity, 0);
            Log("instantiated " + PlayerNetworkText.ViewsOf(m_OwnShip) + " owner " + m_OwnShip.networkView.owner);
        }
        m_Phase = "routes";
        networkView.RPC("Joined", RPCMode.Server);
    }

    [RPC]
    void Note(string text, NetworkMessageInfo info)
    {
        Log("note " + text + " from " + info.sender + " at " + PlayerNetworkText.Stamp(info));
    }

    [RPC]
    void Joined(NetworkMessageInfo info)
    {
        Log("joined " + info.sender);
        m_Players[++m_Joined] = info.sender;
        if (m_Joined < 2)
            return;
        m_Phase = "routes";
        Send("server to others", RPCMode.Others);
        Send("server to all", RPCMode.All);
        networkView.RPC("Route", m_Players[1], "server to player 1");
        Log("sent server to player 1");
        networkView.RPC("Go", m_Players[1], m_Players[2]);
        networkView.RPC("Go", m_Players[2], m_Players[1]);
    }

    void Send(string text, RPCMode mode)
    {
        networkView.RPC("Route", mode, text);
        Log("sent " + text);
    }

    [RPC]
    void Go(NetworkPlayer other)
    {
        string me = "p" + Network.player;
        Send(me + " to server", RPCMode.Server);
        Send(me + " to others", RPCMode.Others);
        Send(me + " to all", RPCMode.All);
        networkView.RPC("Route", other, me + " to p" + other);
        Log("sent " + me + " to p" + other);
        networkView.RPC("Routed", RPCMode.Server);
    }

    [RPC]
    void Route(string text, NetworkMessageInfo info)
    {
        Log("route " + text + " from " + info.sender + " view " + info.networkView.gameObject.name + " " +
            (info.timestamp > 0 ? "timed" : "untimed"));
    }

    [RPC]
    void Routed(NetworkMessageInfo info)
    {
        if (++m_Routed < 2)
            return;
        // Calls of group 1 while its sending is off are not sent at all.
        NetworkView grouped = GameObject.Find("Grouped").networkView;
        Network.SetSendingEnabled(1, false);
        grouped.RPC("Grouped", RPCMode.Others, "while off");
        Network.SetSendingEnabled(1, true);
        grouped.RPC("Grouped", RPCMode.Others, "while on");
        // The state phase: each observed kind changes once.
        m_Phase = "state";
        GameObject.Find("Mover").transform.position = new Vector3(1, 2, 3);
        Rigidbody body = GameObject.Find("Body").rigidbody;
        body.position = new Vector3(0, 10, 0);
        body.velocity = new Vector3(1, 0, 0);
        body.angularVelocity = new Vector3(0, 0.5f, 0);
        Animation spinner = GameObject.Find("Spinner").animation;
        spinner.Play("Turn");
        spinner["Turn"].speed = 0;
        spinner["Turn"].time = 0.5f;
        PlayerNetworkState state = (PlayerNetworkState)GameObject.Find("Scripted").GetComponent(typeof(PlayerNetworkState));
        state.flag = true;
        state.count = -42;
        state.speed = 2.5f;
        state.where = new Vector3(7, 8, 9);
        state.turn = new Quaternion(0, 0.6f, 0, 0.8f);
        state.label = "written by the server";
        state.other = m_OwnShip.networkView.viewID;
        Log("state set");
        networkView.RPC("Watch", RPCMode.Others);
    }

    [RPC]
    void Watch()
    {
        m_Watching = true;
        // The animation's time comes from the server alone.
        GameObject.Find("Spinner").animation["Turn"].speed = 0;
        if (m_OwnShip != null)
            m_OwnShip.transform.position = new Vector3(5, 1, 0);
    }

    // The first sighting of each kind.
    void Sight(string kind, string what)
    {
        if (m_Sightings.Contains(kind))
            return;
        m_Sightings.Add(kind);
        Log(what);
    }

    // Rounded to thousandths: the peer's own physics steps the body between updates.
    static string Rounded(Vector3 v)
    {
        return PlayerNetworkText.Of(new Vector3(Mathf.Round(v.x * 1000) / 1000, Mathf.Round(v.y * 1000) / 1000,
                                                Mathf.Round(v.z * 1000) / 1000));
    }

    void Update()
    {
        if (m_QuitNextFrame)
        {
            PlayerNetworkShip.s_Quitting = true;
            Application.Quit();
            enabled = false;
            return;
        }
        if (Time.realtimeSinceStartup - m_Started > giveUpSeconds)
        {
            PlayerNetworkShip.s_Quitting = true;
            Log("gave up in phase " + m_Phase);
            Network.Disconnect();
            Application.Quit();
            enabled = false;
            return;
        }
        if (!m_Watching)
            return;
        Vector3 mover = GameObject.Find("Mover").transform.position;
        if (mover != Vector3.zero)
            Sight("mover", "mover at " + PlayerNetworkText.Of(mover));
        Rigidbody body = GameObject.Find("Body").rigidbody;
        if (body.velocity != Vector3.zero && body.position.y > 9)
            Sight("body", "body velocity " + Rounded(body.velocity) + " angular " + Rounded(body.angularVelocity));
        AnimationState turn = GameObject.Find("Spinner").animation["Turn"];
        if (turn.enabled)
            Sight("spinner", "spinner enabled " + turn.enabled + " weight " + PlayerNetworkText.Of(turn.weight) + " time " +
                  PlayerNetworkText.Of(turn.time));
        PlayerNetworkState state = (PlayerNetworkState)GameObject.Find("Scripted").GetComponent(typeof(PlayerNetworkState));
        if (state.count != 0)
            Sight("state", "state " + state.Text());
        foreach (PlayerNetworkShip s in (PlayerNetworkShip[])FindObjectsOfType(typeof(PlayerNetworkShip)))
            if (s.transform.position.y == 1)
                Sight("ship", "ship " + s.networkView.viewID + " at " + PlayerNetworkText.Of(s.transform.position));
        if (m_Sightings.Count == 5)
        {
            m_Watching = false;
            networkView.RPC("Seen", RPCMode.Server);
        }
    }

    [RPC]
    void Seen(NetworkMessageInfo info)
    {
        Log("seen by " + info.sender);
        if (++m_Seen < 2)
            return;
        m_Phase = "destroy";
        Network.Destroy(m_OwnShip);
        Network.RemoveRPCs(m_Players[1]);
        Network.DestroyPlayerObjects(m_Players[1]);
        networkView.RPC("Finish", RPCMode.Others);
        m_Phase = "leaving";
    }

    [RPC]
    void Finish()
    {
        Log("finish");
        m_Phase = "finish";
        Network.Disconnect();
    }

    void OnDisconnectedFromServer(NetworkDisconnection how)
    {
        Log("disconnected " + how);
        // The objects the last calls destroyed go at the end of this frame.
        m_QuitNextFrame = true;
    }

    void OnPlayerConnected(NetworkPlayer player)
    {
        Log("player connected " + player);
    }

    void OnPlayerDisconnected(NetworkPlayer player)
    {
        Log("player left " + player);
        if (++m_Left < 2)
            return;
        if (masterPort > 0)
            MasterServer.UnregisterHost();
        Log("done");
        PlayerNetworkShip.s_Quitting = true;
        Network.Disconnect();
        Application.Quit();
    }

    void OnFailedToConnect(NetworkConnectionError error)
    {
        Log("failed to connect " + error);
        Application.Quit();
    }
}
