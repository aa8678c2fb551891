// Arbitrary bytes as the clipboard of a window on the offscreen backend,
// pasted twice (once with the paste key, once with Ctrl+V typed) and then a
// typed "Z": every call of the interactive input routine answers one
// character, a pasted text gives one character per code point of its UTF-8
// ("\r\n" one), no line end and no other control character ever comes out
// of a paste, and the typed key after it is neither lost nor taken early.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/window/internal/window_layer.h"
#include "graphics/window/window.h"

namespace {

using namespace brx::graphics;

// The characters a paste of TEXT gives.
std::size_t pasted_count(std::string_view text) {
    const std::vector<int> cps = utf8_code_points(text);
    std::size_t n = 0;
    for (std::size_t i = 0; i < cps.size(); ++i, ++n) {
        if (cps[i] == '\r' && i + 1 < cps.size() && cps[i + 1] == '\n') ++i;
    }
    return n;
}

WindowEventRecord key_event(EventKind kind, int value) {
    WindowEventRecord e;
    e.kind = kind;
    e.window = 1;
    e.value = value;
    return e;
}

WindowInputResult next_input() {
    const std::array<int, 5> flags{};
    const std::array<float, 2> reference{};
    const std::array<int, 1> windows{1};
    int x = 0, y = 0, sx = 0, sy = 0, window = 0;
    WindowInputResult result;
    traw_win_input(0, flags, reference, windows, x, y, sx, sy, result, window);
    return result;
}

// A character as a paste gives it: printable, whatever its size (a letter
// beyond Latin-1 comes whole, never as another).
bool pasted_character(const WindowInputResult& r) {
    return r.kind == 2 && ((r.value >= 32 && r.value < 127) || r.value >= 160);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    graphics_window_reset();
    graphics_reset();
    use_offscreen_backend("", "");
    std::array<int, 5> out{};
    int status = -1;
    traw_win_open(0, 1, out, status);
    if (status != 0) std::abort();  // the harness itself is wrong: stop at once
    const std::array<int, 11> block{0, 0, 10, 10, 40, 30, 0, 0, 0, 0, 0};
    traw_win_create(1, 1, 0, block, {});
    offscreen_set_clipboard(text);
    offscreen_push(key_event(EventKind::kPaste, 0));
    offscreen_push(key_event(EventKind::kCharacter, 22));  // Ctrl+V
    offscreen_push(key_event(EventKind::kCharacter, 'Z'));
    const std::size_t n = 2 * pasted_count(text);
    for (std::size_t k = 0; k < n; ++k) {
        if (!pasted_character(next_input())) std::abort();
    }
    const WindowInputResult last = next_input();
    if (last.kind != 2 || last.value != 'Z') std::abort();
    graphics_window_reset();
    graphics_reset();
    return 0;
}
