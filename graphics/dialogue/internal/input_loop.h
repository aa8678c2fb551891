// The graphic input loop's state between calls of PICINP (the lines it
// delivers from stores are kept by their owners: the learn sequences, the
// queue of converted cursor positions, the selected items).
#pragma once

#include <string>
#include <vector>

namespace brx::graphics::dialogue {

struct InputLoopState {
    int typed_length = 0;
    int hover_x = -1000000, hover_y = -1000000;
};

// The longest line the dialogue takes from the keyboard: longer lines are
// still delivered whole (the command input library refuses them with its
// message); characters past this are not stored.
inline constexpr std::size_t kMaxTyped = 4096;

}  // namespace brx::graphics::dialogue
