/*
 * Turns a JSON description into a running emitter whose particles are image objects inserted into
 * the emitter itself. create() parses and starts it; attachToLoop() then has each frame call
 * update(), which ages and moves the living particles, removes the dead and emits new ones.
 * Without attachToLoop(), nothing here advances the emitter unless update() is called directly.
 * Times are in seconds and angles in degrees.
 */
#include "eng/particles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "eng/log.h"
#include "eng/random.h"

namespace eng {

namespace {
double number(const Json& json, const char* key, double fallback) {
    auto it = json.find(key);
    return it != json.end() && it->is_number() ? it->get<double>() : fallback;
}

// Fewer than three entries give the fallback; a channel that is not a number becomes 255. So [300,
// -5, "x"] reads as 255, 0, 255.
Color color(const Json& json, const char* key, Color fallback) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_array() || it->size() < 3) return fallback;
    auto channel = [&](size_t i) {
        const Json& v = (*it)[i];
        return v.is_number() ? static_cast<uint8_t>(std::clamp(v.get<double>(), 0.0, 255.0)) : uint8_t(255);
    };
    return {channel(0), channel(1), channel(2), 255};
}

// A value spread evenly over +- variance.
double spread(double base, double variance) {
    // With base 10 and variance 2, a random 0.25 gives 10 - 0.5 * 2 = 9. Zero variance draws no
    // random number.
    return variance == 0 ? base : base + (random().unit() * 2 - 1) * variance;
}

// t must lie in 0..1 for the result to fit a byte: from 200 to 100 at 0.25 gives 175.
uint8_t mix(uint8_t a, uint8_t b, double t) { return static_cast<uint8_t>(std::lround(a + (b - a) * t)); }
} // namespace

ParticleDescription ParticleDescription::fromJson(const Json& json) {
    ParticleDescription d;
    if (!json.is_object()) return d;
    if (auto it = json.find("texture"); it != json.end() && it->is_string()) d.texture = it->get<std::string>();
    d.duration = number(json, "duration", d.duration);
    d.emissionRate = std::max(0.0, number(json, "emissionRate", d.emissionRate));
    // Clamped while still a double, since converting a value outside the range of int is
    // undefined.
    d.maxParticles = static_cast<int>(std::clamp(number(json, "maxParticles", d.maxParticles), 0.0, 10000.0));
    d.life = number(json, "life", d.life);
    d.lifeVariance = number(json, "lifeVariance", d.lifeVariance);
    d.speed = number(json, "speed", d.speed);
    d.speedVariance = number(json, "speedVariance", d.speedVariance);
    d.angle = number(json, "angle", d.angle);
    d.angleVariance = number(json, "angleVariance", d.angleVariance);
    if (auto it = json.find("gravity"); it != json.end() && it->is_array() && it->size() >= 2 &&
                                        (*it)[0].is_number() && (*it)[1].is_number()) {
        d.gravityX = (*it)[0].get<double>();
        d.gravityY = (*it)[1].get<double>();
    }
    d.startScale = number(json, "startScale", d.startScale);
    d.startScaleVariance = number(json, "startScaleVariance", d.startScaleVariance);
    // The fallback is the startScale just read, so this must come after it: a description with
    // only startScale 0.5 keeps that size throughout. endColor follows startColor in the same way.
    d.endScale = number(json, "endScale", d.startScale);
    d.startAlpha = std::clamp(number(json, "startAlpha", d.startAlpha), 0.0, 1.0);
    d.endAlpha = std::clamp(number(json, "endAlpha", d.endAlpha), 0.0, 1.0);
    d.startColor = color(json, "startColor", d.startColor);
    d.endColor = color(json, "endColor", d.startColor);
    d.rotationSpeed = number(json, "rotationSpeed", d.rotationSpeed);
    d.rotationSpeedVariance = number(json, "rotationSpeedVariance", d.rotationSpeedVariance);
    if (auto it = json.find("blend"); it != json.end() && it->is_string()) d.additive = *it == "add";
    return d;
}

std::shared_ptr<ParticleEmitter> ParticleEmitter::create(const std::string& descriptionPath, Folder folder) {
    auto text = readFile(storage().path(descriptionPath, folder));
    std::optional<Json> json = text ? parseJson(*text) : std::nullopt;
    if (!json || !json->is_object()) {
        // The warning is keyed by path. The caller still gets an emitter object, not null.
        warnOnce("particles:" + descriptionPath,
                 "particles: cannot read the description \"" + descriptionPath + "\"; the emitter emits nothing");
        auto empty = std::make_shared<ParticleEmitter>();
        return empty;
    }
    return create(ParticleDescription::fromJson(*json));
}

std::shared_ptr<ParticleEmitter> ParticleEmitter::create(const ParticleDescription& description) {
    auto emitter = std::make_shared<ParticleEmitter>();
    emitter->description_ = description;
    emitter->valid_ = true;
    emitter->start();
    return emitter;
}

