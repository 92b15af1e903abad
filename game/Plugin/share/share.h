#pragma once
// Sharing: `share` posts a message with a link and a picture to a social service — straight to
// Twitter (the system share sheet on Android), straight to LINE, or after asking the player which —
// filling in the message and link from the server's share data (`__share_data`). It also keeps the
// once-a-day share chance in the save file. The global event object `line` announces a finished
// LINE share ("line-post-finish"), judged by the player coming back more than 10 s after leaving.
//
// Options are an open record (type, message, stage, name, rarity, image {filename, dir}, url,
// service, fever, recover, tags). The listener receives the share result: name "popup",
// type "social", action "sent" / "cancelled" / "failed".
#include <functional>
#include <optional>
#include <string>

#include "Module/object/lifetime.h"
#include "Module/object/object.h"
#include "eng/json.h"
#include "eng/timers.h"

using ShareListener = std::function<void(const Event& result)>;

class Share {
public:
    static constexpr int64_t kLineFinishSeconds = 10;
    static constexpr int64_t kStopWatchingMs = 2000;

    Share();
    ~Share();

    // The plain module's post: opens the platform's social-sharing popup and logs "share".
    void _post(const eng::Json& options, ShareListener listener = {});
    // Asks the player for the service (Twitter or other SNS / LINE / back), then shares.
    void post(const eng::Json& options, ShareListener listener = {});
    void twitter(const eng::Json& options, ShareListener listener = {});
    void line(const eng::Json& options, ShareListener listener = {});
    // Today becomes the day of the daily share; today's chance closes.
    void save();
    // Opens the daily chance on a new day: 0 when it did, -1 otherwise.
    int check();

    // The options with the message and link prepared from the server's share data.
    eng::Json prepareMessage(const eng::Json& options) const;
    // The LINE address for a prepared message and link on this platform and OS version.
    static std::string lineAddress(const std::string& message, const std::string& link);

    bool line_share_tap() const { return line_share_tap_; }
    bool isWatching() const { return appListener_ != 0; }
    const std::string& default_service() const;

private:
    void watchAppEvents();
    void stopWatching();
    void openLine(const eng::Json& prepared);
    void postTwitter(eng::Json prepared);
    void finishLine();

    eng::Json current_ = eng::Json::object();
    ShareListener listener_;
    bool line_share_tap_ = false;
    std::optional<int64_t> suspendedAt_;
    int appListener_ = 0;
    eng::TimerHandle stopTimer_;
    Lifetime life_;  // the `line` subscription and the stop timer
};

Share& share();
// The global `line` object: kLinePostFinish when a LINE share counts as done.
inline constexpr const char* kLinePostFinish = "line-post-finish";
EventObject& line();
// Names the `line` object among the app-wide objects (AppObject<EventObject, LineObject>).
struct LineObject {};
