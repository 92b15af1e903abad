#include "eng/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <vector>

#include "eng/log.h"

namespace eng {

namespace {

constexpr float kScale = Physics::kUnitsPerMetre;
constexpr float kMaxSubstep = 1.0f / 60.0f;
constexpr int kMaxSubsteps = 8;  // a long frame is slowed down rather than stepped forever
constexpr int32 kVelocityIterations = 8;
constexpr int32 kPositionIterations = 3;
constexpr float kMinHalfSize = 0.01f;  // metres; Box2D refuses empty shapes

float degrees(float radians) { return radians * 180.0f / std::numbers::pi_v<float>; }
float rotationOf(const Affine& t) { return std::atan2(t.b, t.a); }
float length(Vec2 a, Vec2 b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Where the object's anchor point is in content space, and its angle there (radians).
struct Placement {
    Vec2 origin;
    float angle;
};

Placement placementOf(const DisplayObject& object) {
    Affine world = object.worldTransform();
    return {world.apply(object.pivot()), rotationOf(world)};
}

// A content point in the frame of a body at `placement`, in metres.
b2Vec2 toBodyFrame(Vec2 p, const Placement& placement) {
    float dx = p.x - placement.origin.x, dy = p.y - placement.origin.y;
    float c = std::cos(-placement.angle), s = std::sin(-placement.angle);
    return {(c * dx - s * dy) / kScale, (s * dx + c * dy) / kScale};
}

} // namespace

struct Physics::Impl {
    struct Slot {
        b2Body* body = nullptr;
        std::weak_ptr<DisplayObject> object;
        const DisplayObject* key = nullptr;  // entry in byObject
        uint32_t revision = 1;
        // What the last step wrote into the object, to notice when the game moves it by hand.
        float x = 0, y = 0, rotation = 0;
        bool wasAwake = false;  // before the current step
    };

    std::unique_ptr<b2World> world;
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    std::unordered_map<const DisplayObject*, uint32_t> byObject;  // slot index

    Slot* slotOf(PhysicsBody id) {
        if (!id || id.index > slots.size()) return nullptr;
        Slot& slot = slots[id.index - 1];
        return slot.body && slot.revision == id.revision ? &slot : nullptr;
    }

    void destroy(uint32_t index) {
        Slot& slot = slots[index];
        if (!slot.body) return;
        if (world) world->DestroyBody(slot.body);
        slot.body = nullptr;
        if (auto it = byObject.find(slot.key); it != byObject.end() && it->second == index) byObject.erase(it);
        slot.key = nullptr;
        slot.object.reset();
        ++slot.revision;
        freeSlots.push_back(index);
    }