ParticleEmitter::~ParticleEmitter() {
    if (frameHandle_) app().removeFrameListener(frameHandle_);
}

// Restarts the duration and drops any fraction of a particle still owed; living particles stay.
void ParticleEmitter::start() {
    if (!valid_) return;
    emitting_ = true;
    elapsed_ = 0;
    emitDebt_ = 0;
}

// Living particles are not removed; update() carries them to the end of their life.
void ParticleEmitter::stop() { emitting_ = false; }

void ParticleEmitter::attachToLoop() {
    if (frameHandle_) return;
    // A weak pointer, so that the frame listener does not keep the emitter alive.
    std::weak_ptr<ParticleEmitter> weak = std::static_pointer_cast<ParticleEmitter>(shared_from_this());
    // The handle is shared with the listener, so a gone emitter can take its own listener out.
    auto handle = std::make_shared<FrameHandle>();
    *handle = app().addFrameListener([weak, handle](const FrameEvent& frame) {
        auto emitter = weak.lock();
        if (!emitter) {
            app().removeFrameListener(*handle);
            return;
        }
        emitter->update(static_cast<double>(frame.deltaMs) / 1000.0);
    });
    frameHandle_ = *handle;
}

void ParticleEmitter::emitOne() {
    const auto& d = description_;
    Particle p;
    p.image = ImageObject::create(d.texture, Folder::Resource, 0, 0);
    p.image->setAnchor(0.5f, 0.5f);
    // The lower limit keeps life above zero, because applyLook() divides by it.
    p.life = std::max(0.01, spread(d.life, d.lifeVariance));
    double speed = spread(d.speed, d.speedVariance);
    double radians = spread(d.angle, d.angleVariance) * std::numbers::pi / 180.0;
    p.vx = std::cos(radians) * speed;
    p.vy = std::sin(radians) * speed;  // clockwise on screen: y grows downwards
    p.startScale = std::max(0.0, spread(d.startScale, d.startScaleVariance));
    p.rotationSpeed = spread(d.rotationSpeed, d.rotationSpeedVariance);
    // Sets the starting look before the image joins the group, so it does not appear with default
    // scale and colour.
    applyLook(p);
    insert(p.image);
    particles_.push_back(std::move(p));
}

void ParticleEmitter::applyLook(Particle& p) const {
    const auto& d = description_;
    double t = std::clamp(p.age / p.life, 0.0, 1.0);
    // The end scale keeps the described ratio to the particle's own start. With 2 to 1 described,
    // a particle starting at 3 ends at 1.5 and is 2.25 halfway.
    double endScale = p.startScale * (d.startScale != 0 ? d.endScale / d.startScale : 1);
    float scale = static_cast<float>(p.startScale + (endScale - p.startScale) * t);
    p.image->xScale = p.image->yScale = scale;
    p.image->alpha = static_cast<float>(d.startAlpha + (d.endAlpha - d.startAlpha) * t);
    p.image->tint = {mix(d.startColor.r, d.endColor.r, t), mix(d.startColor.g, d.endColor.g, t),
                     mix(d.startColor.b, d.endColor.b, t), 255};
}

void ParticleEmitter::update(double dt) {
    if (dt < 0) dt = 0;
    // Age and move what is alive.
    for (auto& p : particles_) {
        p.age += dt;
        // Velocity changes before position: from rest, gravity 100 and dt 0.5 give speed 50 and a
        // move of 25 in this step.
        p.vx += description_.gravityX * dt;
        p.vy += description_.gravityY * dt;
        p.image->x += static_cast<float>(p.vx * dt);
        p.image->y += static_cast<float>(p.vy * dt);
        p.image->rotation += static_cast<float>(p.rotationSpeed * dt);
        applyLook(p);
    }
    auto dead = std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) {
        if (p.age < p.life) return false;
        // The image must leave the display before the entry that holds it is erased.
        p.image->removeSelf();
        return true;
    });
    particles_.erase(dead, particles_.end());

    if (!emitting_) return;
    double window = dt;
    if (description_.duration >= 0) {
        // Only the part of the frame inside the duration emits: duration 1, elapsed 0.75 and dt
        // 0.5 leave 0.25, which at rate 40 is 10 particles. A negative duration sets no limit.
        window = std::min(dt, std::max(0.0, description_.duration - elapsed_));
    }
    elapsed_ += dt;
    // Fractions carry over: 1.5 particles a frame emits one, then two.
    emitDebt_ += window * description_.emissionRate;
    while (emitDebt_ >= 1) {
        emitDebt_ -= 1;
        // The debt is paid even when the emitter is full, so no burst follows once room appears.
        if (static_cast<int>(particles_.size()) < description_.maxParticles) emitOne();
    }
    if (description_.duration >= 0 && elapsed_ >= description_.duration) emitting_ = false;
}

} // namespace eng
