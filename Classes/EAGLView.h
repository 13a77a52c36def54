#pragma once
// The drawable view: backed by a GL drawable layer, it hands every touch to
// the engine's input layer. Takes several fingers at once, and no other view
// gets fingers while one is on it.
#include "Platform/Shell/View.h"

class EAGLView : public View
{
public:
    explicit EAGLView(const ViewRect& frame);

    void TouchesBegan(const TouchSet& touches, const Event& event) override;
    void TouchesMoved(const TouchSet& touches, const Event& event) override;
    void TouchesEnded(const TouchSet& touches, const Event& event) override;
    void TouchesCancelled(const TouchSet& touches, const Event& event) override;
};
