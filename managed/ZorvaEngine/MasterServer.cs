namespace ZorvaEngine
{
    // Registering a game server with the master server and fetching the
    // games of a game type.
    public sealed partial class MasterServer
    {
        public static void RegisterHost(string gameTypeName, string gameName)
        {
            RegisterHost(gameTypeName, gameName, "");
        }
    }
}
