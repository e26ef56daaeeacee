#include "app/play/PlayCommand.h"

#include "app/GameSetup.h"
#include "app/autopilot/Autopilot.h"
#include "app/away/TimeAway.h"
#include "app/play/AwayPanel.h"
#include "app/play/LayoutReport.h"
#include "app/play/PlaySession.h"
#include "app/play/SaveNotice.h"
#include "app/play/Window.h"
#include "app/render/FrameStats.h"
#include "app/render/GlyphAtlas.h"
#include "app/render/MotionSmoother.h"
#include "app/render/SceneDraw.h"
#include "app/render/gl/GlRenderer.h"
#include "app/sim/Report.h"
#include "app/sim/SimCommand.h"
#include "engine/audio/SdlAudioDevice.h"
#include "engine/camera/Display.h"
#include "engine/haptics/SdlRumbleHaptics.h"
#include "engine/level/LevelError.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace app {

namespace {

// [Units: s] A frame that took longer than this (a stall, a dragged window) advances the game
// by this much only, so the park does not leap ahead after a hiccup.
constexpr double kMaxFrameTime = 0.1;
// [Units: s] Sleeping is coarse; the last stretch before a frame is due is waited out awake.
constexpr double kSpinMargin = 0.002;
// How much of each new frame interval the overlay's frame rate takes in: steady enough to read.
constexpr double kOverlaySmoothing = 0.05;
// [Units: px] The overlay's line height and its distance from the window's bottom-left corner.
constexpr float kOverlayTextSize = 20;
constexpr float kOverlayMargin = 10;
// [Units: px] The notice's line height.
constexpr float kNoticeTextSize = 24;

double Now() { return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency()); }

void WaitUntil(double deadline) {
    for (;;) {
        const double left = deadline - Now();
        if (left <= 0) return;
        if (left > kSpinMargin) SDL_Delay(static_cast<Uint32>((left - kSpinMargin) * 1000));
    }
}

std::optional<eng::Key> SteeringKey(SDL_Scancode s) {
    switch (s) {
        case SDL_SCANCODE_W: return eng::Key::W;
        case SDL_SCANCODE_A: return eng::Key::A;
        case SDL_SCANCODE_S: return eng::Key::S;
        case SDL_SCANCODE_D: return eng::Key::D;
        case SDL_SCANCODE_UP: return eng::Key::Up;
        case SDL_SCANCODE_DOWN: return eng::Key::Down;
        case SDL_SCANCODE_LEFT: return eng::Key::Left;
        case SDL_SCANCODE_RIGHT: return eng::Key::Right;
        default: return std::nullopt;
    }
}

std::optional<eng::ShortcutKey> Shortcut(SDL_Scancode s) {
    switch (s) {
        case SDL_SCANCODE_ESCAPE: return eng::ShortcutKey::Escape;
        case SDL_SCANCODE_SPACE: return eng::ShortcutKey::Space;
        case SDL_SCANCODE_RETURN: return eng::ShortcutKey::Enter;
        case SDL_SCANCODE_TAB: return eng::ShortcutKey::Tab;
        default: return std::nullopt;
    }
}

// Window events into the session. One finger or the mouse steers at a time; further fingers
// are ignored, and SDL's mouse events made up from touches are dropped so a tap counts once.
class EventPump {
public:
    EventPump(Window& window, PlaySession& session) : window_(window), session_(session) {}

    // F3 shows frame rate, frame time and draw calls in a corner.
    bool overlay() const { return overlay_; }

