/*
 * Keeps nine covered-or-revealed flags in memory and mirrors them to a document as a JSON array.
 * init has to run before unlock: unlock goes through reload, which writes the whole array, so
 * without the load the stored cells would be replaced by covered ones. Events carry a freshly
 * built JSON copy of the state, and the document is written before the reload event goes out.
 */
#include "Model/puzzle_model.h"

#include "Module/library/library.h"
#include "Module/library/reader.h"
#include "Module/object/app_object.h"
#include "Module/print/print.h"

namespace {
const char* const kNotFoundId = "Fatal error : not found id";

// The cells a stored text describes. Anything but a list means nine covered cells; a list is read
// cell by cell (a number other than 0 is revealed, anything else covered, missing cells covered).
std::array<int, PuzzleModel::kCells> decode(const std::optional<std::string>& text) {
    std::array<int, PuzzleModel::kCells> cells{};
    if (!text) return cells;
    auto json = eng::parseJson(*text);
    if (!json || !json->is_array()) {
        ksprint("puzzle_model: " + std::string(PuzzleModel::kFileName) + " is not a list, every cell covered");
        return cells;
    }
    // Both bounds matter: [1,0,5] gives 1, 0, 1 and leaves the other six at 0, while entries after
    // the ninth are ignored.
    for (size_t i = 0; i < cells.size() && i < json->size(); ++i) {
        const eng::Json& v = (*json)[i];
        cells[i] = numberOf(v).value_or(0) != 0 ? 1 : 0;
    }
    return cells;
}
} // namespace

eng::Json PuzzleModel::dataJson() const {
    eng::Json list = eng::Json::array();
    for (int v : data) list.push_back(v);
    return list;
}

void PuzzleModel::init() {
    data = decode(readText(kFileName));
    // Written back at once, so a missing, broken or short document becomes a full list of nine.
    writeText(kFileName, dataJson().dump());
    dispatchEvent(Event(kReload, {{"data", dataJson()}}));
}

void PuzzleModel::reload() {
    writeText(kFileName, dataJson().dump());
    dispatchEvent(Event(kReload, {{"data", dataJson()}}));
}

void PuzzleModel::unlock(std::optional<int> cell) {
    if (!cell) fatal(kNotFoundId);
    // Cells count from 1: cell 1 is data[0] and cell 9 is data[8]. With 0 or 10 nothing changes,
    // yet the state is still written and both events follow.
    if (*cell >= 1 && *cell <= kCells) data[*cell - 1] = 1;
    reload();
    dispatchEvent(Event(kUnlockFinish, {{"data", dataJson()}}));
}

void PuzzleModel::reset() {
    deleteDocument(kFileName);
    init();
}

void PuzzleModel::getList() { dispatchEvent(Event(kGetListFinish, {{"data", dataJson()}})); }

void PuzzleModel::get(std::optional<int> cell) {
    if (!cell) fatal(kNotFoundId);
    // A number outside 1 to 9 is answered with JSON null, which listeners can tell from 0 for a
    // covered cell.
    eng::Json state = *cell >= 1 && *cell <= kCells ? eng::Json(data[*cell - 1]) : eng::Json();
    dispatchEvent(Event(kGetFinish, {{"data", state}}));
}

PuzzleModel& puzzle_model() { return AppObject<PuzzleModel>::get(); }
