// The drawing core shared by the window driver (type 72) and the printer
// driver (type 6): it turns the kernel's instruction stream into pixel
// polylines, polygons, markers, texts, colour entries and pixel rows and
// hands them to a drawing target, the window layer or the printer layer,
// reached through a small table of the layer's routines (DrawTable). The
// two drivers derive from the core and state only where they differ: their
// device windows or page, the start of a picture, clears, the class 13
// steps, opening and the input controls.
//
// What holds:
//  - coordinates reach the target as pixels, origin bottom left, y upward;
//    the smaller side of the drawing surface is one unit of m pixels and the
//    window's centre falls on the viewport's centre;
//  - a polyline is handed over in pieces of at most 200 points that join up
//    (each piece starts at the last point of the one before); a polygon is
//    kept whole, up to the 10000 vertices a polygon may have, and drawn in
//    one call when it is closed;
//  - consecutive draws with the same pen (colour, line type, width) are
//    collected; anything else that must be drawn flushes them first;
//  - the status word keeps the code of the last failure until control 3
//    reads and clears it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/driver.h"
#include "graphics/window/window.h"

namespace brx::graphics {

// The layer routines the core draws with (traw_win_* or traw_prn_*).
struct DrawTable {
    void (*polyline)(std::span<const int>, std::span<const int>, int, std::span<const int, 3>);
    void (*polygon)(std::span<const int>, std::span<const int>, int, int, int);
    void (*pixels)(int, int, std::span<const int>, int);
    void (*colours)(int, std::span<const int>, int);
    void (*text)(TextWords, int, std::span<const int, 7>, int, int, int&);
};

// The default colour entries of indices 2..19 (red, green, blue).
inline constexpr std::array<std::array<int, 3>, 18> kDefaultColours{{
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 255, 255}, {255, 0, 255}, {255, 255, 0},
    {219, 147, 112}, {35, 107, 142}, {255, 127, 0}, {219, 112, 219}, {204, 127, 50}, {204, 50, 50},
    {142, 35, 107}, {165, 42, 42}, {0, 0, 0}, {192, 192, 192}, {128, 128, 128}, {255, 255, 255},
}};

class DeviceCore {
public:
    static constexpr int kPieceLength = 200;        // points of one polyline piece, values of one pixel row piece
    static constexpr int kMaxPolygonVertices = 10000;
    static constexpr int kStateOpen = 0;            // drawing states
    static constexpr int kStateTextGoesOn = 1;
    static constexpr int kStateNewLine = 2;
    static constexpr int kStatusUnknownRequest = 411;

    virtual ~DeviceCore() = default;

    // Operation 2 on the instruction record.
    void execute(DriverInstruction& ins);

    [[nodiscard]] int status() const noexcept { return status_; }

protected:
    explicit DeviceCore(const DrawTable& table) : table_(&table) {}
    DeviceCore(const DeviceCore&) = default;
    DeviceCore& operator=(const DeviceCore&) = default;

    // --- where the drivers differ ---
    // Before anything is drawn: the drawing surface made ready (sizes, m,
    // transformation) and marked in use.
    virtual void prepare_drawing() = 0;
    // Something was handed to the layer: the surface is no longer clean.
    virtual void mark_drawn() = 0;
    // The colour erase mode draws with.
    [[nodiscard]] virtual int background_colour() const = 0;
    virtual void device_windows(const DriverInstruction& ins) = 0;  // class 2
    virtual void clear_device(int operand) = 0;                     // class 8 sub-code 4
    virtual void begin_drawing() = 0;                               // class 10, operand above 0
    virtual void class13(int sub, int operand, const DriverInstruction& ins) = 0;
    // Operation 3's open request: the layer opened and the device set up.
    virtual void open(DriverControl& ctl) = 0;
    // Markers as the PostScript driver draws them: marker 0 (and a type
    // beyond 8) a round dot half the marker's size across, not a square
    // (the printed page shows what the PostScript file shows).
    [[nodiscard]] virtual bool round_point_marker() const { return false; }

