using System.Collections;
using ZorvaEngine;

// RPC declarations over every parameter kind the network reads, for the
// fuzz target of arriving calls: each counts its runs and keeps what its
// byte arrays and strings held.
public class RPCSignatures : MonoBehaviour
{
    public static int s_Runs;
    public static int s_Length;

    [RPC]
    void Ints(int a, int b)
    {
        ++s_Runs;
    }

    [RPC]
    void Mixed(bool flag, float f, NetworkPlayer player, Vector3 v)
    {
        ++s_Runs;
    }

    [RPC]
    void Turn(Quaternion q, NetworkViewID id)
    {
        ++s_Runs;
    }

    [RPC]
    void Text(string s, int a)
    {
        ++s_Runs;
        s_Length = s.Length;
    }

    [RPC]
    void Bytes(byte[] bytes, bool flag)
    {
        ++s_Runs;
        s_Length = bytes.Length;
    }

    [RPC]
    void BytesInfo(byte[] bytes, NetworkMessageInfo info)
    {
        ++s_Runs;
        s_Length = bytes.Length;
    }

    [RPC]
    void Everything(bool b, int i, float f, string s, NetworkPlayer p, NetworkViewID v, Vector3 w, Quaternion q,
                    byte[] bytes, NetworkMessageInfo info)
    {
        ++s_Runs;
        s_Length = bytes.Length;
    }

    [RPC]
    void Unsupported(long x)
    {
        ++s_Runs;
    }

    [RPC]
    IEnumerator Steps(int n)
    {
        ++s_Runs;
        yield return null;
    }
}
