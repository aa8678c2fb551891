// The graphic dialogue's one state struct: the picture state of the set-up,
// the input loop, the panels, and the picture tools, each a block of its
// own. dialogue_state() is the only instance; dialogue_reset() brings it
// back to program load.
#pragma once

#include "graphics/dialogue/internal/input_loop.h"
#include "graphics/dialogue/internal/learn.h"
#include "graphics/dialogue/internal/panels.h"
#include "graphics/dialogue/internal/paper_colours.h"
#include "graphics/dialogue/internal/picture_utils.h"
#include "graphics/dialogue/internal/setup.h"
#include "graphics/dialogue/internal/views.h"

namespace brx::graphics {

struct DialogueState {
    // Blocks are added by the parts that own them.
    dialogue::SetupState setup;
    dialogue::PanelState panels;
    dialogue::InputLoopState input;
    PaperColourState paper_colours;
    ViewportState viewports;
    ViewState views;
    LearnState learn;
    SelectionState selection;
};

DialogueState& dialogue_state();

}  // namespace brx::graphics
