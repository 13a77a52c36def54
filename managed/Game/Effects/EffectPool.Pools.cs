using System.Collections.Generic;
using ZorvaEngine;

// Ten large and ten small sprite-sheet effects, all cloned from one prefab
// at start and parked out of sight, then handed out in strict rotation: a
// play request moves the next one to the spot and restarts an animation on
// it. Nothing is made during play but the large animation's short name.
public partial class EffectPool : MonoBehaviour
{
    public GameObject effectPrefab;
    public AudioClip effectSound;
    [System.NonSerialized] public List<BatchQuad> largeEffects = new List<BatchQuad>();
    [System.NonSerialized] public List<BatchQuad> smallEffects = new List<BatchQuad>();
    public int largeEffectCount = 10;
    public int smallEffectCount = 10;
    [System.NonSerialized] public int nextLargeEffect = -1;
    [System.NonSerialized] public int nextSmallEffect = -1;

    public static readonly Vector3 parkingPoint = new Vector3(-99, -99, -99);
    // The large animations are this prefix and 1 to 4.
    public const string largeAnimationPrefix = "EffectBurst";
    public const string smallAnimationName = "EffectSpark";
    public const float frameRate = 24.0f;
    // The effect sheet: 5 columns by 20 rows of cells.
    public static readonly Vector2 cellSize = new Vector2(0.2f, 0.05f);
    public const int sheetColumns = 5;
    public const int sheetRows = 20;
    public const float largeWidth = 3.0f;
    public const float largeHeight = 4.23f;
    public const float smallWidth = 1.0f;
    public const float smallHeight = 1.41f;
    // Per large animation: the lower-left uv of its first frame and its frames.
    public static readonly Vector2[] largeFirstFrames = {
        new Vector2(0, 0.95f), new Vector2(0, 0.7f), new Vector2(0, 0.55f), new Vector2(0, 0.3f),
    };
    public static readonly int[] largeFrameCounts = { 25, 15, 25, 30 };
    public static readonly Vector2 smallFirstFrame = new Vector2(0, 0);
    public const int smallFrameCount = 5;

    // The large name's letters: a request writes its digit into the last
    // one and makes the name's text, and nothing else, from them.
    static readonly char[] nameBuffer = (largeAnimationPrefix + "0").ToCharArray();

    void Start()
    {
        FillPools();
    }

    public void FillPools()
    {
        FillLargePool();
        FillSmallPool();
    }

    public void FillLargePool()
    {
        for (int i = 0; i < largeEffectCount; ++i)
            CreateLargeEffect();
    }

    public void FillSmallPool()
    {
        for (int i = 0; i < smallEffectCount; ++i)
            CreateSmallEffect();
    }

    public void CreateLargeEffect()
    {
        BatchQuad quad = NewQuad(largeWidth, largeHeight);
        for (int k = 0; k < largeFirstFrames.Length; ++k)
            quad.AddAnimation(NewAnimation(largeAnimationPrefix + (k + 1), largeFirstFrames[k], largeFrameCounts[k]));
        largeEffects.Add(quad);
    }

    public void CreateSmallEffect()
    {
        BatchQuad quad = NewQuad(smallWidth, smallHeight);
        quad.AddAnimation(NewAnimation(smallAnimationName, smallFirstFrame, smallFrameCount));
        smallEffects.Add(quad);
    }

    // A clone that is not a game object raises the invalid-cast error.
    BatchQuad NewQuad(float width, float height)
    {
        GameObject clone = (GameObject)Instantiate(effectPrefab, parkingPoint, Quaternion.identity);
        QuadBatch found = SpriteQuadManagerCache.GetByName(SpriteQuadManagerCache.Name6);
        QuadBatch batch = found.gameObject.GetComponent<QuadBatch>();
        return batch.AddQuad(clone, width, height, Vector2.zero, cellSize, false);
    }

    static FrameAnimation NewAnimation(string name, Vector2 firstFrame, int frames)
    {
        FrameAnimation animation = new FrameAnimation();
        animation.name = name;
        animation.step = 1;
        animation.loopCount = 0;
        animation.pingPong = false;
        animation.frameRate = frameRate;
        animation.BuildGrid(firstFrame, cellSize, sheetColumns, sheetRows, frames, frameRate);
        return animation;
    }

    public void PlayLargeEffect(Vector3 position)
    {
        BatchQuad quad = TakeNext(largeEffects, ref nextLargeEffect, largeEffectCount, position);
        PlayRandomLargeAnimation(quad);
        AudioSource source = audio;
        source.clip = effectSound;
        source.Play();
    }

    public void PlaySmallEffect(Vector3 position)
    {
        BatchQuad quad = TakeNext(smallEffects, ref nextSmallEffect, smallEffectCount, position);
        quad.PlayAnimationNamed(smallAnimationName);
    }

    // The effect after the one used last, moved to the spot.
    static BatchQuad TakeNext(List<BatchQuad> effects, ref int next, int count, Vector3 position)
    {
        next = next + 1;
        if (next >= count)
            next = 0;
        BatchQuad quad = effects[next];
        quad.client.transform.position = position;
        return quad;
    }

    public void PlayRandomLargeAnimation(BatchQuad quad)
    {
        int r = Random.Range(1, 5);
        quad.PlayAnimationNamed(LargeAnimationName(r));
    }

    // The prefix and the digit 1 to 4, as one new text.
    public static string LargeAnimationName(int digit)
    {
        nameBuffer[nameBuffer.Length - 1] = (char)('0' + digit);
        return new string(nameBuffer);
    }
}
