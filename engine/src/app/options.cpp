/*
 * Turns the command line into an AppOptions, one argument at a time from argv[1], and holds the
 * usage text. Each argument is split at '=' if it has one, then compared with the known names; an
 * option's value comes from after the '=' or from the next argument, and numbers go through strict
 * parsers. The first problem ends parsing with false and a message in error, while fields set
 * before it keep their new values.
 */
#include <cstdio>
#include <charconv>
#include <cstdlib>
#include <sstream>

#include "eng/app.h"

namespace eng {

namespace {
// The end check refuses trailing text, so "12" passes while "12x" and "" fail. std::from_chars
// also refuses leading spaces, a plus sign, values too large for T and, when T is unsigned, a
// minus sign.
template <class T>
bool parseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// Without the empty check "" would pass as 0, because strtod then stops at the start, which is
// also the end. The comparison with 0 also turns away NaN. out is written even when the result is
// false.
bool parseSeconds(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && out >= 0;
}
} // namespace

std::string appUsage(const std::string& program) {
    std::ostringstream out;
    out << "usage: " << program << " [options]\n"
        << "  --headless            run without a window, on a virtual clock\n"
        << "  --documents DIR       the player's files\n"
        << "  --temporary DIR       downloads\n"
        << "  --resources DIR       the shipped assets\n"
        << "  --server URL          base address of the game server\n"
        << "  --platform NAME       platform name reported to the game (\"Android\", \"iPhone OS\" ...)\n"
        << "  --seed N              seed of the random generator\n"
        << "  --start-time EPOCH    start of the headless clock, seconds since the epoch\n"
        << "  --run-for SECONDS     quit after that much time (virtual time when headless)\n"
        << "  --script FILE         run the commands of a test script\n"
        << "  --dump FILE           write the scene, alerts and display tree as JSON at exit\n"
        << "  --screenshot FILE     write a PNG of the screen at exit\n"
        << "  --screen WxH          the screen's size in pixels (a taller one shows more content height)\n"
        << "  --help                this text\n";
    return out.str();
}

bool parseAppOptions(int argc, const char* const* argv, AppOptions& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        // Splits at the first '=' only, so "--server=a?b=c" gives the name "--server" and the
        // value "a?b=c".
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        // Moves the loop index on when it takes the next argument, so an option may call it only
        // once. That argument is taken as it stands, even if it begins with "--".
        auto needValue = [&]() -> bool {
            if (hasValue) return true;
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };
        if (arg == "--headless" && !hasValue) {
            out.headless = true;
        } else if (arg == "--help" && !hasValue) {
            // Help also returns false, so the caller has to look for the exact word "help" in
            // error to tell it from a failure.
            error = "help";
            return false;
        } else if (arg == "--documents") {
            if (!needValue()) return false;
            out.documents = value;
        } else if (arg == "--temporary") {
            if (!needValue()) return false;
            out.temporary = value;
        } else if (arg == "--resources") {
            if (!needValue()) return false;
            out.resources = value;
        } else if (arg == "--server") {
            if (!needValue()) return false;
            out.server = value;
        } else if (arg == "--platform") {
            if (!needValue()) return false;
            out.platform = value;
        } else if (arg == "--seed") {
            if (!needValue()) return false;
            uint64_t seed = 0;
            if (!parseNumber(value, seed)) {
                error = "--seed needs a whole number, not \"" + value + "\"";
                return false;
            }
            out.seed = seed;
        } else if (arg == "--start-time") {
            if (!needValue()) return false;
            int64_t epoch = 0;
            if (!parseNumber(value, epoch) || epoch < 0) {
                error = "--start-time needs seconds since the epoch, not \"" + value + "\"";
                return false;
            }
            out.startTime = epoch;
        } else if (arg == "--run-for") {
            if (!needValue()) return false;
            double seconds = 0;
            if (!parseSeconds(value, seconds)) {
                error = "--run-for needs a number of seconds, not \"" + value + "\"";
                return false;
            }
            out.runFor = seconds;
        } else if (arg == "--script") {
            if (!needValue()) return false;
            out.script = value;
        } else if (arg == "--dump") {
            if (!needValue()) return false;
            out.dump = value;
        } else if (arg == "--screenshot") {
            if (!needValue()) return false;
            out.screenshot = value;
        } else if (arg == "--screen") {
            if (!needValue()) return false;
            int w = 0, h = 0;
            char tail = 0;
            // The %c catches leftover text: "640x1386" fills two fields and passes, "640x1386p"
            // fills three and is refused.
            if (std::sscanf(value.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 16 || h < 16 || w > 8192 || h > 8192) {
                error = "--screen needs a size in pixels such as 640x1386, not \"" + value + "\"";
                return false;
            }
            out.screenWidth = w;
            out.screenHeight = h;
        } else {
            error = "unknown option: " + std::string(argv[i]);
            return false;
        }
        // Catches "--dump=" and an empty next argument, both of which needValue() accepts.
        // --server and --platform are not in the list, so they may be empty.
        if ((arg == "--documents" || arg == "--temporary" || arg == "--resources" || arg == "--script" ||
             arg == "--dump" || arg == "--screenshot") && value.empty()) {
            error = "option " + arg + " needs a value";
            return false;
        }
    }
    return true;
}

} // namespace eng
