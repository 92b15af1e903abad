/*
 * Plays a card's reveal as a chain in which the end of one transition starts the next: unlock()
 * shrinks, burst() grows and holds, rise() lifts and whitens, then the finish event goes out and
 * the piece is removed. The petals run in a second chain beside the shrink. The callbacks hold the
 * piece weakly, so a chain whose piece has gone simply stops.
 */
#include "Controller/piece.h"

#include "Model/puzzle_model.h"
#include "Module/library/tween.h"
#include "Module/object/app_object.h"
#include "eng/timers.h"
#include "eng/transition.h"

namespace piece {
// Adding 2 and taking the remainder again keeps negative cells in range: -1 % 2 is -1, plus 2 is
// 1, so cell -1 gets card 1.
std::string cardImage(int cell) { return "Images/play/card/" + std::to_string(((cell % 2) + 2) % 2) + ".png"; }
} // namespace piece

EventObject& pieceModule() { return AppObject<EventObject, PieceModuleTag>::get(); }

std::shared_ptr<Piece> Piece::create(const PieceRecord& record) {
    auto p = std::make_shared<Piece>();
    p->id_ = record.id;
    auto card = eng::ImageObject::create(piece::cardImage(record.id));
    card->setAnchor(0.5f, 0.5f);
    card->x = card->y = 0;
    p->insert(card);
    p->card_ = card;

    auto cover = eng::RectShape::create(-card->width() * 0.5f, -card->height() * 0.5f, card->width(), card->height());
    cover->fill = {255, 255, 255, 255};
    cover->alpha = 0;
    p->insert(cover);
    p->cover_ = cover;

    auto petals = eng::Group::create();
    p->insert(petals);
    p->petals_ = petals;
    auto stars = eng::Group::create();
    p->insert(stars);
    p->stars_ = stars;

    // The piece turns and scales about the card's centre, its origin.
    p->setReferencePoint(0.5f, 0.5f);
    p->isVisible = !record.unlock;
    return p;
}

std::weak_ptr<Piece> Piece::weakSelf() { return std::static_pointer_cast<Piece>(shared_from_this()); }

void Piece::unlock() {
    // A repeated call returns here, so a piece runs a single chain and the model is told once.
    if (unlocking_) return;
    unlocking_ = true;
    toFront();
    if (auto c = cover()) c->alpha = 1;
    puzzle_model().unlock(id_);

    flyPetal(1, nullptr);
    auto self = weakSelf();
    eng::TransitionParams shrink;
    shrink.values = {{eng::Prop::XScale, 0.8f}, {eng::Prop::YScale, 0.8f}};
    shrink.time = kShrinkTime;
    shrink.easing = eng::Easing::OutBack;
    shrink.onComplete = [self] {
        if (auto p = self.lock()) p->burst();
    };
    eng::transitions().to(shared_from_this(), shrink);
}

// Flies one petal at a time: each completion hands its petal back for removal and starts the next.
// i runs from 1 to 8, and the call with 9 only removes the last petal. Eight flights of 100 ms
// fill the 800 ms of the shrink.
void Piece::flyPetal(int i, std::shared_ptr<eng::DisplayObject> previous) {
    auto layer = petals();
    if (!layer) return;
    if (previous) previous->removeSelf();
    if (i > kPetals) return;
    static const float corners[4][2] = {{100, 100}, {-100, -100}, {100, -100}, {-100, 100}};
    // Calls 1 to 4 take the corners at index 1, 2, 3 and 0, and calls 5 to 8 repeat that round.
    const float* corner = corners[i % 4];
    auto petal = eng::ImageObject::create(piece::kPetalImage);
    petal->setAnchor(0.5f, 0.5f);
    petal->x = corner[0];
    petal->y = corner[1];
    layer->insert(petal);

    auto self = weakSelf();
    std::weak_ptr<eng::DisplayObject> weakPetal = petal;
    eng::TransitionParams fly;
    fly.values = {{eng::Prop::X, 0}, {eng::Prop::Y, 0}, {eng::Prop::Rotation, 180}, {eng::Prop::Alpha, 0}};
    fly.time = kPetalTime;
    fly.onComplete = [self, i, weakPetal] {
        if (auto p = self.lock()) p->flyPetal(i + 1, weakPetal.lock());
    };
    eng::transitions().to(petal, fly);
}

void Piece::burst() {
    if (auto c = cover()) c->alpha = 0;
    if (auto layer = stars()) {
        auto emitter = eng::ParticleEmitter::create(piece::kStarBurst);
        emitter->x = emitter->y = 0;
        layer->insert(emitter);
        emitter->attachToLoop();
    }
    auto self = weakSelf();
    eng::TransitionParams grow;
    grow.values = {{eng::Prop::XScale, 1.1f}, {eng::Prop::YScale, 1.1f}};
    grow.time = kGrowTime;
    grow.easing = eng::Easing::OutBack;
    grow.onComplete = [self] {
        // The hold is a timer, not a transition, so destroy() does not cancel it. The isRemoved()
        // check keeps a piece that is still referenced but already off the display from rising.
        eng::timers().performWithDelay(kHold, [self](const eng::TimerEvent&) {
            if (auto p = self.lock(); p && !p->isRemoved()) p->rise();
        });
    };
    eng::transitions().to(shared_from_this(), grow);
}

void Piece::rise() {
    if (auto layer = stars()) {
        eng::transitions().to(layer, fadeOutAndRemove(layer, kStarFade));
    }
    if (auto c = cover()) {
        eng::TransitionParams whiten;
        whiten.values = {{eng::Prop::Alpha, 1}};
        whiten.time = kRiseTime;
        eng::transitions().to(c, whiten);
    }
    auto self = weakSelf();
    eng::TransitionParams up;
    // The target is relative to where the piece stands now: from y 200 it goes to -100.
    up.values = {{eng::Prop::Y, y - kRise}};
    up.time = kRiseTime;
    up.onComplete = [self] {
        auto p = self.lock();
        if (!p) return;
        // The event goes out before destroy(), and p keeps the piece alive through both calls even
        // if a listener drops it.
        pieceModule().dispatchEvent(Event(piece::kUnlockFinish, {{"id", p->id()}}));
        p->destroy();
    };
    eng::transitions().to(shared_from_this(), up);
}

void Piece::destroy() {
    eng::transitions().cancelObject(this);
    removeSelf();
}
