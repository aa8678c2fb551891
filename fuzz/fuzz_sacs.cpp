// Arbitrary bytes as a SACS or StruCAD model (the first byte picks the
// dialect): the card scanner, the card parsers and the build and write
// steps run on it with a small work size, so that full tables are reached
// too. Whatever the cards hold, the conversion ends with a status; the
// files it writes stay in a scratch folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/message.h"
#include "base/runenv.h"
#include "convert/sacs/sacs.h"
#include "fuzz/fuzz_support.h"
#include "platform/recio.h"
#include "services/account.h"
#include "services/services.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const brx::fuzz::ScratchDir dir;
    if (::chdir(dir.path.c_str()) != 0) std::abort();  // the harness itself is wrong
    brx::reset_platform();
    brx::reset_base();
    if (brx::recio::open(brx::fuzz::kMessageUnit, {.file = "/dev/null", .status = brx::recio::OpenStatus::Old}) != 0)
        std::abort();
    int nstars = 3, mstaru = 2;
    brx::MELDOR(brx::fuzz::kMessageUnit, nstars, mstaru);
    const bool strucad = size > 0 && (data[0] & 1) != 0;
    {
        std::ofstream out(strucad ? "m.S3D" : "m.INP", std::ios::binary | std::ios::trunc);
        if (size > 1) out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    brx::sacs::ConvertRequest rq;
    rq.dialect = strucad ? brx::sacs::Dialect::kStrucad : brx::sacs::Dialect::kSacs;
    rq.model = "m";
    rq.work_size = 40;
    const int status = brx::sacs::convert_model(rq);
    if (status != brx::sacs::kConversionDone && status != brx::sacs::kConversionFailed) __builtin_trap();
    // A conversion that completes has carried or left out, with a reason,
    // every item it read, and carried what its outputs hold.
    if (status == brx::sacs::kConversionDone && brx::current_account().unbalanced() != 0) __builtin_trap();
    if (status == brx::sacs::kConversionDone && !brx::current_account().mismatches().empty()) __builtin_trap();
    brx::command_loop_state().failed = false;
    brx::command_loop_state().conversions_failed = 0;
    brx::command_loop_state().conversions_with_losses = 0;
    brx::reset_platform();
    return 0;
}
