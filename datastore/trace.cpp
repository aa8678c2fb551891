// Transfer trace: one line for the transfer in progress.
#include "datastore/internal/trace.h"

#include <cstdlib>
#include <string>

#include "datastore/internal/dhs.h"

namespace brx {
namespace {

constexpr std::string_view kOpText[] = {"    ", "IBWT", "IBRD", "IERR", "MAWT", "MARD", "FLSH", "IAWT", "IARD", "ICHK"};

// Index k counts from 1. Anything outside 1 to main_length() reads as 0, so a bad index in the
// packet still gives a printable line.
Word word_or_zero(Word k) {
    const DhsState& s = dhs_state();
    if (k >= 1 && k <= s.w.main_length()) return s.w(k);
    return 0;
}

// Follows the ring of buffers from word k, where each buffer's first word holds the index of the
// next. The walk ends on coming back to k, on an index below first_buffer, or after nbuf + 1
// lines, so a broken ring cannot loop forever.
void buffer_lines(Word k) {
    const DhsState& s = dhs_state();
    if (k <= 0) return;
    Word b = word_or_zero(k);
    for (Word n = 0; b != k && b >= s.first_buffer && n <= s.nbuf; ++n) {
        dhs_print(std::string(61, ' ') + dhs_i(b, 8) + dhs_i(word_or_zero(b - 1), 8) + dhs_i(word_or_zero(b), 8) +
                  dhs_i(word_or_zero(b + 1), 8) + dhs_i(word_or_zero(b + 2), 5) + dhs_i(word_or_zero(b + 3), 8));
        b = word_or_zero(b);
    }
}

}  // namespace

void MDTR02(Word p) {
    DhsState& s = dhs_state();
    const TransferPacket& pk = s.packet;
    const Word op = pk.op;
    const Word k = pk.file;
    const Word md = std::abs(s.par.IPSWMD);
    const Word cd = std::abs(s.par.IPSWCD);
    const bool level00 = op >= 7 && op <= 9;
    // Op 3 is traced at any level. Ops 7 to 9 need md above 2, while the others need md or cd
    // above 2: with md 0 and cd 3, op 1 prints and op 7 does not.
    if (op != 3) {
        if (level00 && md <= 2) return;
        if (!level00 && md <= 2 && cd <= 2) return;
    }
    const std::string text(op >= 0 && op <= 9 ? kOpText[op] : "????");
    const Word unit_index = k > 0 ? word_or_zero(k - 2) : 0;
    std::string line = " " + text + dhs_i(p, 3) + dhs_i(unit_index, 5) + dhs_i(k, 5) + dhs_i(pk.remaining, 5) +
                       dhs_i(pk.offset, 8) + dhs_i(pk.position, 5) + dhs_i(pk.buffer, 7) + dhs_i(pk.status, 8) +
                       dhs_i(k > 0 ? word_or_zero(k + 1) : 0, 10) + std::string(8, ' ') +
                       dhs_i(k > 0 ? word_or_zero(k - 1) : 0, 8) + dhs_i(k > 0 ? word_or_zero(k) : 0, 8);
    if (level00) {
        if (s.trace_lines % 25 == 0)
            dhs_print(" TEXT OP UNIT INDX    N      IP   IA    INDI    IST       MRC     INDE    IPF    IPB     IPOS NWTR      NWSI");
        line += dhs_i(k > 0 ? word_or_zero(k - 8) : 0, 8) + dhs_i(k > 0 ? word_or_zero(k - 7) : 0, 5) +
                std::string(8, ' ') + dhs_i(k > 0 ? word_or_zero(k - 4) : 0, 8);
    } else {
        if (s.trace_lines % 25 == 0)
            dhs_print(" TEXT OP UNIT INDX    N      IP   IA    LAD     IST       MRC     L       IRD    ISKR    IBUF NBUF   IACCL LADASY");
        // The blanks match the three fields of the other layout, keeping the last column aligned.
        line += std::string(8 + 5 + 8, ' ') + dhs_i(k > 0 ? word_or_zero(k - 6) : 0, 8);
    }
    dhs_print(line);
    ++s.trace_lines;
    if (md > 3) buffer_lines(k);
}

}  // namespace brx
