// The graphics kernel's one state struct and the routines its parts share.
//
// What holds:
//  - every mutable word of the kernel is a field of GraphicsState, reached
//    through graphics_state(); graphics_reset() returns it to the state at
//    program load (registrations and hooks forgotten too), NITPKG to the
//    package defaults (registrations, hooks, heap blocks and streams kept);
//  - a fatal error (severity 3 or 4) reports, shuts the package down and
//    leaves its code in `fatal_code`; the routine that met it is left by
//    the internal FatalStop, which never crosses a public routine: each
//    one runs its body through guarded(). Until TRAW, every public routine
//    then returns at once;
//  - words of heap blocks are reached only through the heap's checked
//    accessors; nothing keeps an address.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "base/btree.h"
#include "graphics/driver.h"
#include "graphics/graphics.h"

namespace brx::graphics {

inline constexpr int kSlots = 4;
inline constexpr int kMaxStack = 10;
inline constexpr int kMaxNameDepth = 10;
inline constexpr int kMaxPolyVertices = 10000;
inline constexpr int kMaxPictureNumber = 268435455;
inline constexpr int kVersion = 9408;

// Left by a fatal error up to the public routine's guard.
struct FatalStop {};

struct ErrorRecord {
    int error = 0;
    int routine = 0;
    int argument = 0;
    int severity = 0;
    int call = 0;
    int value = 0;
    int version = kVersion;
    int message_file = 0;
    int report_mode = 0;
    int unit = 12;
};

// One open byte stream of a driver.
struct Stream {
    int fd = -1;
    int status = 0;             // first failure (I/O status)
    std::vector<char> pending;  // bytes read after a line feed, kept for the next line
    bool live = false;
};

// The line-style collector (line kinds 6..15 have no style: it drops them).
struct Collector {
    bool active = false;
};

struct GraphicsState {
    // --- kept across NITPKG ---
    std::array<DriverEntry, kDriverIndices> entries{};
    DriverEntry pick_service = nullptr;
    std::function<void(int)> fatal_hook;
    std::function<bool(std::string_view, std::string&)> file_name_hook;
    WordHeap heap;
    std::vector<Stream> streams;  // handle = index + 1
    DriverInstruction instr;
    DriverControl ctl;
    int fatal_code = 0;
    bool in_shutdown = false;

    // --- package ---
    bool initialised = false;
    bool tools_initialised = false;
    ErrorRecord err;

    // --- devices ---
    int current_slot = 0;
    int current_driver = 0;
    int current_device = -1;
    std::array<int, kSlots> slot_driver{};
    std::array<std::array<int, 5>, kSlots> slot_answer{};
    std::array<int, kSlots> slot_window{};
    std::array<int, kDriverIndices> type_codes{};
    DeviceOptions options;
    bool route_device = false;
    bool route_pick_only = false;
    bool route_pick_and_device = false;
    bool route_pick_redraw = false;
    std::array<bool, 3> saved_routing{};  // pick-only, pick-and-device, device (BUFNTF)
    int background_device = -1;
    int default_input_device = -1;
    int last_input_window = 0;
    std::array<std::array<int, 8>, kSlots> grey{};
    std::array<std::array<bool, 11>, kSlots> hatch_sent{};
    std::array<std::array<bool, 11>, kSlots> pattern_sent{};

    // --- pictures ---
    int open_picture = 0;
    int no_picture_mark = -1;
    int storage_kind = 0;
    int buffer_mode = 0;
    BlockHandle list_head = 0;
    BlockHandle current_block = 0;
    int open_record = 0;
    bool overflow_reported = false;
    int retain = 0;
    int pending_name = 0;
    int name_depth = 0;
    int inscol = 0;
    int pick_sensitivity = 1;
    // The device window each kept picture was drawn in, by directory key.
    std::map<int, int> picture_windows;

    // --- transformation ---
    std::array<float, 16> matrix{};
    bool not_identity = false;
    int stack_depth = 0;
    std::array<std::array<float, 16>, kMaxStack> stack{};
    std::array<bool, kMaxStack> stack_flags{};
    bool transform_sent = false;
    int stacked_bits = 0;
    std::array<float, 16> inverse{};

    // --- window and viewport ---
    int window_dim = 0;
    std::array<float, 3> win_low{};
    std::array<float, 3> win_high{};
    std::array<float, 3> win_extent{};
    std::array<float, 3> win_centre{};
    float tolerance = 1e-6f;
    int viewport_dim = 0;
    std::array<float, 3> vp_extent{};
    std::array<float, 3> vp_centre{};

    // --- drawing ---
    int colour = 1;
    bool clipping = false;
    bool two_d = true;  // points keep the current z

    // --- point output ---
    std::array<float, 3> user_point{};     // user current point
    std::array<float, 4> device_point{};   // transformed, homogeneous
    bool pen = true;                       // the pen is not known to stand at device_point
    int last_line_kind = 0;                // line kind last sent
    Collector collector;

    // --- text ---
    int escape = 42;
    float size_w = 0.0125f, size_h = 0.025f;
    bool size_given = false;
    float size_fx = 0.7f, size_fy = 0.5f;
    bool size_l_changed = false;
    float shear = 0.0f;
    float text_sin = 0.0f, text_cos = 1.0f;
    bool orientation_changed = false;
    int soft_chars = 1;
    int language = 2, device_language = 2;
    bool language_changed = false;
    int font = 0, device_font = 0;
    bool font_changed = false;
    int proportional = 1;

