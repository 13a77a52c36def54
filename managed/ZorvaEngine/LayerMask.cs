namespace ZorvaEngine
{
    // A set of layers: bit n stands for layer n, laid out as the engine's 32-bit mask.
    public partial struct LayerMask
    {
        private int m_Mask;

        public int value
        {
            get { return m_Mask; }
            set { m_Mask = value; }
        }

        public static implicit operator int(LayerMask mask)
        {
            return mask.m_Mask;
        }

        public static implicit operator LayerMask(int mask)
        {
            LayerMask layers;
            layers.m_Mask = mask;
            return layers;
        }
    }
}
