// The entries of the plot-file drivers (CGM, PostScript/EPS, HP-GL pen
// plotters, HP-GL/2) and their registration in the kernel's device table.
//
// What holds: each entry reaches its own driver's state in the library's
// state struct; the five HP-GL entries each have a driver of their own, so
// that two HP-GL devices of different types can be open at once.
#include "graphics/drivers/drivers.h"
#include "graphics/drivers/internal/state.h"

namespace brx::graphics {

void DRVCGM(int operation) { drivers_state().cgm.entry(operation); }
void DRVPSC(int operation) { drivers_state().postscript.entry(operation); }
void DRVH04(int operation) { drivers_state().hpgl[0].entry(operation); }
void DRVH09(int operation) { drivers_state().hpgl[1].entry(operation); }
void DRVH18(int operation) { drivers_state().hpgl[2].entry(operation); }
void DRVH80(int operation) { drivers_state().hpgl[3].entry(operation); }
void DRVH83(int operation) { drivers_state().hpgl[4].entry(operation); }
void DRVHP2(int operation) { drivers_state().hpgl2.entry(operation); }

int register_plot_drivers() {
    struct Row {
        int type;
        DriverEntry entry;
    };
    static constexpr Row kRows[] = {
        {kTypeCgm, &DRVCGM},       {kTypePostScript, &DRVPSC}, {kTypeHpgl04, &DRVH04}, {kTypeHpgl09, &DRVH09},
        {kTypeHpgl18, &DRVH18},    {kTypeHpgl80, &DRVH80},     {kTypeHpgl83, &DRVH83}, {kTypeHpgl2, &DRVHP2},
    };
    int failed = 0;
    for (const Row& r : kRows) {
        if (register_driver(r.type, r.entry) != kRegistered) ++failed;
    }
    return failed;
}

}  // namespace brx::graphics