    void remember(Slot& slot, const DisplayObject& object) {
        slot.x = object.x;
        slot.y = object.y;
        slot.rotation = object.rotation;
    }
};

Physics& Physics::instance() {
    // Never destroyed: other singletons may still call it while the program exits.
    static Physics* physics = new Physics;
    return *physics;
}

Physics::Physics() : impl_(std::make_unique<Impl>()) {}

Physics::~Physics() { stop(); }

void Physics::start() {
    if (!impl_->world) impl_->world = std::make_unique<b2World>(b2Vec2(gravity_.x, gravity_.y));
    // Forces last for a whole step() however many sub-steps it takes; cleared at its end.
    impl_->world->SetAutoClearForces(false);
}

void Physics::stop() {
    for (uint32_t i = 0; i < impl_->slots.size(); ++i) impl_->destroy(i);
    impl_->world.reset();
}

bool Physics::isStarted() const { return impl_->world != nullptr; }

void Physics::setGravity(float x, float y) {
    gravity_ = {x, y};
    if (impl_->world) impl_->world->SetGravity(b2Vec2(x, y));
}

PhysicsBody Physics::addBody(const std::shared_ptr<DisplayObject>& object, const BodyOptions& options) {
    if (!impl_->world) {
        logWarning("physics: addBody before physics().start(); the object gets no body");
        return {};
    }
    if (!object) return {};
    removeBody(*object);

    Placement placement = placementOf(*object);
    Affine world = object->worldTransform();
    Bounds box = object->localBox();
    Vec2 centre = world.apply({(box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2});
    b2Vec2 centreInBody = toBodyFrame(centre, placement);
    // Half-sizes of the object's own box on screen, scale included.
    float ownHalfWidth = length(world.apply({box.xMin, box.yMin}), world.apply({box.xMax, box.yMin})) / 2;
    float ownHalfHeight = length(world.apply({box.xMin, box.yMin}), world.apply({box.xMin, box.yMax})) / 2;

    b2BodyDef def;
    def.type = options.type == BodyType::Static    ? b2_staticBody
               : options.type == BodyType::Kinematic ? b2_kinematicBody
                                                     : b2_dynamicBody;
    def.position.Set(placement.origin.x / kScale, placement.origin.y / kScale);
    def.angle = placement.angle;
    def.fixedRotation = options.fixedRotation;
    b2Body* body = impl_->world->CreateBody(&def);

    b2PolygonShape polygon;
    b2CircleShape circle;
    b2EdgeShape edge;
    b2FixtureDef fixture;
    switch (options.shape.kind) {
    case BodyShape::Kind::Box: {
        float hw = options.shape.halfWidth > 0 ? options.shape.halfWidth : ownHalfWidth;
        float hh = options.shape.halfHeight > 0 ? options.shape.halfHeight : ownHalfHeight;
        polygon.SetAsBox(std::max(hw / kScale, kMinHalfSize), std::max(hh / kScale, kMinHalfSize), centreInBody, 0);
        fixture.shape = &polygon;
        break;
    }
    case BodyShape::Kind::Circle: {
        float r = options.shape.radius > 0 ? options.shape.radius : std::min(ownHalfWidth, ownHalfHeight);
        circle.m_radius = std::max(r / kScale, kMinHalfSize);
        circle.m_p = centreInBody;
        fixture.shape = &circle;
        break;
    }
    case BodyShape::Kind::Edge:
        edge.SetTwoSided(toBodyFrame(world.apply(options.shape.from), placement),
                         toBodyFrame(world.apply(options.shape.to), placement));
        fixture.shape = &edge;
        break;
    }
    fixture.density = options.density;
    fixture.friction = options.friction;
    fixture.restitution = options.bounce;
    body->CreateFixture(&fixture);

    uint32_t index;
    if (!impl_->freeSlots.empty()) {
        index = impl_->freeSlots.back();
        impl_->freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(impl_->slots.size());
        impl_->slots.emplace_back();
    }
    Impl::Slot& slot = impl_->slots[index];
    slot.body = body;
    slot.object = object;
    slot.key = object.get();
    impl_->remember(slot, *object);
    impl_->byObject[object.get()] = index;
    return {index + 1, slot.revision};
}

void Physics::removeBody(PhysicsBody body) {
    if (impl_->slotOf(body)) impl_->destroy(body.index - 1);
}

void Physics::removeBody(const DisplayObject& object) {
    if (auto it = impl_->byObject.find(&object); it != impl_->byObject.end()) impl_->destroy(it->second);
}

PhysicsBody Physics::bodyOf(const DisplayObject& object) const {
    auto it = impl_->byObject.find(&object);
    if (it == impl_->byObject.end()) return {};
    const Impl::Slot& slot = impl_->slots[it->second];
    // The address may belong to a new object after the old one was dropped.
    if (slot.object.lock().get() != &object) return {};
    return {it->second + 1, slot.revision};
}

bool Physics::isValid(PhysicsBody body) const { return impl_->slotOf(body) != nullptr; }

size_t Physics::bodyCount() const { return impl_->slots.size() - impl_->freeSlots.size(); }

void Physics::applyForce(PhysicsBody body, float fx, float fy) {
    if (auto* slot = impl_->slotOf(body)) slot->body->ApplyForceToCenter(b2Vec2(fx, fy), true);
}

void Physics::setLinearVelocity(PhysicsBody body, Vec2 velocity) {
    if (auto* slot = impl_->slotOf(body))
        slot->body->SetLinearVelocity(b2Vec2(velocity.x / kScale, velocity.y / kScale));
}

Vec2 Physics::linearVelocity(PhysicsBody body) const {
    auto* slot = impl_->slotOf(body);
    if (!slot) return {};
    b2Vec2 v = slot->body->GetLinearVelocity();
    return {v.x * kScale, v.y * kScale};
}

float Physics::angularVelocity(PhysicsBody body) const {
    auto* slot = impl_->slotOf(body);
    return slot ? degrees(slot->body->GetAngularVelocity()) : 0;
}

float Physics::mass(PhysicsBody body) const {
    auto* slot = impl_->slotOf(body);
    return slot ? slot->body->GetMass() : 0;
}

void Physics::step(float seconds) {
    if (!impl_->world) return;
    auto& slots = impl_->slots;
    for (uint32_t i = 0; i < slots.size(); ++i) {
        if (!slots[i].body) continue;
        slots[i].wasAwake = slots[i].body->IsAwake();
        auto object = slots[i].object.lock();
        if (!object || object->isRemoved()) {
            impl_->destroy(i);
            continue;
        }
        // Moved by hand since the last step: the body jumps there.
        if (object->x != slots[i].x || object->y != slots[i].y || object->rotation != slots[i].rotation) {
            Placement p = placementOf(*object);
            slots[i].body->SetTransform(b2Vec2(p.origin.x / kScale, p.origin.y / kScale), p.angle);
            slots[i].body->SetAwake(true);
            slots[i].wasAwake = slots[i].body->IsAwake();
            impl_->remember(slots[i], *object);
        }
    }
    if (paused_ || seconds <= 0) return;

    int substeps = std::clamp(static_cast<int>(std::ceil(seconds / kMaxSubstep - 1e-4f)), 1, kMaxSubsteps);
    float dt = std::min(seconds / static_cast<float>(substeps), kMaxSubstep);
    for (int i = 0; i < substeps; ++i) impl_->world->Step(dt, kVelocityIterations, kPositionIterations);
    impl_->world->ClearForces();

    // Bodies that neither moved nor woke up (static ones, sleeping ones) leave their objects alone.
    // Siblings share one parent, so its transform is worked out once for all of them.
    const Group* lastParent = nullptr;
    Affine toParent;
    float parentAngle = 0;
    for (auto& slot : slots) {
        if (!slot.body || !(slot.wasAwake || slot.body->IsAwake())) continue;
        auto object = slot.object.lock();
        if (!object) continue;
        auto parent = object->parent();
        if (!parent || parent.get() != lastParent) {
            Affine parentToContent = parent ? parent->worldTransform() : Affine{};
            toParent = parentToContent.inverse();
            parentAngle = rotationOf(parentToContent);
            lastParent = parent.get();
        }
        b2Vec2 p = slot.body->GetPosition();
        Vec2 local = toParent.apply({p.x * kScale, p.y * kScale});
        // The anchor point lands on the body's origin.
        object->x = local.x;
        object->y = local.y;
        object->rotation = degrees(slot.body->GetAngle() - parentAngle);
        impl_->remember(slot, *object);
    }
}

} // namespace eng

// Box2D times every step and every island of it for its profile (b2World::GetProfile), which the
// engine never reads: six clock readings an island, a fifth of the gathering field's step. These
// definitions take the place of Box2D's own timer (ours are found first, whether Box2D is a shared
// library or linked in), so the profile reads zero and the clock is left alone.
b2Timer::b2Timer() {}
void b2Timer::Reset() {}
float b2Timer::GetMilliseconds() const { return 0; }
