using System;
using System.Collections.Generic;
using ZorvaEngine;

// The heap of a play scene at the end of a wave, and the full collection
// the level controller forces there before it starts the next one.
public class WaveCollectionBench : MonoBehaviour
{
    const int Waves = 160;
    const int Kinds = 15;

    readonly List<object> kept = new List<object>();

    // The level: its controller and hub with a listener per unit, the saved
    // progress with its 18 x 230 positions, the 18 unit prefabs with their
    // markers and `units` placed clones of them, the two wave tables' 160
    // waves of 15 entries, and the 17 level materials.
    public int Prepare(int units)
    {
        GameController controller = new GameObject(SavedProgress.ControllerObjectName).AddComponent<GameController>();
        kept.Add(controller);
        SavedProgress progress = new SavedProgress();
        kept.Add(progress);
        List<GameObject> prefabs = new List<GameObject>();
        for (int k = 0; k < SavedProgress.KindCount; ++k)
        {
            GameObject prefab = new GameObject("Unit" + (SavedProgress.FirstKind + k));
            prefab.AddComponent<PlacedUnit>().SetType(SavedProgress.FirstKind + k);
            foreach (string marker in GameController.MarkerNames)
                new GameObject(marker).transform.parent = prefab.transform;
            prefabs.Add(prefab);
        }
        kept.Add(prefabs);
        for (int i = 0; i < units; ++i)
        {
            int k = i % SavedProgress.KindCount;
            Vector3 at = new Vector3(-13.36f + 1.335f * (i % 20 + 0.5f), -12.95f + 1.727f * (i / 20 % 15 + 0.5f), 2.6f);
            GameObject clone = (GameObject)Instantiate(prefabs[k], at, Quaternion.FromEulerDegrees(0f, 0f, 180f));
            PlacedUnit placed = clone.GetComponent<PlacedUnit>();
            placed.GetInfo();
            controller.hub.AddListener(new Listener());
            kept.Add(clone);
            progress.JournalPlaced(GameConstants.unitKindNames[k], at);
        }
        WaveEntry[][] tables = new WaveEntry[Waves][];
        for (int w = 0; w < Waves; ++w)
        {
            tables[w] = new WaveEntry[Kinds];
            for (int e = 0; e < Kinds; ++e)
            {
                WaveEntry entry = new WaveEntry();
                entry.kind = e + 1;
                entry.count = (w + e) % 8;
                entry.interval = 0.7f + 0.1f * e;
                tables[w][e] = entry;
            }
        }
        kept.Add(tables);
        Material[] materials = new Material[17];
        for (int m = 0; m < materials.Length; ++m)
            materials[m] = new Material("Shader \"Bench/Look" + m + "\" { SubShader { Pass { } } }");
        controller.levelMaterials = materials;
        return kept.Count;
    }

    public int Collect(int n)
    {
        for (int i = 0; i < n; ++i)
            GC.Collect();
        return n;
    }

    class Listener : GameEventListener
    {
        public void OnGameEvent(GameEvent e)
        {
        }
    }
}