    // False once the window was closed.
    bool Pump() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT: return false;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) session_.SetViewport(window_.drawableSize());
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                        session_.ReleaseAll();
                        fingerActive_ = false;
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && !fingerActive_)
                        session_.PointerDown(window_.ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                    break;
                case SDL_MOUSEMOTION:
                    if (e.motion.which != SDL_TOUCH_MOUSEID && !fingerActive_)
                        session_.PointerMove(window_.ToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && !fingerActive_)
                        session_.PointerUp(window_.ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                    break;
                case SDL_FINGERDOWN:
                    if (!fingerActive_ && !session_.fingerDown()) {
                        fingerActive_ = true;
                        finger_ = e.tfinger.fingerId;
                        session_.PointerDown(FingerPixel(e.tfinger));
                    }
                    break;
                case SDL_FINGERMOTION:
                    if (fingerActive_ && finger_ == e.tfinger.fingerId) session_.PointerMove(FingerPixel(e.tfinger));
                    break;
                case SDL_FINGERUP:
                    if (fingerActive_ && finger_ == e.tfinger.fingerId) {
                        fingerActive_ = false;
                        session_.PointerUp(FingerPixel(e.tfinger));
                    }
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP: {
                    const bool down = e.type == SDL_KEYDOWN;
                    if (e.key.keysym.scancode == SDL_SCANCODE_F3 && down && !e.key.repeat) overlay_ = !overlay_;
                    if (auto key = SteeringKey(e.key.keysym.scancode)) session_.SetKey(*key, down);
                    else if (auto s = Shortcut(e.key.keysym.scancode); s && down && !e.key.repeat) session_.PressShortcut(*s);
                    break;
                }
                default: break;
            }
        }
        return true;
    }

private:
    eng::Vec2 FingerPixel(const SDL_TouchFingerEvent& f) const {
        const eng::Vec2 size = window_.drawableSize();
        return {f.x * size.x, f.y * size.y};
    }

    Window& window_;
    PlaySession& session_;
    bool fingerActive_ = false;
    SDL_FingerID finger_ = 0;
    bool overlay_ = false;
};

// Paces frames at the game's target rate: by the screen's refresh when it matches, otherwise
// by sleeping until the next frame is due. A game that sets no rate runs at the screen's.
class Pacer {
public:
    explicit Pacer(Window& window) : window_(window) {}

    void Wait(int targetFps) {
        if (targetFps != target_) {
            target_ = targetFps;
            vsync_ = targetFps <= 0 || window_.refreshRate() == targetFps;
            window_.SetVsync(vsync_);
            next_ = Now();
        }
        if (vsync_) return;
        const double period = 1.0 / target_;
        next_ += period;
        // Far behind (a stall): start counting again instead of rushing frames to catch up.
        if (Now() - next_ > period) next_ = Now();
        WaitUntil(next_);
    }

private:
    Window& window_;
    int target_ = -2;  // no target seen yet
    bool vsync_ = false;
    double next_ = 0;
};

}  // namespace

bool ParseWindowSize(const std::string& text, int& width, int& height) {
    int w = 0, h = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w <= 0 || h <= 0) return false;
    width = w;
    height = h;
    return true;
}

