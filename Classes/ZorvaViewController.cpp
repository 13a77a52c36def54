/*
 * Answers the system's rotation calls: the query records the offered orientation, the start of a
 * turn makes it the applied one, and its end tells the engine and rebuilds the surface if needed.
 */
#include "Classes/ZorvaViewController.h"

#include "Classes/GLSurface.h"
#include "Classes/MainWindow.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"

bool ZorvaViewController::ShouldAutorotateToInterfaceOrientation(int orientation)
{
    ShellState& state = GetShellState();
    int bit = 0;
    const int offered = MapInterfaceOrientation(orientation, bit);
    const int requested = ShellEngine::GetRequestedOrientation();

    if (requested != 5)
        return offered == requested;

    if (!ShellEngine::IsAutorotationAllowed(bit))
        return false;
    // Kept even when the answer below is no: GetDesiredOrientation reads it in mode 5, so
    // UpdateOrientation can turn the view instead.
    state.osProposedOrientation = offered;
    if (state.orientationChangeForced || ShellEngine::UseOSAutorotation())
        return true;
    // The engine turns the view itself in the next repaint.
    return !state.orientationNotificationPosted;
}

void ZorvaViewController::WillRotateToInterfaceOrientation(int orientation, double)
{
    int bit = 0;
    // Once this matches the wanted orientation, UpdateOrientation does not turn the view again.
    GetShellState().appliedOrientation = MapInterfaceOrientation(orientation, bit);
}

void ZorvaViewController::DidRotateFromInterfaceOrientation(int fromOrientation)
{
    ShellState& state = GetShellState();
    ShellEngine::ApplyScreenOrientation(state.appliedOrientation);
    // From 1 to 3 rebuilds the buffers; 3 to 4 keeps them unless forced.
    if (state.surfaceCreated &&
        (OrientationsDifferInKind(fromOrientation, state.appliedOrientation) || state.orientationChangeForced))
    {
        GLSurface& surface = GetMainGLSurface();
        DestroySurfaceBuffers(surface);
        CreateSurfaceBuffers(GetView(), surface);
    }
    // Cleared only after the test above has read it, so one request forces one rebuild.
    state.orientationChangeForced = false;
}
