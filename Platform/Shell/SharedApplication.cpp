/*
 * Moves the application through its lifecycle, keeps the key window and status-bar orientation,
 * and turns the interface when the device turns. The lifecycle steps go through Notify; those that
 * change the state store it first, so callbacks already read the new one. A device turn picks a
 * controller through the key window and changes its view between the will-rotate and did-rotate
 * calls. The mutex guards only the opened URLs and the idle-timer flag; the rest takes no lock and
 * relies on staying on the main thread.
 */
#include "Platform/Shell/SharedApplication.h"

#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/View.h"
#include "Platform/Shell/ViewController.h"

#include <cstdlib>

// The system's rotation animation time; nothing is animated here.
static const double kRotationDuration = 0.3;

static void ExitAsTheSystemDoes()
{
    std::exit(0);
}

SharedApplication& SharedApplication::Get()
{
    // Never destroyed: other threads and code running at exit may still reach it.
    static SharedApplication* application = new SharedApplication();
    return *application;
}

SharedApplication::SharedApplication()
    : m_IdleTimerDisabled(false),
    m_Delegate(nullptr),
    m_State(kApplicationStateInactive),
    m_TerminationHandler(ExitAsTheSystemDoes),
    m_KeyWindow(nullptr),
    m_StatusBarOrientation(1)
{
}

bool SharedApplication::OpenURL(const URL& url)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_OpenedURLs.push_back(url.GetAbsoluteString());
    return true;
}

std::vector<std::string> SharedApplication::GetOpenedURLs() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_OpenedURLs;
}

void SharedApplication::ClearOpenedURLs()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_OpenedURLs.clear();
}

void SharedApplication::SetIdleTimerDisabled(bool disabled)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_IdleTimerDisabled = disabled;
}

bool SharedApplication::IsIdleTimerDisabled() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_IdleTimerDisabled;
}

int SharedApplication::AddObserver(Observer observer)
{
    return m_Observers.Add(std::move(observer));
}

void SharedApplication::RemoveObserver(int identifier)
{
    m_Observers.Remove(identifier);
}

// The method pointer picks the delegate callback that matches the notification, and the call
// through it still reaches an override. Without a delegate the observers are told all the same.
// The mutex is not held here, so a callback can call OpenURL without deadlock.
void SharedApplication::Notify(ApplicationNotification notification, void (ApplicationDelegate::*method)(SharedApplication&))
{
    if (m_Delegate != nullptr)
        (m_Delegate->*method)(*this);
    m_Observers.Notify(notification);
}

void SharedApplication::FinishLaunching()
{
    Notify(kApplicationDidFinishLaunching, &ApplicationDelegate::ApplicationDidFinishLaunching);
    // Comes second, so during "did finish launching" a newly started application still reads as
    // inactive.
    BecomeActive();
}

void SharedApplication::BecomeActive()
{
    m_State = kApplicationStateActive;
    Notify(kApplicationDidBecomeActive, &ApplicationDelegate::ApplicationDidBecomeActive);
}

void SharedApplication::ResignActive()
{
    m_State = kApplicationStateInactive;
    Notify(kApplicationWillResignActive, &ApplicationDelegate::ApplicationWillResignActive);
}

void SharedApplication::EnterBackground()
{
    m_State = kApplicationStateBackground;
    Notify(kApplicationDidEnterBackground, &ApplicationDelegate::ApplicationDidEnterBackground);
}

void SharedApplication::EnterForeground()
{
    // Coming back from the background gives inactive, not active; a BecomeActive call has to
    // follow.
    m_State = kApplicationStateInactive;
    Notify(kApplicationWillEnterForeground, &ApplicationDelegate::ApplicationWillEnterForeground);
}

void SharedApplication::ReceiveMemoryWarning()
{
    Notify(kApplicationDidReceiveMemoryWarning, &ApplicationDelegate::ApplicationDidReceiveMemoryWarning);
}

