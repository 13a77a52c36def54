#pragma once
// Touches as the view system hands them to a view's touch handlers.
//
// A Touch is one finger on the screen from the moment it comes down to the
// moment it lifts: the same object throughout. The object lives until the
// handler calls of the report in which its finger lifts have returned; a
// later finger may get the same address. A receiver that remembers a touch
// beyond that keeps its identifier, which no other touch of the process has.
#include "Platform/Shell/ViewGeometry.h"

#include <cstdint>
#include <memory>
#include <vector>

class View;
class Window;

// The values are the system's.
enum TouchPhase
{
    kTouchPhaseBegan = 0,
    kTouchPhaseMoved = 1,
    kTouchPhaseStationary = 2,
    kTouchPhaseEnded = 3,
    kTouchPhaseCancelled = 4,
};

class Touch
{
public:
    // Never 0, and never the same for two touches of the process.
    uint64_t GetIdentifier() const { return m_Identifier; }
    TouchPhase GetPhase() const { return m_Phase; }
    // Where the finger is, and where it was at its previous report, in the
    // coordinates of `view`; a null view gives window coordinates.
    ViewPoint LocationInView(const View* view) const;
    ViewPoint PreviousLocationInView(const View* view) const;
    // 1 for a single tap, 2 for a double tap, ...
    int GetTapCount() const { return m_TapCount; }
    // Device-clock seconds of the touch's last change.
    double GetTimestamp() const { return m_Timestamp; }
    // The view the finger came down in (null once that view is gone), and its window.
    View* GetView() const;
    Window* GetWindow() const;

private:
    friend class TouchScreen;
    explicit Touch(uint64_t identifier) : m_Identifier(identifier) {}

    uint64_t m_Identifier;
    TouchPhase m_Phase = kTouchPhaseBegan;
    ViewPoint m_WindowLocation = {0, 0};
    ViewPoint m_PreviousWindowLocation = {0, 0};
    int m_TapCount = 1;
    double m_Timestamp = 0.0;
    std::weak_ptr<View> m_View;
};

// The touches of one handler call, in the order the fingers changed.
typedef std::vector<Touch*> TouchSet;

// What a touch handler is told besides its own touches: every finger that
// is on the screen during this report (those that lift in it included), and
// when the report happened.
class Event
{
public:
    Event(const TouchSet& allTouches, double timestamp)
        : m_AllTouches(allTouches), m_Timestamp(timestamp) {}

    const TouchSet& GetAllTouches() const { return m_AllTouches; }
    double GetTimestamp() const { return m_Timestamp; }

private:
    TouchSet m_AllTouches;
    double m_Timestamp;
};
