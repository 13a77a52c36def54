namespace ZorvaEngine
{
    // Something attached to a game object. The engine binds every component
    // handle it gives to scripts; behaviours and scripts derive from it.
    public class Component : Object
    {
    }
}
