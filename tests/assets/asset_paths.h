#pragma once
// The asset names the game reads, with the sizes its layouts are built around.
#include <filesystem>
#include <string>
#include <vector>

namespace assets_test {

std::filesystem::path assetsDir();
std::filesystem::path resource(const std::string& relative);

struct NamedPicture {
    std::string path;  // relative to the resource folder
    int width, height;
};

// Every picture a screen names, each with the size the screen's layout expects.
std::vector<NamedPicture> pictures();

// The game's sound table plus the typing sound of the story pages.
std::vector<std::string> loopingTracks();
std::vector<std::string> effects();

}  // namespace assets_test
