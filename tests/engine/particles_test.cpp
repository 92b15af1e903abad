/*
 * Checks how a particle description is read from JSON and how an emitter creates, ages and drops
 * its particles. The tests call update() with a number of seconds themselves, so nothing depends
 * on real time. Live particles are children of the emitter, which is how a single one can be
 * watched. The storage roots are shared by the process, so tests that load by name set them first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "eng/crypto.h"
#include "eng/particles.h"
#include "eng/random.h"
#include "eng/storage.h"

namespace {

TEST(Particles, DescriptionDefaultsAndBadMembers) {
    // A bad member falls back on its own without spoiling the rest: a one-element gravity leaves
    // gravityY at 0, and the unknown member is ignored.
    auto d = eng::ParticleDescription::fromJson(eng::Json::parse(
        R"({"emissionRate": 50, "speed": "fast", "startColor": [10, 20, 30], "gravity": [1], "blend": "add", "whatever": 1})"));
    EXPECT_EQ(d.emissionRate, 50);
    EXPECT_EQ(d.speed, 100);  // wrong type keeps the default
    EXPECT_EQ(d.startColor, (eng::Color{10, 20, 30, 255}));
    EXPECT_EQ(d.endColor, d.startColor);  // the end colour follows the start when not given
    EXPECT_EQ(d.gravityY, 0);
    EXPECT_TRUE(d.additive);
    EXPECT_EQ(d.duration, -1);
}

TEST(Particles, ShippedStarBurstIsShortAndEnds) {
    eng::storage().setRoots(BLOOMREAP_SOURCE_DIR "/assets", "", "");
    // A fixed seed makes the random spread, and so the peak count below, the same on each run.
    eng::random().seed(1);
    auto emitter = eng::ParticleEmitter::create("Json/im_seeing_stars.json");
    ASSERT_TRUE(emitter->isValid());
    EXPECT_EQ(emitter->description().texture, "Images/emitter/star.png");
    size_t peak = 0;
    // 120 frames of 1/60 s make two seconds, longer than the 0.3 s of emission and the 1 s of life
    // together.
    for (int frame = 0; frame < 120; ++frame) {
        emitter->update(1.0 / 60);
        peak = std::max(peak, emitter->aliveCount());
        // At this point 31 updates have run, about 0.52 s, so emission must have ended while the
        // loop goes on to watch the particles die.
        if (frame == 30) {
            EXPECT_FALSE(emitter->isEmitting());  // 0.3 s of emission
        }
    }
    // 120 x 0.3 gives about 36 particles; the lower limit of 30 leaves some slack.
    EXPECT_GE(peak, 30u);   // 120 a second for 0.3 s
    EXPECT_LE(peak, 60u);   // never more than maxParticles
    EXPECT_EQ(emitter->aliveCount(), 0u);  // all gone after at most 1 s of life
    // Dead particles must leave the display tree too, not just the count.
    EXPECT_EQ(emitter->numChildren(), 0u);
}

TEST(Particles, ParticlesMoveFadeAndScaleOverTheirLife) {
    eng::ParticleDescription d;
    d.texture = "Images/emitter/star.png";
    d.emissionRate = 1000;
    // At 1000 a second, the first 0.01 s would bring ten particles. The cap leaves exactly one to
    // follow.
    d.maxParticles = 1;
    d.life = 1;
    d.speed = 100;
    d.angle = 90;  // straight down
    d.startScale = 1;
    d.endScale = 0;
    d.startAlpha = 1;
    d.endAlpha = 0;
    auto emitter = eng::ParticleEmitter::create(d);
    emitter->update(0.01);
    ASSERT_EQ(emitter->aliveCount(), 1u);
    auto particle = emitter->children()[0];
    // Half of a one-second life at speed 100 moves it 50 down and brings alpha and scale from 1 to
    // 0.5. The tolerance of 0.5 in y allows just 0.005 s of the first update to count as age.
    emitter->update(0.5);
    EXPECT_NEAR(particle->y, 50, 0.5);
    EXPECT_NEAR(particle->x, 0, 0.01);
    EXPECT_NEAR(particle->alpha, 0.5, 0.01);
    EXPECT_NEAR(particle->xScale, 0.5, 0.01);
    // Stopped first, because with a cap of one a running emitter could replace the particle as
    // soon as it died. Then 0.5 + 0.6 s takes it past its life of 1 s.
    emitter->stop();
    emitter->update(0.6);
    EXPECT_EQ(emitter->aliveCount(), 0u);
}

TEST(Particles, MissingOrBrokenDescriptionEmitsNothing) {
    auto dir = std::filesystem::temp_directory_path() / ("bloomreap-particles-" + eng::secureRandomHex(4));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "broken.json") << "{ not json";
    eng::storage().setRoots(dir, "", "");
    for (const char* name : {"missing.json", "broken.json"}) {
        auto emitter = eng::ParticleEmitter::create(name);
        EXPECT_FALSE(emitter->isValid());
        // A whole second passes, so an emitter that fell back to default values would have shown
        // particles by now.
        emitter->update(1);
        EXPECT_EQ(emitter->aliveCount(), 0u) << name;
    }
    // The shared root is pointed back at the assets before the temporary folder is deleted, so
    // later tests do not look in a folder that is gone.
    eng::storage().setRoots(BLOOMREAP_SOURCE_DIR "/assets", "", "");
    std::filesystem::remove_all(dir);
}

} // namespace
