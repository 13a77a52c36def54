/*
 * Plays a movie as a small state machine of stopped, playing and paused, with a run loop timer
 * standing in for the film reaching its end. Play checks the file and starts the timer for the
 * time still left; Pause turns the elapsed time into a shorter remainder; every ending goes
 * through Finish, which resets the state before observers hear of it. Notifications are posted to
 * the main run loop, except the timer's own, which is delivered directly. Callbacks hold a weak
 * reference to m_Alive, so one that outlives the controller returns without touching it.
 */
#include "Platform/Media/MoviePlayer.h"

#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/Foundation/StringCompare.h"
#include "Platform/Shell/DeviceClock.h"
#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/SharedApplication.h"
#include "Platform/Shell/TextInput.h"
#include "Platform/Shell/View.h"

#include <sys/stat.h>

namespace
{
const float kControlBarHeight = 44;
const char* const kMissingFileError = "The movie file could not be found.";

bool CanLoad(const URL& url)
{
    // Non-file URLs pass unchecked; a file URL fails when stat fails or when the path names
    // something other than a regular file, such as a directory.
    if (!url.IsFileURL())
        return true;
    struct stat info;
    return stat(url.GetFilePath().c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

ViewRect KeyWindowBounds()
{
    Window* window = SharedApplication::Get().GetKeyWindow();
    return window != nullptr ? window->GetBounds() : MakeViewRect(0, 0, 0, 0);
}
}

bool MoviePlayerController::HasNewerInterface()
{
    // Equality counts, so 3.2 itself already gets the newer behaviour.
    return CompareStringsNumerically(SimulatedDevice::Get().GetSystemVersion(), "3.2") >= 0;
}

MoviePlayerController::MoviePlayerController(const URL& url)
    : m_URL(url), m_BackgroundColor{0, 0, 0, 1}, m_ControlMode(kMovieControlModeDefault),
    m_ControlStyle(kMovieControlStyleDefault), m_ScalingMode(kMovieScalingModeAspectFit), m_State(kStopped),
    m_Remaining(SimulatedDevice::Get().GetMovieLength()), m_PlayStart(0), m_Timer(0),
    m_View(std::make_shared<View>(KeyWindowBounds())), m_Alive(std::make_shared<bool>(true))
{
    // Has to wait for the constructor body, since the layout uses both m_View and m_Alive.
    LayOutControls();
    // The older controller loads its content as soon as it is made.
    if (!HasNewerInterface())
        Post(MovieNotification{kMoviePreloadDidFinish, kMovieFinishReasonPlaybackEnded,
                               CanLoad(m_URL) ? "" : kMissingFileError});
}

MoviePlayerController::~MoviePlayerController()
{
    // Expires the weak references first, so callbacks still queued in the run loop find the
    // controller gone.
    m_Alive.reset();
    CancelTimer();
    if (!HasNewerInterface())
        m_View->RemoveFromSuperview();
}

void MoviePlayerController::SetControlMode(int mode)
{
    m_ControlMode = mode;
    LayOutControls();
}

void MoviePlayerController::SetControlStyle(int style)
{
    m_ControlStyle = style;
    LayOutControls();
}

void MoviePlayerController::Play()
{
    if (m_State == kPlaying)
        return;
    // Checked on resuming as well: a file that vanished during a pause ends the movie with the
    // error reason.
    if (!CanLoad(m_URL))
    {
        Finish(kMovieFinishReasonPlaybackError);
        return;
    }
    BeginPlaying();
}

void MoviePlayerController::BeginPlaying()
{
    m_State = kPlaying;
    if (!HasNewerInterface())
    {
        // Its own full-screen layer, above everything the key window shows.
        if (Window* window = SharedApplication::Get().GetKeyWindow())
        {
            m_View->SetFrame(window->GetBounds());
            window->AddSubview(m_View);
        }
    }
    m_PlayStart = DeviceClock::Get().Now();
    std::weak_ptr<bool> alive = m_Alive;
    // The end is due after the remainder, not the full length, which is how a paused movie
    // continues.
    m_Timer = RunLoop::Main().ScheduleTimer(m_PlayStart + m_Remaining, [this, alive]() {
        if (alive.expired())
            return;
        // The timer has fired, so its number is forgotten before Finish calls CancelTimer.
        m_Timer = 0;
        // Already a source of the main run loop: the end is told at once.
        Finish(kMovieFinishReasonPlaybackEnded, true);
    });
}

void MoviePlayerController::Pause()
{
    if (m_State != kPlaying)
        return;
    CancelTimer();
    // With 10 seconds left, started at 100 and paused at 104, 6 remain; a Play at 200 then ends at
    // 206.
    m_Remaining -= DeviceClock::Get().Now() - m_PlayStart;
    m_State = kPaused;
}

void MoviePlayerController::Stop()
{
    if (m_State != kStopped)
        Finish(kMovieFinishReasonUserExited);
}

void MoviePlayerController::TapDone()
{
    if (m_State == kStopped)
        return;
    // Posted ahead of the finish notification, so observers hear of leaving full screen first.
    if (HasNewerInterface())
        Post(MovieNotification{kMovieDidExitFullscreen, kMovieFinishReasonUserExited, ""});
    Finish(kMovieFinishReasonUserExited);
}

void MoviePlayerController::Finish(MovieFinishReason reason, bool tellNow)
{
    CancelTimer();
    m_State = kStopped;
    // Back to the full length, so the next Play starts from the beginning.
    m_Remaining = SimulatedDevice::Get().GetMovieLength();
    if (!HasNewerInterface())
        m_View->RemoveFromSuperview();
    const MovieNotification notification{kMoviePlaybackDidFinish, reason,
                                         reason == kMovieFinishReasonPlaybackError ? kMissingFileError : ""};
    if (tellNow)
        m_Observers.Notify(notification);
    else
        Post(notification);
}

void MoviePlayerController::CancelTimer()
{
    if (m_Timer != 0)
        RunLoop::Main().CancelTimer(m_Timer);
    m_Timer = 0;
}

void MoviePlayerController::Post(const MovieNotification& notification)
{
    std::weak_ptr<bool> alive = m_Alive;
    // The notification is captured by value because the caller's object may be gone when the
    // source runs.
    RunLoop::Main().Perform(kRunLoopDefaultMode, [this, alive, notification]() {
        if (!alive.expired())
            m_Observers.Notify(notification);
    });
}

void MoviePlayerController::LayOutControls()
{
    // Walks a copy of the list, as removing a subview changes the view's own list.
    for (const std::shared_ptr<View>& subview : std::vector<std::shared_ptr<View>>(m_View->GetSubviews()))
        subview->RemoveFromSuperview();
    const bool newer = HasNewerInterface();
    const bool controls = newer ? m_ControlStyle != kMovieControlStyleNone : m_ControlMode != kMovieControlModeHidden;
    const bool done = newer ? m_ControlStyle == kMovieControlStyleFullscreen || m_ControlStyle == kMovieControlStyleDefault
                            : m_ControlMode == kMovieControlModeDefault;
    // Touches and the Done bar are decided separately: the embedded style and the volume-only mode
    // take touches but get no bar.
    m_View->SetUserInteractionEnabled(controls);
    if (!done)
        return;
    auto bar = std::make_shared<Toolbar>(MakeViewRect(0, 0, m_View->GetBounds().size.width, kControlBarHeight));
    std::weak_ptr<bool> alive = m_Alive;
    bar->SetItems({BarButtonItem::DoneButton([this, alive]() {
        if (!alive.expired())
            TapDone();
    })});
    m_View->AddSubview(bar);
}

MoviePlayerViewController::MoviePlayerViewController(const URL& url)
    : m_Player(url)
{
    // The view is shared with the player, which is already constructed here as a member.
    SetView(m_Player.GetViewHandle());
}