    // --- hatching and patterns ---
    float hatch_spacing = 0.01f;
    std::array<float, 2> hatch_origin{};
    std::array<std::array<int, 256>, 8> pattern_pixels{};
    int fill_index = 3;  // the interior of the polygon being filled

    // --- picking ---
    bool hit_search = false;
    // The device current before a record's notification switched to the
    // record's device (BUFNTF flags bit 0), made current again by the
    // call with flags bit 1; -1: none was current.
    int notify_remembered_device = -1;
};

GraphicsState& graphics_state();

// ---------------------------------------------------------------------------
// Kernel (kernel.cpp)
// ---------------------------------------------------------------------------
[[nodiscard]] bool ENTCHK(int routine, int requirement);
int ARGCHK(int value, int minimum, int maximum);
float ARGCHK(float value, float minimum, float maximum);
void set_argument(int n);
void ERRHND(int code, int value);
void NITPKG();
void ENDPKG();
// Run a public routine's body; a fatal error's stop ends it here.
template <typename F>
void guarded(F&& body) {
    try {
        body();
    } catch (const FatalStop&) {
    }
}
// The error report (errors.cpp).
void ERRREP(const ErrorRecord& record);

// ---------------------------------------------------------------------------
// Devices and the senders (devices.cpp)
// ---------------------------------------------------------------------------
void DRVDSP(int operation);
void call_pick_service(int operation);
void SNDINS();
void SNDCTL(int operand, int code);
void CURDEV(int identifier);
void EMITPR(int cls, int sub_code, std::span<const std::int32_t> parameters);
void EMITPR_reals(int cls, int sub_code, std::span<const float> parameters);
void EMITWD(int cls, int operand);
void EMITOP(int cls, int sub_code, int operand);
void EMITRD(int operand);
void clear_control();
int slot_storage_mode();
int slot_word(int k);  // answer word k (1..5) of the current slot

// ---------------------------------------------------------------------------
// Pictures (pictures.cpp) and the picture buffer (buffer.cpp)
// ---------------------------------------------------------------------------
void PICEND();
bool picture_kept_now();
void storage_switch(int operation, int& argument);
void BUFBEG(int picture);
void BUFEND();
int BUFOVF();
void BUFDEL(int picture);
void BUFCLR(int slot);
void BUFATR(int picture, int value, int attribute);
BlockHandle make_buffer_block(int words, int extension_words, int max_extensions, BlockHandle previous);
void free_all_buffers();
void BUFCMP(BlockHandle block);
struct FoundRecord {
    BlockHandle block = 0;
    int position = 0;
};
FoundRecord BUFFND(int slot, int picture, BlockHandle current);
// Every kept record of SLOT (block, position, picture) in key order.
struct RecordRef {
    BlockHandle block;
    int position;
    int picture;
};
std::vector<RecordRef> slot_records(int slot);
void delete_record(BlockHandle block, int position, int slot, int picture);

// ---------------------------------------------------------------------------
// Points, clipping and matrices (points.cpp)
// ---------------------------------------------------------------------------
enum class PointMode { Absolute = 0, Relative = 1, Second = 2, Third = 3 };
// Output one point (x, y, z, w) of MODE with LINE_KIND (0 a move).
void PNTOUT(float x, float y, float z, float w, PointMode mode, int line_kind);
void flush_collector();
void send_line_kind(int kind);
void send_move(float x, float y, float z);
void transform_point(const std::array<float, 16>& t, const float in[4], float out[4]);
void MATMUL(const std::array<float, 16>& a, const std::array<float, 16>& b, std::array<float, 16>& c);
[[nodiscard]] int MATINV(std::array<float, 16>& t);
int outcode(float x, float y, float z);

// The polygon clipper, fed one vertex at a time.
class PolygonClipper {
public:
    // planes: 4 (x, y) or 6 (x, y, z); send: put the output to the device as
    // moves and draws; keep: collect the output vertices (divided by w).
    PolygonClipper(int planes, bool send, bool keep);
    void vertex(const std::array<float, 4>& v);
    void close();
    std::vector<std::array<float, 3>> out;

private:
    void feed(int plane, const std::array<float, 4>& v);
    void emit(const std::array<float, 4>& v);
    int planes_;
    bool send_, keep_;
    std::array<bool, 7> has_first_{};
    std::array<std::array<float, 4>, 7> first_{};
    std::array<std::array<float, 4>, 7> last_{};
    bool started_ = false;
    std::array<float, 3> first_out_{};
};

// ---------------------------------------------------------------------------
// Hatching and patterns (hatching.cpp)
// ---------------------------------------------------------------------------
void POLHAT(std::vector<std::array<float, 3>>& v);
void POLPAT(std::vector<std::array<float, 3>>& v);
void PATDEF(int mode, int index);
int STDCOL(int red, int green, int blue);
float HLSVAL(float m1, float m2, float hue);
void init_hatch_table(GraphicsState& s);
float hatch_angle(int index);

// ---------------------------------------------------------------------------
// Text (text.cpp)
// ---------------------------------------------------------------------------
void TXTOUT(std::string_view text);
// Width of the widest line and the number of lines of TEXT.
void TXTBOX(std::string_view text, float& width, int& lines, bool device_measure);

}  // namespace brx::graphics
