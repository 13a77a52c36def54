using System.Collections;

namespace ZorvaLimits
{
    // Size checks that scripts reach through the engine's reflection bridge:
    // this assembly ships beside the engine's, which does not reference it.
    public static class SizeLimit
    {
        // Whether the target can take `count` more elements without going
        // past `limit`. A string counts its characters, a collection its
        // elements, null nothing and any other object one element.
        public static bool Allows(object target, int count, int limit)
        {
            if (count < 0)
                return false;
            long size = 1;
            if (target == null)
                size = 0;
            else if (target is string)
                size = ((string)target).Length;
            else if (target is ICollection)
                size = ((ICollection)target).Count;
            return size + count <= limit;
        }
    }
}
