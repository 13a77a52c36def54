#pragma once
// The application object: the one shared application of the process.
//
// - Its lifecycle: the system launches it, makes it active, lets it resign
//   active, sends it to the background and back, warns it about memory and
//   terminates it. Each step tells the delegate first, then the observers in
//   the order they were added. ApplicationMain launches the application and
//   runs the main run loop.
// - Its key window and status-bar orientation, and the system's answer to a
//   turn of the device: the autorotation of the key window's controller.
// - The services the engine calls directly: handing a URL to the system and
//   the idle timer.
//
// The simulated device opens nothing: each URL it is handed is recorded, in
// order, for the player and the tests to see. No URL ever reaches a shell
// or another program.
//
// The lifecycle, windows and orientation belong to the main thread; URLs and
// the idle timer may be used from any thread.
#include "Platform/Foundation/URL.h"
#include "Platform/Shell/ObserverList.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

class SharedApplication;
class ViewController;
class Window;

// The system's values.
enum ApplicationState
{
    kApplicationStateActive = 0,
    kApplicationStateInactive = 1,
    kApplicationStateBackground = 2,
};

enum ApplicationNotification
{
    kApplicationDidFinishLaunching,
    kApplicationDidBecomeActive,
    kApplicationWillResignActive,
    kApplicationDidEnterBackground,
    kApplicationWillEnterForeground,
    kApplicationDidReceiveMemoryWarning,
    kApplicationWillTerminate,
};

// What the application's delegate is told; each does nothing unless overridden.
class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() {}
    virtual void ApplicationDidFinishLaunching(SharedApplication&) {}
    virtual void ApplicationDidBecomeActive(SharedApplication&) {}
    virtual void ApplicationWillResignActive(SharedApplication&) {}
    virtual void ApplicationDidEnterBackground(SharedApplication&) {}
    virtual void ApplicationWillEnterForeground(SharedApplication&) {}
    virtual void ApplicationDidReceiveMemoryWarning(SharedApplication&) {}
    virtual void ApplicationWillTerminate(SharedApplication&) {}
};

class SharedApplication
{
public:
    static SharedApplication& Get();

    SharedApplication();

    // Records the URL; true, as the system accepts every URL it is handed.
    bool OpenURL(const URL& url);
    std::vector<std::string> GetOpenedURLs() const;
    void ClearOpenedURLs();

    // While disabled, the screen never dims. Enabled at start.
    void SetIdleTimerDisabled(bool disabled);
    bool IsIdleTimerDisabled() const;

    // The delegate is not owned and must outlive its use.
    void SetDelegate(ApplicationDelegate* delegate) { m_Delegate = delegate; }
    ApplicationDelegate* GetDelegate() const { return m_Delegate; }

    typedef ObserverList<ApplicationNotification>::Observer Observer;
    int AddObserver(Observer observer);
    void RemoveObserver(int identifier);

    // Inactive until launched.
    ApplicationState GetApplicationState() const { return m_State; }

    // What the system does to the application. Launching tells "did finish
    // launching" and then "did become active". Terminating tells "will
    // terminate" and then ends the process with exit code 0, as the system
    // does; SetTerminationHandler replaces that last step (tests, or a player
    // that stops its run loop instead).
    void FinishLaunching();
    void BecomeActive();
    void ResignActive();
    void EnterBackground();
    void EnterForeground();
    void ReceiveMemoryWarning();
    void Terminate();
    void SetTerminationHandler(std::function<void()> handler);

    // The window made key and visible last; null when none is alive.
    Window* GetKeyWindow() const { return m_KeyWindow; }

    // 1-4; 1 at start. Touches are read in the screen as this orientation
    // shows it (TouchScreen.h).
    void SetStatusBarOrientation(int orientation);
    int GetStatusBarOrientation() const { return m_StatusBarOrientation; }

    // The system's answer to the device turning to `deviceOrientation`: for
    // 1-4, the controller of the key window's first subview that has one is
    // asked; when it agrees and its view is laid out for another orientation,
    // the interface turns.
    void AutorotateToDeviceOrientation(int deviceOrientation);

    // Back to the state of a new process (tests): no delegate, observers or
    // key window, inactive, portrait status bar, exit on termination. URLs and
    // the idle timer are kept.
    void ResetLifecycle();

private:
    friend class Window;
    void SetKeyWindow(Window* window) { m_KeyWindow = window; }
    void ForgetWindow(Window* window);
    ViewController* FindRotatingController() const;
    void Notify(ApplicationNotification notification, void (ApplicationDelegate::*method)(SharedApplication&));

    mutable std::mutex m_Mutex;
    std::vector<std::string> m_OpenedURLs;
    bool m_IdleTimerDisabled;

    ApplicationDelegate* m_Delegate;
    ObserverList<ApplicationNotification> m_Observers;
    ApplicationState m_State;
    std::function<void()> m_TerminationHandler;
    Window* m_KeyWindow;
    int m_StatusBarOrientation;
};

// Launches the shared application with `delegate` and runs the main run loop
// until it is stopped (RunLoop.h); then returns 0. The arguments are the
// process's; the device reads none of them.
int ApplicationMain(int argc, char* argv[], ApplicationDelegate* delegate);
