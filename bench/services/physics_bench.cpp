// One frame of physics on a full gathering field: 30 drifting boxes between four static walls.
#include <benchmark/benchmark.h>

#include "eng/display_object.h"
#include "eng/physics.h"
#include "eng/random.h"

namespace {

// Measures one physics step of a sixtieth of a second on boxes moving inside a walled field.
// Gravity is off, so the boxes move by one random push each and by their collisions. Walls and
// boxes are set up and the field is stepped for two simulated seconds before timing starts.
void PhysicsStepFullField(benchmark::State& state) {
    auto& physics = eng::physics();
    physics.stop();
    physics.setGravity(0, 0);
    physics.start();
    auto field = eng::Group::create();
    auto wall = [&](float left, float top, float right, float bottom) {
        auto r = eng::RectShape::create(left, top, right - left, bottom - top);
        r->x = left;
        r->y = top;
        field->insert(r);
        eng::BodyOptions options;
        options.type = eng::BodyType::Static;
        options.friction = 0.5f;
        options.bounce = 1;
        physics.addBody(r, options);
    };
    // The inner faces of the four walls enclose x from 60 to 590 and y from 260 to 856.
    wall(50, 0, 60, 1136);
    wall(590, 0, 600, 1136);
    wall(0, 250, 640, 260);
    wall(0, 856, 640, 866);
    // A fixed seed gives every run the same positions and pushes, so results can be compared.
    eng::random().seed(7);
    for (int i = 0; i < static_cast<int>(state.range(0)); ++i) {
        auto flower = eng::RectShape::create(0, 0, 80, 80);
        flower->setAnchor(0.5f, 0.5f);
        flower->x = 320 + static_cast<float>(eng::random().range(-100, 100));
        flower->y = 568 + static_cast<float>(eng::random().range(-100, 100));
        eng::BodyOptions options;
        options.friction = 0.3f;
        options.bounce = 1;
        options.fixedRotation = true;
        // The body is 48 units wide, smaller than the 80 unit shape.
        options.shape.halfWidth = options.shape.halfHeight = 24;
        auto body = physics.addBody(flower, options);
        physics.applyForce(body, static_cast<float>(eng::random().range(-6, 6)) * 1000,
                           static_cast<float>(eng::random().range(-6, 6)) * 1000);
        field->insert(flower);
    }
    for (int i = 0; i < 120; ++i) physics.step(1.0f / 60);  // let the field spread out first
    for (auto _ : state) physics.step(1.0f / 60);
    physics.stop();
}
// The statistic is taken over repetitions, one value each: with 10 of them, 0.99 * 9 = 8.91 is cut
// to index 8.
BENCHMARK(PhysicsStepFullField)->Arg(30)->ComputeStatistics("p99", [](const std::vector<double>& v) {
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    return sorted[static_cast<size_t>(0.99 * static_cast<double>(sorted.size() - 1))];
});

} // namespace
