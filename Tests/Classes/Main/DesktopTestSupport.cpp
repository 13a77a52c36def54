/*
 * Reads a window's size, title and pixels from the X server, and asks for its closing or
 * destruction, acting as a client of its own. The functions share no state: each opens a
 * short-lived connection, and a failed open puts the reason in the error string and returns false.
 * The picture function gets the size first, then fetches the image and converts its pixels to
 * packed RGB through the channel masks. The error pointer is written without a check, so callers
 * must pass a real string.
 */
#include "Tests/Classes/Main/DesktopTestSupport.h"

// Last: the X headers define names (None, Bool, Status) as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
// Owns the display connection, so each early return closes it. A failed open leaves Get() null,
// which callers test first. Copies are forbidden because two owners would close the same display
// twice.
class Connection
{
public:
    Connection(const std::string& name, std::string* error) : m_Display(XOpenDisplay(name.c_str()))
    {
        if (m_Display == nullptr)
            *error = "cannot open the display " + name;
    }
    ~Connection()
    {
        if (m_Display != nullptr)
            XCloseDisplay(m_Display);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Display* Get() const { return m_Display; }

private:
    Display* m_Display;
};

// Where a channel's mask starts, and how many bits it has.
void MaskBits(unsigned long mask, int& shift, int& bits)
{
    shift = 0;
    bits = 0;
    // The test for 0 ends the loop for an empty mask, which gives shift 0 and 0 bits. A mask of
    // 0xF800 gives shift 11 and 5 bits.
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    while ((mask & 1) != 0)
    {
        mask >>= 1;
        ++bits;
    }
}

// Brings a channel to 8 bits by shifting. Ten bits lose the lowest two, so 1023 becomes 255; five
// bits are moved up, so 31 becomes 248 and not 255.
uint8_t Channel(unsigned long pixel, int shift, int bits)
{
    const unsigned long value = (pixel >> shift) & ((1ul << bits) - 1);
    return static_cast<uint8_t>(bits >= 8 ? value >> (bits - 8) : value << (8 - bits));
}
} // namespace

bool GetWindowSize(const std::string& display, unsigned long window, int& width, int& height, std::string* error)
{
    Connection connection(display, error);
    if (connection.Get() == nullptr)
        return false;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(connection.Get(), window, &attributes) == 0)
    {
        *error = "no such window";
        return false;
    }
    width = attributes.width;
    height = attributes.height;
    return true;
}

bool GetWindowTitle(const std::string& display, unsigned long window, std::string& title, std::string* error)
{
    Connection connection(display, error);
    if (connection.Get() == nullptr)
        return false;
    char* name = nullptr;
    if (XFetchName(connection.Get(), window, &name) == 0 || name == nullptr)
    {
        *error = "the window has no name";
        return false;
    }
    title = name;
    // Xlib allocated the name, and title already holds its own copy.
    XFree(name);
    return true;
}

bool TakeWindowPicture(const std::string& display, unsigned long window, WindowPicture& picture, std::string* error)
{
    int width = 0, height = 0;
    if (!GetWindowSize(display, window, width, height, error))
        return false;
    Connection connection(display, error);
    if (connection.Get() == nullptr)
        return false;
    XImage* image = XGetImage(connection.Get(), window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        *error = "the server gives no picture of the window";
        return false;
    }
    int redShift, redBits, greenShift, greenBits, blueShift, blueBits;
    MaskBits(image->red_mask, redShift, redBits);
    MaskBits(image->green_mask, greenShift, greenBits);
    MaskBits(image->blue_mask, blueShift, blueBits);
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Rows are packed without padding: at width 4, pixel (1, 1) starts at byte (1 * 4 + 1)
            // * 3 = 15.
            uint8_t* to = &picture.rgb[(static_cast<size_t>(y) * width + x) * 3];
            to[0] = Channel(pixel, redShift, redBits);
            to[1] = Channel(pixel, greenShift, greenBits);
            to[2] = Channel(pixel, blueShift, blueBits);
        }
    XDestroyImage(image);
    return true;
}

bool ClickCloseButton(const std::string& display, unsigned long window, std::string* error)
{
    Connection connection(display, error);
    if (connection.Get() == nullptr)
        return false;
    Display* x = connection.Get();
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    if (XSendEvent(x, window, False, NoEventMask, &event) == 0)
    {
        *error = "the close request was not sent";
        return false;
    }
    // Waits until the server has handled the request, before the connection closes. It does not
    // wait for the window to react.
    XSync(x, False);
    return true;
}

bool DestroyWindow(const std::string& display, unsigned long window, std::string* error)
{
    Connection connection(display, error);
    if (connection.Get() == nullptr)
        return false;
    XDestroyWindow(connection.Get(), window);
    // XDestroyWindow only queues its request, so this sends it and waits for the server.
    XSync(connection.Get(), False);
    return true;
}
