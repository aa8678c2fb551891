// The stop for a broken rule of a routine's caller: one line that says what
// broke, then the system-error stop naming the routine.
#include <cstdio>

#include "base/message.h"

namespace brx {

void broken_rule(std::string_view routine, std::string_view text) {
    if (message_library_initialised()) {
        // The text is the program's own (no "$" in it): it goes into the
        // buffer that the system-error report prints.
        MSGPUT(text);
    } else {
        std::fprintf(stderr, " %.*s\n", static_cast<int>(text.size()), text.data());
    }
    MSGSYS(routine);
}

}  // namespace brx
