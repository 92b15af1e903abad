#pragma once
#include <filesystem>
#include <vector>

namespace assetgen {

// Draws every PNG and JPEG under the assets folder, each labelled with its path, onto one sheet.
int writeContactSheet(const std::filesystem::path& assets, const std::filesystem::path& out);

}  // namespace assetgen

namespace assetgen {

// Lays screenshots side by side, each scaled to the same width and labelled, on one JPEG or PNG (the
// before/after sheets in docs/). A missing picture leaves its column grey.
int writeSideBySide(const std::filesystem::path& out, const std::vector<std::filesystem::path>& shots);

}  // namespace assetgen
