#pragma once
// Which of the nine puzzle cells of the current phase are revealed, kept in "puzzleData.txt"
// (a JSON array of nine numbers, 0 covered, 1 revealed, in reading order).
#include <array>
#include <optional>

#include "Module/object/object.h"

class PuzzleModel : public EventObject {
public:
    static constexpr const char* kFileName = "puzzleData.txt";
    static constexpr int kCells = 9;
    // Each with data = the cells' states (the one cell's state for kGetFinish).
    static constexpr const char* kReload = "puzzle_model-reload";
    static constexpr const char* kUnlockFinish = "puzzle_model-unlock-finish";
    static constexpr const char* kGetListFinish = "puzzle_model-getList-finish";
    static constexpr const char* kGetFinish = "puzzle_model-get-finish";

    std::array<int, kCells> data{};

    // Loads the file (nine zeros when it is missing or broken), writes it back, "puzzle_model-reload".
    void init();
    // Writes the state, then "puzzle_model-reload" with data.
    void reload();
    // Marks the cell revealed (a number that is not a cell changes nothing), reload,
    // then "puzzle_model-unlock-finish" with data.
    void unlock(std::optional<int> cell);
    // Deletes the file, then init: every cell covered again.
    void reset();
    // "puzzle_model-getList-finish" with data.
    void getList();
    // "puzzle_model-get-finish" with the cell's state (nothing for a number that is not a cell).
    void get(std::optional<int> cell);

    bool isRevealed(int cell) const { return cell >= 1 && cell <= kCells && data[cell - 1] != 0; }
    eng::Json dataJson() const;
};

PuzzleModel& puzzle_model();
