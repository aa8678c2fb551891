// The platform library's one state and its reset (platform/internal/state.h).
#include "platform/internal/state.h"

#include "platform/recio.h"

namespace brx {

void reset_platform() {
    // Closing flushes what the units hold; a reset for tests has no one to
    // report a failed close to, and the units are gone either way.
    [[maybe_unused]] const int closed = recio::close_all();
    platform_state() = PlatformState{};
    discard_abort_request();
}

}  // namespace brx
