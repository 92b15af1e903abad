#include "eng/app.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "app/network_step.h"
#include "eng/app_events.h"
#include "eng/clock.h"
#include "eng/device.h"
#include "eng/display_object.h"
#include "eng/http.h"
#include "eng/input.h"
#include "eng/log.h"
#include "eng/physics.h"
#include "eng/random.h"
#include "eng/renderer.h"
#include "eng/storage.h"
#include "eng/timers.h"
#include "eng/transition.h"

namespace eng {

namespace {
// Taken while the program's static objects are built, as close to process start as we get.
const auto kProcessStart = std::chrono::steady_clock::now();

template <class V>
void eraseId(V& entries, uint64_t id) {
    std::erase_if(entries, [&](const auto& e) { return e.id == id; });
}

// A copy of the functions, so a hook may add or remove hooks while the list is walked.
template <class V, class... A>
void callAll(const V& entries, A&&... args) {
    auto copy = entries;
    for (auto& e : copy) e.fn(args...);
}
} // namespace

App& App::instance() {
    // Never destroyed: other singletons may still call it while the program exits.
    static App* app = new App;
    return *app;
}

FrameHandle App::addFrameListener(std::function<void(const FrameEvent&)> listener) {
    if (!listener) return {};
    frameListeners_.push_back({nextId_, std::move(listener)});
    return FrameHandle{nextId_++};
}

void App::removeFrameListener(FrameHandle handle) { eraseId(frameListeners_, handle.id); }

FrameHandle App::addBeforeAdvanceHook(std::function<void(int64_t)> hook) {
    if (!hook) return {};
    beforeAdvanceHooks_.push_back({nextId_, std::move(hook)});
    return FrameHandle{nextId_++};
}

void App::removeBeforeAdvanceHook(FrameHandle handle) { eraseId(beforeAdvanceHooks_, handle.id); }

void App::runFrame() {
    int64_t now = clock().millis();
    FrameEvent event{++frame_, now, frame_ == 1 ? 0 : now - lastFrameTime_};
    lastFrameTime_ = now;

    keepTopLayerLast();
    input().dispatchQueued();
    timers().update(now);
    transitions().update(now);
    // Listeners removed by an earlier listener of this frame do not run.
    auto listeners = frameListeners_;
    for (auto& l : listeners) {
        bool stillThere = std::any_of(frameListeners_.begin(), frameListeners_.end(),
                                      [&](const auto& e) { return e.id == l.id; });
        if (stillThere) l.fn(event);
    }
    // A fixed step per frame, so a headless run moves its bodies exactly the same way every time.
    physics().step(1.0f / static_cast<float>(std::max(config_.framesPerSecond, 1)));
    http().poll();  // finished requests call their listeners here
    // Headless runs draw on demand (screenshots) and once at start; a window draws every frame.
    if (windowed_ ? !suspended_ : frame_ == 1) renderNow();
}

void App::keepTopLayerLast() {
    auto layer = topLayer_.lock();
    if (!layer) return;
    const auto& children = stage()->children();
    if (children.empty() || children.back() != layer) stage()->insert(layer);
}

bool App::renderNow() {
    if (!renderer().isOpen()) return false;
    keepTopLayerLast();
    renderer().render(*stage());
    if (!firstFrameReported_) {
        firstFrameReported_ = true;
        if (const char* report = std::getenv("BLOOMREAP_REPORT_FIRST_FRAME")) {
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kProcessStart).count();
            // A value of epoch microseconds is the launch as whoever started us saw it: measured from
            // there, the loading of the program and its libraries counts too. Any other value (1, yes)
            // measures from the program's own start.
            char* end = nullptr;
            double launchUs = std::strtod(report, &end);
            if (end != report && *end == '\0' && launchUs > 1e15) {
                auto nowUs = std::chrono::duration<double, std::micro>(
                    std::chrono::system_clock::now().time_since_epoch()).count();
                ms = (nowUs - launchUs) / 1000;
            }
            std::cerr << "first-frame-ms " << ms << std::endl;
        }
    }
    return true;
}

void App::step() {
    if (!clock().isVirtual()) {
        pollWindowEvents();
        runFrame();
        return;
    }
    const int64_t fps = std::max(config_.framesPerSecond, 1);
    int64_t next = headlessFrameBase_ + (headlessFrames_ + 1) * 1000 / fps;
    advance(std::max<int64_t>(next - clock().millis(), 0));
}

// App::run, the loop itself, is the platform's: app/desktop/run_loop.cpp, app/web/run_loop.cpp.
bool App::runForReached() const {
    return options_.runFor && static_cast<double>(clock().millis()) >= *options_.runFor * 1000.0;
}

void App::advance(int64_t ms) {
    if (ms < 0) ms = 0;
    if (!clock().isVirtual()) {
        // Play: the real loop for that much wall time.
        int64_t end = clock().millis() + ms;
        int64_t frameMs = 1000 / std::max(config_.framesPerSecond, 1);
        while (!quit_ && clock().millis() < end) {
            int64_t frameStart = clock().millis();
            pollWindowEvents();
            runFrame();
            if (runForReached()) quit(0);
            int64_t spent = clock().millis() - frameStart;
            if (spent < frameMs) std::this_thread::sleep_for(std::chrono::milliseconds(frameMs - spent));
        }
        return;
    }
    const int64_t fps = std::max(config_.framesPerSecond, 1);
    const int64_t target = clock().millis() + ms;
    while (!quit_) {
        int64_t next = headlessFrameBase_ + (headlessFrames_ + 1) * 1000 / fps;
        if (next > target) break;
        int64_t step = next - clock().millis();
        network_step::waitBeforeAdvance();
        callAll(beforeAdvanceHooks_, step);
        clock().advance(step);
        ++headlessFrames_;
        runFrame();
        if (runForReached()) quit(0);
    }
    if (!quit_ && clock().millis() < target) clock().advance(target - clock().millis());
}

