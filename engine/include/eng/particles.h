#pragma once
// Particle emitters described by a JSON file of our own (see engine/PARTICLES.md). An emitter is a
// display group of picture particles; it moves them once per frame through the loop's per-frame
// listeners (or through update() when driven by hand). A missing or broken description is reported
// once and the emitter emits nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "eng/app.h"
#include "eng/display_object.h"
#include "eng/image_object.h"
#include "eng/json.h"
#include "eng/storage.h"

namespace eng {

struct ParticleDescription {
    std::string texture;           // resource path of one particle's picture
    double duration = -1;          // seconds of emission; -1 emits until stopped
    double emissionRate = 10;      // particles per second
    int maxParticles = 50;
    double life = 1, lifeVariance = 0;
    double speed = 100, speedVariance = 0;
    double angle = 0, angleVariance = 0;  // degrees, 0 = right, clockwise
    double gravityX = 0, gravityY = 0;
    double startScale = 1, startScaleVariance = 0, endScale = 1;
    double startAlpha = 1, endAlpha = 0;
    Color startColor{255, 255, 255, 255}, endColor{255, 255, 255, 255};
    double rotationSpeed = 0, rotationSpeedVariance = 0;  // degrees per second
    bool additive = false;          // "blend": "add"

    // Every member optional; unknown members ignored; members of the wrong type keep the default.
    static ParticleDescription fromJson(const Json& json);
};

class ParticleEmitter : public Group {
public:
    // Reads the description from a file in a folder (resources by default). Never null: a missing or
    // broken file gives an emitter that emits nothing (reported once per file).
    static std::shared_ptr<ParticleEmitter> create(const std::string& descriptionPath,
                                                   Folder folder = Folder::Resource);
    static std::shared_ptr<ParticleEmitter> create(const ParticleDescription& description);
    ~ParticleEmitter() override;

    std::string kind() const override { return "particleEmitter"; }

    // Starts (or restarts) emitting; emitters start on their own when created.
    void start();
    // Stops emitting; particles alive keep moving until their life ends.
    void stop();
    // Moves the emitter on by dt seconds: emits, ages and moves particles, removes dead ones.
    void update(double dt);
    // Registers update() with the frame loop; it unregisters itself when the emitter is gone.
    void attachToLoop();

    bool isValid() const { return valid_; }
    bool isEmitting() const { return emitting_; }
    size_t aliveCount() const { return particles_.size(); }
    const ParticleDescription& description() const { return description_; }

private:
    struct Particle {
        std::shared_ptr<ImageObject> image;
        double age = 0, life = 1;
        double vx = 0, vy = 0;
        double startScale = 1, rotationSpeed = 0;
    };
    void emitOne();
    void applyLook(Particle& p) const;

    ParticleDescription description_;
    bool valid_ = false;
    bool emitting_ = false;
    double elapsed_ = 0;
    double emitDebt_ = 0;
    std::vector<Particle> particles_;
    FrameHandle frameHandle_;
};

} // namespace eng
