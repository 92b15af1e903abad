/*
 * Builds one checked Config from the built-in JSON defaults and an optional operator file.
 * loadConfig parses the defaults, lays the file over them with mergeJson, has validate check the
 * shape of the result, and then copies single values into typed fields through needInt, which also
 * bounds them. The order matters: merging never removes a key from a section that is still an
 * object, and validate rejects sections that are not, so the later lookups can index without
 * testing for presence. Any failure throws before a Config is returned, so callers never hold a
 * half-filled one.
 */
#include "config.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <boost/asio/ip/address.hpp>

namespace br {

namespace {
// Relative page addresses ("ads/demo/footer.html") are resolved against the server's public base
// address when they are sent; absolute ones ("https://...") are sent as they are.
const char* kDefaults = R"JSON({
  "server": {
    "public_base_url": "",
    "threads": 256,
    "io_threads": 0,
    "header_timeout_seconds": 5,
    "body_timeout_seconds": 10,
    "keep_alive_timeout_seconds": 5,
    "write_timeout_seconds": 10,
    "max_connections": 10000,
    "max_header_bytes": 8192,
    "max_header_fields": 64,
    "trusted_proxies": [],
    "max_body_bytes": 65536,
    "max_body_bytes_in_flight": 33554432,
    "db_pool_size": 32,
    "sqlite_sync": "pipelined"
  },
  "account": {
    "starting_hearts": 3
  },
  "incentives": {
    "hearts_per_incentive": 1,
    "avatar_phases": 11,
    "login_share_window_days": 1
  },
  "profile": {
    "is_incentive": true,
    "ads_type": "banner",
    "interstitial": 1,
    "ads_stage": 1,
    "recover_type": "reward",
    "is_share": true,
    "is_review": true,
    "is_debug": false,
    "is_block": false
  },
  "ads": {
    "ads": [
      {"type": "banner",             "service": "nend",  "url": "ads/demo/banner.html"},
      {"type": "header",             "service": "nend",  "url": "ads/demo/header.html"},
      {"type": "footer",             "service": "nend",  "url": "ads/demo/footer.html"},
      {"type": "icon",               "service": "nend",  "url": "ads/demo/icon.html"},
      {"type": "icon_home",          "service": "nend",  "url": "ads/demo/icon_home.html"},
      {"type": "play_icon_left",     "service": "nend",  "url": "ads/demo/play_icon_left.html"},
      {"type": "play_icon_right",    "service": "nend",  "url": "ads/demo/play_icon_right.html"},
      {"type": "charge_footer",      "service": "nend",  "url": "ads/demo/charge_footer.html"},
      {"type": "charge_icon_home",   "service": "nend",  "url": "ads/demo/charge_icon_home.html"},
      {"type": "icon_top_left",      "service": "nend",  "url": "ads/demo/icon_top_left.html"},
      {"type": "icon_top_center",    "service": "nend",  "url": "ads/demo/icon_top_center.html"},
      {"type": "icon_top_right",     "service": "nend",  "url": "ads/demo/icon_top_right.html"},
      {"type": "icon_center_left",   "service": "nend",  "url": "ads/demo/icon_center_left.html"},
      {"type": "icon_center_right",  "service": "nend",  "url": "ads/demo/icon_center_right.html"},
      {"type": "icon_bottom_left",   "service": "nend",  "url": "ads/demo/icon_bottom_left.html"},
      {"type": "icon_bottom_center", "service": "nend",  "url": "ads/demo/icon_bottom_center.html"},
      {"type": "icon_bottom_right",  "service": "nend",  "url": "ads/demo/icon_bottom_right.html"},
      {"type": "marlo_ads_right",    "service": "nend",  "url": "ads/demo/marlo_ads_right.html"},
      {"type": "album_footer",       "service": "nend",  "url": "ads/demo/album_footer.html"},
      {"type": "album_icon_home",    "service": "nend",  "url": "ads/demo/album_icon_home.html"},
      {"type": "album_icon",         "service": "nend",  "url": "ads/demo/album_icon.html"},
      {"type": "rewardedVideo",      "service": "nend",  "url": "ads/video.php"},
      {"type": "interstitial",       "service": "marlo", "url": "ads/house/interstitial.html"},
      {"type": "wall",               "service": "marlo", "url": "ads/house/wall.html"},
      {"type": "affiliate",          "service": "marlo", "url": "ads/house/affiliate.html"}
    ],
    "ads_stage": 1,
    "interstitial_stage": 1,
    "ads_switch": "banner",
    "hidden_wall": false
  },
  "share": {
    "std": {
      "comment": [
        "我在《月影花环》里收集花朵，陪她一点点长大。一起来玩吧！",
        "每一朵花都会变成成长的力量。来《月影花环》读读她的故事吧！",
        "今天也在《月影花环》里收集了好多花～"
      ],
      "random": true
    },
    "ss": {
      "comment": [
        "我在《月影花环》里读到了一个新的小故事！",
        "《月影花环》的小故事又解锁了一个，好想知道后面会怎样～",
        "拼图又翻开了一张！《月影花环》的小故事真温暖。"
      ],
      "random": true
    },
    "charge": {
      "comment": "分享了《月影花环》，花田变得更大了！"
    },
    "recover": {
      "comment": [
        "分享了《月影花环》，又能继续陪她长大了！",
        "在《月影花环》里分享一下，就又多了一次机会～"
      ],
      "random": true
    },
    "fever": {
      "comment": "狂热时间开始了！现在成长翻倍！《月影花环》"
    },
    "clear": {
      "comment": [
        "我在《月影花环》里开始了她的故事！",
        "我在《月影花环》里读完了第1章！",
        "我在《月影花环》里读完了第2章！",
        "我在《月影花环》里读完了第3章！",
        "我在《月影花环》里读完了第4章！",
        "我在《月影花环》里读完了第5章！",
        "我在《月影花环》里读完了第6章！",
        "我在《月影花环》里读完了第7章！",
        "我在《月影花环》里读完了第8章！",
        "我在《月影花环》里读完了第9章！",
        "我在《月影花环》里读完了第10章！",
        "我在《月影花环》里读完了全部11章！"
      ],
      "random": false
    }
  },
  "shop": {
    "reward": {
      "name": "花园物语",
      "price": "回复之心×1",
      "url": "offer.php?id=garden_story",
      "product_id": "garden_story"
    },
    "hearts": 1
  },
  "notification": {
    "recovery": true,
    "alert": {
      "charge": "花田的花已经全部长好了，快来收集吧！",
      "fever": "狂热时间又可以使用了！快来让她成长吧。"
    },
    "tags": {}
  },
  "pages": {
    "app_name": "月影花环",
    "store_url": "https://apps.apple.com/app/id0000000000",
    "video_seconds": 5,
    "more_apps": [
      {"name": "花园物语", "description": "在小小的花园里种出四季的花。", "url": "offer.php?id=garden_story"},
      {"name": "星空邮局", "description": "替星星们送信的温柔小游戏。", "url": "offer.php?id=star_post"}
    ]
  }
})JSON";

