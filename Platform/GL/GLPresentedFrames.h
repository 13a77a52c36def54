#pragma once
// The simulated screen: what the presents showed. Every successful present
// (GLContext::PresentRenderbuffer) counts as a frame. Reading a frame's
// pixels back costs far more than presenting it, so a present reads back
// only when someone asks for that frame: the frame sink, or the screen
// kept for whoever looks at it (tests, a window showing the screen).
#include <cstdint>
#include <functional>
#include <vector>

struct GLPresentedFrame
{
    // 1 for the first frame presented in the process, then counting up.
    uint64_t number = 0;
    int width = 0;
    int height = 0;
    // RGBA8, width * 4 bytes a row, top row first.
    std::vector<uint8_t> pixels;
};

// While kept, every present reads its frame back and keeps it as the
// screen's content. Off at start.
void SetPresentedFramesKept(bool kept);
// The screen's content: false (and the frame untouched) before the first
// present, and when the last present was made while frames were not kept.
bool GetLastPresentedFrame(GLPresentedFrame& frame);
// The same content shown to `view` where it lies, without a copy; no
// present changes it meanwhile, so `view` must not present, nor call the
// functions of this file.
bool ViewLastPresentedFrame(const std::function<void(const GLPresentedFrame& frame)>& view);
uint64_t GetPresentedFrameCount();

// The frame sink, called on the presenting thread: before each present,
// `wants` is asked with the number the frame will have, and only when it
// answers true is the frame read back and given to `take`, pixels and all
// (an empty `wants` wants every frame; without `take` no frame is read for
// the sink). After every present, read back or not, `presented` is told its
// number. A sink with neither `take` nor `presented` removes the sink.
struct GLFrameSink
{
    std::function<bool(uint64_t number)> wants;
    std::function<void(GLPresentedFrame&& frame)> take;
    std::function<void(uint64_t number)> presented;
};
void SetGLFrameSink(GLFrameSink sink);

// The pixels of a frame a sink is done with, for a later frame to be read
// into instead of new memory. Any thread.
void RecyclePresentedFramePixels(std::vector<uint8_t>&& pixels);

// Used by the contexts. Whether the next present is to be read back.
bool IsNextPresentedFrameWanted();
// Memory for a frame of `bytes` pixel bytes, recycled when there is some;
// its bytes are whatever they were.
std::vector<uint8_t> TakePresentedFramePixels(size_t bytes);
// Numbers the present's frame; one read back (pixels not empty) becomes the
// screen's content while frames are kept and goes to the sink if it wants it.
void PublishPresentedFrame(GLPresentedFrame frame);
