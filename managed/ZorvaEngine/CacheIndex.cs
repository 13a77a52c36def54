namespace ZorvaEngine
{
    // One cache folder as Caching.index lists it. The engine fills the
    // fields in this order.
    public struct CacheIndex
    {
        public string cacheName;
        // The low 32 bits of the engine's byte count.
        public int usedBytes;
        // Seconds since 1 January 1970 (UTC) after which the folder goes.
        public int expiryTime;
    }
}
