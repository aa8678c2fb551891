// Arbitrary bytes as the offscreen backend's event script (a file the user
// names): the script is read when the window layer opens, and when it is
// understood its events drive the interactive input routine on two windows,
// in turn as a plain pick, a rubber line and a rubber rectangle, until the
// windows are gone. Whatever the bytes, the open either refuses the script
// with a reason naming its line or succeeds, and every input call returns
// with no crash, no hang and no access outside a buffer.
//
// The harness keeps every file it lets the script write inside its own
// scratch folder: a "/" of the input is read as "_", so a PNG path can
// neither be absolute nor name another folder.
#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "graphics/graphics.h"
#include "graphics/window/window.h"

namespace {

std::array<int, 11> window_block(int width, int height, int backing) {
    return {0, 0, 10, 10, width, height, 0, backing, 0, 0, 0};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brx;
    using namespace brx::graphics;
    brx::fuzz::limit_file_size();
    const std::string dir = brx::fuzz::scratch_dir() + "png";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directory(dir, ec);
    std::string script(reinterpret_cast<const char*>(data), size);
    std::replace(script.begin(), script.end(), '/', '_');
    // A "wait" line sleeps as long as it says: the run keeps its pauses to
    // a millisecond, so that time goes to the parsing and the input routine.
    for (std::size_t at = script.find("wait"); at != std::string::npos; at = script.find("wait", at + 4)) {
        std::size_t d = at + 4;
        while (d < script.size() && script[d] == ' ') ++d;
        for (bool first = true; d < script.size() && script[d] >= '0' && script[d] <= '9'; ++d, first = false)
            script[d] = first ? '1' : ' ';
    }
    const std::string path = brx::fuzz::scratch_dir() + "run.script";
    brx::fuzz::write_input(path, reinterpret_cast<const std::uint8_t*>(script.data()), script.size());

    graphics_window_reset();
    graphics_reset();
    use_offscreen_backend(path, dir);
    std::array<int, 5> out{};
    int status = -1;
    traw_win_open(0, 1, out, status);
    if (status != 0) {
        // A refused script says which line it could not read.
        if (window_open_failure().find(" line ") == std::string::npos) std::abort();
        graphics_window_reset();
        graphics_reset();
        return 0;
    }
    traw_win_create(1, 1, 0, window_block(40, 30, 0), {});
    traw_win_create(2, 1, 0, window_block(24, 16, 1), {});
    int answer = 0;
    const std::array<int, 1> on{1};
    traw_win_scroll(911, on, answer);

    const std::array<int, 4> modes{0, 7, 8, 1};
    const std::array<int, 5> flags{0, 0, 1, 0, 1};
    const std::array<float, 2> reference{0.25f, 0.5f};
    const std::array<int, 2> windows{1, 2};
    // Every call takes at least one event of the script or of a paste, and
    // the script's end closes the windows and then the display: the calls
    // end well before this limit (a hang inside one is the fuzzer's timeout).
    const std::size_t limit = 4 * size + 16;
    int closed_in_a_row = 0;
    for (std::size_t k = 0; k < limit && closed_in_a_row < 2 && !window_display_lost(); ++k) {
        int x = 0, y = 0, sx = 0, sy = 0, window = 0;
        WindowInputResult result;
        traw_win_input(modes[k % modes.size()], flags, reference, windows, x, y, sx, sy, result, window);
        closed_in_a_row = result.kind == 13 ? closed_in_a_row + 1 : 0;
        int ex = 0, ey = 0, ew = 0, value = 0;
        traw_win_events(ex, ey, ew, 1, value);
    }
    graphics_window_reset();
    graphics_reset();
    return 0;
}
