#pragma once
// What the shell tests share: the simulated device put back to a new
// process's state, and a view that writes down what its touch handlers get.
#include "Platform/Shell/SharedApplication.h"
#include "Platform/Shell/View.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Resets the application's lifecycle (termination recorded, not exiting),
// the device's orientation, the device clock (virtual, at 0), the screen,
// the main run loop's sources and timers, the keyboard and the location
// hardware.
class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    int terminations = 0;
};

// "launched", "active", "resign", "background", "foreground", "memory", "terminate".
const char* NotificationName(ApplicationNotification notification);

// A touch as a handler saw it. Touch objects go when their finger lifts, so
// what tests look at later is copied here.
struct RecordedTouch
{
    uint64_t identifier;
    const View* view;
    const Window* window;
    ViewPoint windowLocation;
};

// Each handler call becomes one line per touch:
// "<handler> <phase> (x, y) from (px, py) taps N at T all=K".
class RecordingView : public View
{
public:
    RecordingView(const ViewRect& frame, std::vector<std::string>* trace, ViewLayerKind kind = kViewLayerPlain)
        : View(frame, kind), m_Trace(trace) {}

    void TouchesBegan(const TouchSet& touches, const Event& event) override { Record("began", touches, event); }
    void TouchesMoved(const TouchSet& touches, const Event& event) override { Record("moved", touches, event); }
    void TouchesEnded(const TouchSet& touches, const Event& event) override { Record("ended", touches, event); }
    void TouchesCancelled(const TouchSet& touches, const Event& event) override { Record("cancelled", touches, event); }

    // Per call: its touches, and the identifiers of its event's touches.
    std::vector<std::vector<RecordedTouch>> calls;
    std::vector<std::vector<uint64_t>> allTouches;

private:
    void Record(const char* handler, const TouchSet& touches, const Event& event);

    std::vector<std::string>* m_Trace;
};

// A key window of the screen's size holding one full-screen recording view.
struct RecordingWindow
{
    explicit RecordingWindow(std::vector<std::string>* trace);

    std::shared_ptr<Window> window;
    std::shared_ptr<RecordingView> view;
};
