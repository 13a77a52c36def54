#pragma once
// A view controller: manages one view and answers the system's questions
// about turning it. At each orientation notification of the device
// (Device.h) the application asks the controller of the key window's first
// subview whether its interface may turn to the device's orientation; on yes,
// when its view is laid out for another orientation, it calls WillRotate,
// turns the view and resizes it to fill the screen in that orientation, sets
// the status-bar orientation, then calls DidRotate (SharedApplication.h).
// While a controller presents another one modally, the presented controller
// is asked instead. Main thread only.
#include <memory>

class View;

class ViewController
{
public:
    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The controller keeps its view alive; a view has at most one controller.
    void SetView(const std::shared_ptr<View>& view);
    View* GetView() const { return m_View.get(); }

    void SetWantsFullScreenLayout(bool wants) { m_WantsFullScreenLayout = wants; }
    bool GetWantsFullScreenLayout() const { return m_WantsFullScreenLayout; }

    // The orientation (1-4) the view is laid out for; 1 at first.
    int GetInterfaceOrientation() const { return m_InterfaceOrientation; }

    // By default only portrait.
    virtual bool ShouldAutorotateToInterfaceOrientation(int orientation);
    virtual void WillRotateToInterfaceOrientation(int orientation, double duration);
    virtual void DidRotateFromInterfaceOrientation(int fromOrientation);

    // Called once the controller's view is on the screen (after a
    // presentation); does nothing unless overridden.
    virtual void ViewDidAppear() {}

    // Shows the controller's view over this one's, laid out as this one's,
    // at the top of this view's window, then tells it ViewDidAppear, and
    // keeps the controller until it is dismissed. Without a view in a window
    // nothing is shown; a controller already presented is dismissed first.
    void PresentModalViewController(const std::shared_ptr<ViewController>& controller);
    void DismissModalViewController();
    ViewController* GetModalViewController() const { return m_ModalViewController.get(); }

private:
    friend class View;
    friend class SharedApplication;

    std::shared_ptr<View> m_View;
    std::shared_ptr<ViewController> m_ModalViewController;
    bool m_WantsFullScreenLayout;
    int m_InterfaceOrientation;
};
