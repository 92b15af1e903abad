#include "eng/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "eng/log.h"
#include "graphics/damage.h"
#include "graphics/image_file.h"
#include "graphics/letterbox.h"
#include "graphics/painter.h"

namespace eng {

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

SurfacePtr newSurface(int w, int h) {
    return SurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
}

Color readPixel(SDL_Surface* surface, int x, int y) {
    auto* row = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
    uint32_t value = reinterpret_cast<uint32_t*>(row)[x];
    Color c;
    SDL_GetRGBA(value, surface->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

// Starting window size: the content's shape, as large as fits the usable part of the screen.
void startingWindowSize(float contentWidth, float contentHeight, int& w, int& h) {
    SDL_Rect usable{0, 0, static_cast<int>(contentWidth), static_cast<int>(contentHeight)};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    // Leave room for the window's title bar and frame.
    float scale = std::min({1.0f, usable.w * 0.95f / contentWidth, usable.h * 0.9f / contentHeight});
    if (scale <= 0) scale = 0.5f;
    w = std::max(1, static_cast<int>(std::lround(contentWidth * scale)));
    h = std::max(1, static_cast<int>(std::lround(contentHeight * scale)));
}

bool containsAny(std::string text, std::initializer_list<const char*> words) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* word : words)
        if (text.find(word) != std::string::npos) return true;
    return false;
}

// True when the GL behind an accelerated renderer rasterises on the CPU: drawing through it costs
// several times what SDL's own software renderer costs for the same frame.
bool drawsWithSoftwareGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    return name && containsAny(reinterpret_cast<const char*>(name), {"llvmpipe", "softpipe", "swrast", "software"});
}

// Whether the window should be drawn by SDL's software renderer into its surface. BLOOMREAP_RENDERER
// ("software" or "accelerated") decides when set. Without a GPU device node any GL would rasterise
// on the CPU, so it is not even started (loading it costs tens of megabytes and milliseconds);
// with one, the GL renderer string decides once the accelerated renderer is open.
enum class WindowDrawing { Software, Accelerated, AskGl };
WindowDrawing chooseWindowDrawing() {
    if (const char* choice = std::getenv("BLOOMREAP_RENDERER"); choice && *choice) {
        if (std::strcmp(choice, "software") == 0) return WindowDrawing::Software;
        if (std::strcmp(choice, "accelerated") == 0) return WindowDrawing::Accelerated;
        logWarning(std::string("BLOOMREAP_RENDERER is neither software nor accelerated: ") + choice);
    }
    if (const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE"); forced && *forced && std::strcmp(forced, "0") != 0)
        return WindowDrawing::Software;
#if defined(__linux__) && !defined(__ANDROID__)
    std::error_code ec;
    bool gpu = std::filesystem::exists("/dev/nvidia0", ec);
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        std::string name = entry.path().filename().string();
        gpu = gpu || name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0;
    }
    if (!gpu) return WindowDrawing::Software;
#endif
    return WindowDrawing::AskGl;
}

// Starts SDL's video. The engine takes no typed text, so X's table of compose sequences, which the
// input method reads while video starts (10-20 ms of the start-up), is left out; the setting is put
// back at once, so programs started from the game (a browser) still get their own.
bool startVideo() {
    const char* kComposeFile = "XCOMPOSEFILE";
    const char* previous = std::getenv(kComposeFile);
    std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    if (!saved) setenv(kComposeFile, "/dev/null", 1);
    bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!saved) unsetenv(kComposeFile);
    return started;
}

} // namespace

struct Renderer::State {
    SDL_Window* window = nullptr;
    SDL_Renderer* sdl = nullptr;
    SurfacePtr offscreen;
    bool videoStarted = false;
    std::unique_ptr<detail::Painter> painter;
    float contentWidth = 640, contentHeight = 1136;
    int pixelWidth = 0, pixelHeight = 0;
    detail::Letterbox box = detail::fitLetterbox(0, 0, 640, 1136);
    Color clear{0, 0, 0, 255};
    std::weak_ptr<const DisplayObject> lastRoot;
    // A window drawn by the software renderer keeps its pixels from one frame to the next, so a
    // frame draws and shows only what changed since the one before.
    bool drawsChanges = false;
    bool wholeFrameNeeded = true;  // the window's pixels are lost (new, uncovered, resized)
    std::vector<detail::DrawCommand> lastSteps, steps;
    int lastWidth = 0, lastHeight = 0;

