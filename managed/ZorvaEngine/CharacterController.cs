namespace ZorvaEngine
{
    // A capsule collider that scripts move; the controller hits it reports
    // name it. Its calls arrive with the controller itself.
    public partial class CharacterController : Collider
    {
    }
}
