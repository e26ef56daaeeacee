/*
 * Owns the SDL video subsystem, the window and its OpenGL 3.3 core context for as long as the
 * object lives, and converts window units to drawable pixels. The constructor sets them up in that
 * order and the destructor ends them in reverse. MissingDisplayReason looks only at environment
 * variables, so it can run before SDL starts; the constructor then catches the case where SDL
 * settled for an invisible driver.
 */
#include "app/play/Window.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace app {

namespace {
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + SDL_GetError()); }

// A variable set to an empty string counts as unset.
bool Named(const char* variable) {
    const char* v = std::getenv(variable);
    return v && *v;
}

// The drivers SDL picks by itself when no screen answers; they draw where nobody looks.
bool Invisible(std::string_view driver) { return driver == "offscreen" || driver == "dummy"; }
}  // namespace

std::string MissingDisplayReason() {
    if (Named("DISPLAY") || Named("WAYLAND_DISPLAY") || Named("SDL_VIDEODRIVER")) return {};
    return "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

Window::Window(const std::string& title, int width, int height, bool fullscreen) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) Fail("cannot start SDL video");
    // An invisible driver named in SDL_VIDEODRIVER was asked for and is accepted.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && Invisible(driver) && !Named("SDL_VIDEODRIVER")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw NoDisplayError(std::string("no display answered; SDL fell back to its ") + driver + " driver");
    }
    // SDL reads these attributes when it creates the window and the context, so they come first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    // A constructor that throws gets no destructor call, so each failure undoes the earlier steps
    // itself.
    if (!window_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        Fail("cannot open a window");
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        Fail("cannot get an OpenGL 3.3 core context");
    }
}

Window::~Window() {
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

eng::Vec2 Window::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

eng::Vec2 Window::ToPixels(float x, float y) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const eng::Vec2 d = drawableSize();
    if (w <= 0 || h <= 0) return {x, y};
    // A 1280x720 window with a 2560x1440 drawable maps (100, 50) to (200, 100).
    return {x * d.x / static_cast<float>(w), y * d.y / static_cast<float>(h)};
}

int Window::refreshRate() const {
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window_);
    // 0 means the rate is unknown; SDL uses the same value for an unspecified rate.
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate;
}

void Window::SetVsync(bool on) { SDL_GL_SetSwapInterval(on ? 1 : 0); }

void Window::Swap() { SDL_GL_SwapWindow(window_); }

}  // namespace app
