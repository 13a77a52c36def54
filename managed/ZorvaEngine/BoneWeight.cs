using System;

namespace ZorvaEngine
{
    // The four bone influences of one vertex, laid out as the engine's skin
    // record: four weights, then four bone indices.
    public struct BoneWeight
    {
        private float m_Influence0;
        private float m_Influence1;
        private float m_Influence2;
        private float m_Influence3;
        private int m_Bone0;
        private int m_Bone1;
        private int m_Bone2;
        private int m_Bone3;

        public float influence0 { get { return m_Influence0; } set { m_Influence0 = value; } }
        public float influence1 { get { return m_Influence1; } set { m_Influence1 = value; } }
        public float influence2 { get { return m_Influence2; } set { m_Influence2 = value; } }
        public float influence3 { get { return m_Influence3; } set { m_Influence3 = value; } }
        public int bone0 { get { return m_Bone0; } set { m_Bone0 = value; } }
        public int bone1 { get { return m_Bone1; } set { m_Bone1 = value; } }
        public int bone2 { get { return m_Bone2; } set { m_Bone2 = value; } }
        public int bone3 { get { return m_Bone3; } set { m_Bone3 = value; } }

        private static int Bits(float value)
        {
            return BitConverter.ToInt32(BitConverter.GetBytes(value), 0);
        }

        private Vector4 Influences
        {
            get { return new Vector4(m_Influence0, m_Influence1, m_Influence2, m_Influence3); }
        }

        private bool SameBones(BoneWeight other)
        {
            return m_Bone0 == other.m_Bone0 && m_Bone1 == other.m_Bone1 && m_Bone2 == other.m_Bone2 &&
                   m_Bone3 == other.m_Bone3;
        }

        // Right shifts of signed values keep the sign; left shifts drop the high bits.
        public override int GetHashCode()
        {
            return m_Bone0 ^ (m_Bone1 << 2) ^ (m_Bone2 >> 2) ^ (m_Bone3 >> 1) ^ (Bits(m_Influence0) << 5) ^
                   (Bits(m_Influence1) << 4) ^ (Bits(m_Influence2) >> 4) ^ (Bits(m_Influence3) >> 3);
        }

        // Exact: the weights compare component by component.
        public override bool Equals(object other)
        {
            if (!(other is BoneWeight))
                return false;
            BoneWeight weight = (BoneWeight)other;
            return SameBones(weight) && Influences.Equals(weight.Influences);
        }

        // Approximate: the weights compare as vectors, within the vector tolerance.
        public static bool operator ==(BoneWeight lhs, BoneWeight rhs)
        {
            return lhs.SameBones(rhs) && lhs.Influences == rhs.Influences;
        }

        public static bool operator !=(BoneWeight lhs, BoneWeight rhs)
        {
            return !(lhs == rhs);
        }
    }
}
