#pragma once
// Runs window tests on a private X server: starts Xvfb on a free display, points DISPLAY at it for
// the lifetime of the object, and stops the server afterwards. Usable from any test folder:
//
//   XvfbDisplay x;
//   if (!x.ok()) GTEST_SKIP() << x.why();
//   ... open a window, render, take a screenshot ...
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
        int fds[2];
        if (::pipe(fds) != 0) {
            why_ = "no pipe for Xvfb";
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            // -displayfd: the server picks a free display number and writes it to the pipe.
            ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
                    "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        char buf[32] = {0};
        ssize_t n = ::read(fds[0], buf, sizeof buf - 1);
        ::close(fds[0]);
        if (pid_ < 0 || n <= 0) {
            why_ = "Xvfb did not start";
            return;
        }
        display_ = ":" + std::string(buf, static_cast<size_t>(n)).substr(0, std::string(buf).find('\n'));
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
    pid_t pid_ = -1;
    bool ok_ = false;
    std::string why_, display_, oldDisplay_;
};
