using ZorvaEngine;

// Calls with (int, Vector3, 16-character string) from a script, on the
// view of its game object.
public class RPCBench : MonoBehaviour
{
    public static int s_Sum;

    [RPC]
    void Take(int a, Vector3 v, string s)
    {
        s_Sum += a + s.Length;
    }

    public int PackCalls(int n)
    {
        NetworkView view = networkView;
        Vector3 v = new Vector3(1, 2, 3);
        for (int i = 0; i < n; ++i)
            view.RPC("Take", RPCMode.Others, i, v, "sixteen chars ok");
        return n;
    }
}
