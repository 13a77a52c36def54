using System.Runtime.InteropServices;

// A bool whose byte is any value, as a caller outside C# may pass one.
public static class ByteBool
{
    [StructLayout(LayoutKind.Explicit)]
    struct Bits
    {
        [FieldOffset(0)] public byte bits;
        [FieldOffset(0)] public bool value;
    }

    public static bool From(double bits)
    {
        Bits b = new Bits();
        b.bits = (byte)bits;
        return b.value;
    }
}
