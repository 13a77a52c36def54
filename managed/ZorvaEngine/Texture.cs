using System;

namespace ZorvaEngine
{
    // The base of every texture: its size and sampler settings.
    public partial class Texture : Object
    {
        public virtual int height
        {
            get { return Internal_GetHeight(this); }
            set { throw new Exception("not implemented"); }
        }

        public virtual int width
        {
            get { return Internal_GetWidth(this); }
            set { throw new Exception("not implemented"); }
        }

        public Vector2 texelSize
        {
            get
            {
                Vector2 size = new Vector2();
                Internal_GetTexelSize(this, out size);
                return size;
            }
        }
    }
}
