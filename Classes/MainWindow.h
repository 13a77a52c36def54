#pragma once
// The program's window, view, view controller and GL context, and how the
// view turns with the device. Main thread only.
#include "Platform/Shell/ViewGeometry.h"

class Window;
class ZorvaViewController;

// Creates the window, the drawable view and its controller, the GL context
// (ES 2.0 first, then ES 1.1) and the main surface. False when no context
// can be created or made current.
bool CreateWindowAndContext(Window*& window, int& width, int& height, int& api);

// The orientation step of every repaint: turns the view when the engine
// wants another orientation.
void UpdateOrientation();
AffineTransform OrientationTransform(int orientation);
ViewRect OrientationBounds(int orientation);
// True when the view must turn; orientation is what it must turn to.
bool GetDesiredOrientation(int& orientation);

ZorvaViewController* GetMainViewController();
// Makes the next autorotation query answer yes and the next rotation
// rebuild the surface.
void SetOrientationChangeForced(bool forced);
