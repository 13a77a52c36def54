// A script that an event hub can deliver game events to.
public interface GameEventListener
{
    void OnGameEvent(GameEvent e);
}
