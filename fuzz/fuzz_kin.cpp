// Arbitrary bytes opened as a working file (.KIN) by the result data
// routines: OPEN73 reads the head, the file key table and the data group
// headers; every data group of the name table is then walked (SFIR73 and
// GREC73, a bounded number of steps) and asked for a few records by
// reference (GRES73, GNRC73), and the file is closed. The data file layer
// alone is fuzzed by fuzz_datafile.
#include <array>

#include "fuzz/fuzz_support.h"

namespace {

using namespace brx;

constexpr int kWalkSteps = 200;

void walk_groups() {
    std::vector<float> v(fuzz::kMaxWords);
    for (const DataGroupName& g : data_group_name_table()) {
        if (g.name.empty()) continue;
        const FixedText group(8, g.name);
        const int code = static_cast<int>(g.code);
        if (SFIR73(group.view(), 0) < 0) continue;
        for (int k = 0; k < kWalkSteps; ++k) {
            FixedText name(8, group.view());
            int nw = 0, maxnw = fuzz::kMaxWords, ierr = 0;
            GREC73(name, nw, v, maxnw, ierr);
            if (ierr != 0 && ierr != 7351 && ierr != 7352 && ierr != 7304) break;
        }
        for (const auto& ref : {std::array<int, 3>{1, 1, 1}, std::array<int, 3>{2, 7, 1}}) {
            int nw = 0, ierr = 0;
            GRES73(group.view(), nw, ref, code % 10, v, fuzz::kMaxWords, ierr);
        }
        int nrec = 0, nref = 0, ierr = 0;
        std::array<int, 3> hi{};
        GNRC73(group.view(), nrec, hi, nref, ierr);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::write_input(fuzz::scratch_dir() + "F.KIN", data, size);
    for (std::string_view status : {"READ", "OLD"}) {
        fuzz::start_toolkit();
        FixedText st(8, status);
        OPEN73(fuzz::kKin, fuzz::scratch_dir(), "F", ".KIN", st);
        if (st.trimmed() == "RESULTS") {
            int in = fuzz::kKin, out = fuzz::kKin, ierr = 0;
            SRES73(in, "KULMEX", out, "KULMEX", 0, ierr);
            if (ierr >= 0) walk_groups();
        }
        (void)CLOS73(fuzz::kKin);  // bad input may well fail to close: it is reported, not a fault
        // OLD may have written to the file: start the next pass from the input again.
        fuzz::write_input(fuzz::scratch_dir() + "F.KIN", data, size);
    }
    return 0;
}
