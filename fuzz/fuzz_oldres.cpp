// Arbitrary bytes read as a results file of the older layout, formatted and
// unformatted (the first byte chooses), translated into a new working file
// with every superelement selected. Whatever the bytes, the translation ends
// with a status: no crash, no hang, no access outside its buffers, and a
// failed translation leaves the working file as it was; one that succeeds
// passes the oracle of fuzz_support.h.
#include "fuzz/fuzz_support.h"
#include "results/internal/oldres.h"
#include "results/internal/state.h"
#include "results/results.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brx;
    if (size == 0) return 0;
    const bool formatted = (data[0] & 1) != 0;
    const std::string path = fuzz::scratch_dir() + "in.res";
    fuzz::write_input(path, data + 1, size - 1);
    fuzz::start_toolkit();
    results::reset_results();
    // No input or load interface files beside it.
    results::results_state().fem_prefix = fuzz::scratch_dir() + "none/";
    constexpr int kIn = 41;
    recio::OpenSpec spec;
    spec.file = path;
    spec.status = recio::OpenStatus::Old;
    spec.action = recio::Action::Read;
    spec.form = formatted ? recio::Form::Formatted : recio::Form::Unformatted;
    if (recio::open(kIn, spec) == 0 && fuzz::open_new_kin("W")) {
        int one = 1, same = 1, ierr = 0;
        SRES73(one, "KULMEX", same, "KULMEX", 0, ierr);
        const auto all = [](std::span<const int> list, std::vector<int>& selected) {
            selected.assign(list.begin(), list.end());
            if (selected.empty()) selected = {0};
            return true;
        };
        fuzz::begin_oracle();
        // Taken as a READ takes it: translated whole, every reference resolved.
        if (results::oldres::translate_file(kIn, fuzz::kMessageUnit, all) == 0 && check_written_references().empty())
            fuzz::check_accepted(false);
        (void)CLOS73(fuzz::kKin);  // bad input may well fail to close: it is reported, not a fault
    }
    static_cast<void>(recio::close(kIn));  // read only: a close loses nothing
    return 0;
}
