#pragma once

#include "engine/core/Math.h"

#include <stdexcept>
#include <string>

struct SDL_Window;

namespace app {

// There is no screen to open a window on: no display server answers, and SDL would fall back
// to drawing into memory where nobody sees it.
class NoDisplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why this process cannot show a window, or empty when it may try: neither an X nor a Wayland
// display is named and no SDL video driver is chosen by hand.
std::string MissingDisplayReason();

// An SDL2 window with a current OpenGL 3.3 core context. SDL stays out of this header.
class Window {
public:
    // Throws NoDisplayError when SDL finds no real display, std::runtime_error with SDL's
    // reason when no window or context can be had.
    Window(const std::string& title, int width, int height, bool fullscreen);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // [Units: px] What GL draws into; larger than the window's size on high-density screens.
    eng::Vec2 drawableSize() const;
    // Window coordinates (what mouse events report) to drawable pixels.
    eng::Vec2 ToPixels(float x, float y) const;
    // [Units: Hz] The screen's refresh rate, 0 when unknown.
    int refreshRate() const;
    // Waits for the screen's refresh on Swap when on (and the driver allows it).
    void SetVsync(bool on);
    void Swap();

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext, which SDL defines as a plain pointer
};

}  // namespace app
