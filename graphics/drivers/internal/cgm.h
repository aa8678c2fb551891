// The CGM metafile driver: the kernel's instruction stream written as a
// Computer Graphics Metafile in one of three encodings, character, binary or
// clear text; each page of the kernel is one CGM picture.
//
// CgmWriter turns elements into bytes; CgmDriver keeps the drawing state and
// decides which elements to write.
//
// What holds:
//  - every element is written whole: start, parameters, end. In the binary
//    encoding a short element (parameters of at most 30 bytes) follows a
//    zero word (a no-op element) and a longer one has the long-form length,
//    split into partitions of at most 32766 bytes when it is longer still;
//    an element of odd length is padded with a zero byte;
//  - a polygon keeps every point it is given (the list grows); a polyline
//    is written in pieces of 128 points, each piece beginning at the last
//    point of the one before;
//  - clear-text strings are written between double quotes with every quote
//    inside doubled; a number too wide for its column widens the record
//    rather than being replaced by asterisks;
//  - an attribute element is written only when its value differs from the
//    one last written (reals by more than 0.00001, text geometry by more
//    than 0.0001);
//  - the metafile is ended (END PICTURE, END METAFILE) by the final clear,
//    or at the latest when the device is terminated, and its file closed;
//    after its end nothing more is written.
//
// States: closed -> (control '@': file created, header, picture 1 begun)
// picture open -> (page control k < 255: END PICTURE, next BEGIN PICTURE)
// picture open -> (page control 255 or terminate: END PICTURE, END
// METAFILE) ended -> (terminate) closed.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/driver.h"
#include "graphics/drivers/internal/file_output.h"

namespace brx::graphics {

enum class CgmEncoding { character = 2, binary = 3, clear_text = 4 };

// One metafile's elements as bytes. Elements are begun, given their
// parameters in order and ended; the finished bytes are taken with take().
class CgmWriter {
public:
    explicit CgmWriter(CgmEncoding encoding = CgmEncoding::character) : encoding_(encoding) {}

    CgmEncoding encoding() const noexcept { return encoding_; }

    void begin(int cls, int id);
    void end();
    // The metafile defaults replacement: the elements written between these
    // two calls are its contents.
    void begin_defaults();
    void end_defaults();

    void integer(int v);
    // A list of integers (colour indices of patterns and cell arrays): in
    // the clear-text encoding eight to a record.
    void integer_list(std::span<const int> values);
    void real(double v);
    void point(double x, double y);
    void string(std::string_view s);
    void enumerated(int v, std::string_view keyword);
    void colour(int r, int g, int b);
    // A 32-bit IEEE real (the metric scaling factor of the binary encoding).
    void ieee_real(float v);
    // Bytes that follow the opcode directly (the character encoding's
    // BEGIN METAFILE).
    void raw(std::string_view bytes);

    // The bytes of the finished elements, taken away.
    std::string take();
    std::size_t ready() const noexcept { return out_.size(); }
    bool in_element() const noexcept { return !frames_.empty(); }

    // The clear-text keyword of an element ("" when it has none).
    static std::string_view keyword(int cls, int id);

private:
    struct Frame {
        int cls = 0;
        int id = 0;
        std::string params;
    };
    std::string& sink();
    void record(std::string_view text);
    void binary_integer(std::string& s, int v);
    void basic_integer(std::string& s, std::int64_t v);
    void finish_binary(Frame& f, std::string& to);

    CgmEncoding encoding_;
    std::string out_;
    std::vector<Frame> frames_;  // binary: elements being built (defaults replacement outside)
};

// The hatch bitmaps of the pattern table slots, 8 rows of 8 bits, row 1
// in the top byte.
inline constexpr std::array<std::uint64_t, 12> kCgmHatchBitmaps = {
    0x8850225088002200ULL, 0xf8888888f8000200ULL, 0x1028449244281001ULL, 0x8f5020508f888888ULL,
    0x08083e22e3223e08ULL, 0x1c22418080804122ULL, 0x1824428118244281ULL, 0x8844221111224488ULL,
    0x1f111111f1111111ULL, 0xff808080ff080808ULL, 0x110a0408102040a0ULL, 0x8850201008040205ULL,
};

class CgmDriver {
public:
    void entry(int operation);
    void control(DriverControl& ctl, DriverInstruction& ins);
    void execute(DriverInstruction& ins);
    void terminate();