    void drawChanges(const DisplayObject& root) {
        updateLetterbox();
        painter->beginFrame(box.scale);
        Affine base = contentToPixels();
        steps.clear();
        painter->record(&steps);
        if (!painter->bottomCoversOutput(root, base)) painter->recordClear(clear);
        painter->draw(root, base, 1.0f);
        painter->record(nullptr);
        std::vector<SDL_Rect> areas;
        if (wholeFrameNeeded || pixelWidth != lastWidth || pixelHeight != lastHeight)
            areas.push_back(SDL_Rect{0, 0, pixelWidth, pixelHeight});
        else
            areas = detail::changedAreas(lastSteps, steps, pixelWidth, pixelHeight);
        for (const SDL_Rect& area : areas)
            for (const auto& step : steps)
                if (SDL_HasIntersection(&area, &step.bounds)) painter->replay(step, area);
        painter->endReplay();
        if (!areas.empty()) {
            SDL_RenderFlush(sdl);
            SDL_UpdateWindowSurfaceRects(window, areas.data(), static_cast<int>(areas.size()));
        }
        std::swap(lastSteps, steps);
        lastWidth = pixelWidth;
        lastHeight = pixelHeight;
        wholeFrameNeeded = false;
    }

    Affine contentToPixels() const {
        return Affine{box.scale, 0, 0, box.scale, -box.originX * box.scale, -box.originY * box.scale};
    }
    void updateLetterbox() {
        if (sdl && window) SDL_GetRendererOutputSize(sdl, &pixelWidth, &pixelHeight);
        box = detail::fitLetterbox(pixelWidth, pixelHeight, contentWidth, contentHeight);
    }
    // The window's pixels are gone when it is shown, uncovered or resized: the next frame is drawn whole.
    static int SDLCALL watchWindow(void* state, SDL_Event* event) {
        auto* s = static_cast<State*>(state);
        if (event->type == SDL_WINDOWEVENT && s->window && event->window.windowID == SDL_GetWindowID(s->window)) {
            switch (event->window.event) {
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED: s->wholeFrameNeeded = true; break;
            default: break;
            }
        }
        return 0;
    }
    void drawFrame(const DisplayObject& root) {
        updateLetterbox();
        painter->beginFrame(box.scale);
        Affine base = contentToPixels();
        // Every screen starts with a full-screen picture: then clearing first is wasted time.
        if (!painter->bottomCoversOutput(root, base)) {
            SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(sdl, clear.r, clear.g, clear.b, clear.a);
            SDL_RenderClear(sdl);
        }
        painter->draw(root, base, 1.0f);
    }
    // The current frame as a surface: the offscreen surface itself, or the window's pixels read back.
    SDL_Surface* frame(SurfacePtr& holder) {
        if (offscreen) {
            SDL_RenderFlush(sdl);
            return offscreen.get();
        }
        auto root = lastRoot.lock();
        if (!root) return nullptr;
        drawFrame(*root);  // the back buffer is undefined after presenting, so draw the frame again
        wholeFrameNeeded = true;  // and the window's surface no longer holds the frame last shown
        holder = newSurface(pixelWidth, pixelHeight);
        if (!holder || SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, holder->pixels, holder->pitch) != 0)
            return nullptr;
        return holder.get();
    }
};

Renderer& Renderer::instance() {
    // Never destroyed: other singletons may still call it while the program exits.
    static Renderer* renderer = new Renderer;
    return *renderer;
}

Renderer::Renderer() : state_(std::make_unique<State>()) {}
Renderer::~Renderer() {
    // At exit SDL may already have been shut down, and with it the window and its renderer.
    State& s = *state_;
    if (s.window && !SDL_WasInit(SDL_INIT_VIDEO)) {
        if (s.painter) s.painter->abandonTextures();
        s.painter.reset();
        s.sdl = nullptr;
        s.window = nullptr;
        s.videoStarted = false;
    }
    close();
}

