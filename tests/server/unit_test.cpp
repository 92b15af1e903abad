// Unit tests of the server's parts that need no network: the multipart reader, the field checks,
// the dates, the configuration and the pages' addresses; and the SQLite store's group commit.
#include <gtest/gtest.h>

#include <crypto/crypto.h>

#include "config.h"
#include "dates.h"
#include "fields.h"
#include "http_server.h"
#include "multipart.h"
#include "pages.h"
#include "store.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

using namespace br;

namespace {
// It has the shape the client's boundaries have: the prefix and 40 hex digits, 45 characters in
// all.
const std::string B = "MPFD-0123456789abcdef0123456789abcdef01234567";

// Parsing adds to the form it is given, and a repeated name is an error, so the tests pass a new
// Form for each body.
MultipartError parse(const std::string& body, Form& f, const MultipartLimits& l = {}) {
    return parseMultipartBody(body, B, f, l);
}
// A SQLite store in a fresh temporary folder, closed and removed with it.
struct TempStore {
    // A folder left by an earlier process with the same id is removed first, so the store starts
    // without old rows. The folder is only named here; creating it is left to openStore.
    TempStore(const std::string& name, SqliteSync sync)
        : dir(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir);
        StoreOptions options;
        options.sqliteSync = sync;
        store = openStore("sqlite:" + (dir / "db.sqlite3").string(), options);
    }
    // The store is closed by hand because members are destroyed after this body has run, and by
    // then the database files are gone.
    ~TempStore() {
        store->close();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    std::unique_ptr<Store> store;
};
} // namespace

TEST(Multipart, ReadsTheClientsExactForm) {
    // The client's body for token = "t", uid = 7.
    std::string body = "\r\n\r\n--" + B + "\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\nt\r\n--" + B +
                       "\r\nContent-Disposition: form-data; name=\"uid\"\r\n\r\n7\r\n--" + B + "--\r\n";
    Form f;
    // The parse must have succeeded before the fields are dereferenced, since a missing field
    // would have nothing to point to. The same order is kept in the tests that follow.
    ASSERT_EQ(parse(body, f), MultipartError::None);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(*f.get("token"), "t");
    EXPECT_EQ(*f.get("uid"), "7");
}

// Differs from the client's form in three ways: no empty lines before the first delimiter, a
// second header in one part, and text after the closing delimiter, which is ignored.
TEST(Multipart, ReadsTheStandardForm) {
    std::string body = "--" + B + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nx\r\n--" + B +
                       "\r\nContent-Disposition: form-data; name=\"b\"\r\nContent-Type: text/plain\r\n\r\ny\r\n--" + B +
                       "--\r\nepilogue";
    Form f;
    ASSERT_EQ(parse(body, f), MultipartError::None);
    EXPECT_EQ(*f.get("a"), "x");
    EXPECT_EQ(*f.get("b"), "y");
}

// Here LF alone ends the header lines, the blank line and the value. The line feed before the
// delimiter must not become part of "x".
TEST(Multipart, ToleratesBareLineFeeds) {
    std::string body = "\n\n--" + B + "\nContent-Disposition: form-data; name=\"a\"\n\nx\n--" + B + "--\n";
    Form f;
    ASSERT_EQ(parse(body, f), MultipartError::None);
    EXPECT_EQ(*f.get("a"), "x");
}

TEST(Multipart, KeepsLineEndsInsideValues) {
    // An earlier field keeps its CR LF; a last field that still holds one (the client deletes them,
    // other clients may not) keeps it too.
    std::string body = "\r\n\r\n--" + B + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nx\r\ny\r\n--" + B +
                       "\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\np\r\nq\r\n--" + B + "--\r\n";
    Form f;
    ASSERT_EQ(parse(body, f), MultipartError::None);
    // The CR LF in front of a delimiter belongs to the delimiter, while the one between x and y is
    // content. Cutting the value at its first line end would lose "y".
    EXPECT_EQ(*f.get("a"), "x\r\ny");
    EXPECT_EQ(*f.get("b"), "p\r\nq");
}

