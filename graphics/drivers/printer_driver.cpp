// The printer driver (type 6): opening on the printer layer, its device
// description, pages and where it differs from the window driver (see
// internal/printer_driver.h for what holds).
#include "graphics/drivers/internal/printer_driver.h"

#include <algorithm>

namespace brx::graphics {

namespace {

const DrawTable kPrinterTable{&traw_prn_polyline, &traw_prn_polygon, &traw_prn_pixels, &traw_prn_colours,
                              &traw_prn_text};

}  // namespace

PrinterDriver::PrinterDriver() : DeviceCore(kPrinterTable) {}

// Drawing instructions are dropped while the printer is not open, but control requests still pass,
// with opened_ handed on to control_common.
void PrinterDriver::entry(int operation) {
    switch (operation) {
    case kOpExecute:
        if (opened_) execute(driver_instruction());
        break;
    case kOpTerminate: terminate(); break;
    case kOpControl: control(driver_control(), driver_instruction()); break;
    default: break;
    }
}

void PrinterDriver::control(DriverControl& ctl, DriverInstruction& ins) {
    if (!control_common(ctl, opened_)) return;
    switch (ctl.code()) {
    case kCtlDescribe: describe(ctl, ins); break;
    case kCtlFlush: flush_polyline(); break;
    case kCtlSend:
        if (picture_open()) flush_polyline();
        break;
    case kCtlTextExtent: measure_text(ctl, ins); break;
    default: break;  // waits and fetches: nothing to wait for on paper
    }
}

// Opening while already open first ends the running print job. The surface must be known before
// the transformation is computed, and a failed open leaves opened_ false.
void PrinterDriver::open(DriverControl& ctl) {
    if (opened_) terminate();
    charset_ = ctl.arg(2) & 255;
    ctl.arg(3) = kStorePickService;
    ctl.arg(4) = 289;
    ctl.arg(5) = 35;
    traw_prn_init(option(14), option(15));
    std::array<int, 5> out{};
    // Starting from -1 makes a layer that leaves the status untouched count as a failure.
    int status = -1;
    traw_prn_open(ctl.arg(15), ctl.arg(14), out, status);
    if (status != 0) {
        status_ = kPrinterFailed;
        return;
    }
    opened_ = true;
    drawn_ = false;
    cleared_since_open_ = false;
    highest_colour_ = std::max(out[3], 1);
    colour_flag_ = highest_colour_ > 1;
    screen_mm_ = out[2];
    // The layer reports sizes, while the surface takes the highest coordinate: 2480 dots give
    // 2479.
    set_surface(out[0] - 1, out[1] - 1);
    screen_max_x_ = max_x_;
    reset_drawing();
    compute_transformation();
    traw_prn_font();
    if (highest_colour_ > 1) set_default_colours(std::min(highest_colour_, 15));
}

// The caller's answer length is cut to 0 to 25 words, and the reals to at most 6. The
// transformation is brought up to date first because m_ is the divisor.
void PrinterDriver::describe(DriverControl& ctl, DriverInstruction& ins) {
    const bool two = highest_colour_ <= 1;
    const int words[25] = {0, 0, 10, 0, 0, 0, 0, 4, 1, 1, 1, 0, 33, 16, 1, 3, two ? 1 : 0, highest_colour_,
                           two ? 0 : (highest_colour_ > 0 ? 2 : 1), 2, 0, 0, 1, 4095, 1};
    const int n = std::clamp(static_cast<int>(ctl.answer), 0, 25);
    for (int k = 1; k <= n; ++k) ins.word(k) = words[k - 1];
    prepare_drawing();
    describe_reals(ins, std::clamp(static_cast<int>(ctl.arg(2)), 0, 6), 1.0 / m_);
}

void PrinterDriver::terminate() {
    if (!opened_) return;
    // The waiting polyline has to go out before the layer closes, or its points would be lost.
    flush_polyline();
    traw_prn_close();
    opened_ = false;
}

void PrinterDriver::prepare_drawing() {
    if (!transform_valid_) compute_transformation();
}

// The first clear after opening starts a page even if nothing was drawn. After that a blank page
// is not followed by another: a second clear in a row finds drawn_ false and cleared_since_open_
// true. The -1 values drop the marker and pen settings remembered from the old page.
void PrinterDriver::clear_page() {
    flush_open();
    if (drawn_ || !cleared_since_open_) traw_prn_newpage();
    cleared_since_open_ = true;
    drawn_ = false;
    marker_half_ = -1;
    pen_ = {-1, -1, -1};
}

// Final clears, from kFinalClear up, do not start a new page.
void PrinterDriver::clear_device(int operand) {
    if (operand < kFinalClear) clear_page();
}

void PrinterDriver::begin_drawing() {
    prepare_drawing();
    line_type_ = 1;
    line_width_ = 0;
    // Any colour mode but 0 starts with colour 0 on paper.
    colour_ = colour_mode_ != 0 ? 0 : 1;
}

void PrinterDriver::class13(int sub, int operand, const DriverInstruction& /*ins*/) {
    switch (sub) {
    case 0: clear_page(); break;
    case 1:
        flush_polyline();
        begin_drawing();
        break;
    case 2: save_or_restore(operand); break;
    case 3:
        colour_mode_ = operand;
        flush_polyline();
        break;
    default: break;  // no forced colour on paper
    }
}

}  // namespace brx::graphics
