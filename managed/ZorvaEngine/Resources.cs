using System;

namespace ZorvaEngine
{
    // Objects the engine holds beyond the loaded level.
    public sealed partial class Resources
    {
        public Resources()
        {
        }

        public static Object Load(string path)
        {
            return Load(path, typeof(Object));
        }

        public static Object[] LoadAll(string path)
        {
            return LoadAll(path, typeof(Object));
        }
    }
}
