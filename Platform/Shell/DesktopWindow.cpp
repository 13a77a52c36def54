#include "Platform/Shell/DesktopWindow.h"

#include "Platform/GL/GLPresentedFrames.h"
#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/Screen.h"
#include "Platform/Shell/SharedApplication.h"
#include "Platform/Shell/TouchScreen.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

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
    SDL_Renderer* renderer = nullptr;
    // The frames' pixels, uploaded as they come; the renderer scales them
    // into the window.
    SDL_Texture* texture = nullptr;
    int frameWidth = 0;
    int frameHeight = 0;
    bool shown = false;

    ~Impl()
    {
        if (texture != nullptr)
            SDL_DestroyTexture(texture);
        if (renderer != nullptr)
            SDL_DestroyRenderer(renderer);
        if (window != nullptr)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void Draw()
    {
        if (texture == nullptr)
            return;
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }
};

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
    // The process keeps its own answer to signals; the frame buffer is
    // drawn by the renderer in memory, never through a GL context of SDL's
    // own beside the device's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const char* named = std::getenv("SDL_VIDEODRIVER");
    if (named == nullptr || *named == '\0')
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, kDesktopVideoDrivers, SDL_HINT_OVERRIDE);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // Pixel for pixel at any whole scale.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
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
    if (impl->window != nullptr)
        impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (impl->renderer == nullptr)
    {
        *error = std::string("cannot make a window: ") + SDL_GetError();
        return nullptr;
    }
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

void DesktopWindow::ShowFrame(const GLPresentedFrame& frame)
{
    Impl& impl = *m_Impl;
    const size_t rowBytes = static_cast<size_t>(frame.width) * 4;
    if (frame.width <= 0 || frame.height <= 0 || frame.pixels.size() < rowBytes * static_cast<size_t>(frame.height))
        return;
    if (impl.texture == nullptr || frame.width != impl.frameWidth || frame.height != impl.frameHeight)
    {
        // A new size (the first frame, or the device turned): the window follows it.
        if (impl.texture != nullptr)
            SDL_DestroyTexture(impl.texture);
        impl.texture = SDL_CreateTexture(impl.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                         frame.width, frame.height);
        if (impl.texture == nullptr)
            return;
        // A copy: the frame's alpha is the layer's business, not the desktop's.
        SDL_SetTextureBlendMode(impl.texture, SDL_BLENDMODE_NONE);
        impl.frameWidth = frame.width;
        impl.frameHeight = frame.height;
        SDL_SetWindowSize(impl.window, frame.width * m_Scale, frame.height * m_Scale);
        if (!impl.shown)
            SDL_SetWindowPosition(impl.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        UpdateMouseGeometry();
    }
    SDL_UpdateTexture(impl.texture, nullptr, frame.pixels.data(), static_cast<int>(rowBytes));
    if (!impl.shown)
    {
        SDL_ShowWindow(impl.window);
        impl.shown = true;
    }
    impl.Draw();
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
    const uint32_t windowID = SDL_GetWindowID(impl.window);
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
    {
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
                else if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
                    impl.Draw();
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
                if (event.type == SDL_MOUSEBUTTONDOWN)
                    PerformTouches(m_Mouse.Press(which, button.x, button.y, button.clicks), time);
                else
                    PerformTouches(m_Mouse.Release(which, button.x, button.y), time);
                break;
            }
            case SDL_MOUSEMOTION:
                if (event.motion.which != SDL_TOUCH_MOUSEID)
                    PerformTouches(m_Mouse.Move(event.motion.x, event.motion.y), time);
                break;
            default:
                break;
        }
    }
}
