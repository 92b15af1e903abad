#pragma once
// The review prompt: a picture served by the game server with a close button and a tap area that
// leads on to the store. The gathering screen hosts it, decides when it shows and grants the
// reward when the player comes back from the store. Never shown while `__isDeveloped` is set.
#include <functional>
#include <memory>

#include "Module/object/lifetime.h"
#include "Module/object/object.h"
#include "eng/display_object.h"

// Set while the player is away on the review page (not saved).
extern bool is_review;

class Review : public EventObject {
public:
    static constexpr const char* kShow = "review-show";
    static constexpr const char* kTapEvent = "review-tapEventListener";  // value "review" or "close"
    static constexpr const char* kRemove = "review-remove";

    // The picture's size as the server draws it; the layout uses it until the picture has arrived.
    static constexpr float kPictureWidth = 560, kPictureHeight = 640;
    static constexpr int64_t kShowTime = 300, kRemoveTime = 230;

    // Starts fetching the picture, marks the prompt prepared, then runs the callback.
    void prepare(std::function<void()> callback = {});
    // Shows the prompt ("review-show" once it has grown in); nothing while it is up or while
    // `__isDeveloped` is set. Prepares first when needed.
    void show();
    // When the prompt is up: "review-remove" at once, then it fades out and goes. Always true.
    bool remove();

    bool isPrepared() const { return prepared_; }
    bool isShown() const { return static_cast<bool>(group_.lock()); }
    std::shared_ptr<eng::Group> group() const { return group_.lock(); }
    // The picture's address: the server's base followed by "/assets/review.jpg".
    static std::string pictureUrl();

    // Forgets the prepared flag and any prompt (tests).
    void reset();

private:
    void tapped(const char* value);
    bool prepared_ = false;
    std::weak_ptr<eng::Group> group_;
    Lifetime life_;
};

Review& review();
