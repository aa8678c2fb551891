// The HP-GL/2 driver: the kernel's instruction stream written as HP-GL/2
// for printers and plotters that take it, lines in polyline-encoded form,
// optionally wrapped in PCL for a PCL printer. Output only: it never reads.
//
// What holds:
//  - the commands go into a new plot file (the old one of that name kept
//    as NAME.bak);
//  - a command is never written inside a polyline encoding: an open
//    encoding is closed with ";" first;
//  - pen, line type, pen width and the text settings are written only when
//    they differ from the ones last written; a page control forgets them;
//  - a polygon fill keeps every point (polygon mode of the printer);
//  - the document is ended (page control 255) by the final clear or at the
//    latest when the device is terminated, and its file closed.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "graphics/driver.h"
#include "graphics/drivers/internal/file_output.h"

namespace brx::graphics {

// The polyline encoding (7-bit) of one number: the sign in bit 0, then
// base-32 digits, the last one marked.
void hpgl2_encode(std::string& out, long v);

class Hpgl2Driver {
public:
    void entry(int operation);
    void control(DriverControl& ctl, DriverInstruction& ins);
    void execute(DriverInstruction& ins);
    void terminate();

private:
    struct IPoint {
        long x = 0;
        long y = 0;
        bool operator==(const IPoint&) const = default;
    };
    void open(DriverControl& ctl);
    void describe(DriverControl& ctl, DriverInstruction& ins) const;

    void put(std::string_view s);
    void command(std::string_view s);
    void close_encoding();
    void flush() { file_.flush(); }

    void recompute();
    IPoint transform(double x, double y) const;
    void update_attributes();
    void write_point(const IPoint& p, bool pen_down);
    void make_pending_move();
    void point(int sub, double x, double y);
    void page_control(int k);
    void fill(int s);
    void pen_table(int first, std::span<const std::array<int, 3>> colours);
    void user_pattern(const DriverInstruction& ins);
    void marker(int type);
    void arc(int direction);
    void text(const DriverInstruction& ins);
    void forget_written();

    DriverFile file_{228};
    int status_ = 0;
    bool open_ = false;
    bool ended_ = true;

    bool pcl_ = true;
    int colour_mode_ = 0;
    long area_x_ = 11200, area_y_ = 7800;
    bool landscape_ = false;
    char paper_source_ = '1';
    double p_ = 7800.0;
    int max_pen_ = 1;
    int hatch_count_ = 7;
    std::array<int, 256> shading_{};

    bool encoding_open_ = false;
    bool pen_down_ = false;
    bool next_absolute_ = true;
    int pending_move_ = 0;  // 0 none, 2 pending, 1 after text
    IPoint last_plotted_;   // the printer's pen position
    IPoint last_, second_, third_;
    bool fill_active_ = false;
    int fill_type_ = 0, fill_param_ = 0;
    int written_fill_type_ = -1, written_fill_param_ = -1;
    int pattern_remaining_ = 0;  // cells of a user pattern still to come

    int pen_ = 1, written_pen_ = -1;
    int line_type_ = 1, written_line_type_ = -1;
    double dash_ = 1.0, written_dash_ = -1.0;
    double width_ = 0.2, written_width_ = -1.0;
    bool width_forced_ = false;
    int pattern_bank_ = 0;
    int language_ = 1;
    int font_ = 0;
    int written_symbol_set_ = -1, written_font_ = -1;
    double width_ratio_ = 0.67, height_ratio_ = 0.5;
    double si_w_ = -1.0, si_h_ = -1.0;
    double di_x_ = -1e9, di_y_ = -1e9;
    double es_ = -1e9;
    double sl_ = -1e9;
    double marker_size_ = 80.0;

    std::array<double, 4> window_{1.0, 0.5, 1.0, 0.5};
    std::array<double, 4> viewport_{1.0, 0.5, 1.0, 0.5};
    bool transform_valid_ = false;
    double sx_ = 1.0, tx_ = 0.0, sy_ = 1.0, ty_ = 0.0;
};

}  // namespace brx::graphics
