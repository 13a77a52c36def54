#include "Platform/GL/GLPresentedFrames.h"

#include <memory>
#include <mutex>
#include <utility>

namespace
{
// Enough for the frames a sink has in flight; more only hold memory.
const size_t kMaxSparePixelBuffers = 4;

std::mutex s_Mutex;
GLPresentedFrame s_LastFrame;
// The last present was kept in s_LastFrame.
bool s_LastFrameKept = false;
bool s_KeepFrames = false;
uint64_t s_FrameCount = 0;
// Shared, so a present takes the sink out of the lock without copying it.
std::shared_ptr<const GLFrameSink> s_Sink;
std::vector<std::vector<uint8_t> > s_SparePixels;
// What the sink answered for the frame a present asked about: each frame is
// asked about once.
uint64_t s_AskedFrame = 0;
bool s_SinkWantsAskedFrame = false;

bool SinkWants(const GLFrameSink* sink, uint64_t number)
{
    return sink != nullptr && sink->take && (!sink->wants || sink->wants(number));
}

void KeepSpare(std::vector<uint8_t>&& pixels)
{
    if (pixels.capacity() != 0 && s_SparePixels.size() < kMaxSparePixelBuffers)
        s_SparePixels.push_back(std::move(pixels));
}
} // namespace

void SetPresentedFramesKept(bool kept)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_KeepFrames = kept;
}

bool GetLastPresentedFrame(GLPresentedFrame& frame)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_FrameCount == 0 || !s_LastFrameKept)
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
    std::shared_ptr<const GLFrameSink> installed;
    if (sink.take || sink.presented)
        installed = std::make_shared<const GLFrameSink>(std::move(sink));
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Sink = std::move(installed);
}

void RecyclePresentedFramePixels(std::vector<uint8_t>&& pixels)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    KeepSpare(std::move(pixels));
}

bool IsNextPresentedFrameWanted()
{
    std::shared_ptr<const GLFrameSink> sink;
    uint64_t next;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        sink = s_Sink;
        next = s_FrameCount + 1;
    }
    // Outside the lock: the sink may well ask for frames itself.
    const bool sinkWants = SinkWants(sink.get(), next);
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_AskedFrame = next;
    s_SinkWantsAskedFrame = sinkWants;
    return sinkWants || s_KeepFrames;
}

std::vector<uint8_t> TakePresentedFramePixels(size_t bytes)
{
    std::vector<uint8_t> pixels;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        if (!s_SparePixels.empty())
        {
            pixels = std::move(s_SparePixels.back());
            s_SparePixels.pop_back();
        }
    }
    pixels.resize(bytes);
    return pixels;
}

void PublishPresentedFrame(GLPresentedFrame frame)
{
    std::shared_ptr<const GLFrameSink> sink;
    bool keep;
    bool toSink;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        frame.number = ++s_FrameCount;
        keep = s_KeepFrames && !frame.pixels.empty();
        s_LastFrameKept = keep;
        sink = s_Sink;
        toSink = sink && sink->take && !frame.pixels.empty() && s_AskedFrame == frame.number && s_SinkWantsAskedFrame;
    }
    if (keep)
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        std::vector<uint8_t> previous = std::move(s_LastFrame.pixels);
        // Only when both want the frame is it copied.
        if (toSink)
            s_LastFrame = frame;
        else
            s_LastFrame = std::move(frame);
        KeepSpare(std::move(previous));
    }
    else if (!toSink)
    {
        RecyclePresentedFramePixels(std::move(frame.pixels));
    }
    const uint64_t number = frame.number;
    if (toSink)
        sink->take(std::move(frame));
    if (sink && sink->presented)
        sink->presented(number);
}
