#pragma once
#include <filesystem>

namespace assetgen {

// Draws every PNG and JPEG under the assets folder, each labelled with its path, onto one sheet.
int writeContactSheet(const std::filesystem::path& assets, const std::filesystem::path& out);

}  // namespace assetgen
