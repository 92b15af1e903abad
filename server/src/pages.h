#pragma once
// The pages under urlBase that the game opens outside itself or in its web views: sc.php,
// scheme.php, store.php, line.php, the review picture, the shop's offer page, the demo advert
// pages (with the links the game's advert adapters look for) and the rewarded-video page.
#include <map>
#include <string>
#include <string_view>

#include "config.h"

namespace br {

extern const std::string_view kReviewJpg;
extern const std::string_view kOfferIconPng;

struct Page {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
    std::map<std::string, std::string> headers;
};

std::string htmlEscape(std::string_view s);
// Percent-encodes everything but RFC 3986's unreserved characters.
std::string urlEncode(std::string_view s);
// `url` as sent to the client: absolute addresses unchanged, relative ones appended to `base`.
std::string resolveUrl(const std::string& base, const std::string& url);
// The address the rewarded-video page sends the player back to:
// bloomreap://reward?solt=S&hash=H&session=ID with H = lower-case hex SHA-256 of ID followed by S.
std::string rewardReturnAddress(const std::string& session, const std::string& solt);

class Pages {
public:
    Pages(const Config& config, std::string baseUrl) : cfg_(config), base_(std::move(baseUrl)) {}

    Page index() const;
    Page sc() const;
    Page scheme() const;
    Page store() const;
    Page line(const std::string* message) const;
    Page reviewJpg() const;
    // The default offer's icon ("花园物语"), shown in the shop's reward row.
    Page offerIconPng() const;
    Page offer(const std::string* id) const;
    // session missing or malformed gives a 400 page; format "json" gives the return address as JSON.
    Page video(const std::string* session, const std::string* format) const;
    // Redirects (302) straight to the return address: the end of the video.
    Page videoEnd(const std::string* session) const;
    Page demoAd(const std::string& slot) const;
    Page house(const std::string& kind) const;  // "wall", "affiliate", "interstitial"
    Page notFound() const;

private:
    std::string head(const std::string& title, const std::string& extraHead = "") const;
    std::string appName() const;
    std::string url(const std::string& relative) const { return resolveUrl(base_, relative); }

    const Config& cfg_;
    std::string base_;
};

} // namespace br
