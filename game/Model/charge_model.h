#pragma once
// The flower stock of the gathering field: how many flowers lie there, how many it holds at most,
// and their regrowth of one flower every 8 seconds, both while the field is open (a one-second tick)
// and, by a catch-up at every entry, for the time it was closed. Collecting a flower is done by the
// gathering screen, which lowers potionNum and saves "potion" itself.
#include "Module/object/object.h"
#include "eng/timers.h"

class ChargeModel : public EventObject {
public:
    // Each with potionNum.
    static constexpr const char* kInitFinish = "charge_model-init-finish";
    static constexpr const char* kFullChargeFinish = "charge_model-fullCharge-finish";
    static constexpr const char* kRegrowFinish = "charge_model-startTimerListener-finish";

    ~ChargeModel() override { stopTimer(); }

    static constexpr int kRegrowSeconds = 8;
    static constexpr int kDefaultLimit = 20;

    int potionLimit = kDefaultLimit;
    int potionNum = kDefaultLimit;
    // True from startTimer until the tick stops itself at the cap or init runs.
    bool timer = false;
    // The running tick; empty while none runs.
    eng::TimerHandle event;

    // reload, the catch-up since the last collection ("charge_model-init-finish"), timer := false.
    void init();
    // potionLimit from the save key when present; potionNum from "potion", else potionLimit.
    void reload();
    // Starts the regrowth tick unless one runs or timer is still set.
    void startTimer();
    // Cancels the tick; timer keeps its value.
    void stopTimer();
    // Seconds until the field is full.
    int getRecoverTime() const;
    // A full field ("charge_model-fullCharge-finish").
    void fullCharge();
    // Writes potionNum under "potion".
    void savePotion();

private:
    void tick(int count);
    void announce(const char* name);
};

ChargeModel& charge_model();
