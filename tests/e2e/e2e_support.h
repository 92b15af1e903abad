/*
 * Starts the game and the server as child processes and gathers what they leave behind. runGame
 * points the game at a TempDir, waits on a Child, then reads the output files and the JSON dump
 * into a GameRun, whose tree eachNode and visibleImages search. ServerProcess keeps its Child
 * running across several game runs and takes its address from the child's output. Cleanup rests on
 * destructors, so a TempDir must be declared before whatever runs inside it.
 */
#pragma once
// Running bloomreap and bloomreap-server as child processes, with a temporary folder per test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "eng/json.h"
#include "eng/storage.h"

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

inline fs::path gameBinary() { return fs::path(BLOOMREAP_BINARY_DIR) / "game" / "bloomreap"; }
inline fs::path serverBinary() { return fs::path(BLOOMREAP_BINARY_DIR) / "server" / "bloomreap-server"; }

// A missing file and an empty one both read as "", which lets callers poll for output that has not
// been written yet.
inline std::string readAll(const fs::path& path) { return eng::readFile(path).value_or(""); }

class TempDir {
public:
    TempDir() {
        // mkdtemp writes the unique name over the X's, so this has to be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/bloomreap-e2e-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempDir() {
        // With an error code remove_all reports failure there instead of throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// A child process with its standard output and error in files.
class Child {
public:
    Child(const std::vector<std::string>& args, const fs::path& out, const fs::path& err) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Files, unlike pipes, cannot fill up and block the child while nobody reads. O_TRUNC
        // drops the output of an earlier run in the same folder.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> argv;
        // The pointers borrow the strings in args, which outlive the spawn call; the list must end
        // with a null.
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() { stop(); }
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // The exit code, or nothing when it did not end within the time (it is then killed).
    std::optional<int> wait(std::chrono::milliseconds limit) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0) {
            int status = 0;
            pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                // The process is reaped here, so its number may be reused; -1 keeps stop() from
                // signalling a stranger.
                pid_ = -1;
                // Death by signal becomes 128 plus its number, as in a shell: SIGABRT (6) gives
                // 134.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() > deadline) {
                stop();
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        // Up to 200 rounds of 10 ms give the child about 2 seconds to end on SIGTERM before it is
        // killed.
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// exitCode stays -1 when the game did not start or ran out of time. dump is a default value when
// its file is missing or does not parse, so test is_object() first.
struct GameRun {
    int exitCode = -1;
    std::string stdoutText, stderrText;
    eng::Json dump;
};

// Runs the game headless (or in a window when windowed) for `seconds` of its own time.
inline GameRun runGame(const TempDir& dir, const std::string& server, double seconds,
                       std::vector<std::string> extra = {}, bool windowed = false) {
    std::vector<std::string> args = {gameBinary().string(),
                                     "--documents", (dir / "documents").string(),
                                     "--temporary", (dir / "temporary").string(),
                                     "--server", server,
                                     "--run-for", std::to_string(seconds),
                                     "--dump", (dir / "dump.json").string()};
    // Position 0 must remain the program path, so the flag goes in right after it.
    if (!windowed) args.insert(args.begin() + 1, "--headless");
    args.insert(args.end(), extra.begin(), extra.end());
    std::error_code ec;
    // Tests run the game repeatedly in one folder; an old dump would pass for this run's if the
    // game ended before writing its own.
    fs::remove(dir / "dump.json", ec);
    GameRun run;
    Child child(args, dir / "game.out", dir / "game.err");
    EXPECT_TRUE(child.started()) << gameBinary();
    // This limit is wall-clock time, while --run-for counts the game's own.
    auto code = child.wait(std::chrono::seconds(120));
    EXPECT_TRUE(code.has_value()) << "the game did not end in time";
    run.exitCode = code.value_or(-1);
    run.stdoutText = readAll(dir / "game.out");
    run.stderrText = readAll(dir / "game.err");
    run.dump = eng::parseJson(readAll(dir / "dump.json")).value_or(eng::Json());
    return run;
}

// Every node of the dumped display tree, depth first.
inline void eachNode(const eng::Json& node, const std::function<void(const eng::Json&)>& visit) {
    if (!node.is_object()) return;
    visit(node);
    if (auto it = node.find("children"); it != node.end() && it->is_array())
        for (const auto& child : *it) eachNode(child, visit);
}

inline std::vector<eng::Json> visibleImages(const eng::Json& dump, const std::string& path) {
    std::vector<eng::Json> found;
    std::function<void(const eng::Json&, bool)> walk = [&](const eng::Json& node, bool visible) {
        if (!node.is_object()) return;
        // Hiding is inherited: an image with alpha 1 under a parent with alpha 0 is not found.
        // Missing keys count as visible and opaque.
        bool shown = visible && node.value("visible", true) && node.value("alpha", 1.0) > 0;
        if (shown && node.value("kind", "") == "image" && node.value("image", "") == path) found.push_back(node);
        if (auto it = node.find("children"); it != node.end() && it->is_array())
            for (const auto& child : *it) walk(child, shown);
    };
    walk(dump.value("tree", eng::Json()), true);
    return found;
}

// The server's base address is the first line it prints.
class ServerProcess {
public:
    explicit ServerProcess(const fs::path& data) : data_(data) {}
    // extraArgs go after the port and data folder ("--config", FILE ...).
    bool start(std::string* why, const std::vector<std::string>& extraArgs = {}) {
        if (!fs::exists(serverBinary())) {
            *why = "bloomreap-server is not built yet (" + serverBinary().string() + ")";
            return false;
        }
        fs::create_directories(data_);
        // Port 0 lets the system pick a free port, which is why the address has to be read back
        // from the output.
        std::vector<std::string> args{serverBinary().string(), "--port", "0", "--data", data_.string()};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        child_.emplace(args, data_ / "server.out", data_ / "server.err");
        for (int i = 0; i < 500; ++i) {
            std::string out = readAll(data_ / "server.out");
            // Waiting for the newline avoids taking a half-written line for the address. The loop
            // allows about 5 seconds.
            if (auto end = out.find('\n'); end != std::string::npos) {
                base_ = out.substr(0, end);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        *why = "bloomreap-server printed no address: " + readAll(data_ / "server.err");
        return false;
    }
    // Destroying the Child ends the process and waits for it. base() keeps the old address, which
    // a test can use as a server that is down.
    void stop() { child_.reset(); }
    const std::string& base() const { return base_; }

private:
    fs::path data_;
    std::optional<Child> child_;
    std::string base_;
};

} // namespace e2e
