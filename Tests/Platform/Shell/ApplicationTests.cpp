/*
 * Drives the shared application, the current device and view controllers by hand and checks the
 * order in which they call back. Delegates, observers and controllers append short strings to a
 * trace, so one vector comparison covers who was told, in what order and with what values. The
 * application and the device are process-wide objects, so the fixtures build on each other's
 * SetUp: first the shell's, then the delegate, then a window with a controller and an orientation
 * observer. An orientation reaches the controller once the device generates notifications, and the
 * interface turns if the controller's mask allows it.
 */
#include "Platform/Shell/Device.h"
#include "Platform/Shell/DeviceClock.h"
#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/SharedApplication.h"
#include "Platform/Shell/View.h"
#include "Platform/Shell/ViewController.h"
#include "Tests/Platform/Shell/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Writes one line per lifecycle call, prefixed "delegate" to tell it from the observers' lines in
// the same trace. The trace is not owned and must outlive this object.
class RecordingDelegate : public ApplicationDelegate
{
public:
    explicit RecordingDelegate(std::vector<std::string>* trace) : m_Trace(trace) {}
    void ApplicationDidFinishLaunching(SharedApplication&) override { m_Trace->push_back("delegate launched"); }
    void ApplicationDidBecomeActive(SharedApplication&) override { m_Trace->push_back("delegate active"); }
    void ApplicationWillResignActive(SharedApplication&) override { m_Trace->push_back("delegate resign"); }
    void ApplicationDidEnterBackground(SharedApplication&) override { m_Trace->push_back("delegate background"); }
    void ApplicationWillEnterForeground(SharedApplication&) override { m_Trace->push_back("delegate foreground"); }
    void ApplicationDidReceiveMemoryWarning(SharedApplication&) override { m_Trace->push_back("delegate memory"); }
    void ApplicationWillTerminate(SharedApplication&) override { m_Trace->push_back("delegate terminate"); }

private:
    std::vector<std::string>* m_Trace;
};

class ApplicationTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        application.SetDelegate(&delegate);
    }

    // Returns the id that RemoveObserver takes. The callback captures the fixture, so the observer
    // must not be told anything once the fixture is gone.
    int Observe(const std::string& name)
    {
        return application.AddObserver([this, name](ApplicationNotification notification) {
            trace.push_back(name + " " + NotificationName(notification));
        });
    }

    SharedApplication& application = SharedApplication::Get();
    // Declared before the delegate, so it is built before and destroyed after the object that
    // points to it.
    std::vector<std::string> trace;
    RecordingDelegate delegate{&trace};
};

TEST_F(ApplicationTest, LifecycleReachesTheDelegateThenTheObserversInOrder)
{
    Observe("first");
    const int second = Observe("second");
    EXPECT_EQ(kApplicationStateInactive, application.GetApplicationState());

    application.FinishLaunching();
    EXPECT_EQ(kApplicationStateActive, application.GetApplicationState());
    application.ResignActive();
    EXPECT_EQ(kApplicationStateInactive, application.GetApplicationState());
    application.EnterBackground();
    EXPECT_EQ(kApplicationStateBackground, application.GetApplicationState());
    // From here on "second" must vanish from the trace while "first" keeps its place after the
    // delegate.
    application.RemoveObserver(second);
    // Coming to the foreground leaves the application inactive; BecomeActive is a separate step
    // that the test takes later.
    application.EnterForeground();
    EXPECT_EQ(kApplicationStateInactive, application.GetApplicationState());
    application.ReceiveMemoryWarning();
    application.BecomeActive();
    application.Terminate();

    EXPECT_EQ((std::vector<std::string>{
        "delegate launched", "first launched", "second launched",
        "delegate active", "first active", "second active",
        "delegate resign", "first resign", "second resign",
        "delegate background", "first background", "second background",
        "delegate foreground", "first foreground",
        "delegate memory", "first memory",
        "delegate active", "first active",
        "delegate terminate", "first terminate",
    }), trace);
    EXPECT_EQ(1, terminations);
}

TEST_F(ApplicationTest, AnObserverMayRemoveAnotherWhileBeingTold)
{
    int later = 0;
    // The id is captured by reference because it is not known until the next line adds the second
    // observer. The remover was added first, so it runs first, and "later" must be skipped even in
    // the round already under way. The second warning removes an id that is already gone, which
    // must do no harm.
    application.AddObserver([&](ApplicationNotification) { application.RemoveObserver(later); });
    later = Observe("later");
    application.ReceiveMemoryWarning();
    application.ReceiveMemoryWarning();
    EXPECT_EQ((std::vector<std::string>{"delegate memory", "delegate memory"}), trace);
}

