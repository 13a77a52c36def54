using System.Runtime.CompilerServices;
using ZorvaEngine;

// The managed side of the animation script benchmark: a 16-key curve
// evaluated over increasing times beside an empty internal call of the same
// shape, and 100 components' "walk" states read and set by name each frame.
public class AnimationScriptBench : MonoBehaviour
{
    AnimationCurve m_Curve;
    Animation[] m_Animations;

    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern float EmptyEvaluate(AnimationCurve curve, float time);

    AnimationCurve Curve()
    {
        if (m_Curve == null)
        {
            Keyframe[] keys = new Keyframe[16];
            for (int i = 0; i < keys.Length; ++i)
                keys[i] = new Keyframe(i * 0.25f, (i * 7) % 5, 0.5f, -0.5f);
            m_Curve = new AnimationCurve(keys);
        }
        return m_Curve;
    }

    public int Evaluate(int n)
    {
        AnimationCurve curve = Curve();
        float sum = 0.0f, t = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            sum += curve.Evaluate(t);
            t += 0.0001f;
        }
        return sum > 0.0f ? 1 : 0;
    }

    public int Empty(int n)
    {
        AnimationCurve curve = Curve();
        float sum = 0.0f, t = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            sum += EmptyEvaluate(curve, t);
            t += 0.0001f;
        }
        return sum >= 0.0f ? 1 : 0;
    }

    // n frames over every component made by the host.
    public int StatesByName(int n)
    {
        if (m_Animations == null)
            m_Animations = (Animation[])FindObjectsOfType(typeof(Animation));
        float sum = 0.0f;
        for (int frame = 0; frame < n; ++frame)
            for (int i = 0; i < m_Animations.Length; ++i)
            {
                AnimationState state = m_Animations[i]["walk"];
                sum += state.weight;
                state.speed = 1.0f;
            }
        return m_Animations.Length + (sum > -1.0f ? 0 : 1);
    }
}
