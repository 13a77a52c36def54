using System;

namespace ZorvaEngine
{
    // A bundle of assets the engine extracted from a web stream; its assets
    // are loaded by name and type, at once or in the background.
    public sealed partial class AssetBundle : Object
    {
        public AssetBundle()
        {
        }

        public Object Load(string name)
        {
            return Load(name, typeof(Object));
        }

        public Object[] LoadAll()
        {
            return LoadAll(typeof(Object));
        }
    }

    // The operation that builds a bundle from bytes in memory.
    public sealed partial class AssetBundleCreateRequest : AsyncOperation
    {
        public AssetBundleCreateRequest()
        {
        }
    }

    // A background load of a bundle's asset. The engine fills the fields
    // when it makes the request; every read of asset loads again.
    public sealed class AssetBundleRequest : AsyncOperation
    {
#pragma warning disable 649
        internal AssetBundle m_AssetBundle;
        internal string m_Path;
        internal Type m_Type;
#pragma warning restore 649

        public AssetBundleRequest()
        {
        }

        public Object asset
        {
            get { return m_AssetBundle.Load(m_Path, m_Type); }
        }
    }
}
