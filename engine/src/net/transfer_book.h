#pragma once
// The bookkeeping both HTTP backends (libcurl on the desktop, fetch in the browser) share: the
// transfers in flight by id, the finished ones whose listeners run at the next poll in the order they
// finished, and what the public calls read of them. A backend's Transfer has `id`, `listener` and
// `started`; the backend itself starts transfers and stops the ones it is told to abort.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include "eng/http.h"

namespace eng::detail {

template <class Transfer>
struct TransferBook {
    uint64_t nextId = 1;
    std::map<uint64_t, std::unique_ptr<Transfer>> running;
    struct Finished {
        std::unique_ptr<Transfer> transfer;
        HttpResponse response;
        uint64_t sequence;
    };
    std::deque<Finished> finished;
    uint64_t nextSequence = 1;
    bool dispatching = false;

    void finish(std::unique_ptr<Transfer> transfer, HttpResponse response) {
        finished.push_back({std::move(transfer), std::move(response), nextSequence++});
    }

    void dispatch() {
        if (dispatching) return;  // a listener calling poll() again
        dispatching = true;
        // Only what finished before this call: whatever a listener starts waits for the next frame.
        const uint64_t cutoff = nextSequence;
        while (!finished.empty() && finished.front().sequence < cutoff) {
            Finished entry = std::move(finished.front());
            finished.pop_front();
            if (entry.transfer->listener) entry.transfer->listener(entry.response);
        }
        dispatching = false;
    }

    // Drops one transfer, in flight (`abort` stops the backend's work on it) or waiting for dispatch.
    template <class Abort>
    bool cancel(uint64_t id, Abort abort) {
        if (auto it = running.find(id); it != running.end()) {
            abort(*it->second);
            running.erase(it);
            return true;
        }
        for (auto it = finished.begin(); it != finished.end(); ++it) {
            if (it->transfer->id == id) {
                finished.erase(it);
                return true;
            }
        }
        return false;
    }

    template <class Abort>
    void cancelAll(Abort abort) {
        for (auto& [id, transfer] : running) abort(*transfer);
        running.clear();
        finished.clear();
    }

    size_t pending() const { return running.size() + finished.size(); }

    int64_t newestPendingAgeMs() const {
        if (running.empty()) return -1;
        auto newest = running.rbegin()->second->started;  // ids grow with time
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - newest).count();
    }
};

} // namespace eng::detail
