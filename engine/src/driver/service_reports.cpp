#include "driver/service_reports.h"

#include "eng/ad_networks.h"
#include "eng/analytics.h"
#include "eng/notifications.h"
#include "eng/social.h"

namespace eng::detail {

void addServiceReports(Json& reports) {
    // Each list starts as an explicit array, so a service with nothing to report still shows up as
    // an empty list. The keys set here are overwritten if present; other entries in `reports` are
    // left alone.
    Json scheduled = Json::array(), fired = Json::array();
    for (const auto& n : localNotifications().scheduled())
        scheduled.push_back(Json{{"text", n.text}, {"fireAt", n.fireAt}, {"data", n.data}});
    for (const auto& f : notificationStandIn::fired())
        fired.push_back(Json{{"text", f.notification.text}, {"firedAt", f.firedAt}, {"whileClosed", f.whileClosed}});
    reports["notifications"] = Json{{"scheduled", scheduled}, {"fired", fired}};
    Json events = Json::array();
    for (const auto& e : analyticsStandIn::logged())
        events.push_back(Json{{"name", e.name}, {"params", e.params}, {"time", e.time}});
    reports["analytics"] = events;
    Json adverts = Json::array();
    for (const auto& a : adStandIn::shown())
        adverts.push_back(Json{{"network", a.network}, {"kind", a.kind}, {"x", a.x}, {"y", a.y}, {"remainingMs", a.remainingMs}});
    reports["adverts"] = adverts;
    Json posts = Json::array();
    for (const auto& p : socialStandIn::sent()) posts.push_back(Json{{"service", p.service}, {"message", p.message}, {"urls", p.urls}});
    reports["sentPosts"] = posts;
}

} // namespace eng::detail
