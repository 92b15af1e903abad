/*
 * Tells what machine the program runs on and which language its user prefers, and keeps an id for
 * the installation. Platform, version and model are read once, in the constructor. The id is read
 * back or made on the first deviceId() call, then held in memory with its file's path. The
 * language is looked up afresh on each call: the override first, then SDL's list, then the
 * environment, then "en".
 */
#include "eng/device.h"

#include <SDL.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "eng/crypto.h"
#include "eng/log.h"
#include "eng/storage.h"

namespace eng {

namespace {

constexpr const char* kDeviceIdFile = ".device_id";
constexpr size_t kDeviceIdBytes = 16;  // 32 hex digits

std::string trimmed(std::string text) {
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
    // base() of the reverse iterator points just past the last character that is not a space, so
    // only the blanks at the end go.
    text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
    return text;
}

bool isDeviceId(const std::string& text) {
    return text.size() == kDeviceIdBytes * 2 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// "zh_CN.UTF-8" -> "zh"; "C" and "POSIX" name no language.
std::string languageOf(std::string_view locale) {
    std::string language;
    for (char c : locale) {
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        language += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (language == "c" || language == "posix" || language.size() < 2) return "";
    return language;
}

} // namespace

Device& Device::instance() {
    // Never destroyed: other singletons may still call it while the program exits.
    static Device* device = new Device;
    return *device;
}

Device::Device() {
    platformName_ = SDL_GetPlatform();
    utsname system{};
    if (uname(&system) == 0) {
        osVersion_ = system.release;
        model_ = system.machine;
    }
    // The machine's own product name when the firmware gives one ("ThinkPad X1 Carbon" ...).
    if (auto product = readFile("/sys/devices/virtual/dmi/id/product_name")) {
        if (std::string name = trimmed(*product); !name.empty()) model_ = name;
    }
}

std::string Device::deviceId() {
    std::string file = storage().path(kDeviceIdFile, Folder::Documents).string();
    // The path is compared too: if the Documents folder changes during a run, the id of the old
    // folder is not handed out for the new one.
    if (!deviceId_.empty() && file == deviceIdFile_) return deviceId_;
    deviceIdFile_ = file;
    if (auto stored = readFile(file)) {
        if (std::string id = trimmed(*stored); isDeviceId(id)) return deviceId_ = id;
        logWarning("device id file is damaged, making a new id: " + file);
    }
    deviceId_ = secureRandomHex(kDeviceIdBytes);
    std::string error;
    if (!writeFileAtomic(file, deviceId_, &error, WriteOptions{.ownerOnly = true}))
        logWarning("cannot keep the device id (" + error + "); it lasts for this run only");
    return deviceId_;
}

std::string Device::localeLanguage() const {
    if (!localeOverride_.empty()) return localeOverride_;
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        std::string language = locales[0].language ? languageOf(locales[0].language) : "";
        // The language is already copied into a string here, as the list's own strings go with
        // this free.
        SDL_free(locales);
        if (!language.empty()) return language;
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        // The first variable that is set decides, as for the C library's own lookup.
        std::string language = languageOf(value);
        // So LC_ALL=C gives "en" even when LANG is zh_CN.UTF-8.
        return language.empty() ? "en" : language;
    }
    return "en";
}

} // namespace eng
