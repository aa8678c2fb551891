// The HP-GL pen plotter driver, behind five device types that differ only
// in the plotter model they choose: 4 (7475), 9 (7470), 18 (7580 and its
// kin), 80 (7550), 83 (7440).
//
// Two ways of working:
//  - direct mode (integer option 3 not 0): the plotter is asked nothing and
//    the driver never waits; the commands go into a new plot file (the old
//    one of that name kept as NAME.bak);
//  - dialogue mode: the name is the plotter's port, opened for reading and
//    writing; the driver sends device-control sequences and reads the
//    plotter's replies (status, hard-clip limits, digitised points) from
//    that port, never from standard input.
//
// What holds:
//  - every wait for a reply and every status poll is bounded by the reply
//    time limit (real option 1 in seconds, 10 by default); a plotter that
//    does not answer in time is a failure: the open answers 133 to 'C', an
//    instruction answers status -1 (the kernel's driver error), an event
//    wait answers a time-out;
//  - a command that changes state (line type, pen, character set and size)
//    is written only when it differs from the one last written;
//  - plotter points are whole plotter units; the first point after a reset
//    is absolute ("PA"), the following ones relative ("PR").
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/driver.h"
#include "graphics/drivers/internal/file_output.h"

namespace brx::graphics {

// The numbers of a plotter's reply line: comma-separated decimal integers
// (bytes taken as 7 bits; any other character ends a number).
std::vector<int> hpgl_reply_numbers(std::string_view line);

// Stroke codes of the markers that pen plotters without symbols draw: each
// code d is a pen state (d / 64) and a point on a 5 x 5 grid (d / 8 mod 8,
// d mod 8) around the marker's centre.
std::vector<int> hpgl_marker_strokes(int type);

class HpglDriver {
public:
    void entry(int operation);
    void control(DriverControl& ctl, DriverInstruction& ins);
    void execute(DriverInstruction& ins);
    void terminate();

    int model() const noexcept { return model_; }

private:
    struct IPoint {
        long x = 0;
        long y = 0;
        bool operator==(const IPoint&) const = default;
    };

    void open(DriverControl& ctl);
    void describe(DriverControl& ctl, DriverInstruction& ins);
    void event_wait(DriverControl& ctl, DriverInstruction& ins);
    void fetch(DriverControl& ctl, DriverInstruction& ins);
    void send(DriverControl& ctl, DriverInstruction& ins);

    // Output and the plotter.
    void put(std::string_view s);
    void command(std::string_view s);
    void flush() { file_.flush(); }
    void wait(int ms);
    void plotter_on();
    void plotter_off();
    [[nodiscard]] bool read_reply(std::string& line);
    [[nodiscard]] bool read_status(int& status);
    [[nodiscard]] bool poll_status(std::string_view request, int all_set, int all_clear);
    [[nodiscard]] bool read_limits();
    void set_limits(long x1, long y1, long x2, long y2);
    [[nodiscard]] bool digitise();

    // Drawing.
    void recompute();
    IPoint transform(double x, double y) const;
    void pen_updown(bool down);
    void write_point(const IPoint& p);
    void make_pending_move();
    void carry_out_changes();
    void do_pen_change();
    void do_paper_change();
    void write_line_type();
    void point(int sub, double x, double y);
    void marker(int type);
    void stroke_marker(int type);
    void arc(int direction);
    void text(const DriverInstruction& ins);

    bool old() const noexcept { return model_ <= 7475; }

    DriverFile file_{228};
    int status_ = 0;       // answered by the next 'C'
    bool failed_ = false;  // a reply did not come in time during this instruction
    bool open_ = false;
    double reply_limit_ = 10.0;

    int type_code_ = 0;
    int model_ = 0;
    int pens_ = 0;
    bool direct_ = false;
    bool arc_option_ = false;
    int paper_code_ = 0;
    bool auto_feed_ = false;
    int option6_ = 0;

    bool plotter_on_ = false;
    bool pen_down_ = false;
    int coord_mode_ = 1;  // 1 next "PA", 2 next "PR", 0 continue the relative list
    IPoint plotter_;      // where the plotter's pen is
    IPoint last_, second_, third_;
    bool pending_move_ = false;
    bool picture_open_ = false;
    int current_pen_ = 0;
    int requested_pen_ = 1;
    bool pen_change_ = false;
    bool paper_change_ = false;
    bool hand_pen_ = false;  // a hand-inserted pen is in use (7470)
    int line_type_ = 1;
    double dash_factor_ = 1.0;
    std::string written_line_type_;
    double pattern_factor_ = 2.0;
    int language_ = 2;
    int written_charset_ = -1;
    double width_ratio_ = 0.67;
    double height_ratio_ = 1.0;
    double marker_size_ = 80.0;
    bool alternate_set_ = false;
    double si_w_ = -1.0, si_h_ = -1.0;
    double di_x_ = -1e9, di_y_ = -1e9;
    double es_x_ = -1e9, es_y_ = -1e9;
    double sl_ = 0.0;
    double marker_si_ = -1.0;
    bool direction_set_ = false;

    long p1x_ = 0, p1y_ = 0, p2x_ = 10, p2y_ = 10;
    double e_ = 7649.0;
    long origin_x_ = 0, origin_y_ = 0;
    std::array<double, 4> window_{1.0, 0.5, 1.0, 0.5};
    std::array<double, 4> viewport_{1.0, 0.5, 1.0, 0.5};
    bool transform_valid_ = false;
    double sx_ = 1.0, tx_ = 0.0, sy_ = 1.0, ty_ = 0.0;

    // The last digitised point.
    long digit_x_ = 0, digit_y_ = 0;
    int digit_pen_ = 0;
};

}  // namespace brx::graphics
