using System.Runtime.CompilerServices;
using ZorvaEngine;

// Loops for the internal-call benchmark. Each runs n calls of one shape and
// returns a sum that depends on every call, through an internal call or
// through a plain managed method of the same shape that is never inlined.
public class CallBench : MonoBehaviour
{
    static bool s_Flag = false;
    bool m_Flag = true;

    // A static call without arguments.
    public int StaticCalls(int n)
    {
        int sum = 0;
        for (int i = 0; i < n; ++i)
            if (!Application.isEditor)
                ++sum;
        return sum;
    }

    public int PlainStaticCalls(int n)
    {
        int sum = 0;
        for (int i = 0; i < n; ++i)
            if (!PlainIsEditor())
                ++sum;
        return sum;
    }

    [MethodImpl(MethodImplOptions.NoInlining)]
    static bool PlainIsEditor()
    {
        return s_Flag;
    }

    // An instance call that resolves its receiver.
    public int ReceiverCalls(int n)
    {
        int sum = 0;
        for (int i = 0; i < n; ++i)
            if (enabled)
                ++sum;
        return sum;
    }

    public int PlainReceiverCalls(int n)
    {
        int sum = 0;
        for (int i = 0; i < n; ++i)
            if (PlainEnabled())
                ++sum;
        return sum;
    }

    [MethodImpl(MethodImplOptions.NoInlining)]
    bool PlainEnabled()
    {
        return m_Flag;
    }

    // A call taking a ref Vector3 (and a float) and returning a value type.
    public int RefVector3Calls(int n)
    {
        Vector3 axis = new Vector3(0.0f, 1.0f, 0.0f);
        float sum = 0.0f;
        for (int i = 0; i < n; ++i)
            sum += Quaternion.AngleAxis(i, axis).w;
        return (int)sum;
    }

    public int PlainRefVector3Calls(int n)
    {
        Vector3 axis = new Vector3(0.0f, 1.0f, 0.0f);
        float sum = 0.0f;
        for (int i = 0; i < n; ++i)
            sum += PlainAngleAxis(i, ref axis).w;
        return (int)sum;
    }

    [MethodImpl(MethodImplOptions.NoInlining)]
    static Quaternion PlainAngleAxis(float angle, ref Vector3 axis)
    {
        return new Quaternion(axis.x, axis.y, axis.z, angle);
    }
}