TEST_F(ApplicationTest, ApplicationMainLaunchesThenRunsTheMainLoopUntilStopped)
{
    std::vector<double> refreshes;
    // Stops the main loop from inside its third refresh; without this ApplicationMain would not
    // return.
    const int observer = RunLoop::Main().AddRefreshObserver([&](double time) {
        refreshes.push_back(time);
        if (refreshes.size() == 3)
            RunLoop::Main().Stop();
    });
    // argv is writable and ends in a null pointer that argc does not count, as main receives it.
    char name[] = "player";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(0, ApplicationMain(1, argv, &delegate));
    // The observer refers to a local vector, while the main loop lives on after the test.
    RunLoop::Main().RemoveRefreshObserver(observer);

    EXPECT_EQ((std::vector<std::string>{"delegate launched", "delegate active"}), trace);
    // The doubles are compared exactly, so refresh times that drift by even one bit fail here.
    EXPECT_EQ((std::vector<double>{1 / 60.0, 2 / 60.0, 3 / 60.0}), refreshes);
    EXPECT_EQ(&delegate, application.GetDelegate());
}

TEST_F(ApplicationTest, StatusBarOrientationKeepsToOneToFour)
{
    EXPECT_EQ(1, application.GetStatusBarOrientation());
    application.SetStatusBarOrientation(4);
    EXPECT_EQ(4, application.GetStatusBarOrientation());
    // A value out of range goes back to 1; it neither keeps the earlier 4 nor clamps to it.
    application.SetStatusBarOrientation(5);
    EXPECT_EQ(1, application.GetStatusBarOrientation());
}

// Answers the rotation question from a bit mask and records each callback. Bit n of the mask
// allows orientation n: with (1 << 1) | (1 << 3), which is 10, orientation 3 gives 10 & 8 and is
// allowed, while 4 gives 10 & 16 = 0 and is refused.
class RecordingController : public ViewController
{
public:
    explicit RecordingController(std::vector<std::string>* trace) : m_Trace(trace) {}

    bool ShouldAutorotateToInterfaceOrientation(int orientation) override
    {
        m_Trace->push_back("should " + std::to_string(orientation));
        return (allowed & (1 << orientation)) != 0;
    }
    void WillRotateToInterfaceOrientation(int orientation, double) override
    {
        m_Trace->push_back("will " + std::to_string(orientation));
    }
    void DidRotateFromInterfaceOrientation(int from) override
    {
        // Bounds and status bar are read inside the callback, which shows that both have already
        // changed by the time it is made.
        const ViewRect bounds = GetView()->GetBounds();
        m_Trace->push_back("did from " + std::to_string(from) + " bounds " + std::to_string(int(bounds.size.width)) +
            "x" + std::to_string(int(bounds.size.height)) + " status " +
            std::to_string(SharedApplication::Get().GetStatusBarOrientation()));
    }

    // Zero refuses every turn, so a test sets the mask before it turns the device.
    int allowed = 0;

private:
    std::vector<std::string>* m_Trace;
};

class AutorotationTest : public ApplicationTest
{
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        window = std::make_shared<Window>(MakeViewRect(0, 0, 320, 480));
        std::shared_ptr<View> view = std::make_shared<View>(MakeViewRect(0, 0, 320, 480));
        // The controller and the window share one view; a turn changes that view's bounds and
        // transform.
        controller.SetView(view);
        window->AddSubview(view);
        window->MakeKeyAndVisible();
        // Writes to the same trace as the controller, so a test can see that the controller is
        // dealt with before the observer hears of a change.
        Device::Current().AddOrientationObserver([this](Device& device) {
            trace.push_back("observer " + std::to_string(device.GetOrientation()));
        });
    }

    std::shared_ptr<Window> window;
    RecordingController controller{&trace};
};

TEST_F(AutorotationTest, TheDeviceReportsItsOrientationOnlyWhileNotificationsAreOn)
{
    Device& device = Device::Current();
    EXPECT_EQ(kDeviceOrientationUnknown, device.GetOrientation());
    // Set while notifications are off, this is remembered but not announced; the getter reports it
    // after the first Begin.
    device.SetPhysicalOrientation(kDeviceOrientationLandscapeLeft);
    EXPECT_TRUE(trace.empty());

    device.BeginGeneratingOrientationNotifications();
    // Begin and End nest: after two Begins, one End still leaves notifications on.
    device.BeginGeneratingOrientationNotifications();
    EXPECT_EQ(kDeviceOrientationLandscapeLeft, device.GetOrientation());
    device.EndGeneratingOrientationNotifications();
    EXPECT_TRUE(device.IsGeneratingOrientationNotifications());
    device.EndGeneratingOrientationNotifications();
    // One End too many must not take the count below zero, or the single Begin that follows would
    // not turn notifications on again.
    device.EndGeneratingOrientationNotifications();
    EXPECT_FALSE(device.IsGeneratingOrientationNotifications());
    device.BeginGeneratingOrientationNotifications();
    EXPECT_TRUE(device.IsGeneratingOrientationNotifications());

    // 9 is no orientation and is ignored, so setting landscape left again next is no change
    // either.
    device.SetPhysicalOrientation(9);
    device.SetPhysicalOrientation(kDeviceOrientationLandscapeLeft);
    EXPECT_TRUE(trace.empty()) << "no change, no notification";
}