bool Renderer::openWindow(const std::string& title, float contentWidth, float contentHeight, int pixelWidth,
                          int pixelHeight) {
    close();
    State& s = *state_;
    if (!startVideo()) {
        logWarning(std::string("cannot start video: ") + SDL_GetError());
        return false;
    }
    s.videoStarted = true;
    s.contentWidth = contentWidth;
    s.contentHeight = contentHeight;
    int w = 0, h = 0;
    if (pixelWidth > 0 && pixelHeight > 0) {
        w = pixelWidth;
        h = pixelHeight;
    } else {
        startingWindowSize(contentWidth, contentHeight, w, h);
    }
    auto createWindow = [&] {
        s.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!s.window) {
            logWarning(std::string("cannot open a window: ") + SDL_GetError());
            close();
        }
        return s.window != nullptr;
    };
    if (!createWindow()) return false;
    WindowDrawing drawing = chooseWindowDrawing();
    if (drawing != WindowDrawing::Software) {
        s.sdl = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_ACCELERATED);
        if (s.sdl && drawing == WindowDrawing::AskGl && drawsWithSoftwareGl(s.sdl)) {
            SDL_DestroyRenderer(s.sdl);
            s.sdl = nullptr;
            // The window was made for GL; a plain one takes the software renderer's frames.
            SDL_DestroyWindow(s.window);
            if (!createWindow()) return false;
        }
    }
    if (!s.sdl) {
        // Presenting the window surface through a GL texture would bring the GL back.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        s.sdl = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
        s.drawsChanges = s.sdl != nullptr;
        if (s.drawsChanges) SDL_AddEventWatch(&Renderer::State::watchWindow, &s);
    }
    if (!s.sdl) {
        logWarning(std::string("cannot draw into the window: ") + SDL_GetError());
        close();
        return false;
    }
    s.painter = std::make_unique<detail::Painter>(s.sdl);
    s.updateLetterbox();
    return true;
}

bool Renderer::openOffscreen(int pixelWidth, int pixelHeight, float contentWidth, float contentHeight) {
    close();
    State& s = *state_;
    s.offscreen = newSurface(pixelWidth, pixelHeight);
    if (!s.offscreen) {
        logWarning(std::string("cannot make the offscreen surface: ") + SDL_GetError());
        return false;
    }
    s.sdl = SDL_CreateSoftwareRenderer(s.offscreen.get());
    if (!s.sdl) {
        logWarning(std::string("cannot draw offscreen: ") + SDL_GetError());
        close();
        return false;
    }
    s.contentWidth = contentWidth;
    s.contentHeight = contentHeight;
    s.pixelWidth = pixelWidth;
    s.pixelHeight = pixelHeight;
    s.painter = std::make_unique<detail::Painter>(s.sdl);
    s.updateLetterbox();
    SDL_SetRenderDrawColor(s.sdl, s.clear.r, s.clear.g, s.clear.b, s.clear.a);
    SDL_RenderClear(s.sdl);
    return true;
}

