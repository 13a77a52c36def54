#include "Platform/GL/GLPresentedFrames.h"

#include <memory>
#include <mutex>
#include <utility>

namespace
{
// Enough for the frames a sink has in flight; more only hold memory.
const size_t kMaxSparePixelBuffers = 4;

std::mutex gMutex;
GLPresentedFrame gLastFrame;
// The last present was kept in gLastFrame.
bool gLastFrameKept = false;
bool gKeepFrames = false;
uint64_t gFrameCount = 0;
// Shared, so a present takes the sink out of the lock without copying it.
std::shared_ptr<const GLFrameSink> gSink;
std::vector<std::vector<uint8_t> > gSparePixels;
// What the sink answered for the frame a present asked about: each frame is
// asked about once.
uint64_t gAskedFrame = 0;
bool gSinkWantsAskedFrame = false;

bool SinkWants(const GLFrameSink* sink, uint64_t number)
{
    return sink != nullptr && sink->take && (!sink->wants || sink->wants(number));
}

void KeepSpare(std::vector<uint8_t>&& pixels)
{
    if (pixels.capacity() != 0 && gSparePixels.size() < kMaxSparePixelBuffers)
        gSparePixels.push_back(std::move(pixels));
}
} // namespace

void SetPresentedFramesKept(bool kept)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gKeepFrames = kept;
}

bool GetLastPresentedFrame(GLPresentedFrame& frame)
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (gFrameCount == 0 || !gLastFrameKept)
        return false;
    frame = gLastFrame;
    return true;
}

bool ViewLastPresentedFrame(const std::function<void(const GLPresentedFrame& frame)>& view)
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (gFrameCount == 0 || !gLastFrameKept)
        return false;
    view(gLastFrame);
    return true;
}

uint64_t GetPresentedFrameCount()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gFrameCount;
}

void SetGLFrameSink(GLFrameSink sink)
{
    std::shared_ptr<const GLFrameSink> installed;
    if (sink.take || sink.presented)
        installed = std::make_shared<const GLFrameSink>(std::move(sink));
    std::lock_guard<std::mutex> lock(gMutex);
    gSink = std::move(installed);
}

void RecyclePresentedFramePixels(std::vector<uint8_t>&& pixels)
{
    std::lock_guard<std::mutex> lock(gMutex);
    KeepSpare(std::move(pixels));
}

bool IsNextPresentedFrameWanted()
{
    std::shared_ptr<const GLFrameSink> sink;
    uint64_t next;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        sink = gSink;
        next = gFrameCount + 1;
    }
    // Outside the lock: the sink may well ask for frames itself.
    const bool sinkWants = SinkWants(sink.get(), next);
    std::lock_guard<std::mutex> lock(gMutex);
    gAskedFrame = next;
    gSinkWantsAskedFrame = sinkWants;
    return sinkWants || gKeepFrames;
}

std::vector<uint8_t> TakePresentedFramePixels(size_t bytes)
{
    std::vector<uint8_t> pixels;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (!gSparePixels.empty())
        {
            pixels = std::move(gSparePixels.back());
            gSparePixels.pop_back();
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
        std::lock_guard<std::mutex> lock(gMutex);
        frame.number = ++gFrameCount;
        keep = gKeepFrames && !frame.pixels.empty();
        gLastFrameKept = keep;
        sink = gSink;
        toSink = sink && sink->take && !frame.pixels.empty() && gAskedFrame == frame.number && gSinkWantsAskedFrame;
    }
    if (keep)
    {
        std::lock_guard<std::mutex> lock(gMutex);
        std::vector<uint8_t> previous = std::move(gLastFrame.pixels);
        // Only when both want the frame is it copied.
        if (toSink)
            gLastFrame = frame;
        else
            gLastFrame = std::move(frame);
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
