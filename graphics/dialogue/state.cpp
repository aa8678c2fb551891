// The dialogue's one state instance and its reset.
#include "graphics/dialogue/dialogue.h"
#include "graphics/dialogue/internal/state.h"

namespace brx::graphics {

DialogueState& dialogue_state() {
    static DialogueState s;
    return s;
}

void dialogue_reset() {
    DialogueState& s = dialogue_state();
    if (s.setup.display) s.setup.display->close();
    s = DialogueState{};
}

}  // namespace brx::graphics