    // Tests look at these.
    CgmEncoding encoding() const noexcept { return writer_.encoding(); }
    bool metafile_ended() const noexcept { return ended_; }

private:
    struct Point {
        double x = 0.0;
        double y = 0.0;
    };
    void open(DriverControl& ctl);
    void describe(DriverControl& ctl, DriverInstruction& ins) const;
    void header();
    void page_control(int k);
    void begin_picture();
    void end_metafile();
    void emit();  // hand finished elements to the file
    void flush();

    void recompute();
    Point transform(double x, double y) const;
    void point(int sub_code, double x, double y);
    void draw(const Point& p);
    void write_list();
    void pen_lift() { pen_ = kPenLifted; }

    void set_line_type(int cgm_type);
    void set_line_colour();
    void set_line_width();
    void set_interior(int style);
    void set_fill_colour(int colour);
    void set_int_attr(int& memory, int value, int cls, int id);
    void set_real_attr(double& memory, double value, double tolerance, int cls, int id);

    void marker(int type);
    void arc(int direction);
    void text(const DriverInstruction& ins);
    void fill_begin(int style);
    void fill_end();
    void pattern_table(int index, int nx, int ny, std::span<const int> cells);
    void colour_table(const DriverInstruction& ins);
    void user_pattern(const DriverInstruction& ins);
    void finish_user_pattern();
    void replay_tables();
    void pixel_row(const DriverInstruction& ins);

    static constexpr int kPenDrawing = 0;
    static constexpr int kPenAfterText = 1;
    static constexpr int kPenLifted = 2;
    static constexpr int kListPoints = 128;
    static constexpr int kUnset = -999999;

    DriverFile file_{8192};
    CgmWriter writer_;
    int open_status_ = 0;  // answered by the next 'C'
    bool ended_ = true;    // no metafile being written
    bool picture_open_ = false;

    bool metric_ = false;
    bool suppress_extent_ = false;
    double width_ = 1.42;
    double height_ = 1.0;
    double m_ = 1.0;
    int raster_x_ = 512;
    int raster_y_ = 512;
    double pixel_w_ = 1.0 / 512;
    double pixel_h_ = 1.0 / 512;
    bool white_background_ = false;

    std::array<double, 4> window_{1.0, 0.5, 1.0, 0.5};
    std::array<double, 4> viewport_{1.0, 0.5, 1.0, 0.5};
    bool transform_valid_ = false;
    double sx_ = 1.0, tx_ = 0.0, sy_ = 1.0, ty_ = 0.0;

    Point current_, last_, second_, third_;
    int pen_ = kPenLifted;
    std::vector<Point> list_;
    bool fill_active_ = false;

    int line_type_ = 1;  // kernel line type
    double line_width_ = 1.0;
    int colour_ = 1;
    int font_ = 1;
    int language_ = 2;
    double marker_size_ = 0.0;
    double width_ratio_ = 0.7;
    double height_ratio_ = 1.0;
    int pattern_mode_ = 0;
    int pattern_bank_ = 0;
    std::array<int, 24> hatch_pair_{};  // colour pair index + 1 each hatch slot was defined for, 0 none
    int picture_counter_ = 0;
    std::array<int, 3> background_{0, 0, 0};

    // Attribute memory: the value last written.
    int ipltyp_ = kUnset, iplcol_ = kUnset, imktyp_ = kUnset, imkcol_ = kUnset;
    int ifontc_ = kUnset, ilangc_ = kUnset, itxcol_ = kUnset;
    int ifais_ = kUnset, ifaci_ = kUnset, ihtch_ = kUnset, ipatt_ = kUnset;
    double clwidt_ = -1.0, cmarsz_ = -1.0;
    double char_height_ = -1.0, char_spacing_ = -1e9, char_expansion_ = -1.0;
    std::array<double, 4> char_orientation_{-1e9, -1e9, -1e9, -1e9};
    std::array<double, 2> pattern_size_{-1.0, -1.0};

    // The colour table as the kernel set it: CGM resets its table at every
    // picture, so the entries the kernel changed are written again at the
    // start of each picture.
    std::array<std::array<int, 3>, 256> colours_{};
    std::array<bool, 256> colour_set_{};

    // User patterns 1..8 (kernel indices 3..10), kept to be written again
    // at the start of each picture. A pattern arrives in one instruction or
    // more (index + 256 in those that continue it) and is complete when its
    // width x height cells have come.
    struct UserPattern {
        int nx = 0;
        int ny = 0;
        std::vector<int> cells;
        bool complete = false;
    };
    std::array<UserPattern, 8> user_{};
    int pattern_receiving_ = 0;  // 1..8 while a pattern's cells are coming
};

}  // namespace brx::graphics
