#include "Platform/Shell/DesktopWindow.h"

#include "Platform/GL/GLPresentedFrames.h"
#include "Platform/Shell/DesktopDisplayWatch.h"
#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/Screen.h"
#include "Platform/Shell/SharedApplication.h"
#include "Platform/Shell/TouchScreen.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
// The display servers a window may open on, unless the user names SDL's
// driver himself: never a console's frame buffer or a driver that shows
// nothing.
const char* const kDesktopVideoDrivers = "x11,wayland";

// One line, without a new line.
std::string DisplayMissingReason()
{
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool named = (display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0');
    std::string reason = named ? "cannot connect to the display" : "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    const char* detail = SDL_GetError();
    if (named && detail != nullptr && *detail != '\0')
    {
        std::string text = detail;
        std::replace(text.begin(), text.end(), '\n', ' ');
        reason += ": " + text;
    }
    return reason;
}
} // namespace

struct DesktopWindow::Impl
{
    SDL_Window* window = nullptr;
    int frameWidth = 0;
    int frameHeight = 0;
    bool shown = false;
    // The next frame is drawn whole: the window's pixels are new or lost.
    bool drawWhole = true;
    // The frame the window shows, to tell which rows the next one changes.
    std::vector<uint8_t> shownPixels;
    // Scaled rows in the frame's channel order, for a window whose pixels
    // are not 32-bit words of 8-bit channels.
    std::vector<uint32_t> convertRows;
    // An event taken from the desktop's queue that waits for a later
    // refresh (MouseFingers::PressWaitsForNextRefresh).
    bool eventWaiting = false;
    SDL_Event waitingEvent = {};

