/*
 * Turns a text script of one command per line into a checked list and plays that list against the
 * app through the driver. parseScript tests each name and its arguments against one table, so
 * runOne can index and convert arguments without testing their count or form again. runScript then
 * runs the list in order until a command fails or the app has been asked to quit. A new command
 * needs both a row in the table and a branch in runOne: a name with only a row would parse, do
 * nothing and count as a success.
 */
#include "eng/script.h"

#include <charconv>
#include <cstdlib>
#include <sstream>

#include "eng/app.h"
#include "eng/driver.h"
#include "eng/scenes.h"

namespace eng {

namespace {
// The forms an argument list can take. Rest keeps the remainder of the line as a single argument,
// while the other kinds are split at whitespace.
enum class Args { None, Rest, Int, Point, TouchPoint };

struct CommandShape {
    const char* name;
    Args args;
};
constexpr CommandShape kCommands[] = {
    {"wait", Args::Int},         {"tap", Args::Point},         {"tap-image", Args::Rest},
    {"touch", Args::TouchPoint}, {"alert", Args::Int},         {"expect-text", Args::Rest},
    {"expect-image", Args::Rest}, {"expect-alert", Args::Rest}, {"expect-scene", Args::Rest},
    {"suspend", Args::None},     {"resume", Args::None},       {"open-url", Args::Rest},
    {"shot", Args::Rest},        {"dump", Args::Rest},         {"quit", Args::None},
};

// from_chars skips no leading space and takes no plus sign, and the end check refuses leftovers:
// "12" passes, while "+12", "12ms" and "-1" do not. A value too big for long long fails through
// ec.
bool isInt(const std::string& s) {
    long long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size() && v >= 0;
}

bool isNumber(const std::string& s) {
    // On an empty text strtod stops where it began, which is also the end, so without this line ""
    // would pass as a number.
    if (s.empty()) return false;
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size();
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}
} // namespace

// Stops at the first bad line and returns false with `error` set; `out` then still holds the
// commands read before that line. On success `error` is left untouched.
bool parseScript(const std::string& source, std::vector<ScriptCommand>& out, std::string& error) {
    out.clear();
    std::istringstream in(source);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        // Blank and comment lines are counted too, so the reported number matches the line in the
        // script.
        ++lineNo;
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        ScriptCommand cmd;
        cmd.line = lineNo;
        cmd.text = line;
        size_t space = line.find_first_of(" \t");
        cmd.name = line.substr(0, space);
        // For "tap 10 20" the name is "tap" and the rest is "10 20". With no space in the line,
        // substr above takes the whole line as the name and the rest is empty.
        std::string rest = space == std::string::npos ? "" : trim(line.substr(space));
        const CommandShape* known = nullptr;
        for (const auto& c : kCommands)
            if (cmd.name == c.name) known = &c;
        auto fail = [&](const std::string& why) {
            error = std::to_string(lineNo) + ": " + why + ": " + line;
            return false;
        };
        if (!known) return fail("unknown command \"" + cmd.name + "\"");
        std::istringstream words(rest);
        std::vector<std::string> tokens;
        for (std::string w; words >> w;) tokens.push_back(w);
        switch (known->args) {
        case Args::None:
            if (!tokens.empty()) return fail(cmd.name + " takes no arguments");
            break;
        case Args::Rest:
            if (rest.empty()) return fail(cmd.name + " needs an argument");
            // The untouched rest is passed on, not the tokens, so a run of spaces inside a text to
            // look for is kept as written.
            cmd.args = {rest};
            break;
        case Args::Int:
            if (tokens.size() != 1 || !isInt(tokens[0])) return fail(cmd.name + " needs one whole number");
            cmd.args = tokens;
            break;
        case Args::Point:
            if (tokens.size() != 2 || !isNumber(tokens[0]) || !isNumber(tokens[1]))
                return fail(cmd.name + " needs X Y");
            cmd.args = tokens;
            break;
        case Args::TouchPoint:
            if (tokens.size() != 3 || !isNumber(tokens[1]) || !isNumber(tokens[2]) ||
                (tokens[0] != "began" && tokens[0] != "moved" && tokens[0] != "ended" && tokens[0] != "cancelled"))
                return fail("touch needs began|moved|ended|cancelled X Y");
            cmd.args = tokens;
            break;
        }
        out.push_back(std::move(cmd));
    }
    return true;
}

