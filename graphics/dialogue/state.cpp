// The one instance of the dialogue's state and its reset to program load.
#include "graphics/dialogue/internal/state.h"

#include "graphics/dialogue/dialogue.h"

namespace brx::graphics {

DialogueState& dialogue_state() {
    static DialogueState state;
    return state;
}

void dialogue_reset() { dialogue_state() = DialogueState{}; }

}  // namespace brx::graphics
