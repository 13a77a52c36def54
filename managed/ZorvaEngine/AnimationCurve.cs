using System;

namespace ZorvaEngine
{
    // One key of a curve: its time, its value and the slopes into and out of
    // it. Laid out as the engine's key, so key arrays cross as one block.
    public struct Keyframe
    {
        private float m_Time;
        private float m_Value;
        private float m_InSlope;
        private float m_OutSlope;

        public Keyframe(float time, float value)
        {
            m_Time = time;
            m_Value = value;
            m_InSlope = 0.0f;
            m_OutSlope = 0.0f;
        }

        public Keyframe(float time, float value, float inSlope, float outSlope)
        {
            m_Time = time;
            m_Value = value;
            m_InSlope = inSlope;
            m_OutSlope = outSlope;
        }

        public float time
        {
            get { return m_Time; }
            set { m_Time = value; }
        }

        public float value
        {
            get { return m_Value; }
            set { m_Value = value; }
        }

        public float inSlope
        {
            get { return m_InSlope; }
            set { m_InSlope = value; }
        }

        public float outSlope
        {
            get { return m_OutSlope; }
            set { m_OutSlope = value; }
        }

        // Keys carry no mode: reads 0, and a set is dropped.
        public int modeFlags
        {
            get { return 0; }
            set { }
        }
    }

    // A curve of keys kept by the engine; this object holds the native
    // curve's address as its first field, which the engine reads.
    public sealed partial class AnimationCurve
    {
#pragma warning disable 414
        internal IntPtr m_Ptr;
#pragma warning restore 414

        public AnimationCurve(params Keyframe[] keys)
        {
            Init(keys);
        }

        public AnimationCurve()
        {
            Init(null);
        }

        ~AnimationCurve()
        {
            Cleanup();
        }

        public Keyframe[] keys
        {
            get { return GetKeys(); }
            set { SetKeys(value); }
        }

        public Keyframe this[int index]
        {
            get { return GetKey_Internal(index); }
        }

        public int AddKey(Keyframe key)
        {
            return AddKey_Internal(key);
        }

        private int AddKey_Internal(Keyframe key)
        {
            return INTERNAL_CALL_AddKey_Internal(this, ref key);
        }

        public int MoveKey(int index, Keyframe key)
        {
            return INTERNAL_CALL_MoveKey(this, index, ref key);
        }

        // A straight line from the start to the end; the slope is worked in
        // double precision and rounded once.
        public static AnimationCurve MakeLinear(float timeStart, float valueStart, float timeEnd, float valueEnd)
        {
            float slope = (float)(((double)valueEnd - (double)valueStart) / ((double)timeEnd - (double)timeStart));
            Keyframe[] keys = new Keyframe[]
            {
                new Keyframe(timeStart, valueStart, 0.0f, slope),
                new Keyframe(timeEnd, valueEnd, slope, 0.0f),
            };
            return new AnimationCurve(keys);
        }

        // Eases out of the first value and into the second.
        public static AnimationCurve MakeFlatEnded(float timeStart, float valueStart, float timeEnd, float valueEnd)
        {
            Keyframe[] keys = new Keyframe[]
            {
                new Keyframe(timeStart, valueStart, 0.0f, 0.0f),
                new Keyframe(timeEnd, valueEnd, 0.0f, 0.0f),
            };
            return new AnimationCurve(keys);
        }
    }
}