TEST_F(AutorotationTest, TheControllerIsAskedAndTheInterfaceTurnsWhenItAgrees)
{
    Device& device = Device::Current();
    device.BeginGeneratingOrientationNotifications();
    controller.allowed = (1 << 1) | (1 << 3);

    device.SetPhysicalOrientation(kDeviceOrientationLandscapeLeft);
    // Face up says nothing about which way the interface should turn, so the observer hears 5 and
    // the controller is not asked.
    device.SetPhysicalOrientation(kDeviceOrientationFaceUp);
    // The mask lacks bit 4, so the controller is asked and refuses; the interface stays at 3,
    // which is why the last turn reports "did from 3".
    device.SetPhysicalOrientation(kDeviceOrientationLandscapeRight);
    // Posting by hand repeats the question and the notification although the orientation has not
    // changed, hence the second "should 4", "observer 4" pair.
    device.PostOrientationDidChangeNotification();
    device.SetPhysicalOrientation(kDeviceOrientationPortrait);

    EXPECT_EQ((std::vector<std::string>{
        "should 3", "will 3", "did from 1 bounds 480x320 status 3", "observer 3",
        "observer 5",
        "should 4", "observer 4",
        "should 4", "observer 4",
        "should 1", "will 1", "did from 3 bounds 320x480 status 1", "observer 1",
    }), trace);
    EXPECT_EQ(1, controller.GetInterfaceOrientation());
    EXPECT_TRUE(controller.GetView()->GetTransform().IsIdentity());
}

TEST_F(AutorotationTest, TheTurnedViewSeesTouchesInItsOwnCoordinates)
{
    Device& device = Device::Current();
    device.BeginGeneratingOrientationNotifications();
    controller.allowed = 1 << 4;
    device.SetPhysicalOrientation(kDeviceOrientationLandscapeRight);
    EXPECT_EQ(4, application.GetStatusBarOrientation());
    const View* view = controller.GetView();
    // The frame is in window coordinates: a 480x320 view turned a quarter about the centre (160,
    // 240) covers 320x480 again. Its corner (0, 0) lies (-240, -160) from the centre, which the
    // turn takes to (-160, 240), so window point (0, 480).
    EXPECT_EQ(MakeViewRect(0, 0, 320, 480), view->GetFrame());
    // The user's top left in landscape right is the window's bottom left.
    const ViewPoint topLeft = view->ConvertPointToWindow(MakeViewPoint(0, 0));
    EXPECT_EQ(0.0f, topLeft.x);
    EXPECT_EQ(480.0f, topLeft.y);
}
TEST_F(AutorotationTest, APresentedControllerLiesOverThePresenterTakesTheTurnsAndGoesWhenDismissed)
{
    Device& device = Device::Current();
    device.BeginGeneratingOrientationNotifications();
    controller.allowed = 1 << 3;
    device.SetPhysicalOrientation(kDeviceOrientationLandscapeLeft);
    // Drops the lines of the presenter's own turn, so that the trace holds just what happens after
    // presenting.
    trace.clear();

    std::vector<std::string> presentedTrace;
    auto presented = std::make_shared<RecordingController>(&presentedTrace);
    // The size is deliberately unlike the window's, so the frame check below can pass only if
    // presenting lays the view out anew.
    presented->SetView(std::make_shared<View>(MakeViewRect(0, 0, 10, 10)));
    // The presented controller takes over orientation 3 without being asked: its mask is still 0,
    // and its trace later holds nothing but the turn to portrait.
    controller.PresentModalViewController(presented);
    EXPECT_EQ(presented.get(), controller.GetModalViewController());
    // Stops the test here on failure, since the next check calls back() on this list.
    ASSERT_EQ(2u, window->GetSubviews().size());
    EXPECT_EQ(presented->GetView(), window->GetSubviews().back().get()) << "on top of the window";
    EXPECT_EQ(MakeViewRect(0, 0, 320, 480), presented->GetView()->GetFrame()) << "laid out as the presenter";
    EXPECT_EQ(3, presented->GetInterfaceOrientation());
    const ViewPoint topLeft = presented->GetView()->ConvertPointToWindow(MakeViewPoint(0, 0));
    EXPECT_EQ(320.0f, topLeft.x);
    EXPECT_EQ(0.0f, topLeft.y);

    presented->allowed = 1 << 1;
    device.SetPhysicalOrientation(kDeviceOrientationPortrait);
    EXPECT_EQ((std::vector<std::string>{"should 1", "will 1", "did from 3 bounds 320x480 status 1"}), presentedTrace);
    EXPECT_EQ((std::vector<std::string>{"observer 1"}), trace) << "the presenter is not asked";

    controller.DismissModalViewController();
    EXPECT_EQ(nullptr, controller.GetModalViewController());
    EXPECT_EQ(1u, window->GetSubviews().size());
    EXPECT_EQ(nullptr, presented->GetView()->GetSuperview());
    // Dismissing with nothing presented must do nothing.
    controller.DismissModalViewController();
}
}