// Reads one whole number and refuses it outside min..max, both ends included. The type test comes
// first because get<int64_t>() would quietly convert other numbers: 5.0 is stored as a float and
// is refused, not rounded. An integer too big for int64_t converts to a negative value, which the
// minimum catches since no caller passes one below 0.
int64_t needInt(const nlohmann::json& doc, const char* section, const char* key, int64_t min, int64_t max) {
    const auto& v = doc.at(section).at(key);
    if (!v.is_number_integer() || v.get<int64_t>() < min || v.get<int64_t>() > max)
        throw std::runtime_error(std::string("config: ") + section + "." + key + " must be a whole number from " +
                                 std::to_string(min) + " to " + std::to_string(max));
    return v.get<int64_t>();
}

// Checks shapes on the merged document, so a bad value is reported at start-up and not while a
// request is answered. Whole numbers are left to needInt.
void validate(const nlohmann::json& doc) {
    // This loop must run first: a file holding {"server": 5} replaces the whole section, and the
    // lookups below use [] on a const document, which has no defined result for a missing key.
    // contains() guards the [] beside it for the same reason.
    for (const char* s : {"server", "account", "incentives", "profile", "ads", "share", "shop", "notification", "pages"})
        if (!doc.contains(s) || !doc[s].is_object()) throw std::runtime_error(std::string("config: ") + s + " must be an object");
    const auto& ads = doc["ads"];
    if (!ads.contains("ads") || !ads["ads"].is_array()) throw std::runtime_error("config: ads.ads must be a list");
    // A list in the file replaces the default list outright, so its entries inherit nothing and
    // each one is checked in full.
    for (const auto& e : ads["ads"]) {
        if (!e.is_object() || !e.contains("type") || !e["type"].is_string() || !e.contains("service") ||
            !e["service"].is_string())
            throw std::runtime_error("config: every ads.ads entry needs text members type and service");
        // The address is optional, but when present it has to be a text.
        if (e.contains("url") && !e["url"].is_string()) throw std::runtime_error("config: ads.ads[].url must be a text");
    }
    const auto& reward = doc["shop"]["reward"];
    // null is accepted as a way to have no offer: loadConfig then leaves rewardProductId empty,
    // and Economy::reward refuses every product.
    if (!reward.is_null()) {
        if (!reward.is_object()) throw std::runtime_error("config: shop.reward must be an object or null");
        if (reward.contains("product_id") && !reward["product_id"].is_string() && !reward["product_id"].is_number_integer())
            throw std::runtime_error("config: shop.reward.product_id must be a text or a whole number");
    }
    const auto& alert = doc["notification"]["alert"];
    if (!alert.is_object()) throw std::runtime_error("config: notification.alert must be an object");
    for (auto it = alert.begin(); it != alert.end(); ++it)
        if (!it->is_string()) throw std::runtime_error("config: notification.alert values must be texts");
    if (!doc["server"]["public_base_url"].is_string())
        throw std::runtime_error("config: server.public_base_url must be a text");
    const auto& proxies = doc["server"]["trusted_proxies"];
    bool proxiesOk = proxies.is_array();
    // A value that is not a list is swapped for an empty one, so the loop body sees only list
    // entries and the single error below covers both cases.
    for (const auto& p : proxiesOk ? proxies : nlohmann::json::array()) {
        boost::system::error_code ec;
        if (!p.is_string() || (boost::asio::ip::make_address(p.get<std::string>(), ec), ec)) proxiesOk = false;
    }
    if (!proxiesOk) throw std::runtime_error("config: server.trusted_proxies must be a list of IP addresses");
    const auto& sync = doc["server"]["sqlite_sync"];
    if (!sync.is_string() || (sync != "pipelined" && sync != "full"))
        throw std::runtime_error("config: server.sqlite_sync must be \"pipelined\" or \"full\"");
}
} // namespace