    // --- shared steps the drivers call ---
    // The start of operation 3 alike in every driver: an open request goes
    // to open(), a status request reads and clears the status word. True
    // when CTL is left for the driver (neither of these, and OPENED).
    bool control_common(DriverControl& ctl, bool opened);
    // Integer option K (1-based) of the device options.
    static int option(int k) { return GETDOP().integers[static_cast<std::size_t>(k - 1)]; }
    void reset_drawing();
    // The surface's size: maximum x and y in pixels; m and the
    // transformation follow.
    void set_surface(int max_x, int max_y);
    void compute_transformation();
    void flush_polyline();
    void flush_open();  // control 7: an open polygon drawn and closed, else the polyline
    void draw_polygon();
    void describe_reals(DriverInstruction& ins, int count, double fifth) const;
    void measure_text(DriverControl& ctl, const DriverInstruction& ins);
    void set_default_colours(int last_index);
    void save_or_restore(int operand);
    [[nodiscard]] double unit_millimetres() const;
    [[nodiscard]] bool picture_open() const noexcept { return picture_state_ > 0; }

    const DrawTable* table_;

    // Surface and device.
    int max_x_ = 0, max_y_ = 0, m_ = 1;
    int screen_max_x_ = 1;
    int screen_mm_ = 270;
    int highest_colour_ = 1;
    bool colour_flag_ = false;
    int highest_fill_ = 0;
    int status_ = 0;

    // Transformation.
    std::array<double, 4> window_{1.0, 0.5, 1.0, 0.5};
    std::array<double, 4> viewport_{1.0, 0.5, 1.0, 0.5};
    double scale_x_ = 1.0, offset_x_ = 0.0, scale_y_ = 1.0, offset_y_ = 0.0;
    bool transform_valid_ = false;

    // Points (pixels).
    double cur_x_ = 0.0, cur_y_ = 0.0;
    double pen_x_ = 0.0, pen_y_ = 0.0;
    double end_x_ = 0.0, end_y_ = 0.0;
    double third_x_ = 0.0, third_y_ = 0.0;
    std::vector<int> xs_, ys_;  // the open polyline or the polygon's vertices
    int drawing_state_ = kStateNewLine;
    int picture_state_ = 0;
    int polygon_state_ = 0;

    // Attributes.
    int colour_mode_ = 0;
    int forced_colour_ = 1;
    int colour_ = 1;
    int line_type_ = 1;
    int line_width_ = 0;
    int marker_half_ = -1;
    double justification_ = 0.0;
    double width_factor_ = 1.0, height_factor_ = 1.0;
    int font_ = 0;
    int charset_ = 2;
    int fill_bank_ = 0;
    std::array<int, 3> pen_{-1, -1, -1};
    int cont_x_ = 0, cont_y_ = 0;

    struct SaveArea {
        double pen_x = 0.0, pen_y = 0.0, height_factor = 1.0;
        int line_type = 1, line_width = 0, colour = 1, marker_half = -1, charset = 2, font = 0;
    } saved_;

private:
    void geometry(int sub, const DriverInstruction& ins);
    void point(int sub, double x, double y);
    void attribute(int sub, int operand);
    void colour_instruction(int sub, const DriverInstruction& ins);
    void open_polygon(int operand);
    void marker(int type);
    void text(const DriverInstruction& ins);
    // Draw (DRAW true) or measure the characters along the baseline vector
    // P with the height vector Q; X, Y the start when drawing. The width in
    // pixels, -1 when the text is too low to be drawn.
    int text_out(std::vector<std::int32_t>& chars, double px, double py, double qx, double qy, bool draw,
                 double& x, double& y, double& angle);
    void colour_entries(const DriverInstruction& ins);
    void pixel_row(const DriverInstruction& ins);
    void add_vertex(int x, int y);
    [[nodiscard]] int to_px(double x) const { return static_cast<int>(x); }
};

// Characters of sets 2..11 at the national positions replaced by their
// Latin-1 codes.
[[nodiscard]] int national_character(int charset, int code);

}  // namespace brx::graphics
