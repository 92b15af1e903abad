/*
 * Plays the game from outside: it sends touches, answers alerts and popups, and reads back what is
 * on the stage. The input calls hand over their event and then run one frame, in which the game
 * can react; advance() only passes time to the app. Searches walk the tree from the stage through
 * collect() and give objects in drawing order. The image and text searches and the tree in dump()
 * all take their facts from each object's describe(), so they agree with one another.
 */
#include "eng/driver.h"

#include <algorithm>
#include <cmath>

#include "driver/service_reports.h"
#include "eng/app.h"
#include "eng/clock.h"
#include "eng/renderer.h"
#include "eng/scenes.h"
#include "eng/storage.h"

namespace eng {

Driver& Driver::instance() {
    // Never destroyed: other singletons may still call it while the program exits.
    static Driver* driver = new Driver;
    return *driver;
}

void Driver::advance(int64_t ms) { app().advance(ms); }

void Driver::frame() { app().step(); }

void Driver::tap(float x, float y) {
    // Both phases are queued before the single frame below, under the same touch id, so they
    // belong to one finger.
    input().queueTouch(TouchPhase::Began, x, y, 0);
    input().queueTouch(TouchPhase::Ended, x, y, 0);
    frame();
}

void Driver::touch(TouchPhase phase, float x, float y, int64_t touchId) {
    input().queueTouch(phase, x, y, touchId);
    // Each phase gets a frame of its own here, unlike in tap(), so a drag of five calls takes five
    // frames.
    frame();
}

namespace {
bool onStage(const DisplayObject& object) {
    const DisplayObject* o = &object;
    // Climbs to the topmost ancestor. A removed object, or one in a group that was never inserted,
    // ends at another root than the stage.
    for (auto p = o->parent(); p; p = p->parent()) o = p.get();
    return o == stage().get();
}

template <class Pred>
void collect(const std::shared_ptr<DisplayObject>& object, bool includeHidden, const Pred& pred,
             std::vector<std::shared_ptr<DisplayObject>>& out) {
    // A hidden or fully transparent group ends the search for everything below it too, as its
    // children can't be seen either.
    if (!includeHidden && (!object->isVisible || object->alpha <= 0)) return;
    // A parent comes before its children and these come in their own order, which makes the result
    // follow the drawing order; tapImage() counts on that.
    if (pred(*object)) out.push_back(object);
    if (auto* group = dynamic_cast<const Group*>(object.get()))
        for (const auto& child : group->children()) collect(child, includeHidden, pred, out);
}

template <class Pred>
std::vector<std::shared_ptr<DisplayObject>> findAll(bool includeHidden, const Pred& pred) {
    // Done before the walk here and in dump(), so that a search and a dump see the same tree.
    nativeUi().ensureTopLayer();
    std::vector<std::shared_ptr<DisplayObject>> out;
    collect(stage(), includeHidden, pred, out);
    return out;
}

// Dumps carry positions to a thousandth, without the float noise (0.30000001).
double num(float v) { return std::round(static_cast<double>(v) * 1000.0) / 1000.0; }

Json boundsJson(const Bounds& b) {
    return Json{{"xMin", num(b.xMin)}, {"yMin", num(b.yMin)}, {"xMax", num(b.xMax)}, {"yMax", num(b.yMax)}};
}
} // namespace

bool Driver::tapObject(const std::shared_ptr<DisplayObject>& object) {
    // An object off the stage still has bounds, but a tap there would go to whatever else lies at
    // that point.
    if (!object || !onStage(*object)) return false;
    Bounds b = object->contentBounds();
    // Taps the middle of the bounds: 10 to 30 across and 40 to 60 down give (20, 50). The true
    // below says that the tap was sent, not that this object took it; another may lie on top.
    tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    return true;
}

bool Driver::tapImage(const std::string& path) {
    auto found = findByImage(path);
    if (found.empty()) return false;
    return tapObject(found.back());  // the last in drawing order is the topmost
}

std::vector<AlertInfo> Driver::alerts() const { return nativeUi().alerts(); }

bool Driver::pressAlert(int button) {
    bool pressed = nativeUi().pressAlertButton(button);
    // Only a press that worked runs a frame, so a refused one does not move the game on.
    if (pressed) frame();
    return pressed;
}

std::vector<SocialPopupInfo> Driver::socialPopups() const { return nativeUi().socialPopups(); }

bool Driver::answerSocialPopup(const std::string& action) {
    bool answered = nativeUi().answerSocialPopup(action);
    if (answered) frame();
    return answered;
}

std::vector<std::string> Driver::openedUrls() const { return nativeUi().openedUrls(); }

void Driver::suspend() {
    app().suspend();
    frame();
}

void Driver::resume() {
    app().resume();
    frame();
}

void Driver::openUrl(const std::string& url) {
    app().openedThroughUrl(url);
    frame();
}

std::string Driver::imagePathOf(const DisplayObject& object) {
    // Goes by what describe() writes and not by the class, so any object with an "image" entry
    // counts; the others give an empty string.
    Json facts = Json::object();
    object.describe(facts);
    if (facts.contains("image") && facts["image"].is_string()) return facts["image"].get<std::string>();
    return {};
}

std::string Driver::textOf(const DisplayObject& object) {
    Json facts = Json::object();
    object.describe(facts);
    if (facts.contains("text") && facts["text"].is_string()) return facts["text"].get<std::string>();
    return {};
}

std::vector<std::shared_ptr<DisplayObject>> Driver::findByImage(const std::string& path, bool includeHidden) const {
    return findAll(includeHidden, [&](const DisplayObject& o) { return imagePathOf(o) == path; });
}

std::vector<std::shared_ptr<DisplayObject>> Driver::findByText(const std::string& text, bool includeHidden) const {
    return findAll(includeHidden, [&](const DisplayObject& o) {
        std::string own = textOf(o);
        // A part of the text is enough: "Play" finds "Play again". Objects without text are ruled
        // out first, since an empty search text would match them as well.
        return !own.empty() && own.find(text) != std::string::npos;
    });
}

std::vector<std::shared_ptr<DisplayObject>> Driver::findByName(const std::string& name) const {
    return findAll(true, [&](const DisplayObject& o) { return o.name == name; });
}

Json Driver::describeTree(const DisplayObject& object) {
    Json node = Json::object();
    node["kind"] = object.kind();
    if (!object.name.empty()) node["name"] = object.name;
    node["x"] = num(object.x);
    node["y"] = num(object.y);
    node["width"] = num(object.width());
    node["height"] = num(object.height());
    node["xScale"] = num(object.xScale);
    node["yScale"] = num(object.yScale);
    node["rotation"] = num(object.rotation);
    node["alpha"] = num(object.alpha);
    node["visible"] = object.isVisible;
    if (object.isHitTestable) node["hitTestable"] = true;
    node["bounds"] = boundsJson(object.contentBounds());
    // Writes into the same node after the common facts, so an entry with one of their names would
    // replace it.
    object.describe(node);  // image path, text, colours ...
    if (auto* group = dynamic_cast<const Group*>(&object)) {
        // A group gets this array even when it is empty, which tells it from an object that can't
        // have children.
        Json children = Json::array();
        for (const auto& child : group->children()) children.push_back(describeTree(*child));
        node["children"] = std::move(children);
    }
    return node;
}

Json Driver::dump() const {
    nativeUi().ensureTopLayer();
    Json out = Json::object();
    const Scenes& s = scenes();
    // With no scene the entry is null and not an empty string, and it is there in each dump; the
    // next two work alike.
    out["scene"] = s.currentName().empty() ? Json(nullptr) : Json(s.currentName());
    out["overlay"] = s.overlayName().empty() ? Json(nullptr) : Json(s.overlayName());
    out["previousScene"] = s.getPrevious().empty() ? Json(nullptr) : Json(s.getPrevious());
    out["time"] = clock().millis();
    out["epochSeconds"] = clock().epochSeconds();
    out["frame"] = app().frameCount();
    Json alerts = Json::array();
    for (const auto& a : nativeUi().alerts())
        alerts.push_back(Json{{"title", a.title}, {"message", a.message}, {"buttons", a.buttons}});
    out["alerts"] = std::move(alerts);
    Json socials = Json::array();
    for (const auto& p : nativeUi().socialPopups())
        socials.push_back(Json{{"service", p.options.service},
                               {"message", p.options.message},
                               {"images", p.options.images},
                               {"urls", p.options.urls}});
    out["socialPopups"] = std::move(socials);
    out["activityIndicator"] = nativeUi().activityIndicatorShown();
    out["openedUrls"] = nativeUi().openedUrls();
    Json reports = Json::object();
    detail::addServiceReports(reports);
    // The functions run now, so they report the state at the time of the dump. Coming after the
    // services' reports, one with the same name replaces theirs.
    for (const auto& [name, fn] : reports_) reports[name] = fn();
    out["reports"] = std::move(reports);
    out["tree"] = describeTree(*stage());
    return out;
}

bool Driver::writeDump(const std::filesystem::path& file) const {
    // A folder that can't be made raises no exception; the write after it then fails and gives the
    // false.
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    return writeFileAtomic(file, dump().dump(2) + "\n");
}

bool Driver::screenshot(const std::filesystem::path& png) {
    // Draws first, so the picture shows the present state and not an earlier frame. When nothing
    // can be drawn, no file is written.
    if (!app().renderNow()) return false;
    std::error_code ec;
    if (png.has_parent_path()) std::filesystem::create_directories(png.parent_path(), ec);
    return renderer().saveScreenshot(png);
}

void Driver::addReport(const std::string& name, std::function<Json()> report) {
    // Keeps one report to a name. With an empty function the call only takes the old report away.
    removeReport(name);
    if (report) reports_.emplace_back(name, std::move(report));
}

void Driver::removeReport(const std::string& name) {
    std::erase_if(reports_, [&](const auto& r) { return r.first == name; });
}

Json Driver::report(const std::string& name) const {
    for (const auto& [n, fn] : reports_)
        if (n == name) return fn();
    return nullptr;
}

} // namespace eng