namespace {
// Runs one command; returns an empty text on success, else why it failed.
std::string runOne(const ScriptCommand& cmd) {
    Driver& d = driver();
    const std::string& name = cmd.name;
    const std::string arg = cmd.args.empty() ? std::string() : cmd.args[0];
    if (name == "wait") {
        d.advance(std::stoll(arg));
    } else if (name == "tap") {
        d.tap(std::stof(cmd.args[0]), std::stof(cmd.args[1]));
    } else if (name == "tap-image") {
        if (!d.tapImage(arg)) return "no visible object shows " + arg;
    } else if (name == "touch") {
        // The last case needs no test of its own, because parseScript lets only the four phase
        // words through.
        TouchPhase phase = arg == "began"   ? TouchPhase::Began
                         : arg == "moved"   ? TouchPhase::Moved
                         : arg == "ended"   ? TouchPhase::Ended
                                            : TouchPhase::Cancelled;
        d.touch(phase, std::stof(cmd.args[1]), std::stof(cmd.args[2]));
    } else if (name == "alert") {
        auto alerts = d.alerts();
        if (alerts.empty()) return "no alert is open";
        int button = std::stoi(arg);
        // Buttons count from 1, and the range is taken from the last alert in the list: with two
        // buttons, 1 and 2 pass while 0 and 3 report the count.
        if (button < 1 || button > static_cast<int>(alerts.back().buttons.size()))
            return "the alert has " + std::to_string(alerts.back().buttons.size()) + " buttons";
        d.pressAlert(button);
    } else if (name == "expect-text") {
        if (d.findByText(arg).empty()) return "no visible text contains \"" + arg + "\"";
    } else if (name == "expect-image") {
        if (d.findByImage(arg).empty()) return "no visible object shows " + arg;
    } else if (name == "expect-alert") {
        // One match in any open alert is enough, be it in the title, the message or a button
        // label. The match is on part of the text and is case-sensitive.
        for (const auto& a : d.alerts()) {
            if (a.title.find(arg) != std::string::npos || a.message.find(arg) != std::string::npos) return {};
            for (const auto& b : a.buttons)
                if (b.find(arg) != std::string::npos) return {};
        }
        return d.alerts().empty() ? "no alert is open" : "no open alert contains \"" + arg + "\"";
    } else if (name == "expect-scene") {
        std::string current = scenes().currentName();
        if (current != arg) return "the scene is \"" + current + "\"";
    } else if (name == "suspend") {
        d.suspend();
    } else if (name == "resume") {
        d.resume();
    } else if (name == "open-url") {
        d.openUrl(arg);
    } else if (name == "shot") {
        if (!d.screenshot(arg)) return "could not write the screenshot " + arg;
    } else if (name == "dump") {
        if (!d.writeDump(arg)) return "could not write the dump " + arg;
    } else if (name == "quit") {
        app().quit(0);
    }
    return {};
}
} // namespace

// Returns 1 after writing the first failure to `err`, else 0, also when a quit request cut the
// script short.
int runScript(const std::vector<ScriptCommand>& commands, std::ostream& err) {
    for (const auto& cmd : commands) {
        // Tested before each command, so whatever follows a `quit` line is not run.
        if (app().quitRequested()) break;
        std::string failure = runOne(cmd);
        if (!failure.empty()) {
            err << "line " << cmd.line << ": " << cmd.text << ": " << failure << std::endl;
            return 1;
        }
    }
    return 0;
}

} // namespace eng
