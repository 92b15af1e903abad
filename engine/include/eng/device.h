#pragma once
// Facts about the device the game runs on. On the desktop the platform name can be set,
// so tests exercise the "Android" and "iPhone OS" branches of the game.
#include <string>
#include <utility>

namespace eng {

class Device {
public:
    static Device& instance();

    const std::string& platformName() const { return platformName_; }  // "Android", "iPhone OS", "Linux" ...
    void setPlatformName(std::string name) { platformName_ = std::move(name); }
    const std::string& model() const { return model_; }
    void setModel(std::string model) { model_ = std::move(model); }
    const std::string& osVersion() const { return osVersion_; }
    void setOsVersion(std::string version) { osVersion_ = std::move(version); }
    // A stable id for this installation: made once from the secure generator and kept, readable by the
    // owner only, in the file ".device_id" of the documents folder.
    std::string deviceId();
    // Two-letter language of the locale ("zh", "ja", "en" ...): the override when one is set,
    // otherwise the user's preferred locale (SDL, then LC_ALL / LC_MESSAGES / LANG), "en" when unknown.
    std::string localeLanguage() const;
    void setLocaleLanguage(std::string language) { localeOverride_ = std::move(language); }
    bool isSimulator() const { return false; }

private:
    Device();
    std::string platformName_, model_, osVersion_, deviceId_, localeOverride_;
    std::string deviceIdFile_;  // where deviceId_ was read from; the documents folder can move in tests
};

inline Device& device() { return Device::instance(); }

} // namespace eng