    ~Impl()
    {
        // A window that is gone, or its display, takes no more requests:
        // the display library would end the process on their errors, which
        // may come when SDL has given the library's own handler back.
        if (!IsDesktopWindowLost() && !IsDesktopDisplayLost())
        {
            if (window != nullptr)
                SDL_DestroyWindow(window);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        StopWatchingDesktopDisplay();
    }

    void DrawBands(const GLPresentedFrame& frame, int scale, const std::vector<DesktopFrameRows>& bands);
};

void DesktopWindow::Impl::DrawBands(const GLPresentedFrame& frame, int scale, const std::vector<DesktopFrameRows>& bands)
{
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr || surface->w < frame.width * scale || surface->h < frame.height * scale)
        return;
    const SDL_PixelFormat& format = *surface->format;
    const bool words = format.BytesPerPixel == 4 && format.Rloss == 0 && format.Gloss == 0 && format.Bloss == 0;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return;
    std::vector<SDL_Rect> rects;
    const size_t windowRowWords = static_cast<size_t>(frame.width) * scale;
    for (const DesktopFrameRows& band : bands)
    {
        uint8_t* rows = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(band.first) * scale * surface->pitch;
        if (words)
        {
            ScaleFrameRows(frame, band, scale, DesktopPixelLayout{format.Rshift, format.Gshift, format.Bshift},
                           rows, static_cast<size_t>(surface->pitch));
        }
        else
        {
            const size_t pitch = windowRowWords * 4;
            convertRows.resize(windowRowWords * static_cast<size_t>(band.count) * scale);
            ScaleFrameRows(frame, band, scale, DesktopPixelLayout{0, 8, 16}, convertRows.data(), pitch);
            SDL_ConvertPixels(frame.width * scale, band.count * scale, SDL_PIXELFORMAT_RGBA32, convertRows.data(),
                              static_cast<int>(pitch), format.format, rows, surface->pitch);
        }
        rects.push_back(SDL_Rect{0, band.first * scale, frame.width * scale, band.count * scale});
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
}

std::vector<DesktopFrameRows> ChangedFrameRows(const std::vector<uint8_t>& before, const GLPresentedFrame& after)
{
    std::vector<DesktopFrameRows> bands;
    const size_t rowBytes = static_cast<size_t>(after.width) * 4;
    if (before.size() != after.pixels.size() || after.pixels.size() < rowBytes * static_cast<size_t>(after.height))
    {
        bands.push_back(DesktopFrameRows{0, after.height});
        return bands;
    }
    for (int row = 0; row < after.height; ++row)
    {
        const size_t offset = static_cast<size_t>(row) * rowBytes;
        if (std::memcmp(&before[offset], &after.pixels[offset], rowBytes) == 0)
            continue;
        if (!bands.empty() && bands.back().first + bands.back().count == row)
            ++bands.back().count;
        else
            bands.push_back(DesktopFrameRows{row, 1});
    }
    return bands;
}

namespace
{
// Where the frame's red, green and blue bytes lie in a pixel read as one word.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
const int kFrameRedAt = 0, kFrameGreenAt = 8, kFrameBlueAt = 16;
#else
const int kFrameRedAt = 24, kFrameGreenAt = 16, kFrameBlueAt = 8;
#endif

// One frame row in window pixels, each pixel `Scale` times (0: `scale`
// times) in the row `to` and, at scale 2, in the row `below` too; one loop a
// scale the compiler can widen.
template <int Scale>
void ScaleFrameRow(const uint8_t* from, size_t width, int scale, const DesktopPixelLayout& layout, uint32_t* to,
                   uint32_t* below)
{
    // In locals: the window's pixels written below cannot change them.
    const int redShift = layout.redShift, greenShift = layout.greenShift, blueShift = layout.blueShift;
    for (size_t x = 0; x < width; ++x)
    {
        uint32_t rgba;
        std::memcpy(&rgba, from + x * 4, sizeof(rgba));
        const uint32_t pixel = ((rgba >> kFrameRedAt) & 0xff) << redShift | ((rgba >> kFrameGreenAt) & 0xff) << greenShift |
            ((rgba >> kFrameBlueAt) & 0xff) << blueShift;
        if (Scale == 1)
            to[x] = pixel;
        else if (Scale == 2)
            to[2 * x] = to[2 * x + 1] = below[2 * x] = below[2 * x + 1] = pixel;
        else
            std::fill(to + x * scale, to + (x + 1) * scale, pixel);
    }
}
} // namespace

void ScaleFrameRows(const GLPresentedFrame& frame, const DesktopFrameRows& rows, int scale, const DesktopPixelLayout& layout,
                    void* destination, size_t destinationPitch)
{
    const size_t width = static_cast<size_t>(frame.width);
    const size_t scaledWidth = width * static_cast<size_t>(scale);
    uint8_t* to = static_cast<uint8_t*>(destination);
    for (int row = rows.first; row < rows.first + rows.count; ++row, to += destinationPitch * scale)
    {
        const uint8_t* from = &frame.pixels[static_cast<size_t>(row) * width * 4];
        uint32_t* line = reinterpret_cast<uint32_t*>(to);
        if (scale == 1)
        {
            ScaleFrameRow<1>(from, width, scale, layout, line, nullptr);
            continue;
        }
        if (scale == 2)
        {
            ScaleFrameRow<2>(from, width, scale, layout, line, reinterpret_cast<uint32_t*>(to + destinationPitch));
            continue;
        }
        // The frame's row again for each further window row it covers.
        ScaleFrameRow<0>(from, width, scale, layout, line, nullptr);
        for (int again = 1; again < scale; ++again)
            std::memcpy(to + again * destinationPitch, to, scaledWidth * 4);
    }
}

int DesktopWindow::ChooseScale(int screenWidth, int screenHeight, int desktopWidth, int desktopHeight)
{
    // Turned either way, the screen's longer side must fit along the
    // desktop's shorter one; then everything else fits too.
    const int longer = std::max(screenWidth, screenHeight);
    const int shorterDesktop = std::min(desktopWidth, desktopHeight);
    if (std::min(screenWidth, screenHeight) <= 0 || shorterDesktop <= 0)
        return 1;
    return std::max(shorterDesktop / longer, 1);
}

std::unique_ptr<DesktopWindow> DesktopWindow::Open(const std::string& title, int screenWidth, int screenHeight,
                                                   int scale, std::string* error)
{
    // The process keeps its own answer to signals. The frames are drawn
    // into the window's pixels in memory, which the display server copies:
    // no GL context of SDL's own beside the device's, and (measured under
    // a virtual frame buffer server) a third of the time a streaming
    // texture scaled by SDL's software renderer takes, and a twentieth of
    // an EGL window surface on the server's platform that the frame is
    // blitted into.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const char* named = std::getenv("SDL_VIDEODRIVER");
    if (named == nullptr || *named == '\0')
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, kDesktopVideoDrivers, SDL_HINT_OVERRIDE);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The click that brings the window forward is a touch too.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        *error = DisplayMissingReason();
        return nullptr;
    }

    std::unique_ptr<Impl> impl(new Impl);
    if (scale <= 0)
    {
        SDL_Rect desktop;
        if (SDL_GetDisplayUsableBounds(0, &desktop) != 0 && SDL_GetDisplayBounds(0, &desktop) != 0)
            desktop = SDL_Rect{0, 0, screenWidth, screenHeight};
        scale = ChooseScale(screenWidth, screenHeight, desktop.w, desktop.h);
    }
    impl->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    std::max(screenWidth, 1) * scale, std::max(screenHeight, 1) * scale,
                                    SDL_WINDOW_HIDDEN);
    if (impl->window == nullptr)
    {
        *error = std::string("cannot make a window: ") + SDL_GetError();
        return nullptr;
    }
    // The window's loss, or the display's, ends the application as its
    // close button does, not the process at once.
    WatchDesktopDisplay(impl->window);
    return std::unique_ptr<DesktopWindow>(new DesktopWindow(std::move(impl), scale));
}

