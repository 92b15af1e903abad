// The gathering field on our engine, the same scene as love/field.lua: a background, 3 bar pieces,
// 12 buttons, 30 flowers bouncing in four walls without gravity, 120 one-character texts fading in a
// typewriter chain and two number images. Runs a fixed count of frames at a fixed step of 1/60 s
// in a 640 x 1136 window, as fast as it can, and prints
//   frames N update_ms U draw_ms D cpu_s C [first_frame_ms F]
// update_ms: one frame of the engine's loop without drawing (window events, timers, transitions,
// the scene's own update, physics, network); draw_ms: drawing and presenting the frame.
// first_frame_ms is measured from FIELD_LAUNCH_US (epoch microseconds taken just before the
// launch) when that is set.
//
//   FRAMES=1000 build/bench/field/field_bench IMAGES_DIR    (NODRAW=1 skips drawing, FIELD_SHOT=FILE
//   saves the last frame as PNG, IDLE=1 keeps everything still: the cost of a frame where nothing
//   moves)
// IMAGES_DIR holds the pictures of make_images.py, with the digits also as digits/0.png ... 9.png.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Module/number/number.h"
#include "eng/app.h"
#include "eng/clock.h"
#include "eng/image_object.h"
#include "eng/physics.h"
#include "eng/renderer.h"
#include "eng/storage.h"
#include "eng/text_object.h"
#include "eng/transition.h"

