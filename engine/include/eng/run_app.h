#pragma once
// Running a program on the engine from its command line: the work above the frame loop.
//
// runApp parses the options (usage and exit code 2 on bad ones, or on a script that does not parse),
// starts the app, calls startFunction, runs the --script if one is given, then the loop; at exit it
// writes the --dump and --screenshot files. It returns the process's exit code: the script's or the
// loop's, 1 when the window cannot be opened, and 1 when a file asked for at exit cannot be written.
// Setting the environment variable BLOOMREAP_REPORT_FIRST_FRAME prints the time from process start
// to the first presented frame on standard error ("first-frame-ms N"); set to the launch time in
// epoch microseconds, it measures from the launch instead.
#include <functional>

namespace eng {

struct AppConfig;

int runApp(const AppConfig& config, int argc, const char* const* argv, const std::function<void()>& startFunction);
int runApp(const AppConfig& config, int argc, char** argv, const std::function<void()>& startFunction);

} // namespace eng
