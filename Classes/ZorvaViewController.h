#pragma once
// The root view controller: owns the drawable view and answers the system's
// autorotation questions for the engine's requested orientation.
#include "Platform/Shell/ViewController.h"

class ZorvaViewController : public ViewController
{
public:
    bool ShouldAutorotateToInterfaceOrientation(int orientation) override;
    void WillRotateToInterfaceOrientation(int orientation, double duration) override;
    void DidRotateFromInterfaceOrientation(int fromOrientation) override;
};
