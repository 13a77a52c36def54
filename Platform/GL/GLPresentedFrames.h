#pragma once
// The simulated screen: what the last present showed. Every successful
// present (GLContext::PresentRenderbuffer) turns the presented renderbuffer
// into a frame, keeps it as the screen's content and hands it to the frame
// sink, if one is set.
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

// False (and the frame untouched) before the first present.
bool GetLastPresentedFrame(GLPresentedFrame& frame);
uint64_t GetPresentedFrameCount();

// Called on the presenting thread, once for every frame presented, after the
// frame became the screen's content. An empty function removes the sink.
typedef std::function<void(const GLPresentedFrame&)> GLFrameSink;
void SetGLFrameSink(GLFrameSink sink);

// Used by the contexts: makes the frame the screen's content (numbering it)
// and passes it to the sink.
void PublishPresentedFrame(GLPresentedFrame frame);