void App::quit(int exitCode) {
    if (!quit_) exitCode_ = exitCode;
    quit_ = true;
}

void App::suspend() {
    if (suspended_) return;
    suspended_ = true;
    appEvents().dispatch(AppEvent{AppEvent::Type::Suspend, {}});
}

void App::resume() {
    if (!suspended_) return;
    suspended_ = false;
    appEvents().dispatch(AppEvent{AppEvent::Type::Resume, {}});
}

void App::openedThroughUrl(const std::string& url) {
    appEvents().dispatch(AppEvent{AppEvent::Type::OpenUrl, url});
}

void App::pollWindowEvents() {
    if (!windowed_) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            appEvents().dispatch(AppEvent{AppEvent::Type::Exit, {}});
            quit(0);
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_FOCUS_LOST: suspend(); break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_FOCUS_GAINED: resume(); break;
            case SDL_WINDOWEVENT_SIZE_CHANGED: renderer().handleResize(); break;
            default: break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches also arrive as mouse events; those are taken from the finger events below.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            {
                Vec2 p = renderer().windowToContent(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                input().queueTouch(e.type == SDL_MOUSEBUTTONDOWN ? TouchPhase::Began : TouchPhase::Ended, p.x, p.y, 0);
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !(e.motion.state & SDL_BUTTON_LMASK)) break;
            {
                Vec2 p = renderer().windowToContent(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                input().queueTouch(TouchPhase::Moved, p.x, p.y, 0);
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int w = 0, h = 0;
            if (SDL_Window* window = SDL_GetWindowFromID(e.tfinger.windowID)) SDL_GetWindowSize(window, &w, &h);
            else if (SDL_Window* focused = SDL_GetMouseFocus()) SDL_GetWindowSize(focused, &w, &h);
            Vec2 p = renderer().windowToContent(e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h));
            TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                             : e.type == SDL_FINGERUP   ? TouchPhase::Ended
                                                        : TouchPhase::Moved;
            // Finger ids start at 1; 0 is the mouse.
            input().queueTouch(phase, p.x, p.y, static_cast<int64_t>(e.tfinger.fingerId) + 1);
            break;
        }
        default: break;
        }
    }
}

bool App::start(const AppConfig& config, const AppOptions& options, std::string* error) {
    config_ = config;
    options_ = options;
    quit_ = false;
    exitCode_ = 0;
    if (options.headless) {
        int64_t epochMs = options.startTime ? *options.startTime * 1000 : clock().epochMillis();
        clock().useVirtual(epochMs);
    }
    headlessFrameBase_ = clock().millis();
    headlessFrames_ = 0;
    lastFrameTime_ = clock().millis();
    storage().useDefaultRoots();
    storage().setRoots(options.resources, options.documents, options.temporary);
    // Writes that a crash or a kill cut short leave their temporary files; nothing will finish them.
    for (Folder folder : {Folder::Documents, Folder::Temporary})
        if (size_t removed = removeStaleTemporaryFiles(storage().root(folder)))
            logInfo("removed " + std::to_string(removed) + " unfinished temporary file(s) in " +
                    storage().root(folder).string());
    if (options.seed) random().seed(*options.seed);
    if (!options.platform.empty()) device().setPlatformName(options.platform);

    if (options.headless) {
        windowed_ = false;
        int w = options.screenWidth ? options.screenWidth : static_cast<int>(config.contentWidth);
        int h = options.screenHeight ? options.screenHeight : static_cast<int>(config.contentHeight);
        if (!renderer().openOffscreen(w, h, config.contentWidth, config.contentHeight))
            logInfo("headless run without an offscreen renderer: nothing is drawn");
        return true;
    }
    windowed_ = renderer().openWindow(config.title, config.contentWidth, config.contentHeight, options.screenWidth,
                                      options.screenHeight);
    if (!windowed_) {
        if (error) *error = "could not open the game window";
        return false;
    }
    // Without a display SDL falls back to its offscreen video driver: the window would exist but
    // nobody could see it. That only counts when it was asked for by name.
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
        renderer().close();
        windowed_ = false;
        if (error) *error = "there is no display to open the game window on (use --headless to run without one)";
        return false;
    }
    return true;
}

void App::finish() {
    renderer().close();
    windowed_ = false;
}

void App::resetForTesting() {
    frameListeners_.clear();
    beforeAdvanceHooks_.clear();
    frame_ = 0;
    headlessFrames_ = 0;
    headlessFrameBase_ = clock().millis();
    lastFrameTime_ = clock().millis();
    quit_ = false;
    exitCode_ = 0;
    suspended_ = false;
    options_ = AppOptions{};
    options_.headless = true;
    network_step::reset();
}

} // namespace eng
