// The DATE record of a run.
#include "resultdata/toolkit.h"

#include <array>

#include "base/fixed_text.h"
#include "base/runenv.h"
#include "base/runenv.h"
#include "resultdata/internal/state.h"
#include "resultdata/records.h"

namespace brx {
namespace {

ProgramIdentity identity() {
    if (const auto& source = result_data().identity_source) return source();
    FixedText name(20);
    PRGNAM("GET", name);
    return {std::string(name.trimmed()), "", ""};
}

}  // namespace

void set_program_identity_source(std::function<ProgramIdentity()> source) {
    result_data().identity_source = std::move(source);
}

void PUTDAT() {
    const ProgramIdentity id = identity();
    std::array<FixedText, 4> lines = {FixedText(72), FixedText(72), FixedText(72), FixedText(72)};
    IDLINS(id.name, id.version, id.date, lines);
    const std::array<int, 1> iref = {1};
    // A failing put has reported itself through the error line.
    (void)PTXT73("DATE    ", iref, 0, lines[0].view(), 0, lines, 4);
}

}  // namespace brx
