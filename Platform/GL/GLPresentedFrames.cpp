#include "Platform/GL/GLPresentedFrames.h"

#include <mutex>
#include <utility>

namespace
{
std::mutex s_Mutex;
GLPresentedFrame s_LastFrame;
uint64_t s_FrameCount = 0;
GLFrameSink s_Sink;
} // namespace

bool GetLastPresentedFrame(GLPresentedFrame& frame)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_FrameCount == 0)
        return false;
    frame = s_LastFrame;
    return true;
}

uint64_t GetPresentedFrameCount()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    return s_FrameCount;
}

void SetGLFrameSink(GLFrameSink sink)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Sink = std::move(sink);
}

void PublishPresentedFrame(GLPresentedFrame frame)
{
    GLFrameSink sink;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        frame.number = ++s_FrameCount;
        s_LastFrame = frame;
        sink = s_Sink;
    }
    // Outside the lock: a sink may well ask for the last frame itself.
    if (sink)
        sink(frame);
}
