// The library's download-once cache for pictures named by "http://" addresses.
#include <filesystem>

#include "Module/ksutil/ksutil.h"
#include "Module/library/library.h"
#include "Module/print/print.h"
#include "eng/http.h"

namespace fs = std::filesystem;

void checkDownload(const std::string& url, std::function<void()> onReady, eng::Folder folder) {
    if (!ksutil::startsWith(url, "http://")) {
        if (onReady) onReady();
        return;
    }
    const std::string name = ksutil::basename(url);
    auto path = name == "." ? std::nullopt : pathInFolder(name, folder);
    if (!path) {
        // An address that names no file ("http://host/") cannot be cached; it is treated as unreachable.
        print("checkDownload: no file name in", url);
        return;
    }
    std::error_code ec;
    if (fs::is_regular_file(*path, ec)) {
        if (onReady) onReady();
        return;
    }
    fs::create_directories(path->parent_path(), ec);
    eng::http().download(url, *path, [target = *path, onReady = std::move(onReady)](const eng::HttpResponse& reply) {
        if (reply.isError) return;
        if (reply.status != 200) {
            std::error_code removeError;
            fs::remove(target, removeError);
        }
        if (onReady) onReady();
    });
}
