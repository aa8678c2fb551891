// The state of the platform library: one struct (PlatformState), reached
// through platform_state(), back to the state at program load with
// reset_platform() (platform/recio.h).
//
// It holds the record I/O units, the source of scratch-file names and the
// front end in force. The one thing outside it is the abort request that
// Ctrl-C sets: a signal handler may only store to a volatile sig_atomic_t
// object, so that flag stays a variable of its own in shell.cpp (reached
// through the front end's abort test and cleared by the reset).
//
// What holds:
//  - units 5 and 6 are always bound: to the standard streams, or to the
//    file a caller opened on them;
//  - UnitTable::last, when set, points at the unit numbered last_unit in
//    units; every erase or rebind clears it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <random>
#include <string>

#include "platform/recio.h"
#include "platform/shell.h"

namespace brx {

namespace recio {

inline constexpr std::size_t kBufferSize = std::size_t{1} << 18;  // 256 KiB

enum class Mode { Read, Write };

// The hold of a reader that reads a unit's lines on its own
// (hold_position): the point it keeps, and its flag, set when the hold ends
// (the unit used, closed or gone). Moved with its unit; a unit that goes
// ends its hold.
struct PositionHold {
    const ReadPoint* point = nullptr;
    bool* released = nullptr;

    PositionHold() = default;
    PositionHold(PositionHold&& o) noexcept : point(o.point), released(o.released) { o.clear(); }
    PositionHold& operator=(PositionHold&& o) noexcept {
        if (this != &o) {
            end();
            point = o.point;
            released = o.released;
            o.clear();
        }
        return *this;
    }
    PositionHold(const PositionHold&) = delete;
    PositionHold& operator=(const PositionHold&) = delete;
    ~PositionHold() { end(); }

    bool held() const { return point != nullptr; }
    // The holder told; the hold cleared.
    void end() {
        if (released) *released = true;
        clear();
    }
    void clear() {
        point = nullptr;
        released = nullptr;
    }
};

// One unit and its buffer (the modes are described in recio.cpp).
struct Unit {
    int fd = -1;
    bool owned = true;    // false for the standard streams
    bool stream = false;  // no positions: read / write in order
    std::string name;     // as given at the open; empty for streams and scratch
    std::string temp_name;  // the temporary file written in place of name
                            // until the close (replace_when_complete); else empty
    bool keep_backup = false;  // the close keeps the replaced file as name.bak
    bool scratch = false;
    Form form = Form::Formatted;
    Access access = Access::Sequential;
    bool read_only = false;
    bool swap = false;  // length markers in the other byte order
    int recl = 0;
    int echo_fd = -1;
    bool echo_failed = false;   // a copy to echo_fd did not get there
    int failure_fd = -1;        // set_failure_copy: where the lines go once the unit's writes fail
    bool failure_told = false;  // the line saying so is written there
    bool at_end = false;  // the end of the file was read
    std::int64_t line_no = 0;  // formatted: the number of the line read last
    int error = 0;        // sticky write status
    dev_t dev = 0;
    ino_t ino = 0;
    // Drawn anew at the open and whenever the unit starts writing or ends
    // its file: two equal serials mean the same open, its bytes unchanged
    // through it in between (read_point).
    std::uint64_t serial = 0;
    PositionHold hold;  // a reader holding the unit's position, if any

    std::unique_ptr<char[]> buf;
    Mode mode = Mode::Read;
    std::int64_t start = 0;  // file offset of buf[0]
    std::size_t len = 0;
    std::size_t cur = 0;

    std::int64_t tell() const { return start + static_cast<std::int64_t>(mode == Mode::Write ? len : cur); }
    char* buffer() {
        if (!buf) buf = std::make_unique_for_overwrite<char[]>(kBufferSize);
        return buf.get();
    }
};

// The units by number, with the one looked up last kept at hand.
struct UnitTable {
    std::map<int, Unit> units;
    int last_unit = 0;
    Unit* last = nullptr;

    UnitTable() { bind_standard(); }
    void bind_standard() {
        bind_stream(5, 0, true);
        bind_stream(6, 1, false);
    }
    void bind_stream(int n, int fd, bool read_only) {
        Unit u;
        u.fd = fd;
        u.owned = false;
        u.stream = true;
        u.read_only = read_only;
        units[n] = std::move(u);
        last = nullptr;
    }
};

// A seed for the scratch-file names that differs from run to run and from
// process to process.
std::uint64_t scratch_name_seed();

}  // namespace recio

struct PlatformState {
    recio::UnitTable units;
    std::mt19937_64 scratch_names{recio::scratch_name_seed()};
    // The front end in force: the installed one, else the line interface.
    std::unique_ptr<Frontend> installed_frontend;
    Frontend line_interface;
    // The folders whose leftovers this session swept (recio::sweep_folder).
    std::set<std::string> swept_folders;
    // The guard of a command's outputs (recio::guard_outputs): the stop
    // count at the command's start, -1 while no command runs, and what
    // took its name or was held back since.
    int output_guard_stops = -1;
    recio::GuardedOutputs guarded_outputs;
};

// The one object, built at its first use. Inline, so that every record I/O
// call reaches its unit without a call.
inline PlatformState& platform_state() {
    static PlatformState state;
    return state;
}

// Forget an abort request that Ctrl-C made and no abort test has taken.
void discard_abort_request();

}  // namespace brx
