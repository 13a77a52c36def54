#pragma once
// What the window tests ask of the X server directly, as a desktop would:
// a window's size, its pixels as the server holds them, the close
// button's request, and another client's destroying of the window. The display is a test's own (Tests/Support/TestDisplay.h).
#include <cstdint>
#include <string>
#include <vector>

// RGB, 3 bytes a pixel, top row first.
struct WindowPicture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// False with the reason when the display or the window cannot be reached.
bool GetWindowSize(const std::string& display, unsigned long window, int& width, int& height, std::string* error);
// The window's title as the window manager shows it (its WM_NAME).
bool GetWindowTitle(const std::string& display, unsigned long window, std::string& title, std::string* error);
// The server's own picture of the window.
bool TakeWindowPicture(const std::string& display, unsigned long window, WindowPicture& picture, std::string* error);
// Asks the window to close, as a window manager does when its close button
// is clicked (the window's WM_DELETE_WINDOW protocol).
bool ClickCloseButton(const std::string& display, unsigned long window, std::string* error);
// Destroys the window, as another client may (it need not own it).
bool DestroyWindow(const std::string& display, unsigned long window, std::string* error);
