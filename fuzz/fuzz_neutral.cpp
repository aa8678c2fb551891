// Arbitrary bytes read as a neutral command file of the graphics package:
// the reader splits them into records and instructions; every instruction
// it returns must have the length its command word says, and is then stored
// by the memory store driver into a small region, as a replay would keep it
// (full regions are answered with the next region).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/driver.h"
#include "graphics/drivers/drivers.h"
#include "graphics/graphics.h"

namespace {

using namespace brx::graphics;

void region(BlockHandle block, int base, int room) {
    DriverControl& c = driver_control();
    c.command = control_word(kCtlRegion, 6);
    c.arg(1) = room;
    c.arg(2) = 0;
    c.arg(3) = 2;
    c.arg(4) = block;
    c.arg(5) = base;
    DRVMEM(kOpControl);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    graphics_reset();
    drivers_reset();
    const std::span<const std::byte> file(reinterpret_cast<const std::byte*>(data), size);
    std::vector<std::vector<std::int32_t>> instructions;
    (void)read_neutral_file(file, instructions);
    const BlockHandle block = traw_alloc(512);
    driver_control().command = control_word(kCtlOpen, 16);
    DRVMEM(kOpControl);
    region(block, 1, 256);
    int next_base = 257;
    for (const auto& ins : instructions) {
        if (ins.empty() || static_cast<int>(ins.size()) != neutral_instruction_words(ins[0])) __builtin_trap();
        DriverInstruction& in = driver_instruction();
        in.word_count = static_cast<int>(ins.size());
        for (std::size_t i = 0; i < ins.size(); ++i) in.words[i] = ins[i];
        for (int tries = 0; tries < 4; ++tries) {
            in.status = kInstrDone;
            DRVMEM(kOpExecute);
            if (in.status != kInstrMediumFull) break;
            region(block, next_base == 257 ? 257 : 1, 256);
            next_base = next_base == 257 ? 1 : 257;
        }
        if (in.status != kInstrDone && in.status != kInstrMediumFull) __builtin_trap();
    }
    graphics_reset();
    drivers_reset();
    return 0;
}
