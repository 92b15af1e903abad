// The browser build's files at /play/: types, precompressed copies, cache lifetimes and the names
// that are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "play_files.h"

namespace fs = std::filesystem;

namespace {

// The fixture gives each test a folder of its own, with file bodies that name the copy they stand
// for ("wasm", "wasm-br", "wasm-gz"). A served body therefore tells which of the copies was
// picked.
class PlayFilesTest : public ::testing::Test {
protected:
    // The random number keeps test processes that run side by side out of each other's folders.
    // The folders come first because an ofstream does not create missing ones.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("play-files-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir / "sub");
        write("index.html", "<html>page</html>");
        write("bloomreap.0123456789abcdef.wasm", "wasm");
        write("bloomreap.0123456789abcdef.wasm.br", "wasm-br");
        write("bloomreap.0123456789abcdef.wasm.gz", "wasm-gz");
        write("bloomreap.0123456789abcdef.js", "js");
        write("bloomreap.0123456789abcdef.js.gz", "js-gz");
        write("bloomreap.0123456789abcdef.jpg", "jpeg");
        write("bloomreap.0123456789abcdef.ogg", "ogg");
        write(".secret", "hidden");
        write("sub/inner.js", "inner");
    }
    void TearDown() override { fs::remove_all(dir); }
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before a test asks for it.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }

    static br::HttpRequest get(const std::string& path, const std::string& encodings = "") {
        br::HttpRequest r;
        r.method = "GET";
        r.path = path;
        r.acceptEncoding = encodings;
        return r;
    }
    // Returns "" for a header that is absent, so an empty encoding in the table below means that
    // no Content-Encoding was named. The name must match in letter case too.
    static std::string header(const br::HttpResponse& r, const std::string& name) {
        for (const auto& [k, v] : r.headers)
            if (k == name) return v;
        return "";
    }
    fs::path dir;
};

TEST_F(PlayFilesTest, FilesComeWithTheirTypeEncodingAndCacheLifetime) {
    br::PlayFiles play(dir);
    struct Case {
        std::string path, encodings, body, type, encoding, cache;
    } cases[] = {
        {"/play/", "gzip, br", "<html>page</html>", "text/html; charset=utf-8", "", "no-cache"},
        {"/play/index.html", "", "<html>page</html>", "text/html; charset=utf-8", "", "no-cache"},
        {"/play/bloomreap.0123456789abcdef.wasm", "gzip, deflate, br", "wasm-br", "application/wasm", "br",
         "public, max-age=31536000, immutable"},
        {"/play/bloomreap.0123456789abcdef.wasm", "gzip", "wasm-gz", "application/wasm", "gzip",
         "public, max-age=31536000, immutable"},
        {"/play/bloomreap.0123456789abcdef.wasm", "br;q=0, gzip;q=0.5", "wasm-gz", "application/wasm", "gzip",
         "public, max-age=31536000, immutable"},
        {"/play/bloomreap.0123456789abcdef.wasm", "identity", "wasm", "application/wasm", "",
         "public, max-age=31536000, immutable"},
        // No .br copy: the gzip one.
        {"/play/bloomreap.0123456789abcdef.js", "br, gzip", "js-gz", "text/javascript; charset=utf-8", "gzip",
         "public, max-age=31536000, immutable"},
        // Pictures and music fetched on first use: no precompressed copy (they would not be smaller).
        {"/play/bloomreap.0123456789abcdef.jpg", "br, gzip", "jpeg", "image/jpeg", "",
         "public, max-age=31536000, immutable"},
        {"/play/bloomreap.0123456789abcdef.ogg", "br, gzip", "ogg", "audio/ogg", "",
         "public, max-age=31536000, immutable"},
    };
    for (const auto& c : cases) {
        auto r = play.serve(get(c.path, c.encodings));
        // The lines below dereference the result, so an empty one has to end the test here.
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, 200) << c.path;
        EXPECT_EQ(r->body, c.body) << c.path << " " << c.encodings;
        EXPECT_EQ(r->contentType, c.type) << c.path;
        EXPECT_EQ(header(*r, "Content-Encoding"), c.encoding) << c.path << " " << c.encodings;
        EXPECT_EQ(header(*r, "Cache-Control"), c.cache) << c.path;
        // Vary is expected even where the plain file was sent, since a cache must not hand that
        // reply to a client that asked with other encodings.
        EXPECT_EQ(header(*r, "Vary"), "Accept-Encoding") << c.path;
    }
}

TEST_F(PlayFilesTest, OnlyPlainNamesOfTheFolderAreServed) {
    br::PlayFiles play(dir);
    // These paths lie under /play/, so they get a 404 and not an empty result. The first two name
    // files that SetUp did write: it is the name that refuses them, not a missing file.
    for (const char* path : {"/play/.secret", "/play/sub/inner.js", "/play/../index.html", "/play/missing.js",
                             "/play/index.html.br", "/play/%2e%2e"}) {
        auto r = play.serve(get(path));
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
    }
    // An empty result leaves the request to other handlers. "/player" begins with "/play" but is
    // another path, so a bare prefix test would not do.
    EXPECT_FALSE(play.serve(get("/side/bloomreap/user/init.php"))) << "the game's routes are not ours";
    EXPECT_FALSE(play.serve(get("/player")));
    // Without the closing slash, a browser would resolve the page's relative links against "/" and
    // miss the folder.
    auto redirect = play.serve(get("/play"));
    ASSERT_TRUE(redirect);
    EXPECT_EQ(redirect->status, 301);
    EXPECT_EQ(header(*redirect, "Location"), "/play/");
    // The file exists and a GET of it succeeds, so the 405 is due to the method alone.
    auto post = get("/play/index.html");
    post.method = "POST";
    EXPECT_EQ(play.serve(post)->status, 405);
}

TEST_F(PlayFilesTest, WithoutTheBuildThePageSaysHowToMakeIt) {
    // This subfolder is never created, which stands for a checkout where the browser build has not
    // been run.
    br::PlayFiles play(dir / "nothing-here");
    auto r = play.serve(get("/play/"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    EXPECT_NE(r->body.find("scripts/web/build.sh"), std::string::npos);
}

} // namespace