const std::string& defaultConfigJson() {
    static const std::string s = nlohmann::json::parse(kDefaults).dump(2, ' ', false);
    return s;
}

// Recurses only while both sides are objects. With {"server": {"threads": 8}} the first level
// finds "server" in both and descends, and the second replaces 256 by 8, leaving the other server
// keys alone. Keys unknown to the defaults are added without complaint. A null in the overlay is
// stored as null and does not delete the key.
void mergeJson(nlohmann::json& base, const nlohmann::json& overlay) {
    if (base.is_object() && overlay.is_object()) {
        for (auto it = overlay.begin(); it != overlay.end(); ++it) {
            if (base.contains(it.key())) mergeJson(base[it.key()], it.value());
            else base[it.key()] = it.value();
        }
    } else {
        // Also reached when the types differ, so an object can replace a null or a list, and a
        // number can replace a whole section; validate has to catch the latter.
        base = overlay;
    }
}

Config loadConfig(const std::string& path) {
    Config c;
    c.doc = nlohmann::json::parse(kDefaults);
    if (!path.empty()) {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("config: cannot read " + path);
        std::stringstream ss;
        ss << in.rdbuf();
        nlohmann::json overlay;
        try {
            // The library's parse error is not a std::runtime_error, so it is rethrown as one to
            // keep the promise in config.h, with the file's path added.
            overlay = nlohmann::json::parse(ss.str());
        } catch (const std::exception& e) {
            throw std::runtime_error("config: " + path + " is not valid JSON: " + e.what());
        }
        // Without this test a file holding just a list or a number would make mergeJson overwrite
        // the entire default document.
        if (!overlay.is_object()) throw std::runtime_error("config: " + path + " must hold a JSON object");
        mergeJson(c.doc, overlay);
    }
    // Has to precede the needInt calls, whose at() would otherwise throw the library's own
    // exception type for a section that is not an object.
    validate(c.doc);
    c.startingHearts = needInt(c.doc, "account", "starting_hearts", 0, 1'000'000'000);
    // 0 is allowed: Economy::grant then still records the grant as used, but adds no hearts and no
    // ledger row.
    c.heartsPerIncentive = needInt(c.doc, "incentives", "hearts_per_incentive", 0, 1'000'000);
    c.avatarPhases = needInt(c.doc, "incentives", "avatar_phases", 0, 1000);
    // Counted in days either side of the server's date: with 1 and today as day 20000,
    // Economy::share accepts days 19999 to 20001; with 0, only today.
    c.loginShareWindowDays = needInt(c.doc, "incentives", "login_share_window_days", 0, 366);
    c.rewardHearts = needInt(c.doc, "shop", "hearts", 0, 1'000'000);
    // The casts to int here and below cannot lose digits, because each upper bound fits an int.
    c.threads = static_cast<int>(needInt(c.doc, "server", "threads", 1, 4096));
    c.ioThreads = static_cast<int>(needInt(c.doc, "server", "io_threads", 0, 256));  // 0: one per core
    c.headerTimeoutSeconds = static_cast<int>(needInt(c.doc, "server", "header_timeout_seconds", 1, 3600));
    c.bodyTimeoutSeconds = static_cast<int>(needInt(c.doc, "server", "body_timeout_seconds", 1, 3600));
    c.keepAliveTimeoutSeconds = static_cast<int>(needInt(c.doc, "server", "keep_alive_timeout_seconds", 1, 3600));
    c.writeTimeoutSeconds = static_cast<int>(needInt(c.doc, "server", "write_timeout_seconds", 1, 3600));
    c.maxConnections = static_cast<int>(needInt(c.doc, "server", "max_connections", 1, 1'000'000));
    c.maxHeaderBytes = static_cast<size_t>(needInt(c.doc, "server", "max_header_bytes", 1024, 1 << 20));
    c.maxHeaderFields = static_cast<size_t>(needInt(c.doc, "server", "max_header_fields", 8, 10000));
    // Parsing and printing again gives one spelling per address, so "0:0:0:0:0:0:0:1" is stored as
    // "::1" and a plain text comparison works. The throwing overload is fine here, as validate has
    // already parsed each entry.
    for (const auto& p : c.doc["server"]["trusted_proxies"])  // in the form peers are compared in
        c.trustedProxies.push_back(boost::asio::ip::make_address(p.get<std::string>()).to_string());
    c.dbPoolSize = static_cast<int>(needInt(c.doc, "server", "db_pool_size", 1, 1000));
    // The upper bound equals the lower bound of max_body_bytes_in_flight below, so even the
    // tightest total has room for one body of the largest size. Raising one calls for raising the
    // other.
    c.maxBodyBytes = static_cast<size_t>(needInt(c.doc, "server", "max_body_bytes", 1024, 64 * 1024));
    c.maxBodyBytesInFlight =
        static_cast<size_t>(needInt(c.doc, "server", "max_body_bytes_in_flight", 64 * 1024, int64_t{1} << 40));
    c.publicBaseUrl = c.doc["server"]["public_base_url"].get<std::string>();
    // validate let only two words through, so anything but "full" means "pipelined" here.
    c.sqliteSyncFull = c.doc["server"]["sqlite_sync"] == "full";
    const auto& reward = c.doc["shop"]["reward"];
    if (reward.is_object() && reward.contains("product_id")) {
        const auto& p = reward["product_id"];
        // Economy::reward compares product ids as text, so a numeric 1001 in the file is kept as
        // "1001".
        c.rewardProductId = p.is_string() ? p.get<std::string>() : std::to_string(p.get<int64_t>());
    }
    return c;
}

} // namespace br