TEST(Multipart, EmptyValuesAndNoFields) {
    // Of the three CR LF after the name, the first ends the header, the second is the blank line
    // and the third belongs to the next delimiter. That leaves a value of zero bytes, which is
    // still a field and not a missing one.
    std::string body = "\r\n\r\n--" + B + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n\r\n--" + B +
                       "\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\n\r\n--" + B + "--\r\n";
    Form f;
    ASSERT_EQ(parse(body, f), MultipartError::None);
    EXPECT_EQ(*f.get("a"), "");
    EXPECT_EQ(*f.get("b"), "");
    Form none;
    // This is exactly what the client's algorithm produces for an empty list of fields: the
    // preamble, the CR LF of the closing line and the delimiter.
    EXPECT_EQ(parse("\r\n\r\n\r\n--" + B + "--\r\n", none), MultipartError::None);
    EXPECT_EQ(none.size(), 0u);
}

TEST(Multipart, ToleratesAClosingGluedToTheLastValue) {
    // No line end stands between "x" and the delimiter, so the reader has to find the delimiter
    // inside the line and end the value there.
    std::string body = "\r\n\r\n--" + B + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nx--" + B + "--\r\n";
    Form f;
    ASSERT_EQ(parse(body, f), MultipartError::None);
    EXPECT_EQ(*f.get("a"), "x");
}

TEST(Multipart, HeaderNamesAndParametersIgnoreCase) {
    // The header name, the form-data token and the parameter name are all in unusual case; the
    // field's own name is still taken as written.
    std::string body = "--" + B + "\r\ncontent-disposition: Form-Data; NAME=\"a\"\r\n\r\nx\r\n--" + B + "--\r\n";
    Form f;
    ASSERT_EQ(parse(body, f), MultipartError::None);
    EXPECT_EQ(*f.get("a"), "x");
}

