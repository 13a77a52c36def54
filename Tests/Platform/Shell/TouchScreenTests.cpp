/*
 * Feeds finger reports to a touch screen and checks which view handlers run, in which order and
 * with what touches. A report goes through the key window to the view under each new finger, and
 * that finger's later changes follow it to the same view. The recording view writes one trace line
 * per touch: handler, phase, position, previous position, taps, time and the number of touches in
 * the event. It also keeps each call and its event's touches, so identifiers can be compared
 * across calls. The last test watches the process heap over many taps to see that lifted touches
 * are freed.
 */
#include "Platform/Shell/Screen.h"
#include "Platform/Shell/SharedApplication.h"
#include "Platform/Shell/TouchScreen.h"
#include "Tests/Platform/Shell/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <set>
#include <string>
#include <vector>

namespace
{
// The default coordinates and tap count serve changes where they do not matter: a stationary,
// ended or cancelled finger keeps its last position, and the tap count stays the one given when it
// came down.
FingerChange Change(int finger, TouchPhase phase, float x = 0, float y = 0, int taps = 1)
{
    return FingerChange{finger, phase, MakeViewPoint(x, y), taps};
}

class TouchScreenTest : public ShellTest
{
protected:
    std::vector<std::string> trace;
    TouchScreen screen;
};

TEST_F(TouchScreenTest, AFingerReachesTheViewsHandlersPhaseByPhase)
{
    RecordingWindow window(&trace);
    screen.Report({Change(1, kTouchPhaseBegan, 160, 240, 2)}, 0.5);
    EXPECT_TRUE(screen.IsFingerDown(1));
    screen.Report({Change(1, kTouchPhaseMoved, 170, 250)}, 0.6);
    // A stationary finger reported alone still reaches the moved handler, with its own phase and
    // its previous position equal to its current one.
    screen.Report({Change(1, kTouchPhaseStationary)}, 0.7);
    screen.Report({Change(1, kTouchPhaseEnded)}, 0.8);
    EXPECT_FALSE(screen.IsFingerDown(1));

    EXPECT_EQ((std::vector<std::string>{
        "began began (160, 240) from (160, 240) taps 2 at 0.5 all=1",
        "moved moved (170, 250) from (160, 240) taps 2 at 0.6 all=1",
        "moved stationary (170, 250) from (170, 250) taps 2 at 0.7 all=1",
        "ended ended (170, 250) from (170, 250) taps 2 at 0.8 all=1",
    }), trace);
    // One touch for the finger's whole life, in the view and window it came down in.
    ASSERT_EQ(4u, window.view->calls.size());
    const uint64_t identifier = window.view->calls[0][0].identifier;
    EXPECT_NE(0u, identifier);
    for (const std::vector<RecordedTouch>& call : window.view->calls)
    {
        EXPECT_EQ(identifier, call[0].identifier);
        EXPECT_EQ(window.view.get(), call[0].view);
        EXPECT_EQ(window.window.get(), call[0].window);
    }
}

TEST_F(TouchScreenTest, SeveralFingersInOneReportShareHandlerCallsInOrder)
{
    RecordingWindow window(&trace);
    screen.Report({Change(1, kTouchPhaseBegan, 100, 100), Change(2, kTouchPhaseBegan, 300, 100)}, 1.0);
    screen.Report({Change(1, kTouchPhaseMoved, 110, 120)}, 1.1);
    // The three phases need three handler calls, made in the order of the report. Each event is
    // built after the earlier changes took effect: finger 2 still sees two touches, finger 1 is
    // then alone, and finger 3 comes down after both have gone.
    screen.Report({Change(2, kTouchPhaseEnded), Change(1, kTouchPhaseCancelled), Change(3, kTouchPhaseBegan, 5, 5)}, 1.2);

    EXPECT_EQ((std::vector<std::string>{
        "began began (100, 100) from (100, 100) taps 1 at 1 all=2",
        "began began (300, 100) from (300, 100) taps 1 at 1 all=2",
        "moved moved (110, 120) from (100, 100) taps 1 at 1.1 all=2",
        "ended ended (300, 100) from (300, 100) taps 1 at 1.2 all=2",
        "cancelled cancelled (110, 120) from (110, 120) taps 1 at 1.2 all=1",
        "began began (5, 5) from (5, 5) taps 1 at 1.2 all=1",
    }), trace);
    // Six trace lines but five calls, since the first two lines came from one call.
    ASSERT_EQ(5u, window.view->calls.size());
    EXPECT_EQ(2u, window.view->calls[0].size()) << "both fingers in one began call";

    // The finger that did not move is in the event, reported stationary.
    const std::vector<uint64_t>& moveEvent = window.view->allTouches[1];
    ASSERT_EQ(2u, moveEvent.size());
    // Index 1 is finger 2, which had no entry in the second report and yet belongs to its event.
    EXPECT_EQ(window.view->calls[0][1].identifier, moveEvent[1]);
    // A finger that lifts is in its own event and gone from the next.
    EXPECT_EQ(window.view->calls[0][1].identifier, window.view->allTouches[2][1]);
    EXPECT_EQ(window.view->calls[0][0].identifier, window.view->allTouches[3][0]);
    EXPECT_NE(window.view->calls[0][0].identifier, window.view->allTouches[4][0]);
}

TEST_F(TouchScreenTest, AFingerTwiceInOneReportMakesTwoCalls)
{
    RecordingWindow window(&trace);
    // All three changes carry one time, so they can't be merged by finger: each phase change gets
    // its own call, and the second landing starts a fresh touch.
    screen.Report({Change(1, kTouchPhaseBegan, 10, 10), Change(1, kTouchPhaseEnded), Change(1, kTouchPhaseBegan, 20, 20)}, 2.0);
    EXPECT_EQ((std::vector<std::string>{
        "began began (10, 10) from (10, 10) taps 1 at 2 all=1",
        "ended ended (10, 10) from (10, 10) taps 1 at 2 all=1",
        "began began (20, 20) from (20, 20) taps 1 at 2 all=1",
    }), trace);
    EXPECT_NE(window.view->calls[0][0].identifier, window.view->calls[2][0].identifier) << "a new finger is a new touch";
}

TEST_F(TouchScreenTest, OneFingerAtATimeUnlessMultipleTouchIsOn)
{
    RecordingWindow window(&trace);
    window.view->SetMultipleTouchEnabled(false);
    screen.Report({Change(1, kTouchPhaseBegan, 10, 10), Change(2, kTouchPhaseBegan, 20, 20)}, 0.1);
    // Finger 2 came down while finger 1 held the view, so its began was dropped and its later move
    // and end stay silent too. It also does not count in finger 1's event, hence all=1.
    screen.Report({Change(2, kTouchPhaseMoved, 30, 30)}, 0.2);
    screen.Report({Change(2, kTouchPhaseEnded), Change(1, kTouchPhaseEnded)}, 0.3);
    EXPECT_EQ((std::vector<std::string>{
        "began began (10, 10) from (10, 10) taps 1 at 0.1 all=1",
        "ended ended (10, 10) from (10, 10) taps 1 at 0.3 all=1",
    }), trace);
    EXPECT_FALSE(screen.IsFingerDown(2)) << "the undelivered finger still lifts";
}

TEST_F(TouchScreenTest, ExclusiveTouchKeepsOtherViewsOut)
{
    RecordingWindow window(&trace);
    window.view->SetFrame(MakeViewRect(0, 0, 320, 240));
    std::vector<std::string> otherTrace;
    std::shared_ptr<RecordingView> other = std::make_shared<RecordingView>(MakeViewRect(0, 240, 320, 240), &otherTrace);
    window.window->AddSubview(other);
    window.view->SetExclusiveTouch(true);

    // Finger 2 lands on the other view while the exclusive view holds finger 1, so it is ignored
    // for its whole life, its end included. Finger 3 comes after both have lifted and is
    // delivered, at y = 300 - 240 = 60 in the lower view.
    screen.Report({Change(1, kTouchPhaseBegan, 10, 10), Change(2, kTouchPhaseBegan, 10, 300)}, 0.1);
    screen.Report({Change(1, kTouchPhaseEnded), Change(2, kTouchPhaseEnded)}, 0.2);
    screen.Report({Change(3, kTouchPhaseBegan, 10, 300)}, 0.3);
    EXPECT_EQ(2u, trace.size());
    EXPECT_EQ((std::vector<std::string>{"began began (10, 60) from (10, 60) taps 1 at 0.3 all=1"}), otherTrace);
}

TEST_F(TouchScreenTest, WithoutAKeyWindowNothingIsDelivered)
{
    screen.Report({Change(1, kTouchPhaseBegan, 10, 10)}, 0.1);
    EXPECT_TRUE(screen.IsFingerDown(1));
    // The window arrives too late: the finger found no view when it came down, and its end does
    // not look for one.
    RecordingWindow window(&trace);
    screen.Report({Change(1, kTouchPhaseEnded)}, 0.2);
    EXPECT_TRUE(trace.empty());
}

TEST_F(TouchScreenTest, PositionsAreTakenInTheStatusBarOrientation)
{
    const ViewRect portrait = MakeViewRect(0, 0, 320, 480);
    // With a 320x480 window, orientation 2 gives (320 - x, 480 - y), orientation 3 gives (320 - y,
    // x) and orientation 4 gives (y, 480 - x). So (10, 20) in orientation 4 becomes (20, 470).
    const struct
    {
        int orientation;
        ViewPoint screen;
        ViewPoint window;
    } cases[] = {
        {1, {10, 20}, {10, 20}},
        {2, {10, 20}, {310, 460}},
        {3, {0, 0}, {320, 0}},
        {3, {480, 320}, {0, 480}},
        {4, {0, 0}, {0, 480}},
        {4, {10, 20}, {20, 470}},
    };
    for (const auto& c : cases)
    {
        const ViewPoint window = TouchScreen::OrientedPointToWindow(c.screen, c.orientation, portrait);
        EXPECT_EQ(c.window.x, window.x) << c.orientation;
        EXPECT_EQ(c.window.y, window.y) << c.orientation;
    }

    // A view turned to the orientation sees the point where the user touched.
    RecordingWindow window(&trace);
    SharedApplication::Get().SetStatusBarOrientation(3);
    window.view->SetTransform(InterfaceOrientationTransform(3));
    // The transform leaves the bounds alone, so they are swapped here; 480x320 turned by a quarter
    // covers the 320x480 window again.
    window.view->SetBounds(MakeViewRect(0, 0, 480, 320));
    screen.Report({Change(1, kTouchPhaseBegan, 400, 20)}, 1.0);
    screen.Report({Change(1, kTouchPhaseMoved, 410, 30)}, 1.1);
    EXPECT_EQ((std::vector<std::string>{
        "began began (400, 20) from (400, 20) taps 1 at 1 all=1",
        "moved moved (410, 30) from (400, 20) taps 1 at 1.1 all=1",
    }), trace);
    // The report's (410, 30) lies at (320 - 30, 410) in the window, while the turned view sees it
    // unchanged.
    EXPECT_EQ(290.0f, window.view->calls[1][0].windowLocation.x);
    EXPECT_EQ(410.0f, window.view->calls[1][0].windowLocation.y);
}

// The heap the process holds, in bytes.
size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    // Large blocks that malloc maps on their own are counted only in hblkhd, so both figures are
    // needed.
    return info.uordblks + info.hblkhd;
}

