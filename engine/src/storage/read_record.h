#pragma once
// Which pictures a run reads, for tools that need to know what a stretch of play uses (the browser
// build's start set is recorded this way by scripts/web/start_files.sh). With BLOOMREAP_RECORD_READS
// naming a file, every picture read from disk is appended to it, one path per line; without it
// nothing is done.
#include <filesystem>

namespace eng::detail {

void recordRead(const std::filesystem::path& file);

} // namespace eng::detail
