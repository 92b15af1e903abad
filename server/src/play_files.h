#pragma once
// The game's browser build, served at /play/ beside the game's routes (same origin: the page calls
// side/bloomreap/ without any cross-origin rules). Files are plain names in one folder (no
// sub-folders, nothing hidden); each is sent with its type (application/wasm for the program, the
// pictures and music fetched on first use as image/png, image/jpeg, audio/ogg), its
// precompressed copy (NAME.br, NAME.gz) when the browser accepts that encoding, and a cache lifetime
// of a year for content-named files (bloomreap.<16 hex digits>.<ext>), which never change; the page
// itself (index.html) is asked for again every visit.
#include <filesystem>
#include <optional>

#include "http_server.h"

namespace br {

inline constexpr std::string_view kPlayPrefix = "/play/";

class PlayFiles {
public:
    // An empty folder: /play/ answers 404 with a note that the browser build is not there.
    explicit PlayFiles(std::filesystem::path folder);
    // The reply for a request under /play (GET or HEAD); nothing for any other path.
    std::optional<HttpResponse> serve(const HttpRequest& request) const;
    // The folder next to the server's own binary: build/server/bloomreap-server -> build/web/play.
    static std::filesystem::path besideBinary();

private:
    std::filesystem::path folder_;
};

} // namespace br
