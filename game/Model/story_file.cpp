/*
 * Loads a shipped resource and returns its JSON only when the top level is an array, so callers
 * can loop over it directly but must check the form of each row themselves.
 */
#include "Model/story_file.h"

#include "Module/library/library.h"
#include "eng/log.h"

std::optional<eng::Json> readStoryFile(const std::string& resourcePath) {
    auto text = readText(resourcePath, eng::Folder::Resource);
    if (!text) {
        eng::warnOnce(resourcePath, "story: " + resourcePath + " is missing; its pages are left out");
        return std::nullopt;
    }
    auto json = eng::parseJson(*text);
    if (!json || !json->is_array()) {
        eng::warnOnce(resourcePath, "story: " + resourcePath + " is not a JSON list of rows; its pages are left out");
        return std::nullopt;
    }
    return json;
}
