/*
 * Sets the view up for several simultaneous, exclusive touches on a drawable layer, then passes
 * each touch phase to the engine's matching forward function, keeping no touch state and changing
 * neither the touches nor the event.
 */
#include "Classes/EAGLView.h"

#include "PlatformDependent/iPhonePlayer/EngineEntry.h"

EAGLView::EAGLView(const ViewRect& frame)
    : View(frame, kViewLayerDrawable)
{
    SetMultipleTouchEnabled(true);
    SetExclusiveTouch(true);
}

void EAGLView::TouchesBegan(const TouchSet& touches, const Event& event)
{
    ForwardTouchesBegan(touches, event);
}

void EAGLView::TouchesMoved(const TouchSet& touches, const Event& event)
{
    ForwardTouchesMoved(touches, event);
}

void EAGLView::TouchesEnded(const TouchSet& touches, const Event& event)
{
    ForwardTouchesEnded(touches, event);
}

void EAGLView::TouchesCancelled(const TouchSet& touches, const Event& event)
{
    ForwardTouchesCancelled(touches, event);
}
