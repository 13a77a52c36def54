/*
 * Plays one full-screen movie at a time while the engine's player is paused. A request turns its
 * path into a URL, picks one of two context classes by what the system offers and calls
 * InitAndPlay, which pauses the player and sets the shared playing flag. The context builds a
 * movie controller and listens to its notifications. The end of the movie, a failed start or a
 * cancelling touch leads to Finish, which takes the controller down and resumes the player through
 * EndPlayback. The finish time recorded there lets the older context keep a gap between movies.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneVideo.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Shell/DeviceClock.h"
#include "Platform/Shell/RunLoop.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "PlatformDependent/iPhonePlayer/Keyboard.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <limits>

namespace
{
const double kMinimumGapBetweenMovies = 0.75;
const double kExtraDelay = 0.1;
const double kCancelGracePeriod = 0.5;
const char* const kRawFolder = "Data/Raw/";

// By the script's control mode (ScriptMovieControlMode): the older controller's control mode,
// the newer one's control style, and whether a touch ends the movie.
struct ControlModeRow
{
    int controlMode;
    int controlStyle;
    bool cancelOnTouch;
};
// Indexed by the script's value, so the order of the rows matters. Rows 2 and 3 both hide the
// controls and differ in whether a touch ends the movie.
const ControlModeRow kControlModes[] = {
    { kMovieControlModeDefault, kMovieControlStyleFullscreen, false },
    { kMovieControlModeVolumeOnly, kMovieControlStyleEmbedded, false },
    { kMovieControlModeHidden, kMovieControlStyleNone, true },
    { kMovieControlModeHidden, kMovieControlStyleNone, false },
};
static_assert(sizeof(kControlModes) / sizeof(kControlModes[0]) == kScriptMovieControlModeCount,
              "one row per script control mode");

struct MovieState
{
    // True from InitAndPlay until EndPlayback, including the wait before a delayed start, so a
    // second request made in that time is refused.
    bool playing = false;
    // No movie has finished yet: the first one waits for nothing.
    double lastFinishTime = -std::numeric_limits<double>::infinity();
    // Keeps a finished context until the next accepted request or a reset. Finish runs inside the
    // context, so it does not delete it.
    std::unique_ptr<MoviePlayerContext> context;
    void (*forceOrientationChange)(bool) = nullptr;
};

MovieState& State()
{
    // Never destroyed: a movie still playing at exit would resume a player
    // that is gone.
    static MovieState* state = new MovieState();
    return *state;
}

double Now()
{
    return DeviceClock::Get().Now();
}

// The view controller that owns the GL view, which presents the movie.
ViewController* MainViewController()
{
    View* view = GetMainGLView();
    return view != nullptr ? view->GetViewController() : nullptr;
}
}

// ---------------------------------------------------------------- cancel view

CancelMovieView::CancelMovieView(const ViewRect& frame, MoviePlayerContext* context, double startTime)
    : View(frame), moviePlayerContext(context), movieStartTime(startTime)
{
}

void CancelMovieView::TouchesEnded(const TouchSet&, const Event&)
{
    // A touch lifted within half a second of the start is ignored, such as the tap that asked for
    // the movie.
    if (Now() - movieStartTime < kCancelGracePeriod)
        return;
    // The context's shared pointer keeps this view alive through the removal.
    RemoveFromSuperview();
    // The context may release this view: nothing of it is touched after.
    moviePlayerContext->Stop();
}

// ---------------------------------------------------------------- systems before 3.2

MoviePlayerContext::MoviePlayerContext()
    : movieControlMode(0), backgroundColor{0, 0, 0, 1}, scalingMode(0), cancelOnTouch(false), m_Observer(0),
    m_DelayTimer(0)
{
}

MoviePlayerContext::~MoviePlayerContext()
{
    // The timer's callback uses this object, so it must not fire once the object is gone.
    if (m_DelayTimer != 0)
        RunLoop::Main().CancelTimer(m_DelayTimer);
    // The newer context ends its own controller in its own destructor and never sets moviePlayer,
    // so for it this step does nothing.
    if (moviePlayer)
        MoviePlayerContext::Finish();
}

bool MoviePlayerContext::IsPlaying()
{
    return State().playing;
}

void MoviePlayerContext::InitAndPlay(const URL& url, const MovieColor& color, int controlMode, int scaling,
                                     bool cancel)
{
    State().playing = true;
    SetPlayerPause(kPlayerPausedFocusLost);
    m_URL = url;
    backgroundColor = color;
    movieControlMode = controlMode;
    scalingMode = scaling;
    cancelOnTouch = cancel;
    // Before any movie has finished the difference is infinite and the start is immediate. With a
    // finish 0.25 s ago, the timer is set 0.75 - 0.25 + 0.1 = 0.6 s ahead.
    const double elapsed = Now() - State().lastFinishTime;
    if (elapsed < kMinimumGapBetweenMovies)
    {
        m_DelayTimer = RunLoop::Main().ScheduleTimer(Now() + kMinimumGapBetweenMovies - elapsed + kExtraDelay, [this]() {
            // Cleared first, so the destructor does not cancel a timer that has already fired.
            m_DelayTimer = 0;
            ActuallyStartTheMovie();
        });
        return;
    }
    ActuallyStartTheMovie();
}

void MoviePlayerContext::ActuallyStartTheMovie()
{
    // Nothing plays yet: Play is called when the preload notification arrives without an error.
    moviePlayer.reset(new MoviePlayerController(m_URL));
    m_Observer = moviePlayer->AddObserver([this](const MovieNotification& notification) {
        if (notification.kind == kMoviePreloadDidFinish)
            MoviePreloadDidFinish(notification);
        else if (notification.kind == kMoviePlaybackDidFinish)
            MoviePlayBackDidFinish();
    });
    moviePlayer->SetBackgroundColor(backgroundColor);
    moviePlayer->SetControlMode(movieControlMode);
    moviePlayer->SetScalingMode(scalingMode);
}

void MoviePlayerContext::MoviePreloadDidFinish(const MovieNotification& notification)
{
    if (!notification.error.empty())
    {
        LogMessage(notification.error.c_str(), 0, ZORVA_SOURCE_FILE, kMovieLoadErrorLine, kLogModeError, 0, 0);
        Finish();
        return;
    }
    moviePlayer->Play();
    View* view = GetMainGLView();
    if (cancelOnTouch && view != nullptr)
    {
        // Created when playback is started, so the grace period runs from there and not from the
        // request.
        m_CancelView = std::make_shared<CancelMovieView>(view->GetBounds(), this, Now());
        view->AddSubview(m_CancelView);
    }
}

void MoviePlayerContext::MoviePlayBackDidFinish()
{
    Finish();
}

void MoviePlayerContext::Stop()
{
    // Cleanup is left to the playback-finished notification, unlike in the newer context.
    if (moviePlayer)
        moviePlayer->Stop();
}

void MoviePlayerContext::Finish()
{
    if (!moviePlayer)
        return;
    // The observer goes first, so that the stop below cannot notify this context and enter Finish
    // again.
    moviePlayer->RemoveObserver(m_Observer);
    moviePlayer->Stop();
    moviePlayer.reset();
    // A movie that ended by itself leaves no view behind that would keep
    // every later touch from the game.
    if (m_CancelView)
        m_CancelView->RemoveFromSuperview();
    m_CancelView.reset();
    if (Window* window = GetMainWindow())
        window->MakeKeyAndVisible();
    EndPlayback();
}

void MoviePlayerContext::EndPlayback()
{
    SetPlayerPause(kPlayerRunning);
    State().lastFinishTime = Now();
    State().playing = false;
}

// ---------------------------------------------------------------- systems from 3.2 on

bool MPMoviePlayerViewControllerAutorotate::ShouldAutorotateToInterfaceOrientation(int orientation)
{
    // With auto-rotation requested, the bit filled in by MapInterfaceOrientation decides;
    // otherwise the offered orientation has to equal the requested one.
    int bit = 0;
    const int offered = MapInterfaceOrientation(orientation, bit);
    const int requested = GetScreenManager().GetRequestedOrientation();
    if (requested == kAutoRotation)
        return IsAutorotationAllowed(bit);
    return offered == requested;
}

MoviePlayerContext_OS_3_2::~MoviePlayerContext_OS_3_2()
{
    if (movieController)
        Finish();
}

void MoviePlayerContext_OS_3_2::InitAndPlay(const URL& url, const MovieColor& color, int controlStyle, int scaling,
                                            bool cancel)
{
    State().playing = true;
    SetPlayerPause(kPlayerPausedFocusLost);
    movieController.reset();
    auxView.reset();
    m_URL = url;
    backgroundColor = color;
    movieControlMode = controlStyle;
    scalingMode = scaling;
    cancelOnTouch = cancel;
    ActuallyStartTheMovie();
}

void MoviePlayerContext_OS_3_2::ActuallyStartTheMovie()
{
    movieController = std::make_shared<MPMoviePlayerViewControllerAutorotate>(m_URL);
    MoviePlayerController& player = movieController->GetMoviePlayer();
    player.SetBackgroundViewColor(backgroundColor);
    player.SetControlStyle(kMovieControlStyleEmbedded);
    player.SetControlStyle(movieControlMode);
    player.SetScalingMode(scalingMode);
    m_Observer = player.AddObserver([this](const MovieNotification& notification) {
        // Leaving full screen ends the movie just as the end of playback does. If both happen, the
        // second has no effect, since Finish has removed the observer and cleared the controller.
        if (notification.kind == kMoviePlaybackDidFinish || notification.kind == kMovieDidExitFullscreen)
            MoviePlayBackDidFinish();
    });
    m_Presenter = MainViewController();
    if (m_Presenter != nullptr)
        m_Presenter->PresentModalViewController(movieController);
    // Nothing to present over: the movie cannot be shown, and the player
    // must not stay paused for it.
    if (m_Presenter == nullptr || m_Presenter->GetModalViewController() != movieController.get())
    {
        // Finish checks whose modal controller is up before dismissing, so another one already
        // presented there stays.
        Finish();
        return;
    }
    Window* window = GetMainWindow();
    if (cancelOnTouch && window != nullptr)
    {
        auxView = std::make_shared<CancelMovieView>(window->GetBounds(), this, Now());
        window->AddSubview(auxView);
    }
    if (void (*force)(bool) = State().forceOrientationChange)
        force(true);
}

void MoviePlayerContext_OS_3_2::MoviePreloadDidFinish(const MovieNotification&)
{
}

void MoviePlayerContext_OS_3_2::MoviePlayBackDidFinish()
{
    Finish();
}

void MoviePlayerContext_OS_3_2::Stop()
{
    // Cleans up at once instead of waiting for a notification. When the cancel view makes this
    // call, its context gives up that view here.
    Finish();
}

void MoviePlayerContext_OS_3_2::Finish()
{
    // A repeated call returns here, so EndPlayback runs once for each controller.
    if (!movieController)
        return;
    if (auxView)
        auxView->RemoveFromSuperview();
    auxView.reset();
    MoviePlayerController& player = movieController->GetMoviePlayer();
    player.Pause();
    // Removed before Stop so that stopping cannot lead back into Finish. The player is reached
    // through the controller, which is therefore released after the last use.
    player.RemoveObserver(m_Observer);
    player.Stop();
    // The presenter may have gone with its view (the application closing):
    // ask for the current one instead of trusting the pointer kept.
    ViewController* presenter = MainViewController();
    if (presenter != nullptr && presenter == m_Presenter && presenter->GetModalViewController() == movieController.get())
        presenter->DismissModalViewController();
    m_Presenter = nullptr;
    movieController.reset();
    EndPlayback();
}

// ---------------------------------------------------------------- requests

void PlayFullScreenMovie(const std::string& path, const ColorRGBA32& color, int controlMode, int scalingMode,
                         bool isURL)
{
    // This refusal and the one for a malformed URL come before the keyboard is hidden or the movie
    // state is changed.
    if (MoviePlayerContext::IsPlaying() || path.empty())
        return;

    URL url;
    if (isURL)
    {
        if (!URL::FromString(path, &url))
            return;
    }
    else
    {
        const bool absolute = path[0] == '/';
        // The path intro.mp4 becomes Data/Raw/intro.mp4 under the bundle's path; one with a
        // leading slash is used as it stands.
        url = URL::FileURLWithPath(absolute ? path : AppendPathName(MainBundlePath(), kRawFolder + path));
    }

    const ColorRGBAf floats = ColorRGBA32ToRGBAf(color);
    const MovieColor background{floats.r, floats.g, floats.b, floats.a};

    // The newer controller wherever the system has its classes.
    const bool newer = MoviePlayerViewController::IsClassAvailable() && MoviePlayerController::HasNewerInterface();

    HideKeyboard();

    // An unknown mode takes the row of Full: the full controls rather than a
    // read past the table.
    const bool known = controlMode >= 0 && controlMode < kScriptMovieControlModeCount;
    const ControlModeRow& row = kControlModes[known ? controlMode : kScriptMovieControlFull];
    MovieState& state = State();
    // The previous context is destroyed here. Its movie is already over, because a request during
    // playback was turned away above.
    state.context.reset(newer ? new MoviePlayerContext_OS_3_2() : new MoviePlayerContext());
    state.context->InitAndPlay(url, background, newer ? row.controlStyle : row.controlMode, scalingMode,
                               row.cancelOnTouch);
}

bool IsMoviePlaying()
{
    return MoviePlayerContext::IsPlaying();
}

void SetMovieOrientationChangeHook(void (*forceOrientationChange)(bool forced))
{
    State().forceOrientationChange = forceOrientationChange;
}

void ResetMoviePlayback()
{
    MovieState& state = State();
    // Goes before the state is replaced: destroying a context with a live movie calls EndPlayback,
    // which records a finish time. The assignment below then wipes that time, so the next movie
    // does not wait for the gap.
    state.context.reset();
    void (*hook)(bool) = state.forceOrientationChange;
    state = MovieState();
    state.forceOrientationChange = hook;
}
