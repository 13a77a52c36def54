#pragma once
// What becomes of the desktop window's display connection (DesktopWindow.h):
// on X11 the display library ends the process (exit 1) when another client
// destroys the window and a request names it, or when the connection to
// the server breaks. The watch takes both over for the one window watched:
// the loss is noted and told in one line, so the window's owner can end
// the application as its close button does, and nothing more is asked of
// a display that is gone. Other X errors are told in a line and passed
// over. Nothing is watched on other display servers. The flags may be set
// on any thread that talks to the display.
struct SDL_Window;

// Starts watching the window (the last one given); false when its display
// is not an X11 one.
bool WatchDesktopDisplay(SDL_Window* window);
// Stops watching: later errors are no longer the window's.
void StopWatchingDesktopDisplay();

// The window was destroyed by another client, or the connection broke.
bool IsDesktopWindowLost();
// The connection broke: nothing may be asked of the display any more.
bool IsDesktopDisplayLost();
