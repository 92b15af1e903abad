/*
 * Takes the program from its command line to its exit code. runApp() reads the options and the
 * script, starts the app, calls the game's start function, plays the script, runs the main loop
 * and writes the files asked for before it finishes. Bad options or a bad script give 2 and a
 * failed start 1; after that the script's code goes first, then the loop's, then 1 for an
 * unwritten file.
 */
#include "eng/run_app.h"

#include <iostream>
#include <string>
#include <vector>

#include "eng/app.h"
#include "eng/driver.h"
#include "eng/script.h"
#include "eng/storage.h"

namespace eng {

namespace {
// The files asked for at exit; false (with a line on standard error) when one cannot be written.
bool writeExitFiles(const AppOptions& options, const std::string& program) {
    // Both files are tried even when the first fails, so one run reports both errors.
    bool ok = true;
    if (!options.dump.empty() && !driver().writeDump(options.dump)) {
        std::cerr << program << ": could not write the dump " << options.dump.string() << "\n";
        ok = false;
    }
    if (!options.screenshot.empty() && !driver().screenshot(options.screenshot)) {
        std::cerr << program << ": could not write the screenshot " << options.screenshot.string() << "\n";
        ok = false;
    }
    return ok;
}
} // namespace

int runApp(const AppConfig& config, int argc, const char* const* argv, const std::function<void()>& startFunction) {
    AppOptions options;
    std::string error;
    std::string program = argc > 0 ? argv[0] : "bloomreap";
    if (!parseAppOptions(argc, argv, options, error)) {
        // A request for help arrives as an error text too, but it prints to standard output and
        // counts as success.
        if (error == "help") {
            std::cout << appUsage(program);
            return 0;
        }
        std::cerr << program << ": " << error << "\n" << appUsage(program);
        return 2;
    }
    // A broken script is refused before anything starts.
    std::vector<ScriptCommand> script;
    if (!options.script.empty()) {
        auto text = readFile(options.script);
        if (!text) {
            std::cerr << program << ": cannot read the script " << options.script << "\n";
            return 2;
        }
        if (!parseScript(*text, script, error)) {
            std::cerr << options.script.string() << ":" << error << "\n";
            return 2;
        }
    }
    App& a = app();
    if (!a.start(config, options, &error)) {
        std::cerr << program << ": " << error << "\n";
        return 1;
    }
    if (startFunction) startFunction();
    int code = 0;
    if (!options.script.empty()) {
        code = runScript(script, std::cerr);
        // A failed script quits with its own code. After a good one, a headless run without a set
        // running time quits as well, while a run with a window goes on.
        if (code != 0) a.quit(code);
        else if (!a.quitRequested() && options.headless && !options.runFor) a.quit(0);
    }
    int loopCode = a.run();
    // Comes before finish(), as both files are made from the running app.
    bool written = writeExitFiles(options, program);
    a.finish();
    if (code != 0) return code;
    if (loopCode != 0) return loopCode;
    return written ? 0 : 1;
}

int runApp(const AppConfig& config, int argc, char** argv, const std::function<void()>& startFunction) {
    // The cast picks the overload above; a plain argv would match this one again and call it
    // without end.
    return runApp(config, argc, const_cast<const char* const*>(argv), startFunction);
}

} // namespace eng
