/*
 * Builds the board from the current stage and the revealed cells, numbered 1 to 9 row by row. The
 * picture goes in first so the cards lie over it. The board keeps only weak pointers to its cards,
 * and a card that is gone reads as null.
 */
#include "Controller/puzzle.h"

#include "Controller/director.h"
#include "Model/puzzle_model.h"
#include "Module/display/display.h"

std::string Puzzle::pictureFor(int stage) { return "Images/play/puzzle/" + std::to_string(stage) + ".png"; }

std::shared_ptr<Puzzle> Puzzle::create() {
    auto board = std::make_shared<Puzzle>();
    auto picture = newImage(board, pictureFor(director().getStage()));
    picture->setAnchor(0.5f, 0.5f);
    // Cell 5 is the middle of the grid: x = 120 + 200 = 320, y = 285 + 250 = 535.
    picture->x = cellX(5);
    picture->y = cellY(5);
    board->picture_ = picture;
    for (int cell = 1; cell <= PuzzleModel::kCells; ++cell) board->addPiece(cell, puzzle_model().isRevealed(cell));
    return board;
}

std::shared_ptr<Piece> Puzzle::addPiece(int cell, bool revealed) {
    auto p = Piece::create({cell, revealed});
    p->x = cellX(cell);
    p->y = cellY(cell);
    insert(p);
    pieces_[cell - 1] = p;
    return p;
}

std::shared_ptr<Piece> Puzzle::piece(int cell) const {
    if (cell < 1 || cell > 9) return nullptr;
    auto p = pieces_[cell - 1].lock();
    return p && !p->isRemoved() ? p : nullptr;
}

void Puzzle::release(int cell) {
    if (cell < 1 || cell > 9) return;
    auto p = piece(cell);
    // A card already unlocking is replaced in its slot, so each release runs a reveal of its own.
    if (!p || p->isUnlocking()) p = addPiece(cell, true);
    p->unlock();
}

void Puzzle::removeAll() {
    for (int cell = 1; cell <= 9; ++cell)
        if (auto p = piece(cell)) p->destroy();
}
