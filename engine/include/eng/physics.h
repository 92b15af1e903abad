#pragma once
// 2D physics: one Box2D world, stepped once per frame by the loop. A body is attached to a display
// object and the object follows it (position and angle) after every step; moving the object by hand
// moves its body too. Content units map to metres at one fixed scale; y points down as on screen, so
// gravity (0, 9.8) pulls objects down.
#include <cstdint>
#include <memory>

#include "eng/display_object.h"

namespace eng {

enum class BodyType { Static, Dynamic, Kinematic };

struct BodyShape {
    enum class Kind { Box, Circle, Edge };
    Kind kind = Kind::Box;
    // Box: half-sizes in content units, centred on the object's box; 0 takes the object's own box
    // (with its scale).
    float halfWidth = 0, halfHeight = 0;
    // Circle: radius in content units, centred on the object's box; 0 takes half its smaller side.
    float radius = 0;
    // Edge (a line, for walls): two points in the object's local coordinates.
    Vec2 from, to;
};

struct BodyOptions {
    BodyType type = BodyType::Dynamic;
    float density = 1;      // kg per square metre
    float friction = 0.3f;
    float bounce = 0;       // restitution: 1 keeps all speed in a bounce
    bool fixedRotation = false;
    BodyShape shape;
};

// A body named by a small value id; an id whose body is gone is refused, never dereferenced.
struct PhysicsBody {
    uint32_t index = 0;     // slot + 1; 0 names no body
    uint32_t revision = 0;
    explicit operator bool() const { return index != 0; }
    bool operator==(const PhysicsBody&) const = default;
};

class Physics {
public:
    static Physics& instance();

    static constexpr float kUnitsPerMetre = 30;

    // Creates the world (idempotent). Bodies can only be added while it runs.
    void start();
    // Destroys the world and every body in it.
    void stop();
    bool isStarted() const;
    // A paused world keeps its bodies but does not move.
    void setPaused(bool paused) { paused_ = paused; }
    bool isPaused() const { return paused_; }

    // Metres per second squared; (0, 9.8) until set. Applies to a running world at once.
    void setGravity(float x, float y);
    Vec2 gravity() const { return gravity_; }

    // Gives the object a body where it stands (its anchor point, its rotation). An object has at most
    // one body: a second call replaces the first. Returns no body when the world is not started.
    PhysicsBody addBody(const std::shared_ptr<DisplayObject>& object, const BodyOptions& options);
    void removeBody(PhysicsBody body);
    void removeBody(const DisplayObject& object);
    PhysicsBody bodyOf(const DisplayObject& object) const;
    bool isValid(PhysicsBody body) const;
    size_t bodyCount() const;

    // A force in newtons at the body's centre, acting during the next step().
    void applyForce(PhysicsBody body, float fx, float fy);
    // Content units per second.
    void setLinearVelocity(PhysicsBody body, Vec2 velocity);
    Vec2 linearVelocity(PhysicsBody body) const;
    // Degrees per second, clockwise on screen.
    float angularVelocity(PhysicsBody body) const;
    float mass(PhysicsBody body) const;  // kg

    // Advances the world; then every attached object follows its body. Bodies of objects that were
    // removed from the display tree (or dropped) are destroyed first.
    void step(float seconds);

private:
    Physics();
    ~Physics();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Vec2 gravity_{0, 9.8f};
    bool paused_ = false;
};

inline Physics& physics() { return Physics::instance(); }

} // namespace eng
