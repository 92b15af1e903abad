/*
 * Keeps the flower count in potionNum, regrows it both for time spent away (init) and by a
 * one-second timer (tick), and saves each change before announcing it, so listeners find the save
 * file up to date.
 */
#include "Model/charge_model.h"

#include <algorithm>
#include <cmath>

#include "Controller/save.h"
#include "Module/object/app_object.h"
#include "eng/clock.h"

ChargeModel& charge_model() { return AppObject<ChargeModel>::get(); }

void ChargeModel::reload() {
    potionLimit = save::potionLimit();
    // No saved count means a full field.
    potionNum = save::potion().value_or(potionLimit);
}

void ChargeModel::init() {
    reload();
    if (auto since = save::recoveryTime()) {
        // Counted from the last collection every time, so each entry grants the whole time again
        // (within the cap). A clock set back adds nothing rather than taking flowers away.
        const double elapsed = std::max(0.0, static_cast<double>(eng::clock().epochSeconds() - *since));
        const double grown = std::floor(elapsed / kRegrowSeconds);
        // The cap never lowers a count already above the limit: with a limit of 10, 3 + 20 becomes
        // 10 while 12 stays 12.
        potionNum = static_cast<int>(std::min<double>(potionNum + grown, std::max(potionNum, potionLimit)));
    }
    savePotion();
    announce(ChargeModel::kInitFinish);
    timer = false;
}

void ChargeModel::startTimer() {
    if (event || timer) return;
    timer = true;
    event = eng::timers().performWithDelay(1000, [this](const eng::TimerEvent& e) { tick(e.count); }, 0);
}

void ChargeModel::tick(int count) {
    // Ticks come once a second, so every kRegrowSeconds-th one grows a flower. The tick after the
    // field fills stops the timer.
    if (potionNum < potionLimit && count % kRegrowSeconds == 0) {
        ++potionNum;
        savePotion();
        announce(ChargeModel::kRegrowFinish);
    } else if (potionNum >= potionLimit) {
        stopTimer();
        timer = false;
    }
}

// Leaves the timer flag alone; startTimer stays blocked until tick or init clears it.
void ChargeModel::stopTimer() {
    if (event) eng::timers().cancel(event);
    event = {};
}

int ChargeModel::getRecoverTime() const { return (potionLimit - potionNum) * kRegrowSeconds; }

void ChargeModel::fullCharge() {
    potionNum = potionLimit > 0 ? potionLimit : kDefaultLimit;
    savePotion();
    announce(ChargeModel::kFullChargeFinish);
}

void ChargeModel::savePotion() { save::setPotion(potionNum); }

void ChargeModel::announce(const char* name) { dispatchEvent(Event(name, {{"potionNum", potionNum}})); }
