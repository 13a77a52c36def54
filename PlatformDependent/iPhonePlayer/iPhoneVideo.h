#pragma once
// Scripts' full-screen movies over the device's movie player
// (Platform/Media/MoviePlayer.h). While a movie plays the player is paused;
// when it ends, is stopped or is cancelled by a touch, the player resumes.
// One movie at a time: requests while one plays are ignored. Systems from
// 3.2 on present the movie's own view controller over the engine's
// (MoviePlayerContext_OS_3_2); older ones play it in its own full-screen
// layer (MoviePlayerContext), no sooner than 0.85 s after the movie before
// finished. Main thread only.
#include "Platform/Media/MoviePlayer.h"
#include "Platform/Shell/View.h"
#include "Runtime/Math/Color.h"

#include <memory>
#include <string>

class MoviePlayerContext;

// A transparent view over the movie that ends it on a touch, except within
// half a second of its start.
class CancelMovieView : public View
{
public:
    CancelMovieView(const ViewRect& frame, MoviePlayerContext* context, double startTime);
    void TouchesEnded(const TouchSet& touches, const Event& event) override;

    MoviePlayerContext* moviePlayerContext;
    double movieStartTime;
};

// Systems before 3.2.
class MoviePlayerContext
{
public:
    MoviePlayerContext();
    virtual ~MoviePlayerContext();
    MoviePlayerContext(const MoviePlayerContext&) = delete;
    MoviePlayerContext& operator=(const MoviePlayerContext&) = delete;

    static bool IsPlaying();

    virtual void InitAndPlay(const URL& url, const MovieColor& backgroundColor, int movieControlMode, int scalingMode,
                             bool cancelOnTouch);
    virtual void ActuallyStartTheMovie();
    virtual void MoviePreloadDidFinish(const MovieNotification& notification);
    virtual void MoviePlayBackDidFinish();
    virtual void Stop();
    virtual void Finish();

    std::unique_ptr<MoviePlayerController> moviePlayer;
    int movieControlMode;
    MovieColor backgroundColor;
    int scalingMode;
    bool cancelOnTouch;

protected:
    // The end shared by both kinds: the player resumes, the time is kept.
    void EndPlayback();

    URL m_URL;
    int m_Observer;
    std::shared_ptr<CancelMovieView> m_CancelView;
    int m_DelayTimer;
};

// The controller presented on systems from 3.2 on; it turns as the engine's
// screen settings allow.
class MPMoviePlayerViewControllerAutorotate : public MoviePlayerViewController
{
public:
    explicit MPMoviePlayerViewControllerAutorotate(const URL& url) : MoviePlayerViewController(url) {}
    bool ShouldAutorotateToInterfaceOrientation(int orientation) override;
};

// Systems from 3.2 on.
class MoviePlayerContext_OS_3_2 : public MoviePlayerContext
{
public:
    ~MoviePlayerContext_OS_3_2() override;

    void InitAndPlay(const URL& url, const MovieColor& backgroundColor, int movieControlMode, int scalingMode,
                     bool cancelOnTouch) override;
    void ActuallyStartTheMovie() override;
    void MoviePreloadDidFinish(const MovieNotification& notification) override;
    void MoviePlayBackDidFinish() override;
    void Stop() override;
    void Finish() override;

    std::shared_ptr<MPMoviePlayerViewControllerAutorotate> movieController;
    std::shared_ptr<CancelMovieView> auxView;

private:
    ViewController* m_Presenter = nullptr;
};

// The scripts' movie control modes (their values).
enum ScriptMovieControlMode
{
    kScriptMovieControlFull = 0,
    kScriptMovieControlMinimal = 1,
    kScriptMovieControlCancelOnTouch = 2,
    kScriptMovieControlHidden = 3,
    kScriptMovieControlModeCount
};

// path: a URL when isURL, else a file: one that does not begin with '/' is
// in the bundle's "Data/Raw/" folder. Nothing happens while a movie plays,
// for an empty path, or for text that is no URL.
void PlayFullScreenMovie(const std::string& path, const ColorRGBA32& color, int controlMode, int scalingMode,
                         bool isURL);
bool IsMoviePlaying();

// What the shell does for a movie: lets the next rotation through even when
// the screen settings would hold it (SetOrientationChangeForced).
void SetMovieOrientationChangeHook(void (*forceOrientationChange)(bool forced));

// Back to a new process's state (tests): the movie (if any) gone without a
// resume, nothing playing, no movie finished yet.
void ResetMoviePlayback();

// Source line of the load error this file reports.
enum
{
    kMovieLoadErrorLine = 219,
};
