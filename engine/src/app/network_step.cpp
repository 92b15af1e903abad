/*
 * Keeps one running sum of fruitless real waiting: a call adds at most one 50 ms slice, and twenty
 * silent slices in a row use up the budget.
 */
#include "app/network_step.h"

#include "eng/http.h"

namespace eng::network_step {

namespace {
constexpr int kWaitPerFrameMs = 50;
constexpr int kIdleBudgetMs = 1000;
int idleSpentMs = 0;
size_t lastPending = 0;
} // namespace

void waitBeforeAdvance() {
    Http& h = http();
    size_t pending = h.pending();
    if (pending == 0) {
        idleSpentMs = 0;
        lastPending = 0;
        return;
    }
    if (pending > lastPending) idleSpentMs = 0;  // a new request gets its own budget
    // Stored when the count falls too, so after a drop from 3 to 1 a rise to 2 still counts as
    // new.
    lastPending = pending;
    if (idleSpentMs >= kIdleBudgetMs) return;
    if (h.waitForActivity(kWaitPerFrameMs)) {
        idleSpentMs = 0;
    } else {
        idleSpentMs += kWaitPerFrameMs;
    }
}

void reset() {
    idleSpentMs = 0;
    lastPending = 0;
}

} // namespace eng::network_step
