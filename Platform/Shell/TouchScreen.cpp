/*
 * Turns lists of finger changes into calls of the views' touch handlers. Report cuts a list into
 * groups; for each group ReportGroup updates the finger table, builds the event, calls the views
 * and last of all drops the lifted fingers. That order matters, because handlers get raw pointers
 * to touches that the table owns. A touch stores its places in window coordinates and converts
 * them only when asked.
 */
#include "Platform/Shell/TouchScreen.h"

#include "Platform/Shell/SharedApplication.h"
#include "Platform/Shell/View.h"

#include <algorithm>

ViewPoint Touch::LocationInView(const View* view) const
{
    // The view's geometry at the time of the call counts, so a view moved since the report gives
    // another answer for the same touch.
    return view != nullptr ? view->ConvertPointFromWindow(m_WindowLocation) : m_WindowLocation;
}

ViewPoint Touch::PreviousLocationInView(const View* view) const
{
    return view != nullptr ? view->ConvertPointFromWindow(m_PreviousWindowLocation) : m_PreviousWindowLocation;
}

View* Touch::GetView() const
{
    // The touch holds its view weakly, so the returned pointer does not keep the view alive.
    return m_View.lock().get();
}

Window* Touch::GetWindow() const
{
    View* view = GetView();
    return view != nullptr ? view->GetWindow() : nullptr;
}

TouchScreen::TouchScreen()
    : m_NextOrder(0)
{
}

TouchScreen::~TouchScreen()
{
}

// Works with offsets from the centre, since that is the one point the turn leaves in place. In a
// 320 by 480 window at the origin, the landscape point (240, 160) is the middle of the 480 by 320
// picture: its offset is (0, 0) and it lands on (160, 240).
ViewPoint TouchScreen::OrientedPointToWindow(ViewPoint point, int orientation, const ViewRect& windowBounds)
{
    const float width = windowBounds.size.width;
    const float height = windowBounds.size.height;
    const bool landscape = IsLandscapeOrientation(orientation);
    const float orientedWidth = landscape ? height : width;
    const float orientedHeight = landscape ? width : height;
    // The screen as the orientation shows it is a full-screen view turned by
    // the orientation's transform about the window's centre.
    const ViewPoint turned = InterfaceOrientationTransform(orientation).Apply(
        MakeViewPoint(point.x - orientedWidth / 2, point.y - orientedHeight / 2));
    return MakeViewPoint(windowBounds.origin.x + width / 2 + turned.x, windowBounds.origin.y + height / 2 + turned.y);
}

bool TouchScreen::IsFingerDown(int finger) const
{
    return m_Fingers.count(finger) != 0;
}

static int HandlerOf(TouchPhase phase)
{
    return phase == kTouchPhaseStationary ? kTouchPhaseMoved : phase;
}

void TouchScreen::Report(const std::vector<FingerChange>& changes, double timestamp)
{
    std::vector<FingerChange> group;
    for (const FingerChange& change : changes)
    {
        // A touch has room for one step only, so a second change of the same finger must wait
        // until the first is delivered. Moves of fingers 1, 2, 1 give the groups {1, 2} and {1}.
        const bool fingerRepeats = std::any_of(group.begin(), group.end(),
            [&](const FingerChange& earlier) { return earlier.finger == change.finger; });
        if (!group.empty() && (HandlerOf(group.front().phase) != HandlerOf(change.phase) || fingerRepeats))
        {
            ReportGroup(group, timestamp);
            group.clear();
        }
        group.push_back(change);
    }
    if (!group.empty())
        ReportGroup(group, timestamp);
}

std::vector<int> TouchScreen::FingersInOrder() const
{
    // The map is sorted by finger number, so the arrival counter goes first in the pair: finger 7
    // down before finger 2 lists as 7, 2.
    std::vector<std::pair<int, int>> byOrder;
    for (const auto& entry : m_Fingers)
        byOrder.push_back(std::make_pair(entry.second.order, entry.first));
    std::sort(byOrder.begin(), byOrder.end());
    std::vector<int> fingers;
    for (const auto& entry : byOrder)
        fingers.push_back(entry.second);
    return fingers;
}

bool TouchScreen::MayDeliverTo(View* view) const
{
    for (const auto& entry : m_Fingers)
    {
        // A finger that was not delivered blocks no view, and neither does one whose view is gone.
        if (entry.second.touch == nullptr)
            continue;
        View* other = entry.second.touch->GetView();
        if (other == view && !view->IsMultipleTouchEnabled())
            return false;
        if (other != nullptr && other != view && (other->IsExclusiveTouch() || view->IsExclusiveTouch()))
            return false;
    }
    return true;
}

// Main thread only, as every touch screen is.
static uint64_t gLastTouchIdentifier = 0;

