#pragma once
// The headless test driver: what a test does to the running app and what it can look at.
// Every action that involves input runs the frame it happens in, so its effects are visible
// when the call returns.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eng/display_object.h"
#include "eng/input.h"
#include "eng/json.h"
#include "eng/native_ui.h"

namespace eng {

class Driver {
public:
    static Driver& instance();

    // Moves time forward (virtual when headless), running the frames that fall into it.
    void advance(int64_t ms);
    // Runs exactly one frame (the next one of the headless schedule).
    void frame();

    // A touch that begins and ends at the content point within one frame, with its tap.
    void tap(float x, float y);
    void touch(TouchPhase phase, float x, float y, int64_t touchId = 0);
    // Taps the centre of the object's content bounds; false when it is gone or not on the stage.
    bool tapObject(const std::shared_ptr<DisplayObject>& object);
    // Taps the topmost visible object drawn from that picture; false when there is none.
    bool tapImage(const std::string& path);

    // Open alerts (bottom first) and their buttons; pressing is 1-based, on the topmost alert.
    std::vector<AlertInfo> alerts() const;
    bool pressAlert(int button);
    std::vector<SocialPopupInfo> socialPopups() const;
    bool answerSocialPopup(const std::string& action);  // "sent" or "cancelled"

    // Addresses the app opened outside itself.
    std::vector<std::string> openedUrls() const;

    void suspend();
    void resume();
    // The app is opened through an address.
    void openUrl(const std::string& url);

    // Objects on the stage, bottom first. Visible ones only unless includeHidden.
    std::vector<std::shared_ptr<DisplayObject>> findByImage(const std::string& path, bool includeHidden = false) const;
    // Texts that contain the given text.
    std::vector<std::shared_ptr<DisplayObject>> findByText(const std::string& text, bool includeHidden = false) const;
    std::vector<std::shared_ptr<DisplayObject>> findByName(const std::string& name) const;

    // The picture path or text of an object, as its kind describes them ("" when it has none).
    static std::string imagePathOf(const DisplayObject& object);
    static std::string textOf(const DisplayObject& object);

    // {scene, overlay, time, alerts, socialPopups, openedUrls, reports, tree}.
    Json dump() const;
    static Json describeTree(const DisplayObject& object);
    bool writeDump(const std::filesystem::path& file) const;
    // Draws the current frame and writes it as PNG; false without a renderer.
    bool screenshot(const std::filesystem::path& png);

    // Other modules (sounds played, notifications scheduled, analytics events) add what a test
    // may look at under a name; it appears in dump()["reports"][name].
    void addReport(const std::string& name, std::function<Json()> report);
    void removeReport(const std::string& name);
    Json report(const std::string& name) const;

private:
    std::vector<std::pair<std::string, std::function<Json()>>> reports_;
};

inline Driver& driver() { return Driver::instance(); }

} // namespace eng
