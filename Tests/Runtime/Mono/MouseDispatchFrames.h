#pragma once
// Frames of the emulated mouse run through the scripts' mouse-event
// dispatcher (the test scripts' MouseDispatchProbe), each giving the trace
// of the messages that the MouseRecorder scripts heard.
#include <string>
#include <utility>
#include <vector>

class InputManager;

// Where the mouse is in one frame and whether button 0 is down.
struct Mouse
{
    float x, y;
    bool held;
};

inline Mouse Held(Mouse m)
{
    m.held = true;
    return m;
}

std::string DispatchMouseFrame(InputManager& input, const Mouse& m);
// Each frame's trace against the expected one.
void ExpectMouseFrames(InputManager& input, const std::vector<std::pair<Mouse, std::string> >& frames);
