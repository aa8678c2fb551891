// The printer driver (type 6): the drawing core on the printer layer. The
// printed page takes the place of the current window: its size is fixed for
// the run, colour index 0 (white) is its background, and a clear starts the
// next page. Device windows, input waits and data fetches leave the printer
// untouched and set no status.
//
// What holds:
//  - a clear starts a new page only when something was drawn since the last
//    clear, or when it is the first clear after the open (the printer layer
//    never ends a page nothing was drawn on), so no empty page is printed;
//  - after a clear markers are single points until a marker size is given;
//  - terminating ends the page and the document on every way out.
#pragma once

#include "graphics/drivers/internal/device_core.h"

namespace brx::graphics {

class PrinterDriver : public DeviceCore {
public:
    static constexpr int kPrinterFailed = 234;

    PrinterDriver();

    void entry(int operation);
    void control(DriverControl& ctl, DriverInstruction& ins);

protected:
    void prepare_drawing() override;
    void mark_drawn() override { drawn_ = true; }
    [[nodiscard]] int background_colour() const override { return 0; }
    [[nodiscard]] bool round_point_marker() const override { return true; }
    void device_windows(const DriverInstruction&) override {}
    void clear_device(int operand) override;
    void begin_drawing() override;
    void class13(int sub, int operand, const DriverInstruction& ins) override;

private:
    void open(DriverControl& ctl) override;
    void describe(DriverControl& ctl, DriverInstruction& ins);
    void clear_page();
    void terminate();

    bool opened_ = false;
    bool drawn_ = false;
    bool cleared_since_open_ = false;
};

}  // namespace brx::graphics
