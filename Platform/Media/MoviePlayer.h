#pragma once
// Full-screen movie playback as the system's media kit offers it.
//
// The simulated device decodes nothing: a movie plays for the device's movie
// length (SimulatedDevice::GetMovieLength) on the device clock, and its end
// is told as a real movie's end would be. A file URL must name a file that
// exists, else the movie cannot be loaded; other URLs always load (the
// device streams nothing).
//
// MoviePlayerController plays one movie. Systems before 3.2 have only this
// controller: Play shows it full screen in a layer of its own on top of the
// key window, it takes a control mode, and it tells "preload did finish"
// once the movie is loaded (with the error text when it cannot be) before it
// plays. From 3.2 on it takes a control style and a background view instead,
// and a MoviePlayerViewController shows it when a view controller presents
// that; a movie that cannot be loaded finishes at once.
//
// Observers hear the controller's notifications as sources on the main run
// loop (RunLoop.h), in order; the end of a movie's length comes with the
// refresh it falls on. The controls show a Done button (Toolbar,
// TextInput.h) with the full controls of either kind; the player's view
// takes touches only while it shows controls. Main thread only.
#include "Platform/Foundation/URL.h"
#include "Platform/Shell/ObserverList.h"
#include "Platform/Shell/ViewController.h"

#include <memory>
#include <string>

class View;

// The system's values.
enum MovieControlMode
{
    kMovieControlModeDefault = 0,
    kMovieControlModeVolumeOnly = 1,
    kMovieControlModeHidden = 2,
};

enum MovieControlStyle
{
    kMovieControlStyleNone = 0,
    kMovieControlStyleEmbedded = 1,
    kMovieControlStyleFullscreen = 2,
    kMovieControlStyleDefault = 3,
};

enum MovieScalingMode
{
    kMovieScalingModeNone = 0,
    kMovieScalingModeAspectFit = 1,
    kMovieScalingModeAspectFill = 2,
    kMovieScalingModeFill = 3,
};

enum MovieNotificationKind
{
    kMoviePreloadDidFinish,
    kMoviePlaybackDidFinish,
    kMovieDidExitFullscreen,
};

enum MovieFinishReason
{
    kMovieFinishReasonPlaybackEnded = 0,
    kMovieFinishReasonPlaybackError = 1,
    kMovieFinishReasonUserExited = 2,
};

struct MovieNotification
{
    MovieNotificationKind kind;
    // Of kMoviePlaybackDidFinish.
    MovieFinishReason reason;
    // Of a movie that cannot be loaded; empty otherwise.
    std::string error;
};

struct MovieColor
{
    float r, g, b, a;
};

class MoviePlayerController
{
public:
    // The newer controller's parts (control styles, the background view,
    // MoviePlayerViewController) exist from system version 3.2 on.
    static bool HasNewerInterface();

    explicit MoviePlayerController(const URL& url);
    // Stops the movie; observers are told nothing more.
    ~MoviePlayerController();
    MoviePlayerController(const MoviePlayerController&) = delete;
    MoviePlayerController& operator=(const MoviePlayerController&) = delete;

    const URL& GetContentURL() const { return m_URL; }

    // Older systems: the player's background colour and control mode.
    void SetBackgroundColor(const MovieColor& color) { m_BackgroundColor = color; }
    void SetControlMode(int mode);
    // Newer systems: the background view's colour and the control style.
    void SetBackgroundViewColor(const MovieColor& color) { m_BackgroundColor = color; }
    void SetControlStyle(int style);
    MovieColor GetBackgroundColor() const { return m_BackgroundColor; }
    int GetControlMode() const { return m_ControlMode; }
    int GetControlStyle() const { return m_ControlStyle; }
    void SetScalingMode(int mode) { m_ScalingMode = mode; }
    int GetScalingMode() const { return m_ScalingMode; }

    // Loads and plays the movie; a second call while it plays does nothing.
    void Play();
    // Halts the movie where it is; Play goes on from there.
    void Pause();
    // Ends the movie: kMoviePlaybackDidFinish with kMovieFinishReasonUserExited
    // when it was playing or paused.
    void Stop();
    bool IsPlaying() const { return m_State == kPlaying; }

    // What shows the movie and its controls.
    View* GetView() const { return m_View.get(); }
    const std::shared_ptr<View>& GetViewHandle() const { return m_View; }

    typedef ObserverList<const MovieNotification&>::Observer Observer;
    int AddObserver(Observer observer) { return m_Observers.Add(std::move(observer)); }
    void RemoveObserver(int identifier) { m_Observers.Remove(identifier); }

    // The user's tap on the controls' Done button: the newer controller
    // tells kMovieDidExitFullscreen first; both then finish as Stop does.
    void TapDone();

private:
    enum State
    {
        kStopped,
        kPlaying,
        kPaused,
    };

    void Post(const MovieNotification& notification);
    void BeginPlaying();
    // Told as a source of its own, or at once from one.
    void Finish(MovieFinishReason reason, bool tellNow = false);
    void LayOutControls();
    void CancelTimer();

    URL m_URL;
    MovieColor m_BackgroundColor;
    int m_ControlMode;
    int m_ControlStyle;
    int m_ScalingMode;
    State m_State;
    double m_Remaining;
    double m_PlayStart;
    int m_Timer;
    std::shared_ptr<View> m_View;
    ObserverList<const MovieNotification&> m_Observers;
    // Cleared when the controller goes, so sources it posted do nothing.
    std::shared_ptr<bool> m_Alive;
};

// The newer systems' full-screen presentation of a movie: presented by a
// view controller, it shows its player's view and plays the movie.
class MoviePlayerViewController : public ViewController
{
public:
    // Whether the class exists on this system (looked up by name).
    static bool IsClassAvailable() { return MoviePlayerController::HasNewerInterface(); }

    explicit MoviePlayerViewController(const URL& url);
    MoviePlayerController& GetMoviePlayer() { return m_Player; }

    void ViewDidAppear() override { m_Player.Play(); }

private:
    MoviePlayerController m_Player;
};
