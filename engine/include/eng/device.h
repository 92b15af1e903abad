#pragma once
// Facts about the device the game runs on. On the desktop the platform name can be set,
// so tests exercise the "Android" and "iPhone OS" branches of the game.
#include <string>

namespace eng {

class Device {
public:
    static Device& instance();

    const std::string& platformName() const { return platformName_; }  // "Android", "iPhone OS", "Linux" ...
    void setPlatformName(std::string name) { platformName_ = std::move(name); }
    const std::string& model() const { return model_; }
    const std::string& osVersion() const { return osVersion_; }
    // A stable id for this installation, kept in the app's own data (documents folder).
    std::string deviceId();
    // Two-letter language of the locale ("zh", "ja", "en" ...).
    std::string localeLanguage() const;
    bool isSimulator() const { return false; }

private:
    Device();
    std::string platformName_, model_, osVersion_, deviceId_;
};

inline Device& device() { return Device::instance(); }

} // namespace eng
