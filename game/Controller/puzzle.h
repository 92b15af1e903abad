#pragma once
// The puzzle board of the home screen: the phase's picture under nine cards in a 3 x 3 grid,
// cards of cells already revealed hidden.
#include <array>
#include <memory>
#include <string>

#include "Controller/piece.h"
#include "eng/display_object.h"

class Puzzle : public eng::Group {
public:
    // `new` of `puzzle`: built from the puzzle state and the current stage.
    static std::shared_ptr<Puzzle> create();

    // Starts the reveal of a cell's card. A cell whose card has already gone runs the same reveal on
    // a hidden card, so the step still ends with "piece-unlock-finish".
    void release(int cell);
    // Removes the cards of every cell, so the whole picture shows.
    void removeAll();

    std::shared_ptr<Piece> piece(int cell) const;
    std::shared_ptr<eng::DisplayObject> picture() const { return picture_.lock(); }

    // The cell's centre on the 640-unit canvas.
    static float cellX(int cell) { return 120.0f + 200.0f * ((cell - 1) % 3); }
    static float cellY(int cell) { return 285.0f + 250.0f * ((cell - 1) / 3); }
    // "Images/play/puzzle/" + stage + ".png"
    static std::string pictureFor(int stage);

private:
    std::shared_ptr<Piece> addPiece(int cell, bool revealed);
    std::array<std::weak_ptr<Piece>, 9> pieces_;
    std::weak_ptr<eng::DisplayObject> picture_;
};
