// What the picture environment's set-up (PICNIT) gives the dialogue's
// picture tools, in one call: the paper, the colour table and an empty
// colour index table, the viewports with their views, the axes' style, and
// an empty learn store and selection.
#pragma once

#include <span>

namespace brx::graphics {

// EYES three reals per viewport, COLOURS the 25 colour words (the sixth the
// axes' colour, the 25th what colour number 0 means), UP_AXES one per
// viewport, DRAWING the 25 drawing words (the fifth the axis label size,
// the sixth the axis length, in millimetres), VIEWPORTS 1, 2 or 4.
void picture_tools_nit(std::span<const float> eyes, std::span<const int> colours, std::span<const int> up_axes,
                       std::span<const float> drawing, int viewports);

}  // namespace brx::graphics