int RunPlay(const PlayOptions& options) {
    if (!options.screenshotPath.empty() && options.frames <= 0) {
        std::cerr << "idlepark: --screenshot needs --frames N (N > 0): the picture is taken after the N-th frame\n";
        return 2;
    }
    // What the person typed is answered first: a misspelled level is worth knowing before
    // anything about screens or sound.
    if (const std::string problem = CheckGameOptions(options.game); !problem.empty()) {
        std::cerr << "idlepark: " << problem << "\n";
        return 2;
    }
    // Without a screen SDL would quietly draw into memory, and a player would wait for a
    // window that never comes.
    const char* kNoDisplayHint = "; `idlepark sim` runs the park without a window, or run the window under xvfb-run";
    if (const std::string why = MissingDisplayReason(); !why.empty()) {
        std::cerr << "idlepark: " << why << kNoDisplayHint << "\n";
        return 2;
    }
    const bool fixedStep = options.fixedStep || !options.screenshotPath.empty() || !options.recordPath.empty();
    // Touches arrive as finger events only; SDL's mouse copies of them would press twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(0) != 0) {
        std::cerr << "idlepark: cannot start SDL: " << SDL_GetError() << "\n";
        return 1;
    }
    struct SdlGuard {
        ~SdlGuard() { SDL_Quit(); }
    } sdlGuard;

    std::optional<Window> window;
    std::optional<GlyphAtlas> atlas;
    std::optional<GlRenderer> renderer;
    try {
        window.emplace("Idle Park", options.width, options.height, options.fullscreen);
        atlas.emplace(GlyphAtlas::DefaultFontFile());
        renderer.emplace(&*atlas);
    } catch (const NoDisplayError& e) {
        std::cerr << "idlepark: " << e.what() << kNoDisplayHint << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "idlepark: " << e.what() << "\n";
        return 1;
    }

    std::unique_ptr<eng::Runtime> runtime;
    // A machine without sound plays silent; the player learns why in one line, once the game
    // has started: a bad level is the one thing to say when it has not.
    std::vector<std::string> soundNotes;
    try {
        GameOptions game = options.game;
        game.beforeLoad = [&](eng::Runtime& rt) {
            const eng::Vec2 size = window->drawableSize();
            rt.System<eng::Display>().SetSize(size.x, size.y);
            const std::size_t logged = rt.log().entries().size();
            eng::InstallSdlAudioDevice(rt);
            for (std::size_t i = logged; i < rt.log().entries().size(); ++i) soundNotes.push_back(rt.log().entries()[i].text);
            rt.InstallAs<eng::HapticBackend>(std::make_unique<eng::SdlRumbleHaptics>(rt));
        };
        runtime = CreateGame(game);
        for (const std::string& note : soundNotes) std::cerr << "idlepark: " << note << "\n";
    } catch (const eng::LevelError& e) {
        std::cerr << "idlepark: bad level: " << e.what() << "\n";
        return 2;
    } catch (const std::runtime_error& e) {
        std::cerr << "idlepark: " << e.what() << "\n";
        return 2;
    }

    SaveNotice saveNotice;
    auto passOnStoreMessages = [&] {
        for (const std::string& m : saveNotice.Update(runtime->log(), Now())) std::cerr << "idlepark: " << m << "\n";
    };
    passOnStoreMessages();

    // The time the park was closed is played before its first drawn frame. A run for a
    // screenshot or a recording starts from the save as it stands, so it plays none.
    const bool playsAway = options.screenshotPath.empty() && options.recordPath.empty() && options.frames == 0;
    LastSeenStamp lastSeen(runtime->store(), SystemUnixSeconds);
    if (playsAway) {
        SceneDraw awayDraw(nullptr, &*atlas);
        try {
            const AwayInWindow away =
                PlayAwayInWindow(*runtime, PlanTimeAway(runtime->store(), SystemUnixSeconds()), *window, *renderer, awayDraw);
            passOnStoreMessages();
            if (away.windowClosed) {
                lastSeen.Flush();
                return 0;
            }
        } catch (const eng::LevelError& e) {
            std::cerr << "idlepark: bad level: " << e.what() << "\n";
            return 2;
        } catch (const std::exception& e) {
            std::cerr << "idlepark: " << e.what() << "\n";
            return 1;
        }
    }

    MotionSmoother smoother(*runtime);
    SceneDraw sceneDraw(&smoother, &*atlas);
    PlaySession session(*runtime, !options.recordPath.empty());
    std::optional<Autopilot> autopilot;
    if (options.autopilot) {
        autopilot.emplace(*runtime);
        session.SetBeforeFrame([&autopilot] { autopilot->BeforeFrame(); });
    }
    session.SetViewport(window->drawableSize());
    EventPump events(*window, session);
    Pacer pacer(*window);
    FrameStats stats;
    RenderFrame frame;

    int status = 0;
    int framesRun = 0;
    std::optional<Image> lastPixels;  // the last frame's, when a picture or a report asks for them
    double last = Now();
    double smoothedInterval = eng::Runtime::kHeadlessFrameTime;
    double lastWork = 0;
    // Guarded as sim guards its loop: a level loaded while playing can still be bad, and
    // nothing thrown from a frame may end the game without a word.
    try {
        for (;;) {
            const double start = Now();
            if (!events.Pump()) break;
            const double interval = start - last;
            const double dt = fixedStep ? eng::Runtime::kHeadlessFrameTime : std::clamp(interval, 0.0, kMaxFrameTime);
            last = start;
            if (framesRun > 0) smoothedInterval += (interval - smoothedInterval) * kOverlaySmoothing;

            const bool showable = session.Step(dt);
            if (playsAway) lastSeen.Tick();
            passOnStoreMessages();
            smoother.EndFrame();
            sceneDraw.SetStickOverlay(session.stickView());
            const eng::Vec2 size = window->drawableSize();
            // A scene loaded at the end of this frame is drawn from its first frame on; until
            // then the last picture stands (the start-up scene's is the empty sky).
            if (showable) {
                sceneDraw.Build(*runtime, runtime->System<eng::Display>().viewport(), frame);
            } else if (frame.width == 0) {
                frame.width = static_cast<int>(size.x);
                frame.height = static_cast<int>(size.y);
            }
            if (events.overlay()) {
                char text[160];
                std::snprintf(text, sizeof text, "%.0f fps   %.1f ms   %d draw calls   %d instances   %d culled",
                              smoothedInterval > 0 ? 1.0 / smoothedInterval : 0.0, lastWork * 1000, renderer->drawCalls(), frame.instanceCount(),
                              frame.culled);
                sceneDraw.AddScreenText(frame, text, {kOverlayMargin, size.y - kOverlayMargin - kOverlayTextSize}, kOverlayTextSize,
                                        {1, 1, 1, 0.9f});
            }
            if (const std::string& notice = saveNotice.Text(Now()); !notice.empty())
                sceneDraw.AddScreenText(frame, notice, {kOverlayMargin, kOverlayMargin}, kNoticeTextSize, {1, 0.9f, 0.5f, 1});
            renderer->Draw(frame);
            ++framesRun;

            const bool lastFrame = options.frames > 0 && framesRun >= options.frames;
            if (lastFrame && (!options.screenshotPath.empty() || !options.reportPath.empty())) lastPixels = renderer->ReadPixels(frame.width, frame.height);
            if (lastFrame && !options.screenshotPath.empty()) {
                if (!WritePng(options.screenshotPath, *lastPixels)) {
                    std::cerr << "idlepark: " << options.screenshotPath << ": cannot write the picture\n";
                    status = 1;
                }
            }
            window->Swap();
            lastWork = Now() - start;
            stats.Add(lastWork, renderer->drawCalls(), frame.instanceCount());
            if (lastFrame) break;
            // Screenshots and benchmarks run flat out; play runs at the pace the game asks for.
            if (options.screenshotPath.empty()) pacer.Wait(runtime->time().targetFrameRate());
        }
    } catch (const eng::LevelError& e) {
        std::cerr << "idlepark: bad level: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "idlepark: " << e.what() << "\n";
        return 1;
    }

    if (playsAway) lastSeen.Flush();
    if (!options.recordPath.empty()) {
        try {
            session.recorder().Save(options.recordPath);
        } catch (const std::exception& e) {
            std::cerr << "idlepark: " << e.what() << "\n";
            status = 1;
        }
        // The replay starts from the save as this session found it, so it needs a copy of that;
        // sim without --save starts a new park, which is right only for a session begun on one.
        std::printf("recorded %zu input steps over %d frames; replay from the same save state (a new park unless\n"
                    "--save names a copy of the save as this session found it) with:\n"
                    "  idlepark sim --level %s --seed %llu --seconds %.6f --input %s\n"
                    "checksum %s\n",
                    session.recorder().steps().size(), framesRun, options.game.level.c_str(),
                    static_cast<unsigned long long>(options.game.seed), runtime->time().unscaledTime(), options.recordPath.c_str(),
                    SceneChecksum(*runtime).c_str());
    }
    if (!options.reportPath.empty()) {
        nlohmann::json report = BuildReport(*runtime, runtime->time().unscaledTime(), CollectTexts);
        report["layout"] = LayoutReport(frame, sceneDraw.view(), lastPixels ? &*lastPixels : nullptr);
        std::ofstream out(options.reportPath);
        out << WithValidUtf8(report).dump(2) << "\n";
        out.flush();
        if (!out) {
            std::cerr << "idlepark: " << options.reportPath << ": cannot write the report\n";
            status = 1;
        }
    }
    if (options.stats) std::printf("%s", stats.Summary().c_str());
    return status;
}

}  // namespace app
