#include "Platform/Shell/DesktopDisplayWatch.h"

#include "Runtime/Utilities/LogAssert.h"

#include <SDL.h>
#include <SDL_syswm.h>
// Last: the X headers define names (None, Bool, Status) as macros.
#include <X11/Xlib.h>

#include <atomic>

namespace
{
std::atomic<unsigned long> gWatchedWindow{0};
std::atomic<bool> gWindowLost{false};
std::atomic<bool> gDisplayLost{false};

// The window's loss is told once.
void NoteWindowLost(const char* why)
{
    if (!gWindowLost.exchange(true))
        ConsolePrintf("The desktop window is gone (%s): the application terminates\n", why);
}

int OnDisplayError(Display* display, XErrorEvent* error)
{
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    const unsigned long watched = gWatchedWindow.load();
    if (watched != 0 && error->resourceid == watched)
        NoteWindowLost(text);
    else
        ConsolePrintf("Desktop display error: %s (request %d.%d, resource 0x%lx)\n", text, error->request_code,
                      error->minor_code, error->resourceid);
    return 0;
}

void OnConnectionBrokenExit(Display*, void*);

int OnConnectionBroken(Display* display)
{
    // SDL keeps a second connection that the watch is not given: the
    // library takes a connection's exit handler before calling this one,
    // so setting it here spares the process only that connection's later
    // errors, which is why nothing more is asked of a lost display.
    XSetIOErrorExitHandler(display, &OnConnectionBrokenExit, nullptr);
    gDisplayLost.store(true);
    if (gWatchedWindow.load() != 0)
        NoteWindowLost("the connection to the display server broke");
    return 0;
}

// In place of the library's exit: the connection stays unusable, and every
// later request on it does nothing.
void OnConnectionBrokenExit(Display*, void*)
{
}
} // namespace

bool WatchDesktopDisplay(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    gWindowLost.store(false);
    gDisplayLost.store(false);
    gWatchedWindow.store(info.info.x11.window);
    XSetErrorHandler(&OnDisplayError);
    XSetIOErrorHandler(&OnConnectionBroken);
    XSetIOErrorExitHandler(info.info.x11.display, &OnConnectionBrokenExit, nullptr);
    return true;
}

void StopWatchingDesktopDisplay()
{
    gWatchedWindow.store(0);
}

bool IsDesktopWindowLost()
{
    return gWindowLost.load();
}

bool IsDesktopDisplayLost()
{
    return gDisplayLost.load();
}
