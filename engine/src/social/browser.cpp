// Opening addresses outside the app: the system browser in a window, a following stand-in headless.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>

#include "eng/address.h"
#include "eng/app.h"
#include "eng/app_events.h"
#include "eng/http.h"
#include "eng/log.h"
#include "eng/social.h"
#include "eng/storage.h"
#include "eng/timers.h"
#include "native_ui/in_window.h"

extern char** environ;

namespace eng {

namespace {
constexpr int kMaxHops = 10;
const char* const kIncomingFile = "incoming-urls";
constexpr int64_t kMaxRefreshSeconds = 600;
constexpr int kMaxIncoming = 16;  // addresses taken from the file at one reading
constexpr size_t kMaxIncomingLine = 4096;
constexpr size_t kMaxIncomingFileBytes = 1024 * 1024;

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string unescapeHtml(std::string s) {
    const std::pair<const char*, const char*> entities[] = {{"&amp;", "&"}, {"&quot;", "\""}, {"&#39;", "'"},
                                                            {"&lt;", "<"}, {"&gt;", ">"}};
    for (auto [from, to] : entities)
        for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += std::char_traits<char>::length(to))
            s.replace(p, std::char_traits<char>::length(from), to);
    return s;
}

// The delay and address of a page's <meta http-equiv="refresh" content="N;url=...">, if it has one.
bool metaRefresh(const std::string& html, int64_t& seconds, std::string& target) {
    std::string low = lower(html.substr(0, 64 * 1024));
    size_t meta = low.find("http-equiv=\"refresh\"");
    if (meta == std::string::npos) return false;
    size_t start = low.rfind('<', meta), end = low.find('>', meta);
    if (start == std::string::npos || end == std::string::npos) return false;
    size_t content = low.find("content=\"", start);
    if (content == std::string::npos || content > end) return false;
    content += 9;
    size_t close = low.find('"', content);
    if (close == std::string::npos) return false;
    std::string value = html.substr(content, close - content);
    size_t semi = value.find(';');
    seconds = std::clamp<int64_t>(std::atoll(value.substr(0, semi).c_str()), 0, kMaxRefreshSeconds);
    if (semi == std::string::npos) return false;
    std::string rest = value.substr(semi + 1);
    size_t eq = lower(rest).find("url=");
    if (eq == std::string::npos) return false;
    target = unescapeHtml(rest.substr(eq + 4));
    return !target.empty();
}

std::string headerValue(const HttpResponse& reply, const std::string& name) {
    for (const auto& [key, value] : reply.headers)
        if (lower(key) == name) return value;
    return {};
}

class DesktopBrowser : public Browser {
public:
    void open(const std::string& url) override {
        // Web pages, the stores and LINE leave the app; anything else (javascript:, file:, smb:,
        // our own scheme from an advert's page, which is no reward return) is refused.
        if (!mayOpenOutside(url)) {
            warnOnce("browser-refused:" + url.substr(0, 200),
                     "browser: not opened outside the app: " + url.substr(0, 200));
            return;
        }
        appEvents().openUrl(url);  // every address opened outside is recorded
        if (detail::inWindow()) {
            launchSystemBrowser(url);
            watchIncoming();
            return;
        }
        if (follow_ && isWebAddress(url)) visit(url, 0);
    }

    // Addresses of our scheme the desktop handed over (scripts/open-url.sh appends them, one a line,
    // to "incoming-urls" in the temporary folder): each becomes the app's "opened through an
    // address" event. Checked twice a second once the game has sent the player to the browser.
    void watchIncoming() {
        if (timers().isActive(inbox_)) return;
        inbox_ = timers().performWithDelay(500, [this](const TimerEvent&) { readIncoming(); }, 0);
    }

    void readIncoming() {
        auto file = storage().path(kIncomingFile, Folder::Temporary);
        auto taken = file;
        taken += ".reading";
        std::error_code ec;
        std::filesystem::rename(file, taken, ec);  // later addresses go to a fresh file
        if (ec) return;
        std::string text = readFile(taken, kMaxIncomingFileBytes).value_or(std::string());
        std::filesystem::remove(taken, ec);
        size_t start = 0, dropped = 0;
        for (int count = 0; start < text.size(); ++count) {
            size_t end = text.find('\n', start);
            std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            start = end == std::string::npos ? text.size() : end + 1;
            if (count < kMaxIncoming && line.size() <= kMaxIncomingLine && line.rfind(scheme_ + "://", 0) == 0) {
                app().openedThroughUrl(line);
            } else if (!line.empty()) {
                if (dropped++ == 0)
                    logWarning("browser: dropped an incoming address that is not ours, too long or over the " +
                               std::to_string(kMaxIncoming) + " a read: " + line.substr(0, 200));
            }
        }
        if (dropped > 1) logWarning("browser: dropped " + std::to_string(dropped) + " incoming addresses in all");
    }

    void reset() {
        timers().cancel(inbox_);
        appEvents().clearOpenedUrls();
        follow_ = true;
        scheme_ = "bloomreap";
        ++generation_;
    }

    bool follow_ = true;
    std::string scheme_ = "bloomreap";

private:
    // No shell: the address is one argument of xdg-open, whatever it holds.
    void launchSystemBrowser(const std::string& url) {
        pid_t pid = 0;
        std::string program = "xdg-open";
        char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
        if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
            logWarning("browser: cannot start xdg-open");
            return;
        }
        // Reap it later so it never lingers as a zombie.
        timers().performWithDelay(
            1000,
            [pid](const TimerEvent& e) {
                int status = 0;
                if (waitpid(pid, &status, WNOHANG) != 0) timers().cancel(e.source);
            },
            60);
    }

    void visit(const std::string& url, int hops) {
        if (hops >= kMaxHops) return;
        uint64_t generation = generation_;
        HttpRequest request;
        request.url = url;
        request.followRedirects = false;
        request.bodyKind = HttpBodyKind::Page;
        request.timeoutMs = kPageTimeoutMs;
        http().request(request, [this, hops, generation](const HttpResponse& reply) {
            if (generation != generation_ || reply.isError) return;
            std::string next;
            int64_t delay = 0;
            if (reply.status >= 300 && reply.status < 400) next = headerValue(reply, "location");
            else if (reply.status == 200 && !metaRefresh(reply.response, delay, next)) return;
            if (next.empty()) return;
            if (!isWebAddress(next) && next.rfind(scheme_ + "://", 0) != 0) return;
            timers().performWithDelay(delay * 1000, [this, next, hops, generation](const TimerEvent&) {
                if (generation != generation_) return;
                if (next.rfind(scheme_ + "://", 0) == 0) app().openedThroughUrl(next);
                else visit(next, hops + 1);
            });
        });
    }

    uint64_t generation_ = 0;
    TimerHandle inbox_;
};

std::unique_ptr<Browser>& slot() {
    static std::unique_ptr<Browser> b = std::make_unique<DesktopBrowser>();
    return b;
}
DesktopBrowser* standIn() { return dynamic_cast<DesktopBrowser*>(slot().get()); }
} // namespace

Browser& browser() { return *slot(); }
void setBrowser(std::unique_ptr<Browser> b) {
    if (b) slot() = std::move(b);
}

namespace browserStandIn {
void setFollowPages(bool follow) {
    if (auto b = standIn()) b->follow_ = follow;
}
void setAppScheme(const std::string& scheme) {
    if (auto b = standIn()) b->scheme_ = scheme;
}
void reset() {
    if (auto b = standIn()) b->reset();
}
} // namespace browserStandIn

} // namespace eng