std::unique_ptr<Touch> TouchScreen::BeginTouch(const FingerChange& change, double timestamp)
{
    SharedApplication& application = SharedApplication::Get();
    Window* window = application.GetKeyWindow();
    if (window == nullptr)
        return nullptr;
    const ViewPoint location = OrientedPointToWindow(change.location, application.GetStatusBarOrientation(), window->GetBounds());
    View* view = window->HitTest(location);
    if (view == nullptr || !MayDeliverTo(view))
        return nullptr;

    // The identifier is taken only after all refusals, and counting up before use makes the first
    // one 1.
    std::unique_ptr<Touch> touch(new Touch(++gLastTouchIdentifier));
    touch->m_Phase = kTouchPhaseBegan;
    touch->m_WindowLocation = location;
    touch->m_PreviousWindowLocation = location;
    touch->m_TapCount = change.tapCount;
    touch->m_Timestamp = timestamp;
    // A weak reference, so a finger resting on a view does not prolong the view's life.
    touch->m_View = view->weak_from_this();
    return touch;
}

void TouchScreen::ReportGroup(const std::vector<FingerChange>& group, double timestamp)
{
    SharedApplication& application = SharedApplication::Get();
    TouchSet changed;
    std::vector<int> lifted;
    for (const FingerChange& change : group)
    {
        auto it = m_Fingers.find(change.finger);
        if (change.phase == kTouchPhaseBegan)
        {
            if (it != m_Fingers.end())
                continue;
            std::unique_ptr<Touch> touch = BeginTouch(change, timestamp);
            if (touch != nullptr)
                changed.push_back(touch.get());
            // A refused finger is recorded too, with a null touch. Its later moves are then
            // recognised and dropped, and it cannot reach a view until it has lifted and come down
            // again. Moving the pointer in leaves the touch at the address already stored in the
            // changed set.
            m_Fingers[change.finger] = Finger{std::move(touch), m_NextOrder++};
            continue;
        }
        if (it == m_Fingers.end())
            continue;
        // Noted before the null check below, so that undelivered fingers leave the table as well.
        if (change.phase == kTouchPhaseEnded || change.phase == kTouchPhaseCancelled)
            lifted.push_back(change.finger);
        Touch* touch = it->second.touch.get();
        if (touch == nullptr)
            continue;
        // Done for every phase, so a finger that does not move reports no step: after a move from
        // (10, 10) to (14, 10), the lift gives (14, 10) as both places.
        touch->m_PreviousWindowLocation = touch->m_WindowLocation;
        const Window* window = application.GetKeyWindow();
        if (change.phase == kTouchPhaseMoved && window != nullptr)
            touch->m_WindowLocation = OrientedPointToWindow(change.location, application.GetStatusBarOrientation(), window->GetBounds());
        touch->m_Phase = change.phase;
        touch->m_Timestamp = timestamp;
        changed.push_back(touch);
    }

    TouchSet allTouches;
    for (int finger : FingersInOrder())
    {
        Touch* touch = m_Fingers[finger].touch.get();
        if (touch == nullptr)
            continue;
        if (std::find(changed.begin(), changed.end(), touch) == changed.end())
        {
            // Without this reset an unchanged finger would show the phase and the step of its last
            // report again.
            touch->m_Phase = kTouchPhaseStationary;
            touch->m_PreviousWindowLocation = touch->m_WindowLocation;
        }
        allTouches.push_back(touch);
    }
    const Event event(allTouches, timestamp);

    // One call per view, in the order the views first appear.
    // A handler may take views away: hold them until every call is made.
    std::vector<std::shared_ptr<View>> views;
    for (Touch* touch : changed)
    {
        // A touch whose view is gone gets no call, but stays in the event until its finger lifts.
        std::shared_ptr<View> view = touch->m_View.lock();
        if (view && std::find(views.begin(), views.end(), view) == views.end())
            views.push_back(view);
    }
    for (const std::shared_ptr<View>& view : views)
    {
        TouchSet touches;
        for (Touch* touch : changed)
        {
            if (touch->GetView() == view.get())
                touches.push_back(touch);
        }
        // Report puts only changes with the same handler into a group and never passes an empty
        // one, so the first change decides for all.
        switch (HandlerOf(group.front().phase))
        {
            case kTouchPhaseBegan: view->TouchesBegan(touches, event); break;
            case kTouchPhaseMoved: view->TouchesMoved(touches, event); break;
            case kTouchPhaseEnded: view->TouchesEnded(touches, event); break;
            default: view->TouchesCancelled(touches, event); break;
        }
    }

    // The lifted fingers' touches go with them.
    for (int finger : lifted)
        m_Fingers.erase(finger);
}