void Renderer::close() {
    State& s = *state_;
    if (s.drawsChanges) SDL_DelEventWatch(&Renderer::State::watchWindow, &s);
    s.drawsChanges = false;
    s.wholeFrameNeeded = true;
    s.lastSteps.clear();
    s.steps.clear();
    s.painter.reset();  // its textures go before their renderer
    if (s.sdl) SDL_DestroyRenderer(s.sdl);
    s.sdl = nullptr;
    if (s.window) SDL_DestroyWindow(s.window);
    s.window = nullptr;
    s.offscreen.reset();
    if (s.videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    s.videoStarted = false;
    s.lastRoot.reset();
    s.pixelWidth = s.pixelHeight = 0;
    s.box = detail::fitLetterbox(0, 0, s.contentWidth, s.contentHeight);
}

bool Renderer::isOpen() const { return state_->sdl != nullptr; }
bool Renderer::isHeadless() const { return state_->offscreen != nullptr; }
float Renderer::contentWidth() const { return state_->contentWidth; }
float Renderer::contentHeight() const { return state_->contentHeight; }
float Renderer::actualContentHeight() const { return state_->box.actualHeight; }
float Renderer::actualContentWidth() const { return state_->box.actualWidth; }
float Renderer::screenOriginX() const { return state_->box.originX; }
float Renderer::screenOriginY() const { return state_->box.originY; }
float Renderer::contentScale() const { return state_->box.scale; }
int Renderer::pixelWidth() const { return state_->pixelWidth; }
int Renderer::pixelHeight() const { return state_->pixelHeight; }
SDL_Window* Renderer::window() const { return state_->window; }
uint32_t Renderer::windowId() const { return state_->window ? SDL_GetWindowID(state_->window) : 0; }
void Renderer::setClearColor(Color color) { state_->clear = color; }

void Renderer::handleResize() { state_->updateLetterbox(); }

void Renderer::render(const Group& root) {
    State& s = *state_;
    if (!s.sdl) return;
    s.lastRoot = root.weak_from_this();
    if (s.drawsChanges) {
        s.drawChanges(root);
        s.painter->endFrame();
        return;
    }
    s.drawFrame(root);
    if (s.window) SDL_RenderPresent(s.sdl);
    else SDL_RenderFlush(s.sdl);
    s.painter->endFrame();
}

bool Renderer::saveScreenshot(const std::filesystem::path& png) {
    SurfacePtr holder;
    SDL_Surface* frame = state_->sdl ? state_->frame(holder) : nullptr;
    if (!frame) {
        logWarning("no frame to save as " + png.string());
        return false;
    }
    return detail::savePng(frame, png);
}

std::optional<Color> Renderer::pixelAt(int px, int py) const {
    SurfacePtr holder;
    SDL_Surface* frame = state_->sdl ? state_->frame(holder) : nullptr;
    if (!frame || px < 0 || py < 0 || px >= frame->w || py >= frame->h) return std::nullopt;
    return readPixel(frame, px, py);
}

std::optional<Color> Renderer::pixelAtContent(float cx, float cy) const {
    const auto& box = state_->box;
    return pixelAt(static_cast<int>(std::floor((cx - box.originX) * box.scale)),
                   static_cast<int>(std::floor((cy - box.originY) * box.scale)));
}

Vec2 Renderer::windowToContent(float px, float py) const {
    const State& s = *state_;
    float ratioX = 1, ratioY = 1;
    if (s.window) {
        // Window coordinates are in points; the renderer's output may have more pixels (high DPI).
        int ww = 0, wh = 0;
        SDL_GetWindowSize(s.window, &ww, &wh);
        if (ww > 0 && wh > 0) {
            ratioX = static_cast<float>(s.pixelWidth) / ww;
            ratioY = static_cast<float>(s.pixelHeight) / wh;
        }
    }
    return {px * ratioX / s.box.scale + s.box.originX, py * ratioY / s.box.scale + s.box.originY};
}

bool Renderer::captureToJpeg(const DisplayObject& object, const std::filesystem::path& jpg, int quality,
                             std::optional<Bounds> within) {
    Bounds bounds = object.contentBounds();
    if (within) {
        bounds.xMin = std::max(bounds.xMin, within->xMin);
        bounds.yMin = std::max(bounds.yMin, within->yMin);
        bounds.xMax = std::min(bounds.xMax, within->xMax);
        bounds.yMax = std::min(bounds.yMax, within->yMax);
    }
    int w = static_cast<int>(std::ceil(bounds.width())), h = static_cast<int>(std::ceil(bounds.height()));
    if (w <= 0 || h <= 0) {
        logWarning("nothing to capture into " + jpg.string() + ": the object has no size");
        return false;
    }
    SurfacePtr target = newSurface(w, h);
    SDL_Renderer* sdl = target ? SDL_CreateSoftwareRenderer(target.get()) : nullptr;
    if (!sdl) {
        logWarning("cannot capture into " + jpg.string() + ": " + SDL_GetError());
        return false;
    }
    {
        detail::Painter painter(sdl);
        painter.beginFrame();
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        auto parent = object.parent();
        Affine parentToContent = parent ? parent->worldTransform() : Affine{};
        Affine shift{1, 0, 0, 1, -bounds.xMin, -bounds.yMin};
        painter.draw(object, shift * parentToContent, 1.0f, true);
        SDL_RenderFlush(sdl);
    }
    SDL_DestroyRenderer(sdl);
    return detail::saveJpeg(target.get(), jpg, quality);
}

} // namespace eng
