using ZorvaEngine;

// A named run of sprite-sheet cells (each the uv lower-left corner of one
// frame) with its frame rate and loop mode. A quad playing it moves its uv
// rectangle from cell to cell; the rectangle's size stays.
public class FrameAnimation
{
    public Vector2[] frames = new Vector2[0];
    public string name;
    public int currentFrame;
    public int step = 1;
    public int loopsDone;
    // -1 plays for ever; n >= 0 replays n more times after the first pass.
    public int loopCount;
    // Turns back at the last frame instead of jumping to the first.
    public bool pingPong;
    public float frameRate;

    // Cells left to right, rows top to bottom (uv y grows upward); cells
    // past the count are not used and entries past the grid stay zero.
    public Vector2[] BuildGrid(Vector2 start, Vector2 cellSize, int columns, int rows, int cellCount, float rate)
    {
        frames = new Vector2[cellCount];
        frameRate = rate;
        if (cellCount > 0)
            frames[0] = start;
        int k = 0;
        for (int r = 0; r < rows; ++r)
        {
            for (int c = 0; c < columns && k < cellCount; ++c)
            {
                frames[k] = new Vector2((float)(start.x + (double)cellSize.x * c), (float)(start.y - (double)cellSize.y * r));
                k = k + 1;
            }
        }
        return frames;
    }

    public void SetFrames(Vector2[] cells)
    {
        frames = cells;
    }

    public void AppendFrames(Vector2[] cells)
    {
        Vector2[] joined = new Vector2[frames.Length + cells.Length];
        frames.CopyTo(joined, 0);
        cells.CopyTo(joined, frames.Length);
        frames = joined;
    }

    public void Rewind()
    {
        currentFrame = 0;
        step = 1;
        loopsDone = 0;
    }

    public void RewindReversed()
    {
        step = -1;
        currentFrame = frames.Length - 1;
    }

    // Moves to the next frame and writes its corner; false, writing nothing,
    // when the animation has ended. An animation without frames ends at
    // once, and one of a single frame has nowhere to turn, so it loops as a
    // plain one.
    public bool NextFrame(ref Vector2 corner)
    {
        if (frames.Length == 0)
            return false;
        bool turns = pingPong && frames.Length > 1;
        int next = currentFrame + step;
        if (next >= 0 && next < frames.Length)
        {
            currentFrame = next;
            corner = frames[currentFrame];
            return true;
        }
        if (step > 0 && turns)
        {
            step = -1;
            currentFrame = currentFrame - 1;
            corner = frames[currentFrame];
            return true;
        }
        if (loopsDone + 1 > loopCount && loopCount != -1)
            return false;
        loopsDone = loopsDone + 1;
        if (turns)
        {
            step = -step;
            currentFrame = currentFrame + step;
        }
        else
        {
            currentFrame = 0;
        }
        corner = frames[currentFrame];
        return true;
    }
}
