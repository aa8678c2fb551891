// The picture tools brought to the state the set-up leaves them in
// (internal/picture_tools.h).
#include "graphics/dialogue/internal/picture_tools.h"

#include "graphics/dialogue/internal/learn.h"
#include "graphics/dialogue/internal/paper_colours.h"
#include "graphics/dialogue/internal/picture_utils.h"
#include "graphics/dialogue/internal/state.h"
#include "graphics/dialogue/internal/views.h"

namespace brx::graphics {

// Resets the viewports, paper, colours, learn data and selection to their starting state, then
// applies the caller's axis style and viewing. Short colour or drawing lists are accepted and skip
// the settings that need them.
void picture_tools_nit(std::span<const float> eyes, std::span<const int> colours, std::span<const int> up_axes,
                       std::span<const float> drawing, int viewports) {
    DialogueState& d = dialogue_state();
    // Each viewport at scale 1 with no transformation yet.
    for (int k = 1; k <= kViewports; ++k) {
        Viewport& v = viewport(k);
        v.scale = 1.0f;
        v.viewing = identity_matrix();
        v.transformation = identity_matrix();
        v.changed = false;
    }
    set_viewport_count(viewports);
    d.viewports.zoomed = false;
    // The relative values stand in until SCLPIC multiplies them by the larger side of viewport 1.
    d.viewports.tolerance = d.viewports.relative_tolerance;
    d.viewports.tolerance2 = d.viewports.relative_tolerance2;

    // Cleared first, so that set_paper_size works from the default sheet and not from an earlier
    // one.
    d.paper_colours.paper = Paper{};
    set_paper_size("A4", "P");
    if (colours.size() >= 25) set_colour_zero(colours[24]);
    d.paper_colours.device_index.fill(-1);
    d.paper_colours.colours_in_use = 1;
    add_default_colours();

    learn_clear();
    d.selection = SelectionState{};
    if (colours.size() >= 6 && drawing.size() >= 6) set_axes_style(colours[5], drawing[5], drawing[4]);
    set_viewing(eyes, up_axes);
}

}  // namespace brx::graphics
