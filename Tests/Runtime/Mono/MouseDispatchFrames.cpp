/*
 * Sets the mouse position and button before the scripts' dispatcher runs, closes the input frame
 * after it and returns the drained trace; text left over from earlier work would therefore show up
 * in the first frame.
 */
#include "Tests/Runtime/Mono/MouseDispatchFrames.h"

#include <gtest/gtest.h>

#include "Runtime/Input/InputManager.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"

std::string DispatchMouseFrame(InputManager& input, const Mouse& m)
{
    input.SetMousePosition(Vector2f(m.x, m.y));
    input.SetKeyState(kFirstMouseButtonKeyCode, m.held);
    CallProbe("MouseDispatchProbe", "Dispatch", {});
    input.EndFrame();
    return TakeTrace();
}

void ExpectMouseFrames(InputManager& input, const std::vector<std::pair<Mouse, std::string> >& frames)
{
    int index = 0;
    for (const auto& frame : frames)
        EXPECT_EQ(frame.second, DispatchMouseFrame(input, frame.first)) << "frame " << index++;
}
