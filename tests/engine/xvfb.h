#pragma once
// Runs window tests on a private X server: starts Xvfb on a free display, points DISPLAY at it for
// the lifetime of the object, and stops the server afterwards. Usable from any test folder:
//
//   XvfbDisplay x;
//   if (!x.ok()) GTEST_SKIP() << x.why();
//   ... open a window, render, take a screenshot ...
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

class XvfbDisplay {
public:
    explicit XvfbDisplay(const std::string& screen = "720x1280x24") {
        if (const char* old = std::getenv("DISPLAY")) oldDisplay_ = old;
        if (::access("/usr/bin/Xvfb", X_OK) != 0) {
            why_ = "Xvfb is not installed (apt-get install xvfb)";
            return;
        }
        // Xvfb servers started at the same moment by parallel tests can race for one display number;
        // the loser exits, so a few tries are allowed.
        std::string number;
        for (int attempt = 0; attempt < 8 && number.empty(); ++attempt) {
            if (attempt > 0) ::usleep(static_cast<useconds_t>(50000 + 37000 * attempt + ::getpid() % 50000));
            number = startServer(screen);
        }
        if (number.empty()) {
            why_ = "Xvfb did not start";
            return;
        }
        display_ = ":" + number;
        ::setenv("DISPLAY", display_.c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        ok_ = true;
    }
    ~XvfbDisplay() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (oldDisplay_.empty()) ::unsetenv("DISPLAY");
        else ::setenv("DISPLAY", oldDisplay_.c_str(), 1);
        ::unsetenv("SDL_VIDEODRIVER");
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool ok() const { return ok_; }
    const std::string& why() const { return why_; }
    const std::string& display() const { return display_; }

private:
    // Starts one server; its display number, or nothing when it did not come up.
    std::string startServer(const std::string& screen) {
        int fds[2];
        if (::pipe(fds) != 0) return {};
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            // -displayfd: the server picks a free display number and writes it to the pipe.
            ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
                    "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // Read up to the line end: Xvfb writes the number and the line end separately, and dies
        // if the pipe is closed between the two.
        std::string reply;
        char c = 0;
        while (pid > 0 && reply.size() < 16) {
            ssize_t n = ::read(fds[0], &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || c == '\n') break;
            reply.push_back(c);
        }
        ::close(fds[0]);
        std::string number = c == '\n' ? reply : std::string();
        if (number.empty()) {
            if (pid > 0) ::waitpid(pid, nullptr, 0);
            return {};
        }
        pid_ = pid;
        return number;
    }

    pid_t pid_ = -1;
    bool ok_ = false;
    std::string why_, display_, oldDisplay_;
};
