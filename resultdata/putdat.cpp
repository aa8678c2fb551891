// The DATE record of a run.
#include "resultdata/putdat.h"

#include <array>

#include "base/fixed_text.h"
#include "base/runenv.h"
#include "resultdata/records.h"

namespace brx {
namespace {

std::function<ProgramIdentity()>& identity_source() {
    static std::function<ProgramIdentity()> f;
    return f;
}

ProgramIdentity identity() {
    if (identity_source()) return identity_source()();
    FixedText name(20);
    PRGNAM("GET", name);
    return {std::string(name.trimmed()), "", ""};
}

}  // namespace

void set_program_identity_source(std::function<ProgramIdentity()> source) { identity_source() = std::move(source); }
void reset_program_identity_source() { identity_source() = nullptr; }

void PUTDAT() {
    const ProgramIdentity id = identity();
    std::array<FixedText, 4> lines = {FixedText(72), FixedText(72), FixedText(72), FixedText(72)};
    IDLINS(id.name, id.version, id.date, lines);
    const std::array<int, 1> iref = {1};
    PTXT73("DATE    ", iref, 0, lines[0].view(), 0, lines, 4);
}

}  // namespace brx
