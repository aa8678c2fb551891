// The one state struct of the driver library: the memory store's region and
// staging words, the neutral file's record buffer and unit, and the plot-file
// drivers (CGM, PostScript, the HP-GL plotters, HP-GL/2) with their files.
//
// What holds: the memory store writes only inside the region the kernel
// handed it with 'B' (words base + start .. base + room - 1); an instruction
// cut off by a full region stays pending until the next region. The neutral
// file's record buffer holds the tag in word 1 and no word of an earlier
// record beyond the fill position.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "graphics/driver.h"
#include "graphics/drivers/drivers.h"
#include "graphics/drivers/internal/cgm.h"
#include "graphics/drivers/internal/hpgl.h"
#include "graphics/drivers/internal/hpgl2.h"
#include "graphics/drivers/internal/postscript.h"
#include "graphics/drivers/internal/printer_driver.h"
#include "graphics/drivers/internal/window_driver.h"

namespace brx::graphics {

struct MemoryStoreState {
    int store_mode = 0;
    BlockHandle block = 0;
    int base = 0;
    int end = 0;
    int next = 0;
    std::array<std::int32_t, 50> staging{};
    int staged = 0;
    std::array<float, 3> last_point{};
    int pending_index = 0;
    int pending_length = 0;
    int pending_source = 0;  // 0 the instruction record, 1 the compressed record
    std::array<std::int32_t, 4> compressed{};
    int words_per_parameter = 1;
};

struct NeutralFileState {
    std::array<std::int32_t, kNeutralRecordWords> record{};
    int fill = 1;
    bool two_d = true;
    int unit = 0;
    std::string file_name;
    int open_status = 0;
};

struct DriversState {
    MemoryStoreState memory;
    NeutralFileState neutral;
    CgmDriver cgm;
    PostScriptDriver postscript;
    std::array<HpglDriver, 5> hpgl;  // types 4, 9, 18, 80, 83
    Hpgl2Driver hpgl2;
    WindowDriver window;
    PrinterDriver printer;
};

DriversState& drivers_state();

}  // namespace brx::graphics
