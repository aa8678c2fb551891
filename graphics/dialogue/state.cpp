// The one instance of the dialogue's state and its reset to program load
// (the display closed first).
#include "graphics/dialogue/internal/state.h"

#include "graphics/dialogue/dialogue.h"

namespace brx::graphics {

DialogueState& dialogue_state() {
    static DialogueState state;
    return state;
}

void dialogue_reset() {
    DialogueState& s = dialogue_state();
    if (s.setup.display) s.setup.display->close();
    s = DialogueState{};
}

}  // namespace brx::graphics
