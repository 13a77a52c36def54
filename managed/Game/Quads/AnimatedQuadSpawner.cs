using ZorvaEngine;

// Places one copy of a prefab at the origin and gives it a sprite quad of
// a batch that plays a 4 x 4 sheet for ever, left to right along the top
// row first, then down.
public class AnimatedQuadSpawner : MonoBehaviour
{
    public const string AnimationName = "sheet";

    public GameObject prefab;
    public GameObject batchHolder;

    void Start()
    {
        SpawnAt(Vector3.zero);
    }

    public void SpawnAt(Vector3 position)
    {
        GameObject copy = (GameObject)Instantiate(prefab, position, Quaternion.identity);
        QuadBatch batch = (QuadBatch)batchHolder.GetComponent(typeof(QuadBatch));
        BatchQuad quad = batch.AddQuad(copy, 2, 2.82f, Vector2.zero, new Vector2(0.25f, 0.25f), false);
        FrameAnimation animation = new FrameAnimation();
        animation.name = AnimationName;
        animation.step = 1;
        animation.loopCount = -1;
        animation.pingPong = false;
        animation.frameRate = 16;
        animation.BuildGrid(new Vector2(0, 0.75f), new Vector2(0.25f, 0.25f), 4, 4, 16, 16);
        quad.AddAnimation(animation);
        quad.PlayAnimationNamed(AnimationName);
    }
}
