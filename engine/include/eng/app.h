#pragma once
// The application: command-line options, the frame loop and its fixed order of steps.
//
// Each frame runs, in this order: input → timers → transitions → per-frame listeners → physics →
// network completions → render. The order is fixed: the loop calls each of those modules itself, one
// step each. Before input and before drawing it puts the top layer (see setTopLayer) back as the
// stage's last child.
// In play the clock is real and frames come 60 times a second; in headless mode the clock is virtual
// and advance() runs exactly the frames that fall into the time asked for (frame n at n * 1000 / 60 ms,
// so 60 frames take 1000 ms).
//
// Starting a program from its command line, with the test script and the files written at exit, is
// the driver's work, above this loop (eng/run_app.h).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {

class DisplayObject;

struct AppOptions {
    bool headless = false;
    std::filesystem::path documents, temporary, resources;  // empty: the desktop defaults
    std::string server;                                     // --server URL, read by the game
    std::string platform;                                   // --platform NAME
    std::optional<uint64_t> seed;
    std::optional<int64_t> startTime;     // epoch seconds of the headless clock's start
    std::optional<double> runFor;         // seconds
    std::filesystem::path script, dump, screenshot;
    int screenWidth = 0, screenHeight = 0;  // --screen WxH in pixels; 0: the content size
};

struct AppConfig {
    std::string title = "Bloomreap";
    float contentWidth = 640;
    float contentHeight = 1136;
    int framesPerSecond = 60;
};

// Parses the command line; false with a message in error for unknown or malformed options.
bool parseAppOptions(int argc, const char* const* argv, AppOptions& out, std::string& error);
std::string appUsage(const std::string& program);

struct FrameEvent {
    int64_t frame = 0;    // frames since start
    int64_t time = 0;     // clock millis
    int64_t deltaMs = 0;  // since the previous frame
};

struct FrameHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const FrameHandle&) const = default;
};

class App {
public:
    static App& instance();

    const AppConfig& config() const { return config_; }
    const AppOptions& options() const { return options_; }
    bool isHeadless() const { return options_.headless; }

    // Per-frame listeners run after the transitions, in the order they were added.
    FrameHandle addFrameListener(std::function<void(const FrameEvent&)> listener);
    void removeFrameListener(FrameHandle handle);
    // The object kept above everything else on the stage (the engine's layer of alerts and other
    // native UI), so it is drawn last and hit first whatever the game inserts after it.
    void setTopLayer(std::weak_ptr<DisplayObject> layer) { topLayer_ = std::move(layer); }
    // Makes the top layer the stage's last child again (the loop does it every frame).
    void keepTopLayerLast();
    // Runs before the headless loop moves virtual time forward by ms (the network waits here for
    // replies in flight, up to a real-time cap of its own).
    FrameHandle addBeforeAdvanceHook(std::function<void(int64_t ms)> hook);
    void removeBeforeAdvanceHook(FrameHandle handle);

    // Runs one frame at the clock's current time.
    void runFrame();
    // Headless: moves the virtual clock ms forward, running every frame that falls into that time.
    // Play: runs the real loop for ms of wall time.
    void advance(int64_t ms);
    // Runs exactly one frame: the next one of the headless schedule, or one real frame now.
    void step();
    int64_t frameCount() const { return frame_; }
    // Draws the stage now (headless runs draw on demand); false without a renderer.
    bool renderNow();

    void quit(int exitCode = 0);
    bool quitRequested() const { return quit_; }
    int exitCode() const { return exitCode_; }

    // Application state as the window (or the driver) reports it.
    void suspend();
    void resume();
    bool isSuspended() const { return suspended_; }
    // The application was opened through an address.
    void openedThroughUrl(const std::string& url);

    // Sets up clock, storage, seed and platform from the options and opens the renderer
    // (a window in play, an offscreen surface in headless mode). False with the reason in error when
    // the window cannot be opened, or when there is no display to open it on.
    bool start(const AppConfig& config, const AppOptions& options, std::string* error = nullptr);
    // The main loop until quit, the end of --run-for or the window closing; returns the exit code.
    int run();
    // Closes the renderer.
    void finish();

    // Drops every listener, hook and frame counter (tests).
    void resetForTesting();

private:
    App() = default;
    void pollWindowEvents();
    bool runForReached() const;

    template <class F>
    struct Entry {
        uint64_t id;
        F fn;
    };
    AppConfig config_;
    AppOptions options_;
    std::vector<Entry<std::function<void(const FrameEvent&)>>> frameListeners_;
    std::vector<Entry<std::function<void(int64_t)>>> beforeAdvanceHooks_;
    std::weak_ptr<DisplayObject> topLayer_;
    uint64_t nextId_ = 1;
    int64_t frame_ = 0;
    int64_t lastFrameTime_ = 0;
    int64_t headlessFrameBase_ = 0;  // clock millis where the headless frame schedule starts
    int64_t headlessFrames_ = 0;     // frames run on that schedule
    bool quit_ = false;
    int exitCode_ = 0;
    bool suspended_ = false;
    bool windowed_ = false;
    bool firstFrameReported_ = false;
};

inline App& app() { return App::instance(); }

} // namespace eng