void SharedApplication::Terminate()
{
    Notify(kApplicationWillTerminate, &ApplicationDelegate::ApplicationWillTerminate);
    // Runs a copy, because the handler may call SetTerminationHandler or ResetLifecycle, which
    // would replace the function while it runs.
    std::function<void()> handler = m_TerminationHandler;
    if (handler)
        handler();
}

// An empty handler brings back the default exit.
void SharedApplication::SetTerminationHandler(std::function<void()> handler)
{
    m_TerminationHandler = handler ? std::move(handler) : std::function<void()>(ExitAsTheSystemDoes);
}

void SharedApplication::ForgetWindow(Window* window)
{
    // A window that is not the key one can go without disturbing the key window.
    if (m_KeyWindow == window)
        m_KeyWindow = nullptr;
}

void SharedApplication::SetStatusBarOrientation(int orientation)
{
    // Anything outside 1-4 becomes 1 rather than keeping the old value: after 3, passing 5 gives
    // 1.
    m_StatusBarOrientation = orientation >= 1 && orientation <= 4 ? orientation : 1;
}

ViewController* SharedApplication::FindRotatingController() const
{
    if (m_KeyWindow == nullptr)
        return nullptr;
    for (const std::shared_ptr<View>& subview : m_KeyWindow->GetSubviews())
    {
        ViewController* controller = subview->GetViewController();
        if (controller == nullptr)
            continue;
        // A modal controller covers the one presenting it, so the topmost of the chain is asked.
        while (controller->GetModalViewController() != nullptr)
            controller = controller->GetModalViewController();
        return controller;
    }
    return nullptr;
}

void SharedApplication::AutorotateToDeviceOrientation(int deviceOrientation)
{
    // Face up and face down (5, 6) and unknown (0) turn nothing.
    if (deviceOrientation < 1 || deviceOrientation > 4)
        return;
    ViewController* controller = FindRotatingController();
    if (controller == nullptr || controller->GetView() == nullptr)
        return;
    // The controller is asked even when its view already has the orientation:
    // it may be following the device itself and want to know.
    if (!controller->ShouldAutorotateToInterfaceOrientation(deviceOrientation) ||
        controller->GetInterfaceOrientation() == deviceOrientation)
        return;

    const int fromOrientation = controller->GetInterfaceOrientation();
    controller->WillRotateToInterfaceOrientation(deviceOrientation, kRotationDuration);
    // Read again after the will-rotate call, since the controller may have changed its view there.
    View* view = controller->GetView();
    const ViewRect screen = m_KeyWindow->GetBounds();
    view->SetTransform(InterfaceOrientationTransform(deviceOrientation));
    // Bounds are in the view's own, turned axes, so landscape swaps the sides. In a 320 x 480
    // window at the origin the view gets bounds of 480 x 320 and its centre at (160, 240), and so
    // fills the window after a quarter turn.
    if (IsLandscapeOrientation(deviceOrientation))
        view->SetBounds(MakeViewRect(0, 0, screen.size.height, screen.size.width));
    else
        view->SetBounds(MakeViewRect(0, 0, screen.size.width, screen.size.height));
    view->SetCenter(MakeViewPoint(screen.origin.x + screen.size.width / 2, screen.origin.y + screen.size.height / 2));
    SetStatusBarOrientation(deviceOrientation);
    // Stored between the two calls: will-rotate still reads the old orientation, did-rotate reads
    // the new one and gets the old as its argument.
    controller->m_InterfaceOrientation = deviceOrientation;
    controller->DidRotateFromInterfaceOrientation(fromOrientation);
}

void SharedApplication::ResetLifecycle()
{
    m_Delegate = nullptr;
    m_Observers.Clear();
    m_State = kApplicationStateInactive;
    m_TerminationHandler = ExitAsTheSystemDoes;
    m_KeyWindow = nullptr;
    m_StatusBarOrientation = 1;
}

int ApplicationMain(int, char*[], ApplicationDelegate* delegate)
{
    SharedApplication& application = SharedApplication::Get();
    // Must precede the launch, or the delegate would miss its first two notifications.
    application.SetDelegate(delegate);
    application.FinishLaunching();
    RunLoop::Main().Run();
    return 0;
}
