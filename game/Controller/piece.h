#pragma once
// One card of the puzzle board and its reveal: petals fly in while the card shrinks, a white cover
// flashes, stars burst, the card grows, then rises away fading to white and is removed. About 2.1 s.
// Every piece announces "piece-unlock-finish" on the module's one event object, pieceModule().
#include <memory>

#include "Module/object/object.h"
#include "eng/display_object.h"
#include "eng/image_object.h"
#include "eng/particles.h"

struct PieceRecord {
    int id = 1;           // the cell, 1-9
    bool unlock = false;  // already revealed
};

class Piece : public eng::Group {
public:
    // `new` of `piece`: a card centred on the piece's origin (it scales and moves about its centre).
    static std::shared_ptr<Piece> create(const PieceRecord& record);

    // Starts the reveal: marks the cell revealed at once and removes the piece when it ends.
    void unlock();
    void destroy();

    int id() const { return id_; }
    bool isUnlocking() const { return unlocking_; }
    std::shared_ptr<eng::ImageObject> card() const { return card_.lock(); }
    std::shared_ptr<eng::RectShape> cover() const { return cover_.lock(); }
    std::shared_ptr<eng::Group> petals() const { return petals_.lock(); }
    std::shared_ptr<eng::Group> stars() const { return stars_.lock(); }

    // Reveal timings, ms.
    static constexpr int kPetals = 8;
    static constexpr int64_t kPetalTime = 100;
    static constexpr int64_t kShrinkTime = 800;
    static constexpr int64_t kGrowTime = 300;
    static constexpr int64_t kHold = 500;
    static constexpr int64_t kStarFade = 300;
    static constexpr int64_t kRiseTime = 500;
    static constexpr float kRise = 300;
    static constexpr int64_t kRevealTime = kShrinkTime + kGrowTime + kHold + kRiseTime;

private:
    void flyPetal(int i, std::shared_ptr<eng::DisplayObject> previous);
    void burst();
    void rise();
    std::weak_ptr<Piece> weakSelf();

    int id_ = 1;
    bool unlocking_ = false;
    std::weak_ptr<eng::ImageObject> card_;
    std::weak_ptr<eng::RectShape> cover_;
    std::weak_ptr<eng::Group> petals_, stars_;
};

// The module object the home screen listens to for "piece-unlock-finish".
struct PieceModuleTag {};
EventObject& pieceModule();

namespace piece {
inline constexpr const char* kUnlockFinish = "piece-unlock-finish";
inline constexpr const char* kPetalImage = "Images/emitter/rose1.png";
inline constexpr const char* kStarBurst = "Json/im_seeing_stars.json";
// "Images/play/card/" + (cell mod 2) + ".png": odd cells card 1, even cells card 0.
std::string cardImage(int cell);
} // namespace piece