DesktopWindow::DesktopWindow(std::unique_ptr<Impl> impl, int scale)
    : m_Impl(std::move(impl)), m_Scale(scale), m_ShownFrames(0), m_RunLoop(nullptr), m_Touches(nullptr),
    m_ObserverIdentifier(0), m_Terminating(false), m_Alive(std::make_shared<int>(0))
{
}

DesktopWindow::~DesktopWindow()
{
    Detach();
}

void DesktopWindow::SetTitle(const std::string& title)
{
    SDL_SetWindowTitle(m_Impl->window, title.c_str());
}

void DesktopWindow::ShowFrame(const GLPresentedFrame& frame)
{
    Impl& impl = *m_Impl;
    const size_t bytes = static_cast<size_t>(frame.width) * 4 * static_cast<size_t>(frame.height);
    if (frame.width <= 0 || frame.height <= 0 || frame.pixels.size() < bytes || IsDesktopWindowLost())
        return;
    if (frame.width != impl.frameWidth || frame.height != impl.frameHeight)
    {
        // A new size (the first frame, or the device turned): the window follows it.
        impl.frameWidth = frame.width;
        impl.frameHeight = frame.height;
        SDL_SetWindowSize(impl.window, frame.width * m_Scale, frame.height * m_Scale);
        if (!impl.shown)
            SDL_SetWindowPosition(impl.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        impl.drawWhole = true;
        UpdateMouseGeometry();
    }
    if (!impl.shown)
    {
        SDL_ShowWindow(impl.window);
        impl.shown = true;
        impl.drawWhole = true;
    }
    // Only the rows the frame changes are drawn and sent to the server.
    const std::vector<DesktopFrameRows> bands =
        impl.drawWhole ? std::vector<DesktopFrameRows>{DesktopFrameRows{0, frame.height}}
                       : ChangedFrameRows(impl.shownPixels, frame);
    if (!bands.empty())
    {
        impl.DrawBands(frame, m_Scale, bands);
        const size_t rowBytes = static_cast<size_t>(frame.width) * 4;
        impl.shownPixels.resize(bytes);
        for (const DesktopFrameRows& band : bands)
            std::memcpy(&impl.shownPixels[static_cast<size_t>(band.first) * rowBytes],
                        &frame.pixels[static_cast<size_t>(band.first) * rowBytes], static_cast<size_t>(band.count) * rowBytes);
    }
    impl.drawWhole = false;
    ++m_ShownFrames;
}

void DesktopWindow::UpdateMouseGeometry()
{
    // The screen in points, turned as the frame shows it.
    const ViewRect screen = Screen::Main().GetBounds();
    float width = screen.size.width;
    float height = screen.size.height;
    if ((m_Impl->frameWidth > m_Impl->frameHeight) != (width > height))
        std::swap(width, height);
    m_Mouse.SetGeometry(m_Impl->frameWidth * m_Scale, m_Impl->frameHeight * m_Scale, width, height);
}

void DesktopWindow::Attach(RunLoop& loop, TouchScreen& touches)
{
    Detach();
    m_RunLoop = &loop;
    m_Touches = &touches;
    m_ObserverIdentifier = loop.AddRefreshObserver([this](double time) { HandleDesktopEvents(time); });
}

void DesktopWindow::Detach()
{
    if (m_RunLoop == nullptr)
        return;
    m_RunLoop->RemoveRefreshObserver(m_ObserverIdentifier);
    m_RunLoop = nullptr;
    m_Touches = nullptr;
    m_Alive = std::make_shared<int>(0);
}

void DesktopWindow::PerformTouches(const std::vector<FingerChange>& changes, double time)
{
    if (changes.empty() || m_Terminating)
        return;
    std::weak_ptr<int> alive = m_Alive;
    TouchScreen* touches = m_Touches;
    m_RunLoop->Perform(kRunLoopDefaultMode, [alive, touches, changes, time]() {
        if (!alive.expired())
            touches->Report(changes, time);
    });
}

void DesktopWindow::PerformTermination(bool pressHome)
{
    if (m_Terminating)
        return;
    m_Terminating = true;
    // Fingers still down go with the application.
    std::weak_ptr<int> alive = m_Alive;
    m_RunLoop->Perform(kRunLoopDefaultMode, [alive, pressHome]() {
        if (alive.expired())
            return;
        SharedApplication& application = SharedApplication::Get();
        if (pressHome)
            application.ResignActive();
        application.Terminate();
    });
}

void DesktopWindow::HandleDesktopEvents(double time)
{
    Impl& impl = *m_Impl;
    // A window another client destroyed, or a display that went away, is
    // closed for good: the application terminates as on the close button.
    if (IsDesktopWindowLost())
    {
        PerformTermination(false);
        return;
    }
    m_Mouse.SetRefreshesPerFrame(m_RunLoop->GetLongestFrameInterval());
    m_Mouse.BeginRefresh();
    // The events come in order: one that waits for a later refresh keeps
    // those after it in the desktop's queue.
    if (impl.eventWaiting)
    {
        impl.eventWaiting = false;
        if (!HandleDesktopEvent(impl.waitingEvent, time))
        {
            impl.eventWaiting = true;
            return;
        }
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
        if (!HandleDesktopEvent(event, time))
        {
            impl.waitingEvent = event;
            impl.eventWaiting = true;
            return;
        }
}

bool DesktopWindow::HandleDesktopEvent(const SDL_Event& event, double time)
{
    Impl& impl = *m_Impl;
    const uint32_t windowID = SDL_GetWindowID(impl.window);
    switch (event.type)
    {
        case SDL_QUIT:
            PerformTermination(false);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.windowID != windowID)
                break;
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                PerformTermination(false);
            else if (event.window.event == SDL_WINDOWEVENT_EXPOSED && impl.shown)
                SDL_UpdateWindowSurface(impl.window);
            else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                impl.drawWhole = true;
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                PerformTouches(m_Mouse.CancelAll(), time);
            break;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_ESCAPE && event.key.repeat == 0)
                PerformTermination(true);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        {
            const SDL_MouseButtonEvent& button = event.button;
            if (button.which == SDL_TOUCH_MOUSEID || (button.button != SDL_BUTTON_LEFT && button.button != SDL_BUTTON_RIGHT))
                break;
            const MouseButton which = button.button == SDL_BUTTON_LEFT ? kMouseButtonLeft : kMouseButtonRight;
            if (event.type == SDL_MOUSEBUTTONUP)
                PerformTouches(m_Mouse.Release(which, button.x, button.y), time);
            else if (m_Mouse.PressWaitsForNextRefresh(which))
                return false;
            else
                PerformTouches(m_Mouse.Press(which, button.x, button.y, button.clicks), time);
            break;
        }
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID)
                PerformTouches(m_Mouse.Move(event.motion.x, event.motion.y), time);
            break;
        default:
            break;
    }
    return true;
}
