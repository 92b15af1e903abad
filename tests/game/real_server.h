#pragma once
// The real bloomreap-server on a loopback port picked at run time, with its SQLite file in a private
// folder, for the tests of the item model, the journal and the gathering screen.
#include <gtest/gtest.h>

#include "../e2e/e2e_support.h"
#include "Model/user_model.h"
#include "Module/main_config/main_config.h"
#include "Module/network/fnetwork.h"
#include "net_support.h"

class RealServer {
public:
    RealServer() : process_(dir_ / "server") {}
    // False (with the reason) when the server is not built or does not start.
    bool start(std::string* why) { return process_.start(why); }
    const std::string& base() const { return process_.base(); }
    void stop() { process_.stop(); }

private:
    e2e::TempDir dir_;
    e2e::ServerProcess process_;
};

// Registers a fresh account through the account model; userInfoData then holds its id, token and
// hearts. False when no reply came.
inline bool registerAccount() {
    bool done = false;
    Listener listener = makeListener([&](const Event& e) {
        if (e.name == "user_model-initListener") done = true;
    });
    auto subscription = user_model().addEventListener(listener);
    user_model().register_();
    runFrames(10000, [&] { return done; });
    return done;
}
