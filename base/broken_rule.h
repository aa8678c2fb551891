// A broken rule of a routine's caller (an array shorter than its dimensions
// say, a handle that names no block, a call out of order that the routine
// cannot survive) stops the program through the system-error stop of the
// message library, naming the routine, after one line that says what broke.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace brx {

// The report line, then MSGSYS(routine): never returns.
[[noreturn]] void broken_rule(std::string_view routine, std::string_view text);

// Stop through broken_rule when s holds fewer than words elements.
template <typename T>
void need_words(std::span<T> s, long long words, std::string_view routine) {
    if (words > 0 && static_cast<long long>(s.size()) < words) {
        broken_rule(routine, "ARRAY OF " + std::to_string(s.size()) + " WORDS WHERE " + std::to_string(words) +
                                 " ARE NEEDED");
    }
}

}  // namespace brx