namespace {

constexpr float kW = 640, kH = 1136;
constexpr int kTexts = 120;
constexpr int64_t kCharMs = 80;                              // each character fades in for 80 ms
constexpr int64_t kChainMs = kTexts * kCharMs + 500;         // then the page starts again
constexpr float kForceUnit = 1000.0f / eng::Physics::kUnitsPerMetre;  // LÖVE's forces are per pixel

// love.math.random with seed 7, in the reference's order: start x, start y, force x, force y.
constexpr int kFlowers[30][4] = {
    {257, 594, -4, 4}, {342, 629, 1, 3},   {299, 562, 1, -3}, {298, 605, -5, 0}, {326, 518, 2, -5},
    {225, 485, 3, 1},  {371, 581, 3, 6},   {382, 586, 1, -3}, {410, 502, -5, 4}, {367, 610, 4, 0},
    {412, 627, -3, -6}, {419, 480, 3, -6}, {288, 477, 4, -5}, {296, 516, -6, 6}, {276, 503, 3, -3},
    {276, 588, 3, 1},  {248, 589, -3, 6},  {328, 668, -1, -6}, {332, 551, 2, 4}, {237, 482, -5, 3},
    {372, 667, 4, -5}, {312, 575, 3, 5},   {301, 544, 2, -2}, {294, 537, -2, -4}, {317, 512, 3, -6},
    {285, 481, 1, -2}, {401, 591, 4, 3},   {244, 507, 6, -3}, {347, 594, 0, -2}, {257, 595, -3, -3}};

const char* kChars =
    "在收集页面收集花吧使用回复收集的心很快就能收集到花了经验值倍可以使用了通过分享回复距离经验值倍的时间吗要将游戏画面"
    "通过分享么收集上限提升花的上限吗要看动画来回复吗已经回复花上限增加了第章月影花环制作委员会感谢您爱读未开放的故事回复"
    "的心收集不够使用了收集回复的心要消费回复收集的心回复全部的花吗没有回复收集的心消费回复收集的心可回复全部的花等待时间中"
    "推荐立刻聚集花打发时间暂不";

std::vector<std::string> utf8Chars(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        size_t n = 1;
        while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Milliseconds since FIELD_LAUNCH_US, or a negative number when it is not set.
double sinceLaunchMs() {
    const char* launch = std::getenv("FIELD_LAUNCH_US");
    if (!launch || !*launch) return -1;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    double nowUs = static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
    return (nowUs - std::strtod(launch, nullptr)) / 1000;
}

struct Field {
    bool idle = false;
    std::shared_ptr<eng::Group> root = eng::Group::create();
    std::vector<std::shared_ptr<eng::TextObject>> texts;
    std::shared_ptr<NumberImage> frameNumber;
    int64_t chainStart = 0;

    void build() {
        eng::stage()->insert(root);
        root->insert(eng::ImageObject::create("bg.png"));
        for (int i = 0; i < 3; ++i) root->insert(eng::ImageObject::create("bar.png", eng::Folder::Resource, 55.0f + i * 70, 60));
        for (int i = 0; i < 12; ++i)
            root->insert(eng::ImageObject::create("button.png", eng::Folder::Resource, (i % 3) * 210.0f + 10,
                                                  300.0f + (i / 3) * 120.0f));
        if (!idle) buildMoving();
        auto chars = utf8Chars(kChars);
        for (int i = 0; i < kTexts; ++i) {
            auto text = eng::TextObject::create(chars[static_cast<size_t>(i) % chars.size()], 80.0f + (i % 15) * 30,
                                                618.0f + (i / 15) * 33.0f, eng::TextStyle{eng::FontFace::Regular, 28},
                                                eng::Color{77, 77, 77, 255});
            root->insert(text);
            texts.push_back(text);
        }
        // The reference draws each number's row of 32-unit digits from its top edge at y 1000.
        frameNumber = number::newImage(root, 0, "digits", kW - 85, 1022);
        number::newImage(root, 12, "digits", kW / 2 + 35, 1022);
        if (!idle) startChain(0);
    }

    void buildMoving() {
        wall(50, 0, 10, kH);
        wall(kW - 50, 0, 10, kH);
        wall(0, 250, kW, 10);
        wall(0, kH - 280, kW, 10);
        for (const auto& f : kFlowers) {
            auto flower = eng::ImageObject::create("flower.png");
            flower->setAnchor(0.5f, 0.5f);
            flower->x = static_cast<float>(f[0]);
            flower->y = static_cast<float>(f[1]);
            root->insert(flower);
            eng::BodyOptions options;
            options.density = 1;
            options.friction = 0.3f;
            options.bounce = 1;
            options.fixedRotation = true;
            options.shape.halfWidth = options.shape.halfHeight = 30;
            auto body = eng::physics().addBody(flower, options);
            eng::physics().applyForce(body, f[2] * kForceUnit, f[3] * kForceUnit);
        }
    }

    // An invisible wall: a body needs an object to follow.
    void wall(float x, float y, float w, float h) {
        auto rect = eng::RectShape::create(x, y, w, h);
        rect->isVisible = false;
        root->insert(rect);
        eng::BodyOptions options;
        options.type = eng::BodyType::Static;
        options.friction = 0.5f;
        options.bounce = 1;
        eng::physics().addBody(rect, options);
    }

    // Every character fades in 80 ms after the one before it.
    void startChain(int64_t now) {
        chainStart = now;
        eng::transitions().cancelTag("chain");
        for (int i = 0; i < kTexts; ++i) {
            texts[static_cast<size_t>(i)]->alpha = 0;
            eng::transitions().to(texts[static_cast<size_t>(i)],
                                  eng::TransitionParams{{{eng::Prop::Alpha, 1}}, kCharMs, i * kCharMs,
                                                        eng::Easing::Linear, "chain", {}, {}, {}});
        }
    }

    void update(const eng::FrameEvent& frame) {
        if (idle) return;
        if (frame.time - chainStart > kChainMs) startChain(frame.time);
        frameNumber->text(frame.frame - 1);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: FRAMES=N [NODRAW=1] %s IMAGES_DIR\n", argv[0]);
        return 2;
    }
    const int frames = std::getenv("FRAMES") ? std::atoi(std::getenv("FRAMES")) : 3000;
    const bool draw = std::getenv("NODRAW") == nullptr;

    eng::AppConfig config;
    config.title = "field";
    eng::AppOptions options;
    options.resources = argv[1];
    eng::App& app = eng::app();
    if (!app.start(config, options)) return 1;
    // A fixed step: the clock moves 1/60 s a frame however fast the frames come.
    eng::clock().useVirtual(eng::clock().epochMillis());
    // The loop draws when asked to below, so drawing is timed on its own.
    app.suspend();
    eng::physics().start();
    eng::physics().setGravity(0, 0);

    Field field;
    field.idle = std::getenv("IDLE") != nullptr;
    field.build();
    app.addFrameListener([&](const eng::FrameEvent& e) { field.update(e); });

    double updateMs = 0, drawMs = 0;
    for (int frame = 1; frame <= frames; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        double t0 = nowMs();
        eng::clock().advance(frame * 1000 / 60 - (frame - 1) * 1000 / 60);
        app.runFrame();
        double t1 = nowMs();
        if (draw) app.renderNow();
        double t2 = nowMs();
        updateMs += t1 - t0;
        drawMs += t2 - t1;
        if (frame == 1) {
            double launch = sinceLaunchMs();
            if (launch >= 0) std::printf("first_frame_ms %.1f\n", launch);
        }
    }
    std::printf("frames %d update_ms %.4f draw_ms %.4f cpu_s %.3f\n", frames, updateMs / frames, drawMs / frames,
                cpuSeconds());
    // FIELD_SHOT=FILE keeps a picture of the last frame.
    if (const char* shot = std::getenv("FIELD_SHOT"); shot && *shot) eng::renderer().saveScreenshot(shot);
    app.finish();
    return 0;
}
