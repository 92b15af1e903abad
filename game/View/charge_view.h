#pragma once
// The gathering field's display: flowers drifting and bouncing between four invisible walls under
// the engine's physics (no gravity, full bounce), the refill, cap, review and share buttons, and
// the counters of gathered flowers and held hearts. A touch lifted over a flower becomes
// "charge_view-touchEventListener"; remove plays the collect animation; the flowers on the field
// follow the flower model's count.
#include <map>
#include <memory>
#include <string>

#include "Module/number/number.h"
#include "Module/object/scene_base.h"
#include "eng/display_object.h"

class ChargeView : public ViewBase {
public:
    static constexpr const char* kCreateFinish = "charge_view-create-finish";
    static constexpr const char* kTapEvent = "charge_view-tapEventListener";        // value = the button
    static constexpr const char* kTouchEvent = "charge_view-touchEventListener";    // target = the flower
    static constexpr const char* kChangeStatusFinish = "charge_view-changeStatus-finish";
    static constexpr const char* kCreatePotion = "charge_view-createPotion";
    static constexpr const char* kCreatePotions = "charge_view-createPotions";
    static constexpr const char* kRemove = "charge_view-remove";

    static constexpr float kWallThickness = 10;
    static constexpr int kFlowerKinds = 6;
    static constexpr float kFlowerSpread = 100;  // flowers start within this of the centre
    static constexpr int kForceSteps = 6;        // force components are c x 1000 with |c| <= 6
    static constexpr float kForceUnit = 1000;

    ~ChargeView() override { *alive_ = false; }

    // Builds the screen when no group exists; returns the group (nothing when it existed already).
    std::shared_ptr<eng::Group> create();
    // Stops the physics and the model listeners, cancels the "charge" transitions, removes the group.
    void destroy();
    // The collect animation of a flower ("charge_view-remove" when it ends).
    void remove(const std::shared_ptr<eng::DisplayObject>& flower);
    // Redraws the gathered-flower counter (0 when no number is given).
    void update(const eng::Json& n);
    // Redraws the heart counter when a number is given.
    void updateItem(const eng::Json& n);
    // Hides the cap buttons already used ("charge_view-changeStatus-finish").
    void changeStatus();

    // The flowers on the field by identity, and the controls by name (for the scene and tests).
    const std::map<std::string, std::weak_ptr<eng::DisplayObject>>& potion() const { return potion_; }
    std::shared_ptr<eng::DisplayObject> control(const std::string& name) const;
    float footerY() const;

private:
    // `modelHundler`: the listener on melo, the flower model and the item model.
    void modelHandler(const Event& event);
    void createPotions(int count);
    void createPotion();
    void clearPotions();
    bool touchEventListener(const std::shared_ptr<eng::DisplayObject>& flower, int phase);
    bool tapEventListener(const std::string& value);
    std::shared_ptr<eng::DisplayObject> tapArea(const std::string& value, float cx, float cy, float w, float h);
    std::shared_ptr<eng::DisplayObject> picture(const std::string& path, float cx, float cy);
    void addWall(float x, float y, float w, float h);

    std::weak_ptr<eng::Group> contents_;
    std::shared_ptr<NumberImage> point_, item_;
    std::map<std::string, std::weak_ptr<eng::DisplayObject>> potion_;
    std::map<std::string, std::weak_ptr<eng::DisplayObject>> controls_;
    // Collect animations outlive the screen; their end is announced only while the view object exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

ChargeView& charge_view();
