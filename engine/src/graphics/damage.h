#pragma once
// Which pixels of a frame differ from the frame before, told from the two frames' drawing steps.
//
// Steps that match, in the same order, draw the same pixels the same way, so only the pixels of
// steps found in one frame and not the other need drawing again. Those areas are gathered on a grid
// of tiles and handed back as a few disjoint rectangles. A stretched copy cut by one of them would
// come out sampled differently from a whole one, so wherever one is touched the areas become one
// rectangle around everything it covers.
#include <SDL.h>

#include <vector>

#include "graphics/painter.h"

namespace eng::detail {

std::vector<SDL_Rect> changedAreas(const std::vector<DrawCommand>& before, const std::vector<DrawCommand>& after,
                                   int outputWidth, int outputHeight);

} // namespace eng::detail
