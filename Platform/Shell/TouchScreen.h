#pragma once
// The touch surface of the simulated screen.
//
// Fingers, named by the caller, come down, move, stay and lift. Positions
// are in points on the screen as the user sees it in the status-bar
// orientation (SharedApplication.h), from its top left: in landscape the
// screen is 480 wide and 320 high. A finger that comes down is sent to the
// view under it in the key window; it stays with that view until it lifts.
// A finger is not delivered at all when there is no key window or view
// under it, when it comes down in a view that takes one finger at a time and
// has one, or against a view's exclusive touch (View.h).
//
// One report is a list of changes that happen at the same time. Runs of
// consecutive changes that go to the same handler (began; moved and
// stationary; ended; cancelled), without a finger twice, make one handler
// call per view, in the order of the changes; the call's event holds every
// finger on the screen, those that lift in it included, and fingers that did
// not change in it are reported stationary, as the system does. A touch is
// let go once the report in which its finger lifts is delivered, so the
// screen holds only the touches of fingers that are down. Main thread only.
#include "Platform/Shell/Touch.h"

#include <map>
#include <memory>
#include <vector>

struct FingerChange
{
    int finger;
    TouchPhase phase;
    // Unused for stationary, ended and cancelled: the finger stays where it is.
    ViewPoint location;
    // Used when the finger comes down.
    int tapCount;
};

class TouchScreen
{
public:
    TouchScreen();
    ~TouchScreen();
    TouchScreen(const TouchScreen&) = delete;
    TouchScreen& operator=(const TouchScreen&) = delete;

    // A change that does not fit the finger (a finger that comes down twice,
    // or changes without being down) is ignored.
    void Report(const std::vector<FingerChange>& changes, double timestamp);

    bool IsFingerDown(int finger) const;

    // The window point of a point on the screen as the status-bar
    // orientation shows it, for a window with these bounds.
    static ViewPoint OrientedPointToWindow(ViewPoint point, int orientation, const ViewRect& windowBounds);

private:
    struct Finger
    {
        // Null for a finger that is down but was not delivered.
        std::unique_ptr<Touch> touch;
        int order;
    };

    void ReportGroup(const std::vector<FingerChange>& group, double timestamp);
    std::unique_ptr<Touch> BeginTouch(const FingerChange& change, double timestamp);
    bool MayDeliverTo(View* view) const;
    std::vector<int> FingersInOrder() const;

    std::map<int, Finger> m_Fingers;
    int m_NextOrder;
};
