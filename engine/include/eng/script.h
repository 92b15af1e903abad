#pragma once
// The black-box test script: one command a line, run against the app through the driver.
//
//   wait MS | tap X Y | tap-image PATH | touch began|moved|ended X Y | alert N
//   expect-text TEXT | expect-image PATH | expect-alert TEXT | expect-scene NAME
//   suspend | resume | open-url URL | shot FILE | dump FILE | quit
//
// Blank lines and lines starting with # are skipped. Each command runs after the frames of the one
// before it. A failed command or expectation prints its line number and text.
#include <ostream>
#include <string>
#include <vector>

namespace eng {

struct ScriptCommand {
    int line = 0;
    std::string text;  // the whole line, for messages
    std::string name;
    std::vector<std::string> args;  // for the TEXT/PATH/URL/FILE commands: one argument, the rest of the line
};

// Reads every line; on the first bad one returns false with "LINE: message" in error.
bool parseScript(const std::string& source, std::vector<ScriptCommand>& out, std::string& error);
// Runs the commands; returns 0 when all passed (or the script quit), 1 at the first failure,
// which is reported on err as "line N: TEXT: reason".
int runScript(const std::vector<ScriptCommand>& commands, std::ostream& err);

} // namespace eng
