using System;
using ZorvaEngine;

// The sprite-sheet animation of a quad: which animation plays, and the
// timer that turns elapsed time into whole frames.
public partial class BatchQuad
{
    public void AddAnimation(FrameAnimation animation)
    {
        animations.Add(animation);
    }

    public void SetCompletionCallback(Action callback)
    {
        completionCallback = callback;
    }

    public void PlayAnimation(FrameAnimation animation)
    {
        batch.StopAnimating(this);
        currentAnimation = animation;
        animation.Rewind();
        Start();
    }

    public void PlayAnimationReversed(FrameAnimation animation)
    {
        batch.StopAnimating(this);
        currentAnimation = animation;
        animation.Rewind();
        animation.RewindReversed();
        Start();
    }

    // The timer starts full, so the first frame advances at once. An
    // animation that this first step already ended is not listed: its
    // callback has run, and the next step would run it a second time.
    private void Start()
    {
        timeBetweenFrames = 1 / currentAnimation.frameRate;
        timeSinceLastFrame = timeBetweenFrames;
        if (StepAnimation(0))
            batch.StartAnimating(this);
    }

    // Every animation of that name starts, in list order; the last one
    // plays.
    public void PlayAnimationNamed(string animationName)
    {
        for (int i = 0; i < animations.Count; ++i)
            if (animations[i].name == animationName)
                PlayAnimation(animations[i]);
    }

    public void PlayAnimationReversedNamed(string animationName)
    {
        for (int i = 0; i < animations.Count; ++i)
            if (animations[i].name == animationName)
                PlayAnimationReversed(animations[i]);
    }

    public void PauseAnimation()
    {
        batch.StopAnimating(this);
    }

    // A quad already playing is not listed twice (it would step twice a frame).
    public void ResumeAnimation()
    {
        if (currentAnimation != null && !batch.IsAnimating(this))
            batch.StartAnimating(this);
    }

    // Advances the whole frames that t completes and drops the rest of the
    // time; false when nothing plays or the animation ended.
    public bool StepAnimation(float t)
    {
        if (currentAnimation == null)
            return false;
        timeSinceLastFrame += t;
        framesToAdvance = (int)((double)timeSinceLastFrame / timeBetweenFrames);
        if (framesToAdvance < 1)
            return true;
        while (framesToAdvance > 0)
        {
            if (!currentAnimation.NextFrame(ref lowerLeftUV))
            {
                if (completionCallback != null)
                    completionCallback();
                batch.WriteQuadUVs(this);
                return false;
            }
            framesToAdvance = framesToAdvance - 1;
        }
        batch.WriteQuadUVs(this);
        timeSinceLastFrame = 0;
        return true;
    }
}
