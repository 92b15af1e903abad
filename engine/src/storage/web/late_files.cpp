// The browser build's late files: the shipped pictures and music left out of bloomreap.data. The
// page reads their list before the program starts (late_files.js); a file is fetched the first
// time the game asks for it, written into the page's file system where the packed files are, and
// from then on read like them.
#include <emscripten.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "eng/storage.h"
#include "storage/late_files.h"

namespace eng::detail {

namespace {

// 1 and the picture's size (0 x 0 for music) when the list has the file (by its name in the
// resources); 0 when it does not, or it is on disk already.
EM_JS(int, findLateFile, (const char* name, int* size), {
    var entry = Module.bloomreapLateFiles.find(UTF8ToString(name));
    if (!entry) return 0;
    HEAP32[size >> 2] = entry.width || 0;
    HEAP32[(size >> 2) + 1] = entry.height || 0;
    return 1;
});
// Fetches the file into `target`; the page calls bloomreap_late_file_done(id, ok) when it is there
// or has failed for good.
EM_JS(void, fetchLateFile, (int id, const char* name, const char* target), {
    Module.bloomreapLateFiles.fetch(id, UTF8ToString(name), UTF8ToString(target));
});

class WebLateFiles : public LateFiles {
public:
    std::optional<Entry> find(const std::filesystem::path& file) override {
        std::string name = nameOf(file);
        int size[2] = {0, 0};
        if (name.empty() || !findLateFile(name.c_str(), size)) return std::nullopt;
        return Entry{size[0], size[1]};
    }

    void fetch(const std::filesystem::path& file, std::function<void(bool)> done) override {
        std::string target = file.string();
        auto known = byFile_.find(target);
        if (known != byFile_.end()) {
            waiting_[known->second].push_back(std::move(done));
            return;
        }
        std::string name = nameOf(file);
        if (name.empty()) {
            done(false);
            return;
        }
        int id = nextId_++;
        byFile_[target] = id;
        waiting_[id].push_back(std::move(done));
        fetchLateFile(id, name.c_str(), target.c_str());
    }

    void finished(int id, bool ok) {
        auto it = waiting_.find(id);
        if (it == waiting_.end()) return;
        auto callbacks = std::move(it->second);
        waiting_.erase(it);
        for (auto known = byFile_.begin(); known != byFile_.end(); ++known)
            if (known->second == id) {
                byFile_.erase(known);
                break;
            }
        for (auto& done : callbacks) done(ok);
    }

private:
    // The file's name in the resources ("Images/play/bg.png"); empty for a file elsewhere.
    static std::string nameOf(const std::filesystem::path& file) {
        auto relative = file.lexically_normal().lexically_relative(storage().root(Folder::Resource));
        std::string name = relative.generic_string();
        if (name.empty() || name == "." || name.rfind("..", 0) == 0) return {};
        return name;
    }

    std::map<std::string, int> byFile_;
    std::map<int, std::vector<std::function<void(bool)>>> waiting_;
    int nextId_ = 1;
};

WebLateFiles& webLateFiles() {
    static WebLateFiles* files = new WebLateFiles;  // never destroyed: the page outlives main()
    return *files;
}

} // namespace

LateFiles* platformLateFiles() { return &webLateFiles(); }

} // namespace eng::detail

extern "C" EMSCRIPTEN_KEEPALIVE void bloomreap_late_file_done(int id, int ok) {
    eng::detail::webLateFiles().finished(id, ok != 0);
}
