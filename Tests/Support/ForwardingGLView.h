#pragma once
// The GL view of tests that feed touches: its four touch handlers hand their
// touches and the event's touches to the input layer, as the application's
// view does.
#include "Platform/Shell/View.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"

class ForwardingGLView : public View
{
public:
    explicit ForwardingGLView(const ViewRect& frame) : View(frame, kViewLayerDrawable) {}
    void TouchesBegan(const TouchSet& touches, const Event& event) override { ProcessTouches(touches, event.GetAllTouches()); }
    void TouchesMoved(const TouchSet& touches, const Event& event) override { ProcessTouches(touches, event.GetAllTouches()); }
    void TouchesEnded(const TouchSet& touches, const Event& event) override { ProcessTouches(touches, event.GetAllTouches()); }
    void TouchesCancelled(const TouchSet& touches, const Event& event) override { ProcessTouches(touches, event.GetAllTouches()); }
};
