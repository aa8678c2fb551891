// The PostScript/EPS driver: the kernel's instruction stream written as a
// PostScript document that is also an encapsulated PostScript file (EPSF
// 1.2 comments, the bounding box at the end).
//
// The document: header comments, the prolog of procedures, then pages
// ("%%Page:", PgSta ... PgEnd), then the trailer with the bounding box and
// the page count. Device coordinates are 1/300 inch from the lower left
// corner of the printable area; the kernel's 0..1 covers the shorter side.
//
// What holds:
//  - numbers are written whole: an integer keeps every digit, a real its
//    integer part whole and at most the asked decimals;
//  - the bounding box covers everything drawn; a document in which nothing
//    was drawn gets "0 0 0 0";
//  - a path is written in batches of at most 100 points as relative moves,
//    and stroked when the pen is lifted after more than 500 points, for dot
//    lines, before markers, text, images and attribute changes and at the
//    end of a picture; a fill keeps every point;
//  - fonts and user patterns are defined at most once on each page;
//  - the document is ended (last page, trailer) by the final clear or at
//    the latest when the device is terminated, and its file closed; nothing
//    is written after the trailer.
//
// States: closed -> (control '@': file created, header, prolog, page 1
// begun) page open -> (page control k < 255: PgEnd, next page) page open ->
// (page control 255 or terminate: PgEnd, trailer) ended -> (terminate)
// closed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/driver.h"
#include "graphics/drivers/internal/file_output.h"

namespace brx::graphics {

// What the prolog depends on.
struct PostScriptPrologSettings {
    bool colour = false;
    bool showpage = true;
    bool landscape = false;
    int x_margin = 20;
    int y_margin = 25;
    int printable_width = 0;  // W, points
    int pixels_per_inch = 150;
};
// The prolog, one line each (without line ends).
std::vector<std::string> postscript_prolog(const PostScriptPrologSettings& s);

// Number forms of the document.
// An integer: its digits, a minus sign in front when negative, one blank.
void ps_integer(std::string& out, std::int64_t v);
// A real with at most D decimals (1..3), rounded at the last; trailing
// zeros and a point with nothing after it left out; one blank.
void ps_real(std::string& out, double v, int d);

class PostScriptDriver {
public:
    void entry(int operation);
    void control(DriverControl& ctl, DriverInstruction& ins);
    void execute(DriverInstruction& ins);
    void terminate();

    bool document_ended() const noexcept { return ended_; }

private:
    struct Point {
        double x = 0.0;
        double y = 0.0;
    };
    struct UserPattern {
        int width = 0;
        int height = 0;
        std::vector<int> cells;
    };

    // Output.
    void put(std::string_view s);
    void put(char c);
    void tpl(std::string_view s);  // a template: "^" is a line break
    void line_break();
    void break_beyond(int n);
    void integer(std::int64_t v);
    void real(double v, int d);
    void flush() { file_.flush(); }

    void open(DriverControl& ctl);
    void describe(DriverControl& ctl, DriverInstruction& ins) const;
    void send_data(DriverControl& ctl, DriverInstruction& ins);
    void write_header_and_prolog();
    void page_begin();
    void page_end();
    void end_document();
    void page_control(int k);

    void recompute();
    void point(int sub, double x, double y);
    void line_step();
    void path_output(int stroke);
    void end_open();
    void grow(double x, double y);
    void grow_fill(double x, double y);

    void arc(int direction);
    void marker(int type);
    void write_dash();
    void set_line_type(int type);
    void set_width(double w, bool any_change);
    void write_colour();
    void set_colour(int index);
    void colour_table(const DriverInstruction& ins);
    void picture_begin();
    void text(const DriverInstruction& ins);
    void define_font();
    void fill_begin(int style);
    void fill_end();
    void write_user_pattern(int q);
    void user_pattern(const DriverInstruction& ins);
    void pixel_data(std::span<const int> colours);
    void pixel_row(const DriverInstruction& ins);
    void header_image(const DriverInstruction& ins);

    int grey_of(int index) const;

    static constexpr int kPenDrawing = 0;
    static constexpr int kPenAfterText = 1;
    static constexpr int kPenLifted = 2;
    static constexpr std::size_t kListPoints = 100;

    DriverFile file_{8192};
    int column_ = 0;
    int open_status_ = 0;
    bool ended_ = true;
    int page_ = 0;

    // Page geometry.
    bool colour_mode_ = false;
    bool showpage_ = true;
    int paper_code_ = 0;
    bool landscape_ = false;
    int x_margin_ = 20;
    int y_margin_ = 25;
    int width_ = 0;   // W
    int height_ = 0;  // H
    double p_ = 0.0;  // P
    double pixel_size_ = 2.0;
    int pattern_count_ = 24;
    std::array<std::array<int, 3>, 256> rgb_{};
    std::array<int, 256> grey_{};

    // Drawing state.
    std::array<double, 4> window_{1.0, 0.5, 1.0, 0.5};
    std::array<double, 4> viewport_{1.0, 0.5, 1.0, 0.5};
    bool transform_valid_ = false;
    double sx_ = 1.0, tx_ = 0.0, sy_ = 1.0, ty_ = 0.0;
    Point current_, last_, second_, third_;
    int pen_ = kPenLifted;
    std::vector<Point> list_;
    int kind_ = -1;
    Point list_end_;  // the last point of the list written before
    double stroke_counter_ = 0.0;
    bool path_open_ = false;
    bool image_open_ = false;
    bool header_image_open_ = false;
    int header_row_length_ = 0;
    int header_row_done_ = 0;
    std::int64_t image_bytes_ = 0;
    int fill_mode_ = 0;
    double fill_min_x_ = 0, fill_min_y_ = 0, fill_max_x_ = 0, fill_max_y_ = 0;
    std::array<UserPattern, 8> user_{};
    std::array<bool, 8> user_written_{};
    int user_receiving_ = -1;

    int line_type_ = 1, written_line_type_ = -1;
    double line_width_ = 1.5, written_width_ = -1.0;
    double dash_ = 1.0, written_dash_ = -1.0;
    int colour_ = 1, written_colour_ = -1;
    int pattern_bank_ = 0;
    int language_ = 2;
    int font_ = 0;
    std::array<bool, 20> font_written_{};
    int last_font_ = -1;
    double last_w_ = -1e9, last_h_ = -1e9, last_k_ = -1e9;
    double alignment_ = 0.0;
    double width_ratio_ = 0.0;
    double height_ratio_ = 0.0;
    double marker_size_ = 0.0;
    double previous_angle_ = 0.0;
    double min_x_ = 0, min_y_ = 0, max_x_ = 0, max_y_ = 0;
    int line_cap_ = 0;
    int line_join_ = 0;
    double miter_ = 2.613;
};

}  // namespace brx::graphics
