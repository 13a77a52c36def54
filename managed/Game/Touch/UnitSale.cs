using ZorvaEngine;

// Selling a placed unit, as its sell button and the unit panel's sale do
// it: the refund, the removal announced, the route found again, the board
// change announced, the unit gone. The hub is the level controller's,
// found through the controller's object on first use and kept by the
// caller.
public static class UnitSale
{
    public static void Sell(GameObject unit, ref EventHub hub)
    {
        int kind = unit.GetComponent<PlacedUnit>().GetType();
        PriceTable.Refund(kind);
        GameEvent removed = new GameEvent();
        removed.type = GameEvent.Removed;
        removed.position = unit.transform.position;
        removed.kind = kind;
        Post(removed, ref hub);
        ((MapGrid)GameController.Instance.grid).FindSpawnPath(false);
        GameEvent changed = new GameEvent();
        changed.type = GameEvent.BoardChanged;
        Post(changed, ref hub);
        Object.Destroy(unit);
    }

    // A missing controller object raises the null-reference error.
    public static void Post(GameEvent e, ref EventHub hub)
    {
        if (hub == null)
            hub = ControllerHub();
        hub.Broadcast(e);
    }

    public static EventHub ControllerHub()
    {
        GameObject controllerObject = GameObject.Find(SavedProgress.ControllerObjectName);
        if (controllerObject == null)
            throw new System.NullReferenceException("no object named " + SavedProgress.ControllerObjectName);
        return controllerObject.GetComponent<GameController>().hub;
    }
}
