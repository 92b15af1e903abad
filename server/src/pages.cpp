/*
 * Builds the server's web pages, adverts and two pictures as Page values that carry a status,
 * headers and a body; sending them is left to the caller. Names, links and offers come from the
 * JSON in cfg_.doc, with built-in texts where an optional entry is missing. A page is put together
 * as a string: head() supplies everything up to the end of the head element, and the method adds
 * the body, passing configured and caller-supplied text through htmlEscape. Methods that take a
 * request parameter as a pointer treat null as absent, and those that need it return early with
 * status 400. The video pages also draw fresh random text on each call and sign the link that
 * leads back into the game.
 */
#include "pages.h"

#include <cctype>

#include <crypto/crypto.h>

#include "fields.h"

namespace br {

// Works in one pass, so the ampersands it writes are not escaped again, but calling it twice on a
// text does so: "a&b" becomes "a&amp;b", then "a&amp;amp;b". Both kinds of quote are covered,
// which lets the result stand inside a quoted attribute as well as in text. UTF-8 bytes pass
// through unchanged.
std::string htmlEscape(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 16);
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

// Encodes byte by byte, so a UTF-8 character becomes several escapes: "é" (C3 A9) gives "%C3%A9".
// A space becomes "%20", not "+". The loop variable is unsigned because isalnum must not get a
// negative value and the shift below must yield an index from 0 to 15.
std::string urlEncode(std::string_view s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out.push_back(static_cast<char>(c));
        else {
            out.push_back('%');
            // High half first, then the low half: '/' is 0x2F, so hex[2] and hex[15] give "%2F".
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Leading slashes are dropped so that a link stays below the base's own folder: "side/bloomreap/"
// and "/sc.php" give "side/bloomreap/sc.php". The base must end in a slash, as none is put between
// the two.
std::string resolveUrl(const std::string& base, const std::string& url) {
    if (url.find("://") != std::string::npos) return url;
    std::string rel = url;
    while (!rel.empty() && rel.front() == '/') rel.erase(rel.begin());
    return base + rel;
}

// The hash covers session followed directly by solt, in that order, so the receiver can recompute
// it from the two values in the link. Neither is percent-encoded here: callers must pass text that
// needs no encoding, as video and videoEnd do with an alphanumeric session and a solt of lowercase
// letters and digits.
std::string rewardReturnAddress(const std::string& session, const std::string& solt) {
    return "bloomreap://reward?solt=" + solt + "&hash=" + crypto::sha256Hex(session + solt) + "&session=" + session;
}

namespace {
const char* kStyle = R"(<style>
body{margin:0;font-family:"Noto Sans CJK SC","PingFang SC",sans-serif;background:#fff6f0;color:#5a3a2e;text-align:center}
main{padding:24px 16px}h1{color:#e0607e;margin:.4em 0}a.button{display:inline-block;margin:10px;padding:12px 28px;
border-radius:24px;background:#e0607e;color:#fff;text-decoration:none;font-weight:bold}ul{list-style:none;padding:0}
li{margin:12px 0;padding:12px;border-radius:12px;background:#fff}small{color:#a08070}
</style>)";

// contains() has to come before the [] lookup, which on a constant object requires the key to
// exist. A name that is missing or not a string gives the fallback; an empty string is a valid
// name and is returned as it is.
std::string offerName(const nlohmann::json& offer, const std::string& fallback) {
    return offer.is_object() && offer.contains("name") && offer["name"].is_string() ? offer["name"].get<std::string>()
                                                                                    : fallback;
}
} // namespace

std::string Pages::appName() const {
    const auto& p = cfg_.doc["pages"];
    return p.contains("app_name") && p["app_name"].is_string() ? p["app_name"].get<std::string>() : "月影花环";
}

// The title is escaped here, but extraHead goes in as it stands, so a caller must escape any value
// it puts there. extraHead follows kStyle, which lets its rules override the shared ones of equal
// weight. The result stops after the head element: the caller opens the body and closes the html
// element.
std::string Pages::head(const std::string& title, const std::string& extraHead) const {
    return "<!doctype html>\n<html lang=\"zh\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>" +
           htmlEscape(title) + "</title>" + kStyle + extraHead + "</head>\n";
}

Page Pages::index() const {
    Page p;
    // Addresses are escaped after url() has built them, since the escaping belongs to the
    // attribute and not to the address. The other pages keep the same order.
    p.body = head(appName()) + "<body><main><h1>" + htmlEscape(appName()) +
             "</h1><p>bloomreap-server</p><ul>"
             "<li><a href=\"" + htmlEscape(url("sc.php")) + "\">sc.php</a></li>"
             "<li><a href=\"" + htmlEscape(url("store.php")) + "\">store.php</a></li>"
             "<li><a href=\"" + htmlEscape(url("scheme.php")) + "\">scheme.php</a></li>"
             "</ul></main></body></html>\n";
    return p;
}

Page Pages::sc() const {
    const auto& pages = cfg_.doc["pages"];
    // A missing store_url gives an empty link, while one that is present must be a string, because
    // value() throws on another type.
    std::string storeUrl = pages.value("store_url", std::string());
    std::string og = "<meta property=\"og:title\" content=\"" + htmlEscape(appName()) +
                     "\"><meta property=\"og:description\" content=\"收集花朵，陪她一点点长大。\">"
                     "<meta property=\"og:image\" content=\"" + htmlEscape(url("assets/review.jpg")) + "\">";
    Page p;
    p.body = head(appName(), og) + "<body><main><h1>" + htmlEscape(appName()) +
             "</h1><p>收集花朵，陪她一点点长大。<br>十一章的故事，等你来读。</p>"
             "<p><a class=\"button\" id=\"store\" href=\"" + htmlEscape(storeUrl) + "\">前往商店</a></p>"
             "<p><a id=\"open\" href=\"bloomreap://open\">已经安装了？打开游戏</a></p></main></body></html>\n";
    return p;
}

Page Pages::scheme() const {
    std::string storeUrl = cfg_.doc["pages"].value("store_url", std::string());
    Page p;
    // The script tries to open the game after 300 ms. The button carries the same address for
    // browsers that do not follow a custom scheme without a tap.
    p.body = head(appName()) +
             "<body><main><h1>" + htmlEscape(appName()) +
             "</h1><p>花又开满了！回到游戏继续收集吧。</p>"
             "<p><a class=\"button\" id=\"open\" href=\"bloomreap://open\">打开游戏</a></p>"
             "<p><a id=\"store\" href=\"" + htmlEscape(storeUrl) + "\">还没有安装？前往商店</a></p>"
             "<script>setTimeout(function(){location.href='bloomreap://open';},300);</script>"
             "</main></body></html>\n";
    return p;
}

Page Pages::store() const {
    std::string items;
    const auto& apps = cfg_.doc["pages"].value("more_apps", nlohmann::json::array());
    for (const auto& a : apps) {
        // Entries that are not objects are skipped, because value() throws on them. Missing texts
        // become empty, and a missing url leads to offer.php without an id, which shows the reward
        // offer.
        if (!a.is_object()) continue;
        std::string name = a.value("name", std::string());
        std::string desc = a.value("description", std::string());
        std::string link = url(a.value("url", std::string("offer.php")));
        items += "<li><b>" + htmlEscape(name) + "</b><br><small>" + htmlEscape(desc) + "</small><br><a class=\"button\" href=\"" +
                 htmlEscape(link) + "\">看看</a></li>";
    }
    Page p;
    p.body = head("更多游戏") + "<body><main><h1>更多游戏</h1><ul>" + items + "</ul></main></body></html>\n";
    return p;
}

// Redirects to the LINE app with the message as its text. The limit of 4000 counts bytes, not
// characters: Chinese text at three bytes each fits about 1333 characters.
Page Pages::line(const std::string* message) const {
    Page p;
    // Line breaks belong to posts; every other control character is refused.
    bool ok = message && !message->empty() && message->size() <= 4000;
    if (ok) {
        // The check runs on a copy in which line breaks are blanked, so isSafeText does not refuse
        // them; the message that is sent keeps its breaks.
        std::string probe = *message;
        for (char& c : probe)
            if (c == '\n' || c == '\r') c = ' ';
        ok = isSafeText(probe, 4000);
    }
    if (!ok) {
        p.status = 400;
        p.body = head("LINE") + "<body><main><h1>LINE</h1><p>缺少要分享的内容。</p></main></body></html>\n";
        return p;
    }
    // Encoding turns a line break into "%0A" or "%0D". That keeps it in the text and also keeps
    // the Location header on one line.
    std::string target = "line://msg/text/" + urlEncode(*message);
    p.status = 302;
    p.headers["Location"] = target;
    // The body repeats the target as a button, for a browser that shows the page instead of
    // following the redirect to a custom scheme.
    p.body = head("LINE") + "<body><main><h1>LINE</h1><p>正在打开 LINE…</p><p><a class=\"button\" id=\"line\" href=\"" +
             htmlEscape(target) + "\">用 LINE 发送</a></p></main></body></html>\n";
    return p;
}

namespace {
// The body is assigned with an explicit length because picture data contains zero bytes, at which
// a C string would end. 86400 seconds let a client keep the picture for one day.
Page picture(const char* contentType, std::string_view bytes) {
    Page p;
    p.contentType = contentType;
    p.body.assign(bytes.data(), bytes.size());
    p.headers["Cache-Control"] = "public, max-age=86400";
    return p;
}
}  // namespace

Page Pages::reviewJpg() const { return picture("image/jpeg", kReviewJpg); }

Page Pages::offerIconPng() const { return picture("image/png", kOfferIconPng); }

// Without an id the page shows the reward offer from the shop configuration. A malformed id is
// refused with 400, but a well-formed one that no app matches still gets the reward's name, with
// an empty description.
Page Pages::offer(const std::string* id) const {
    Page p;
    if (id && !isIdentifier(*id, 64)) {
        p.status = 400;
        p.body = head("offer") + "<body><main><p>无效的商品。</p></main></body></html>\n";
        return p;
    }
    const auto& reward = cfg_.doc["shop"]["reward"];
    std::string name = offerName(reward, "花园物语");
    std::string desc;
    if (id) {
        for (const auto& a : cfg_.doc["pages"].value("more_apps", nlohmann::json::array())) {
            if (!a.is_object()) continue;
            std::string u = a.value("url", std::string());
            // The id is looked for inside the app's url: "garden_story" matches
            // "offer.php?id=garden_story". The loop does not stop at a match, so the last one
            // decides.
            if (u.find("id=" + *id) != std::string::npos) {
                // An app without a name keeps the name found so far, whereas a missing description
                // clears desc.
                name = a.value("name", name);
                desc = a.value("description", std::string());
            }
        }
    }
    std::string storeUrl = cfg_.doc["pages"].value("store_url", std::string());
    p.body = head(name) + "<body><main><h1>" + htmlEscape(name) + "</h1><p>" + htmlEscape(desc) +
             "</p><p>下载并打开这个游戏，就能获得回复之心！</p><p><a class=\"button\" id=\"download\" href=\"" +
             htmlEscape(storeUrl) + "\">免费下载</a></p></main></body></html>\n";
    return p;
}

Page Pages::video(const std::string* session, const std::string* format) const {
    Page p;
    if (!session || !isAlnum(*session, 64)) {
        p.status = 400;
        p.body = head("video") + "<body><main><p>缺少 session。</p></main></body></html>\n";
        return p;
    }
    const std::string solt = crypto::secureRandomText(16, "abcdefghijklmnopqrstuvwxyz0123456789");
    const std::string back = rewardReturnAddress(*session, solt);
    // Set before the formats part, so it applies to both. A cached reply would hand out an old
    // solt again.
    p.headers["Cache-Control"] = "no-store";
    if (format && *format == "json") {
        p.contentType = "application/json";
        // This hash must be computed just as in rewardReturnAddress, or it would differ from the
        // one inside return_url.
        p.body = nlohmann::json{{"session", *session},
                                {"solt", solt},
                                {"hash", crypto::sha256Hex(*session + solt)},
                                {"return_url", back}}
                     .dump();
        return p;
    }
    int seconds = 5;
    const auto& v = cfg_.doc["pages"]["video_seconds"];
    // Only a whole number from 0 to 120 replaces the default: 30 is used, while 200, -1 or "30"
    // leave 5 seconds.
    if (v.is_number_integer() && v.get<int>() >= 0 && v.get<int>() <= 120) seconds = v.get<int>();
    const std::string s = std::to_string(seconds);
    // One duration drives three things: this refresh, which works without scripts, the progress
    // bar, and the script's timer in milliseconds (5 becomes 5000). Change them together, or the
    // page leaves before or after the bar is full.
    std::string extra = "<meta http-equiv=\"refresh\" content=\"" + s + ";url=" + htmlEscape(back) +
                        "\"><style>.screen{margin:20px auto;width:280px;height:158px;border-radius:12px;"
                        "background:linear-gradient(135deg,#f7b2c4,#fbe0a8);display:flex;align-items:center;"
                        "justify-content:center;font-size:48px}.bar{margin:0 auto;width:280px;height:8px;"
                        "background:#f0d8d0;border-radius:4px;overflow:hidden}.bar div{height:100%;width:0;"
                        "background:#e0607e;animation:play " + s + "s linear forwards}"
                        "@keyframes play{to{width:100%}}</style>";
    // The script reads the address from the link's href instead of holding its own copy. The
    // browser has already undone the HTML escaping there, which it does not do for text inside a
    // script element.
    p.body = head("奖励视频", extra) +
             "<body><main><h1>奖励视频</h1><div class=\"screen\">🌸</div><div class=\"bar\"><div></div></div>"
             "<p id=\"status\">视频播放中……看完就能让花全部回复！</p>"
             "<p><a class=\"button\" id=\"return\" href=\"" + htmlEscape(back) + "\">回到游戏</a></p>"
             "<script>setTimeout(function(){document.getElementById('status').textContent='播放完毕！';"
             "location.href=document.getElementById('return').href;}," + std::to_string(seconds * 1000) +
             ");</script></main></body></html>\n";
    return p;
}

// Skips the waiting page and redirects at once. It draws its own solt, so its link differs from
// the one video gave for the same session.
Page Pages::videoEnd(const std::string* session) const {
    Page p;
    if (!session || !isAlnum(*session, 64)) {
        p.status = 400;
        p.body = head("video") + "<body><main><p>缺少 session。</p></main></body></html>\n";
        return p;
    }
    const std::string back = rewardReturnAddress(*session, crypto::secureRandomText(16, "abcdefghijklmnopqrstuvwxyz0123456789"));
    p.status = 302;
    p.headers["Location"] = back;
    p.headers["Cache-Control"] = "no-store";
    p.body = head("奖励视频") + "<body><main><p><a id=\"return\" href=\"" + htmlEscape(back) +
             "\">回到游戏</a></p></main></body></html>\n";
    return p;
}

namespace {
// The look of the advert pages: plain CSS 2 (block boxes, tables, absolute positions), so every web
// view the game may run on lays them out the same; the app icons are drawn with CSS, not pictures.
const char* kAdStyle = R"(<style>
html,body{margin:0;padding:0;height:100%}
body{font-family:"Noto Sans CJK SC","PingFang SC",sans-serif}
a{text-decoration:none}
.mark{position:absolute;left:4px;top:4px;padding:0 5px;border-radius:3px;background:#00000060;color:#fff;font-size:11px;line-height:16px}
.icon{display:inline-block;width:64px;height:64px;line-height:64px;border-radius:16px;text-align:center;
color:#fff;font-size:34px;font-weight:bold;background:#e0607e;border:3px solid #fff}
.icon.blue{background:#608ce0}
</style>)";

// An app icon: a rounded square with the app's first character.
std::string appIcon(const std::string& name, bool blue) {
    // The name is cut by bytes, so a Chinese first character needs three: "花" starts with 0xE8 and
    // is taken whole, while "G" takes one. The cast matters where char is signed, as 0xE8 would
    // otherwise compare as negative. An empty name shows "?".
    std::string first = name.empty() ? std::string("?") : name.substr(0, (static_cast<unsigned char>(name[0]) >= 0xE0) ? 3 : 1);
    return std::string("<span class=\"icon") + (blue ? " blue" : "") + "\">" + htmlEscape(first) + "</span>";
}
} // namespace

// The slot's name picks the layout: an icon when it contains "icon" or is marlo_ads_right,
// otherwise a banner. The name shown comes from the configured reward, but the link's offer id is
// fixed.
Page Pages::demoAd(const std::string& slot) const {
    const auto& reward = cfg_.doc["shop"]["reward"];
    std::string name = offerName(reward, "花园物语");
    std::string target = url("offer.php?id=garden_story&from=" + slot);
    bool icon = slot.find("icon") != std::string::npos || slot == "marlo_ads_right";
    std::string style, content;
    if (icon) {
        // Icon slots: the app's icon over its name, on what lies below the view.
        style = "<style>body{background:transparent;text-align:center}a.ad{display:block;height:100%;padding-top:10px;"
                "color:#5a3a2e;font-size:15px;font-weight:bold}a.ad b{display:block;margin-top:4px}</style>";
        content = "<a class=\"ad\" id=\"ad\" href=\"" + htmlEscape(target) + "\">" + appIcon(name, false) + "<b>" +
                  htmlEscape(name) + "</b></a>";
    } else {
        // Banners: the icon, the name and a call to action across the whole strip.
        style = "<style>body{background:#e0607e}a.ad{display:block;height:100%;color:#fff}"
                "a.ad table{width:100%;height:100%;border-collapse:collapse}a.ad td{vertical-align:middle;padding:0 10px}"
                "a.ad .name{font-size:26px;font-weight:bold}a.ad .line{font-size:15px;color:#ffe6ec}"
                "a.ad .cta{display:inline-block;padding:8px 18px;border-radius:20px;background:#fff;color:#e0607e;"
                "font-weight:bold;font-size:18px}a.info{position:absolute;right:6px;top:2px;color:#fff;font-size:13px}"
                "</style>";
        // Two links share the strip: the table as a whole leads to the offer, and the small "i"
        // points at the advert's own address with a fragment.
        content = "<a class=\"ad\" id=\"ad\" href=\"" + htmlEscape(target) + "\"><table><tr><td width=\"72\">" +
                  appIcon(name, false) + "</td><td><div class=\"name\">" + htmlEscape(name) +
                  "</div><div class=\"line\">在小小的花园里种出四季的花。</div></td>"
                  "<td width=\"130\" align=\"right\"><span class=\"cta\">免费下载</span></td></tr></table></a>"
                  "<a class=\"info\" id=\"info\" href=\"" + htmlEscape(url("ads/demo/" + slot + ".html#info")) + "\">i</a>";
    }
    Page p;
    // The slot's style comes last, so its body background wins over the one in kStyle; the
    // transparent icon slots depend on this order.
    p.body = head("ad " + slot, std::string(kAdStyle) + style) + "<body data-slot=\"" + htmlEscape(slot) + "\">" +
             "<span class=\"mark\">广告</span>" + content + "</body></html>\n";
    return p;
}

// Any kind other than "wall" and "affiliate" gets the interstitial, so an unknown kind is not an
// error here.
Page Pages::house(const std::string& kind) const {
    const auto& apps = cfg_.doc["pages"].value("more_apps", nlohmann::json::array());
    // Takes the letters, digits and underscores after the first "id=" in an app's url:
    // "offer.php?id=garden_story&from=x" gives "garden_story". The result needs no encoding when
    // it is put into a new query. A url without an id, or with an empty one, falls back to
    // garden_story.
    auto appId = [](const nlohmann::json& a) {
        std::string u = a.value("url", std::string());
        auto pos = u.find("id=");
        if (pos == std::string::npos) return std::string("garden_story");
        std::string id;
        for (size_t i = pos + 3; i < u.size() && (std::isalnum(static_cast<unsigned char>(u[i])) || u[i] == '_'); ++i)
            id.push_back(u[i]);
        return id.empty() ? std::string("garden_story") : id;
    };
    // Fragments are appended to the page's own address, so a link reads "…html#close", the form
    // the game's view recognises.
    std::string self = url("ads/house/" + kind + ".html");
    // One row per app: its icon, its name and line, and the page's button for it.
    auto appRow = [&](const nlohmann::json& a, size_t index, const std::string& link, const char* button) {
        std::string name = a.value("name", std::string());
        // Odd rows get a blue icon. The callers count only the entries they show, so the colours
        // keep alternating when an entry is skipped.
        return "<tr><td class=\"pic\">" + appIcon(name, index % 2 == 1) + "</td><td><div class=\"name\">" +
               htmlEscape(name) + "</div><div class=\"line\">" + htmlEscape(a.value("description", std::string())) +
               "</div></td><td class=\"go\"><a class=\"button\" href=\"" + htmlEscape(link) + "\">" + button +
               "</a></td></tr>";
    };
    std::string body;
    if (kind == "wall") {
        // Links containing "store" open outside the game; "close" slides the wall away.
        body = "<h1>更多游戏</h1><p class=\"lead\">编辑推荐 · 每一款都免费</p><table class=\"apps\">";
        // The "from=store" added to each link below is what puts the word "store" into it.
        size_t i = 0;
        for (const auto& a : apps)
            if (a.is_object()) body += appRow(a, i++, url("offer.php?id=" + appId(a) + "&from=store"), "去商店");
        body += "</table><p><a class=\"button close\" id=\"close\" href=\"" + htmlEscape(self + "#close") + "\">关闭</a></p>";
    } else if (kind == "affiliate") {
        // Links containing "product" open outside the game and close the panel; "close" closes it.
        body = "<h1>推荐游戏</h1><p class=\"lead\">下载并打开，就能获得回复之心！</p><table class=\"apps\">";
        // The product parameter puts the word "product" into each link and also carries the app's
        // id.
        size_t i = 0;
        for (const auto& a : apps)
            if (a.is_object())
                body += appRow(a, i++, url("offer.php?id=" + appId(a) + "&product=" + appId(a)), "免费下载");
        body += "</table><p><a class=\"close\" id=\"close\" href=\"" + htmlEscape(self + "#close") + "\">关闭</a></p>";
    } else {
        // Interstitial: a link without "html#" opens outside and closes; "html#" stays in the page,
        // and "html#close" closes.
        std::string name = offerName(cfg_.doc["shop"]["reward"], "花园物语");
        // The paragraph's id must stay "details", as the "#details" link below scrolls to it.
        body = "<div class=\"hero\">" + appIcon(name, false) + "</div><h1>" + htmlEscape(name) +
               "</h1><p id=\"details\">在小小的花园里种出四季的花。</p>"
               "<p><a class=\"button\" id=\"ad\" href=\"" + htmlEscape(url("offer.php?id=garden_story&from=interstitial")) +
               "\">免费下载</a></p><p class=\"small\"><a id=\"more\" href=\"" + htmlEscape(self + "#details") +
               "\">详细</a> · <a id=\"close\" href=\"" + htmlEscape(self + "#close") + "\">关闭</a></p>";
    }
    // Placed after kAdStyle, so it can enlarge what that defines. The hero icon grows from 64 to
    // 120 pixels, and its line height grows with it because that is what centres the letter
    // vertically.
    const char* houseStyle = R"(<style>
body{font-size:20px}h1{font-size:40px}.lead{color:#a08070;margin-top:0}
table.apps{width:100%;border-collapse:separate;border-spacing:0 14px;text-align:left}
table.apps td{background:#fff;padding:14px 10px;vertical-align:middle}
td.pic{width:76px;border-radius:14px 0 0 14px}td.go{width:130px;border-radius:0 14px 14px 0}
td.go a.button{display:block;padding:10px 0;text-align:center}
.name{font-size:24px;font-weight:bold}.line{font-size:16px;color:#a08070}
a.button{font-size:20px;padding:10px 20px;margin:0;white-space:nowrap}a.close{color:#a08070}a.button.close{background:#a08070;color:#fff}
.hero{margin-top:20px}.hero .icon{width:120px;height:120px;line-height:120px;font-size:64px;border-radius:28px}
.small{font-size:18px}.small a{color:#a08070}
</style>)";
    Page p;
    p.body = head("house " + kind, std::string(kAdStyle) + houseStyle) + "<body data-kind=\"" + htmlEscape(kind) +
             "\"><main>" + body + "</main></body></html>\n";
    return p;
}

// Uses only fixed text, so the address that was asked for is not repeated in the page.
Page Pages::notFound() const {
    Page p;
    p.status = 404;
    p.body = head("404") + "<body><main><h1>404</h1><p>找不到这个页面。</p></main></body></html>\n";
    return p;
}

} // namespace br
