// bloomreap-server: the game server. See server/README.md.
//
//   bloomreap-server [--host ADDR] [--port N] [--data DIR] [--db URL] [--config FILE]
//                    [--threads N] [--log FILE|-|off]
//   bloomreap-server --print-default-config
//   bloomreap-server admin set-tested UID on|off   [--data DIR] [--db URL] [--config FILE]
//   bloomreap-server admin show UID                [--data DIR] [--db URL]
//   bloomreap-server admin check-ledger            [--data DIR] [--db URL]
//
// The first line on standard output is the base address served, ending in "side/bloomreap/".
// SIGTERM or SIGINT: stop accepting, finish the requests in flight, exit 0.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "access_log.h"
#include "app.h"
#include "config.h"
#include "economy.h"
#include "fields.h"
#include "store.h"

namespace {

// parse fills db and log from data when they are not given. logSet is separate because an empty
// --log still counts as given. threads of 0 means the option was absent, since --threads accepts 1
// and up.
struct Args {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string data = "bloomreap-data";
    std::string db;
    std::string config;
    std::string play;  // --play DIR: the browser build (default: build/web/play beside the binary)
    std::string log;
    bool logSet = false;
    int threads = 0;
    bool printDefaults = false;
    std::vector<std::string> admin;  // "admin" and its words
};

// Exits with status 2, also for --help, where msg is null. Callers rely on it not returning: they
// use a parsed value right after the check that calls it.
[[noreturn]] void usage(const char* msg) {
    if (msg) std::fprintf(stderr, "bloomreap-server: %s\n", msg);
    std::fprintf(stderr,
                 "usage: bloomreap-server [--host ADDR] [--port N] [--data DIR] [--db URL] [--config FILE]\n"
                 "                        [--threads N] [--log FILE|-|off] [--play DIR]\n"
                 "       bloomreap-server --print-default-config\n"
                 "       bloomreap-server admin set-tested UID on|off [--data DIR] [--db URL]\n"
                 "       bloomreap-server admin show UID [--data DIR] [--db URL]\n"
                 "       bloomreap-server admin check-ledger [--data DIR] [--db URL]\n");
    std::exit(2);
}

int toInt(const std::string& s, int min, int max, const char* what) {
    auto v = br::parseInteger(s, min, max);
    if (!v) usage((std::string("bad ") + what + ": " + s).c_str());
    return static_cast<int>(*v);
}

// Reads left to right, so a repeated option keeps its last value.
Args parse(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        std::string k = argv[i];
        // Takes the next argument whatever it looks like and moves i past it: "--host --port"
        // makes the host "--port".
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage((k + " needs a value").c_str());
            return argv[++i];
        };
        if (k == "--host") a.host = value();
        else if (k == "--port") a.port = toInt(value(), 0, 65535, "port");
        else if (k == "--data") a.data = value();
        else if (k == "--db") a.db = value();
        else if (k == "--config") a.config = value();
        else if (k == "--play") a.play = value();
        else if (k == "--threads") a.threads = toInt(value(), 1, 4096, "thread count");
        else if (k == "--log") { a.log = value(); a.logSet = true; }
        else if (k == "--print-default-config") a.printDefaults = true;
        else if (k == "--help" || k == "-h") usage(nullptr);
        else if (k == "admin" || !a.admin.empty()) a.admin.push_back(k);
        else usage(("unknown argument " + k).c_str());
    }
    // Done after the loop because --data may follow the other options: "--data d" alone gives
    // "sqlite:d/bloomreap.sqlite3".
    if (a.db.empty()) a.db = "sqlite:" + (std::filesystem::path(a.data) / "bloomreap.sqlite3").string();
    if (!a.logSet) a.log = (std::filesystem::path(a.data) / "server.log").string();
    return a;
}

// Works on the store directly, without starting the server. w[0] is "admin" itself, so the sizes
// tested below count it: "admin set-tested 42 on" is four words.
int runAdmin(const Args& a, const br::Config& cfg) {
    const auto& w = a.admin;
    if (w.size() < 2) usage("admin needs a command");
    br::StoreOptions so;
    so.poolSize = 2;
    so.sqliteSync = cfg.sqliteSyncFull ? br::SqliteSync::Full : br::SqliteSync::Pipelined;
    auto store = br::openStore(a.db, so);
    br::Economy economy(*store, cfg);
    nlohmann::json out;
    if (w[1] == "set-tested" && w.size() == 4) {
        // Up to 2^53 a double holds each integer exactly, so an accepted uid survives JSON readers
        // that use doubles.
        auto uid = br::parseInteger(w[2], 1, int64_t{1} << 53);
        if (!uid || (w[3] != "on" && w[3] != "off")) usage("admin set-tested UID on|off");
        out = economy.setTested(*uid, w[3] == "on");
    } else if (w[1] == "show" && w.size() == 3) {
        auto uid = br::parseInteger(w[2], 1, int64_t{1} << 53);
        if (!uid) usage("admin show UID");
        out = economy.showAccount(*uid);
    } else if (w[1] == "check-ledger" && w.size() == 2) {
        out = economy.checkLedger();
    } else {
        usage("unknown admin command");
    }
    store->close();
    std::cout << out.dump(2) << std::endl;
    // A "result" key decides the exit status when present and must be the boolean true to give 0.
    // Otherwise "ok" decides, and its absence counts as failure.
    if (out.contains("result")) return out["result"] == true ? 0 : 1;
    return out.value("ok", false) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    Args args = parse(argc, argv);
    if (args.printDefaults) {
        std::cout << br::defaultConfigJson() << std::endl;
        return 0;
    }
    try {
        br::Config cfg = br::loadConfig(args.config);
        if (!args.admin.empty()) return runAdmin(args, cfg);

        // Signals are taken by one thread with sigwait; every other thread has them blocked.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGINT);
        // Threads inherit the mask of their creator, so this must precede whatever below may start
        // one; a thread without it could receive SIGTERM and let the default action end the
        // process.
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        // Writing to a connection the client has closed then fails with an error instead of
        // killing the process.
        signal(SIGPIPE, SIG_IGN);

        br::AccessLog log(args.log);
        br::StoreOptions so;
        so.poolSize = cfg.dbPoolSize;
        so.sqliteSync = cfg.sqliteSyncFull ? br::SqliteSync::Full : br::SqliteSync::Pipelined;
        auto store = br::openStore(args.db, so);
        br::AppOptions ao;
        ao.host = args.host;
        ao.port = args.port;
        ao.threads = args.threads;
        ao.playFolder = args.play;
        br::App app(cfg, *store, ao, log);
        app.bind();
        std::printf("%s\n", app.baseUrl().c_str());
        // Into a pipe or file stdout is buffered, and run() blocks: without the flush a parent
        // process would keep waiting for the line.
        std::fflush(stdout);
        log.note("serving " + store->describe() + " at " + app.baseUrl());

        // Detached because sigwait returns only on a signal; a join would hang if run() ended
        // without one.
        std::thread([&app, set] {
            int sig = 0;
            sigwait(&set, &sig);
            app.stop();
        }).detach();

        app.run();
        // Must wait for run() to return, as requests in flight may still use the database.
        store->close();
        if (auto stats = store->describeStats(); !stats.empty()) log.note(stats);
        if (auto times = app.describeStats(); !times.empty()) log.note(times);
        log.note("stopped");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bloomreap-server: %s\n", e.what());
        return 1;
    }
}