// The bodies fail at different stages: no delimiter, a value that is never closed, a missing name,
// a name with a space, a name used twice, a header without a colon, and text glued to a delimiter.
// The error codes keep a bad name apart from broken framing.
TEST(Multipart, RefusesBrokenBodies) {
    Form f;
    EXPECT_EQ(parse("no delimiter at all", f), MultipartError::Malformed);
    Form f2;
    EXPECT_EQ(parse("--" + B + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nx", f2), MultipartError::Malformed);
    Form f3;
    EXPECT_EQ(parse("--" + B + "\r\nContent-Disposition: form-data\r\n\r\nx\r\n--" + B + "--", f3),
              MultipartError::NameInvalid);
    Form f4;
    EXPECT_EQ(parse("--" + B + "\r\nContent-Disposition: form-data; name=\"a b\"\r\n\r\nx\r\n--" + B + "--", f4),
              MultipartError::NameInvalid);
    Form f5;
    EXPECT_EQ(parse("--" + B + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nx\r\n--" + B +
                        "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\ny\r\n--" + B + "--",
                    f5),
              MultipartError::DuplicateField);
    Form f6;
    EXPECT_EQ(parse("--" + B + "\r\nno header colon\r\n\r\nx\r\n--" + B + "--", f6), MultipartError::Malformed);
    Form f7;
    EXPECT_EQ(parse("--" + B + "garbage\r\n", f7), MultipartError::Malformed);
}

TEST(Multipart, CapsFieldsAndLengths) {
    MultipartLimits l;
    l.maxFields = 2;
    l.maxValueLength = 5;
    // Each round adds a part that ends with the delimiter of the next one, so the final "--" turns
    // the last delimiter into the closing one. The body is well formed, and three fields against a
    // limit of two are its only defect.
    std::string three = "--" + B;
    for (const char* n : {"a", "b", "c"}) three += "\r\nContent-Disposition: form-data; name=\"" + std::string(n) + "\"\r\n\r\nx\r\n--" + B;
    three += "--\r\n";
    Form f;
    EXPECT_EQ(parse(three, f, l), MultipartError::TooManyFields);
    Form g;
    // Six characters against a limit of five. This body has one field, so the field limit plays no
    // part.
    EXPECT_EQ(parse("--" + B + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n123456\r\n--" + B + "--", g, l),
              MultipartError::ValueTooLong);
    Form h;
    // The default limits apply from here on. A name of 65 characters is refused as a bad name, not
    // as a value that is too long.
    std::string longName(65, 'n');
    EXPECT_EQ(parse("--" + B + "\r\nContent-Disposition: form-data; name=\"" + longName + "\"\r\n\r\nx\r\n--" + B + "--", h),
              MultipartError::NameInvalid);
    Form k;
    // The line is 5008 characters long and otherwise a valid header, so it is the length that
    // makes the body malformed.
    std::string longHeader = "X-Long: " + std::string(5000, 'x');
    EXPECT_EQ(parse("--" + B + "\r\n" + longHeader + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nx\r\n--" + B + "--", k),
              MultipartError::Malformed);
}

TEST(Multipart, ContentType) {
    std::string b;
    EXPECT_EQ(parseMultipartContentType("multipart/form-data; boundary=" + B, b), MultipartError::None);
    EXPECT_EQ(b, B);
    // Inside quotes a space and a colon are part of the boundary. Unquoted, as in the last case
    // below, the value ends at the semicolon.
    EXPECT_EQ(parseMultipartContentType("Multipart/Form-Data; charset=utf-8; BOUNDARY=\"a b:c\"", b), MultipartError::None);
    EXPECT_EQ(b, "a b:c");
    EXPECT_EQ(parseMultipartContentType("application/x-www-form-urlencoded", b), MultipartError::NotMultipart);
    EXPECT_EQ(parseMultipartContentType("", b), MultipartError::NotMultipart);
    EXPECT_EQ(parseMultipartContentType("multipart/form-data", b), MultipartError::NoBoundary);
    EXPECT_EQ(parseMultipartContentType("multipart/form-data; boundary=", b), MultipartError::NoBoundary);
    // MIME allows a boundary 70 characters at most. One of 71 is treated like an absent one, with
    // the same error.
    EXPECT_EQ(parseMultipartContentType("multipart/form-data; boundary=" + std::string(71, 'a'), b),
              MultipartError::NoBoundary);
    EXPECT_EQ(parseMultipartContentType("multipart/form-data; boundary=a;b", b), MultipartError::None);
    EXPECT_EQ(b, "a");
}

TEST(Fields, Integers) {
    EXPECT_EQ(parseInteger("0", -5, 5), 0);
    EXPECT_EQ(parseInteger("-1", -5, 5), -1);
    EXPECT_EQ(parseInteger("2", -5, 5), 2);
    EXPECT_FALSE(parseInteger("6", -5, 5));
    // A number has a single accepted spelling: leading zeros, a minus before zero, a plus sign and
    // spaces are refused, although each would convert to a value within -5 to 5.
    EXPECT_FALSE(parseInteger("02", -5, 5));
    EXPECT_FALSE(parseInteger("-0", -5, 5));
    EXPECT_FALSE(parseInteger("+1", -5, 5));
    EXPECT_FALSE(parseInteger(" 1", -5, 5));
    EXPECT_FALSE(parseInteger("1 OR 1=1", -5, 5));
    EXPECT_FALSE(parseInteger("", -5, 5));
    EXPECT_FALSE(parseInteger("-", -5, 5));
    // These 20 digits are more than 64 bits hold. The result must be a refusal, not a wrapped or
    // clamped number, even with the widest upper bound.
    EXPECT_FALSE(parseInteger("99999999999999999999", 0, INT64_MAX));
    EXPECT_TRUE(isDecimalNumber("1136", 0, 1e5));
    EXPECT_TRUE(isDecimalNumber("1385.333", 0, 1e5));
    // A point needs digits after it, so "1385." is refused while "1385.333" passes.
    EXPECT_FALSE(isDecimalNumber("1385.", 0, 1e5));
    EXPECT_FALSE(isDecimalNumber("abc", 0, 1e5));
}

TEST(Fields, Texts) {
    EXPECT_TRUE(isHex(std::string(64, 'a'), 64));
    EXPECT_TRUE(isHex("ABCDEF0123456789", 16));
    // The second argument is the exact length and not an upper limit: 63 valid digits fail where
    // 64 are asked for.
    EXPECT_FALSE(isHex(std::string(63, 'a'), 64));
    EXPECT_FALSE(isHex(std::string(63, 'a') + "g", 64));
    EXPECT_TRUE(isSafeText("花园物语 ok", 100));
    EXPECT_TRUE(isSafeText("😀", 100));
    EXPECT_FALSE(isSafeText("a\nb", 100));
    // The length is given explicitly, because a plain literal would end at the zero byte and the
    // text tested would be just "a".
    EXPECT_FALSE(isSafeText(std::string("a\0b", 3), 100));
    EXPECT_FALSE(isSafeText("\xc0\xaf", 100));          // overlong
    EXPECT_FALSE(isSafeText("\xed\xa0\x80", 100));      // surrogate
    EXPECT_FALSE(isSafeText("\xe8\x8a", 100));          // truncated
    EXPECT_FALSE(isSafeText("\xc2\x85", 100));          // C1 control
    EXPECT_FALSE(isSafeText(std::string(101, 'a'), 100));
    EXPECT_TRUE(isIdentifier("login_share20261222", 40));
    EXPECT_FALSE(isIdentifier("avatar 1", 40));
    EXPECT_TRUE(isAlnum("ab12cd3", 64));
    EXPECT_FALSE(isAlnum("ab-12", 64));
}

// A field that is present but wrong and one that is absent give different reasons, and both reach
// the caller as a finished JSON reply inside the exception.
TEST(Fields, RequiredFieldsRefuseWithReasons) {
    Form f;
    f.add("uid", "12");
    f.add("token", "zz");
    EXPECT_EQ(requireUid(f), 12);
    try {
        requireToken(f);
        // Reached only if no exception came, in which case the test must not pass silently.
        FAIL();
    } catch (const FieldRefusal& r) {
        EXPECT_EQ(r.reply["result"], false);
        EXPECT_EQ(r.reply["reason"], "invalid token");
    }
    try {
        requireTransactionId(f);
        FAIL();
    } catch (const FieldRefusal& r) {
        EXPECT_EQ(r.reply["reason"], "missing field: transaction_id");
    }
    Form g;
    // Zero is a well-formed integer, so this shows that the range of a uid starts above it.
    g.add("uid", "0");
    EXPECT_THROW(requireUid(g), FieldRefusal);
    Form h;
    // Capital hex digits are accepted but come back in lower case, so one transaction cannot
    // appear under two spellings.
    h.add("transaction_id", std::string(64, 'A'));
    EXPECT_EQ(requireTransactionId(h), std::string(64, 'a'));
}

TEST(Dates, Ymd) {
    EXPECT_EQ(daysFromCivil(1970, 1, 1), 0);
    // From 1970 to 2000 there are 30 years of 365 days and 7 leap days, 10957 in all; January and
    // the 29 days of February 2000 add 60, which gives 11017. A calendar that left out that leap
    // day would be one short.
    EXPECT_EQ(daysFromCivil(2000, 3, 1), 11017);
    EXPECT_EQ(parseYmd("20240229"), daysFromCivil(2024, 2, 29));
    // February 29 exists in 2024 but not in 2023. The next lines refuse month 13, day 0, a date of
    // seven digits and a letter among the digits.
    EXPECT_FALSE(parseYmd("20230229"));
    EXPECT_FALSE(parseYmd("20241301"));
    EXPECT_FALSE(parseYmd("20240100"));
    EXPECT_FALSE(parseYmd("2024011"));
    EXPECT_FALSE(parseYmd("2024o101"));
    // The difference of day numbers crosses a year's end, where subtracting the written dates as
    // integers would give 8870.
    EXPECT_EQ(*parseYmd("20250101") - *parseYmd("20241231"), 1);
}

TEST(Config, DefaultsAreDocumentedAndComplete) {
    // An empty path means that no file is read, so what is checked here are the built-in values.
    Config c = loadConfig("");
    EXPECT_EQ(c.startingHearts, 3);
    EXPECT_EQ(c.heartsPerIncentive, 1);
    EXPECT_EQ(c.doc["profile"]["is_incentive"], true);
    EXPECT_EQ(c.doc["profile"]["ads_type"], "banner");
    EXPECT_EQ(c.doc["profile"]["interstitial"], 1);
    EXPECT_EQ(c.doc["profile"]["ads_stage"], 1);
    EXPECT_EQ(c.doc["profile"]["recover_type"], "reward");
    EXPECT_EQ(c.doc["ads"]["hidden_wall"], false);
    EXPECT_FALSE(c.rewardProductId.empty());
    for (const char* type : {"std", "ss", "charge", "recover", "fever", "clear"}) EXPECT_TRUE(c.doc["share"].contains(type)) << type;
    EXPECT_TRUE(c.doc["notification"]["alert"].contains("charge"));
    EXPECT_TRUE(c.doc["notification"]["alert"].contains("fever"));
    // The built-in text and the loaded document must be equal, so the printed defaults show all
    // the settings there are.
    EXPECT_EQ(nlohmann::json::parse(defaultConfigJson()), c.doc);
}

TEST(Config, FileOverridesDefaultsKeyByKey) {
    nlohmann::json base = nlohmann::json::parse(defaultConfigJson());
    // Objects are merged at every depth, but an array is replaced as a whole: the empty list
    // removes the default entries instead of adding nothing to them.
    mergeJson(base, nlohmann::json::parse(R"({"account": {"starting_hearts": 9}, "ads": {"hidden_wall": true, "ads": []}})"));
    EXPECT_EQ(base["account"]["starting_hearts"], 9);
    EXPECT_EQ(base["ads"]["hidden_wall"], true);
    EXPECT_TRUE(base["ads"]["ads"].empty());
    EXPECT_EQ(base["ads"]["ads_switch"], "banner");  // untouched
}

TEST(Config, ConnectionLimitsHaveDefaultsAndAreChecked) {
    Config c = loadConfig("");
    EXPECT_EQ(c.headerTimeoutSeconds, 5);
    EXPECT_EQ(c.bodyTimeoutSeconds, 10);
    EXPECT_EQ(c.keepAliveTimeoutSeconds, 5);
    EXPECT_EQ(c.writeTimeoutSeconds, 10);
    EXPECT_EQ(c.maxConnections, 10000);
    EXPECT_EQ(c.maxHeaderBytes, 8192u);
    EXPECT_EQ(c.maxHeaderFields, 64u);
    EXPECT_TRUE(c.trustedProxies.empty());
    auto dir = std::filesystem::temp_directory_path() / ("br-config-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Each text is valid JSON with one wrong setting: a host name where an address is needed, a
    // string in place of a list, a timeout of zero, and a word for a number. Loading must stop
    // with an error and not fall back to the default.
    for (const char* bad : {R"({"server": {"trusted_proxies": ["nginx.local"]}})", R"({"server": {"trusted_proxies": "10.0.0.1"}})",
                            R"({"server": {"header_timeout_seconds": 0}})", R"({"server": {"max_connections": "many"}})"}) {
        // Opening the stream empties the file, so each round replaces the text of the last one,
        // and the temporary is closed before loadConfig reads it.
        std::ofstream((dir / "c.json").string()) << bad;
        EXPECT_THROW(loadConfig((dir / "c.json").string()), std::runtime_error) << bad;
    }
    std::ofstream((dir / "c.json").string()) << R"({"server": {"trusted_proxies": ["10.0.0.1", "::1"]}})";
    EXPECT_EQ(loadConfig((dir / "c.json").string()).trustedProxies, (std::vector<std::string>{"10.0.0.1", "::1"}));
    std::filesystem::remove_all(dir);
}

TEST(Http, TargetsAndClientAddresses) {
    std::string path;
    std::map<std::string, std::string> query;
    // One target covers several rules: %20 and "+" both become spaces in a query value, a name
    // without "=" is kept, and the part after "#" is dropped.
    splitTarget("/side/bloomreap/line.php?line_message=a%20b+c&x&line_message=second#frag", path, query);
    EXPECT_EQ(path, "/side/bloomreap/line.php");
    EXPECT_EQ(query["line_message"], "a b c");  // the first of repeated names
    EXPECT_EQ(query.count("x"), 1u);
    // %2F is decoded, while %zz is not hex and %4 is cut short, so both stay as they stand. The
    // false leaves "+" alone, as the next line shows.
    EXPECT_EQ(percentDecode("a%2Fb%zz%4", false), "a/b%zz%4");  // malformed escapes stay
    EXPECT_EQ(percentDecode("a+b", false), "a+b");

    const std::vector<std::string> proxies = {"10.0.0.1", "10.0.0.2"};
    struct Case {
        const char* peer;
        const char* forwarded;
        const char* client;
    } cases[] = {
        {"198.51.100.1", "203.0.113.7", "198.51.100.1"},              // not a proxy: its header is ignored
        {"10.0.0.1", "203.0.113.7", "203.0.113.7"},                   // one trusted hop
        {"10.0.0.1", "6.6.6.6, 203.0.113.7, 10.0.0.2", "203.0.113.7"},  // the right-most untrusted address
        {"10.0.0.1", "", "10.0.0.1"},
        {"10.0.0.1", "junk, 203.0.113.7", "203.0.113.7"},
        {"10.0.0.1", "203.0.113.7, junk", "10.0.0.1"},                // a broken hop: believe nothing past it
        {"10.0.0.1", " 2001:db8::1 ", "2001:db8::1"},
    };
    for (const auto& c : cases) EXPECT_EQ(clientAddress(c.peer, c.forwarded, proxies), c.client) << c.forwarded;
}

TEST(Pages, AddressesAndReturnHash) {
    EXPECT_EQ(resolveUrl("http://h/side/bloomreap/", "ads/demo/footer.html"), "http://h/side/bloomreap/ads/demo/footer.html");
    // A leading slash replaces the whole path and keeps the scheme and host, while a relative
    // address is added to the folder and a full one is returned unchanged.
    EXPECT_EQ(resolveUrl("http://h/side/bloomreap/", "/sc.php"), "http://h/side/bloomreap/sc.php");
    EXPECT_EQ(resolveUrl("http://h/side/bloomreap/", "https://x.example/a"), "https://x.example/a");
    // Characters outside ASCII are encoded byte by byte: the last one is the three UTF-8 bytes E8
    // 8A B1.
    EXPECT_EQ(urlEncode("a b&c=花"), "a%20b%26c%3D%E8%8A%B1");
    EXPECT_EQ(htmlEscape("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;");
    std::string back = rewardReturnAddress("abc1234", "s0lt");
    // The hash covers the first argument followed directly by the second, with no separator. Order
    // and spelling of the parameters are fixed by this comparison.
    EXPECT_EQ(back, "bloomreap://reward?solt=s0lt&hash=" + crypto::sha256Hex("abc1234s0lt") + "&session=abc1234");
}

TEST(Crypto, RandomAndDigests) {
    // The argument counts bytes, and each byte gives two digits.
    EXPECT_EQ(crypto::secureRandomHex(32).size(), 64u);
    EXPECT_NE(crypto::secureRandomHex(32), crypto::secureRandomHex(32));
    // The published SHA-256 example for "abc" ties the function to the standard, so hashes can be
    // compared with those made elsewhere.
    EXPECT_EQ(crypto::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_TRUE(crypto::constantTimeEquals("abc", "abc"));
    EXPECT_FALSE(crypto::constantTimeEquals("abc", "abd"));
    EXPECT_FALSE(crypto::constantTimeEquals("abc", "ab"));
    // A thousand characters from an alphabet of two make it very unlikely that a stray character
    // would go unnoticed.
    std::string t = crypto::secureRandomText(1000, "ab");
    EXPECT_EQ(t.find_first_not_of("ab"), std::string::npos);
}

// SQLite group commit: a job that fails among others in one batch is refused alone (the batch runs
// again job by job), the others are committed once each, and a retried job's results are its own.
TEST(SqliteStore, AFailingJobInABatchLeavesTheOthersIntact) {
    auto dir = std::filesystem::temp_directory_path() / ("br-store-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    {
        auto store = openStore("sqlite:" + (dir / "db.sqlite3").string());
        store->write([](Tx& tx) { tx.exec("CREATE TABLE t (k INTEGER PRIMARY KEY, v INTEGER NOT NULL)"); });
        // 24 threads with 20 rounds each make 480 jobs. That many threads writing at once give the
        // store jobs to gather in one batch.
        constexpr int kThreads = 24, kRounds = 20;
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int r = 0; r < kRounds; ++r) {
                    // The key is unique and can be taken apart again: 4006 is thread 4, round 6.
                    // This works while there are fewer than 1000 rounds.
                    const int64_t key = t * 1000 + r;
                    int64_t seen = -1;
                    try {
                        // The job may run more than once, so it assigns to seen and does not add
                        // to it. If a first attempt were not rolled back, the repeated INSERT
                        // would break the primary key.
                        store->write([&](Tx& tx) {
                            tx.exec("INSERT INTO t (k, v) VALUES (?, 1)", {key});
                            seen = tx.query("SELECT COUNT(*) FROM t WHERE k = ?", {key}).i(0, 0);
                            // Thrown after the INSERT on purpose, so there is a row to undo.
                            // Threads 0, 4, 8 and so on refuse their even rounds.
                            if (t % 4 == 0 && r % 2 == 0) throw std::runtime_error("job refused");
                        });
                        EXPECT_EQ(seen, 1);
                    } catch (const std::runtime_error& e) {
                        EXPECT_STREQ(e.what(), "job refused");
                        failures.fetch_add(1);
                    }
                }
            });
        }
        for (auto& th : threads) th.join();
        // 6 of the 24 threads refuse 10 of their 20 rounds, which makes 60 failures. Counting a
        // retried job's failure twice would show up here.
        EXPECT_EQ(failures.load(), (kThreads / 4) * (kRounds / 2));
        int64_t rows = 0, refusedRows = 0;
        store->read([&](Tx& tx) {
            rows = tx.query("SELECT COUNT(*) FROM t").i(0, 0);
            // The query splits the key again to look for just those rows that should have been
            // undone. The total alone could be right if one were kept and another lost.
            refusedRows = tx.query("SELECT COUNT(*) FROM t WHERE (k / 1000) % 4 = 0 AND (k % 1000) % 2 = 0").i(0, 0);
        });
        // 480 jobs less 60 refused ones leave 420 rows.
        EXPECT_EQ(rows, kThreads * kRounds - failures.load());
        EXPECT_EQ(refusedRows, 0);
        store->close();
    }
    std::filesystem::remove_all(dir);
}

// A read that may not wait (the event loop's): on a quiet store it is answered; while spends stream
// in, a pipelined store declines it whenever a batch it may have seen is not yet on disk (the
// caller then reads again where it may wait), and a store whose commits are durable before they
// are visible never declines.
TEST(SqliteStore, AReadThatMayNotWaitDeclinesWhileABatchIsNotYetOnDisk) {
    // The same steps run in both modes, since the promise differs: the pipelined store may
    // decline, the full one may not.
    for (SqliteSync sync : {SqliteSync::Pipelined, SqliteSync::Full}) {
        SCOPED_TRACE(sync == SqliteSync::Full ? "full" : "pipelined");
        TempStore temp("br-nowait-test", sync);
        Store* store = temp.store.get();
        store->write([](Tx& tx) { tx.exec("CREATE TABLE n (k INTEGER PRIMARY KEY)"); });
        store->write([](Tx& tx) { tx.exec("INSERT INTO n (k) VALUES (0)"); });

        int64_t seen = -1;
        auto count = [&](Tx& tx) { seen = tx.query("SELECT COUNT(*) FROM n").i(0, 0); };
        // Both writes have returned, so nothing is in flight and either mode has to answer.
        ASSERT_TRUE(store->readWithoutWaiting(count)) << "declined on a store with nothing in flight";
        EXPECT_EQ(seen, 1);

        std::atomic<bool> writing{true};
        std::vector<std::thread> writers;
        for (int w = 0; w < 4; ++w)
            writers.emplace_back([&, w] {
                // The keys start at 4 and differ by thread: k = 1 gives 4 to 7, k = 2 gives 8 to
                // 11. They never meet each other or the 0 inserted above. The upper bound ends the
                // loop even if the flag were never cleared.
                for (int64_t k = 1; writing.load() && k < 100000; ++k)
                    store->write([&](Tx& tx) { tx.exec("INSERT INTO n (k) VALUES (?)", {k * 4 + w}); });
            });
        int answered = 0, declined = 0;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // Stops early once both outcomes have been seen 50 times. The full store never declines,
        // so its round ends by the two seconds or the 20000 answers.
        while (std::chrono::steady_clock::now() < until && answered < 20000 && (declined < 50 || answered < 50)) {
            if (store->readWithoutWaiting(count)) ++answered;
            else ++declined;
        }
        // The writers must be told to stop and be joined before the last read, which counts on a
        // store with nothing in flight.
        writing = false;
        for (auto& t : writers) t.join();
        if (sync == SqliteSync::Pipelined) EXPECT_GT(declined, 0) << "answered while batches waited for the disk";
        else EXPECT_EQ(declined, 0);
        // Without this, a store that declined everything would pass the pipelined case.
        EXPECT_GT(answered, 0);
        // Once every write has returned, everything is on disk: answered again.
        EXPECT_TRUE(store->readWithoutWaiting(count));
    }
}

TEST(SqliteStore, CommitsOfManyPagesAreReadWholeWhileTheyAreWritten) {
    // The writer hands each commit's WAL frames to the file in large writes (wal_write_vfs.h): a
    // commit of a few hundred pages, far more than one write of the file takes, must reach readers
    // whole, and only once it is committed.
    constexpr int kCommits = 12, kRowsPerCommit = 300;
    for (SqliteSync sync : {SqliteSync::Pipelined, SqliteSync::Full}) {
        SCOPED_TRACE(sync == SqliteSync::Full ? "full" : "pipelined");
        TempStore temp("br-bigcommit-test", sync);
        Store* store = temp.store.get();
        store->write([](Tx& tx) { tx.exec("CREATE TABLE b (k INTEGER PRIMARY KEY, v TEXT NOT NULL)"); });
        std::atomic<bool> writing{true};
        std::atomic<int> partial{0}, reads{0};
        // A plain string is enough: only the reader touches it while the thread runs, and the main
        // thread looks at it after join.
        std::string readError;
        std::thread reader([&] {
            while (writing.load() && readError.empty()) {
                try {
                    store->read([&](Tx& tx) {
                        // Commits add 300 rows at a time, so a whole state has a multiple of 300,
                        // with 0 before the first one. A count of 450 would mean half a commit was
                        // visible.
                        if (tx.query("SELECT COUNT(*) FROM b").i(0, 0) % kRowsPerCommit != 0) partial.fetch_add(1);
                    });
                } catch (const std::exception& e) {
                    // An exception that left the thread's function would end the whole test
                    // process, so it is carried out as text, which also ends the loop.
                    readError = e.what();
                }
                reads.fetch_add(1);
            }
        });
        for (int c = 0; c < kCommits; ++c) {
            // All 300 inserts are in one job and so in one commit. Each value is 1400 random hex
            // digits, about 420,000 characters per commit.
            store->write([&](Tx& tx) {
                for (int r = 0; r < kRowsPerCommit; ++r)
                    tx.exec("INSERT INTO b (k, v) VALUES (?, ?)",
                            {int64_t{c * kRowsPerCommit + r}, crypto::secureRandomHex(700)});
            });
        }
        // The reader loops until this flag is cleared, so it has to come before join.
        writing = false;
        reader.join();
        EXPECT_EQ(readError, "");
        EXPECT_EQ(partial.load(), 0) << "a reader saw part of a commit";
        // Shows that the reader ran at all; with no reads, the check for partial commits would
        // prove nothing.
        EXPECT_GT(reads.load(), 0);
        std::string check;
        int64_t rows = 0;
        store->read([&](Tx& tx) {
            rows = tx.query("SELECT COUNT(*) FROM b").i(0, 0);
            // SQLite answers with the single row "ok" when the file is sound, and otherwise with
            // descriptions of the damage.
            check = tx.query("PRAGMA integrity_check").s(0, 0);
        });
        EXPECT_EQ(rows, kCommits * kRowsPerCommit);
        EXPECT_EQ(check, "ok");
    }
}

TEST(SqliteStore, TheWalStartsAgainUnderASteadyStreamOfWritesAndLosesNothing) {
    // Writes that never pause, from many threads, each dirtying pages at random (a text key, as a
    // transaction id does): the checkpoints beside the writer and the writer's closing ones must let
    // the WAL start again from its beginning, so its file stays small, and every write survives a
    // reopening of the database.
    auto dir = std::filesystem::temp_directory_path() / ("br-wal-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    // Kept as a string because SQLite names the WAL after the database, with "-wal" added.
    const std::string db = (dir / "db.sqlite3").string();
    constexpr int kThreads = 8, kWrites = 4000;
    {
        auto store = openStore("sqlite:" + db);
        store->write([](Tx& tx) { tx.exec("CREATE TABLE w (k TEXT PRIMARY KEY, v TEXT NOT NULL) WITHOUT ROWID"); });
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < kWrites; ++i) {
                    // Random keys land all over the table's tree, and WITHOUT ROWID makes that
                    // tree the table itself. Rising keys would keep filling the same last page and
                    // dirty far fewer.
                    const std::string key = crypto::secureRandomHex(32), value(200, 'v');
                    store->write([&](Tx& tx) { tx.exec("INSERT INTO w (k, v) VALUES (?, ?)", {key, value}); });
                }
            });
        for (auto& th : threads) th.join();
        // Some 32,000 writes of a random page each, with the pages their commits share some 60,000
        // frames: past the 16,000 at which the WAL starts again, and past the 48,000 at which the
        // writer would copy everything itself. Had it never started again, it would hold them all.
        const auto walBytes = std::filesystem::file_size(db + "-wal");
        // A frame is a page of 4096 bytes and a header of 24, so the limit is 197,760,000 bytes.
        // The size is taken while the store is open, because SQLite normally deletes the WAL when
        // the last connection closes.
        EXPECT_LT(walBytes, uintmax_t{48000} * 4120) << store->describeStats();
        store->close();
    }
    {
        // Opening the file again makes the count come from what reached the disk, not from
        // anything the first store held in memory.
        auto store = openStore("sqlite:" + db);
        int64_t rows = 0;
        store->read([&](Tx& tx) { rows = tx.query("SELECT COUNT(*) FROM w").i(0, 0); });
        // 8 threads with 4000 writes each make 32,000 rows. The keys are 32 random bytes, so a
        // clash that would lower the number is not to be expected.
        EXPECT_EQ(rows, kThreads * kWrites);
        store->close();
    }
    std::filesystem::remove_all(dir);
}
