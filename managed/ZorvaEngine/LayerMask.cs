namespace ZorvaEngine
{
    // A set of layers: bit n stands for layer n.
    public partial struct LayerMask
    {
#pragma warning disable 169
        private int m_Mask;
#pragma warning restore 169
    }
}
