// A method no other test calls, so that the JIT map test sees it compiled.
public static class JitMapProbe
{
    public static int Twice(int value)
    {
        return value * 2;
    }
}
