namespace ZorvaEngine
{
    // A light component. Game objects hand out their first one as light.
    // Every read asks the engine; the colour crosses by reference. The three
    // inert members store nothing.
    public partial class Light : Behaviour
    {
        public Light()
        {
        }

        public Color color
        {
            get { Color value = new Color(); INTERNAL_get_color(out value); return value; }
            set { Color copy = value; INTERNAL_set_color(ref copy); }
        }

        public float inertValueA
        {
            get { return 0.0f; }
            set { }
        }

        public float inertValueB
        {
            get { return 0.0f; }
            set { }
        }

        public bool inertFlag
        {
            get { return true; }
            set { }
        }
    }
}
