#pragma once

#include "engine/core/Math.h"

#include <string>

namespace app {

// An SDL2 window with a current OpenGL 3.3 core context. SDL stays out of this header.
class Window {
public:
    // Throws std::runtime_error with SDL's reason when no window or context can be had.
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
    void* window_ = nullptr;   // SDL_Window*
    void* context_ = nullptr;  // SDL_GLContext
};

}  // namespace app
