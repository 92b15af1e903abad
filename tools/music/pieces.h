#pragma once
#include <vector>

#include "score.h"

namespace music {

// home (the home screen), charge (the gathering field), story (the story scene).
std::vector<Piece> pieces();

}  // namespace music