TEST_F(TouchScreenTest, TouchesOfLiftedFingersAreLetGoAndIdentifiersNeverRepeat)
{
    {
        RecordingWindow window(&trace);
        for (int tap = 0; tap < 100; ++tap)
        {
            // Finger numbers 0 to 2 come round again and again, so an identifier taken from the
            // finger number would repeat.
            screen.Report({Change(tap % 3, kTouchPhaseBegan, 10, 10)}, tap);
            screen.Report({Change(tap % 3, kTouchPhaseEnded)}, tap + 0.5);
        }
        std::set<uint64_t> identifiers;
        for (const std::vector<RecordedTouch>& call : window.view->calls)
            identifiers.insert(call[0].identifier);
        // The 200 recorded calls hold 100 identifiers, because the began and the ended of a tap
        // share one.
        EXPECT_EQ(100u, identifiers.size()) << "one identifier a tap, whatever the addresses";
    }

    // Taps on a view that keeps nothing: after the first ones the screen's
    // memory stays where it is.
    std::shared_ptr<Window> window = std::make_shared<Window>(Screen::Main().GetBounds());
    std::shared_ptr<View> view = std::make_shared<View>(Screen::Main().GetBounds());
    view->SetMultipleTouchEnabled(true);
    window->AddSubview(view);
    window->MakeKeyAndVisible();
    // Each round ends with both fingers up, one ended and one cancelled, so nothing may remain
    // from either way of leaving.
    const auto tap = [&](int i) {
        screen.Report({Change(0, kTouchPhaseBegan, 10, 10), Change(1, kTouchPhaseBegan, 20, 20)}, i);
        screen.Report({Change(0, kTouchPhaseMoved, 15, 15)}, i + 0.25);
        screen.Report({Change(0, kTouchPhaseEnded), Change(1, kTouchPhaseCancelled)}, i + 0.5);
    };
    // Lets containers and allocator caches reach their working size before the first measurement.
    for (int i = 0; i < 1000; ++i)
        tap(i);
    const size_t before = HeapInUse();
    for (int i = 1000; i < 21000; ++i)
        tap(i);
    const size_t after = HeapInUse();
    // The subtraction in the message is unsigned, but it is printed only when the heap has grown.
    // The 4096 bytes of slack are far below what 40000 kept touches would take.
    EXPECT_LE(after, before + 4096) << "grew by " << (after - before) << " bytes over 20000 taps";
    EXPECT_FALSE(screen.IsFingerDown(0));
}
}
