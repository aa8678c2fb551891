// Arbitrary bytes read as an ANSYS command and block file: the parser fills
// the model store (every count and index of the file checked), and when the
// file reads cleanly and holds a translated element the store is turned
// into interface records of a new working file, which is then closed; a
// working file so written passes the oracle of fuzz_support.h.
// The same bytes are read once more from a file through a unit, the rows of
// the blocks read ahead in chunks of a few bytes on two threads: the parse
// must end as the one from memory did (status, read errors, nodes,
// elements), or the target stops.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/recio.h"

#include "convert/ansys/internal/parse.h"
#include "convert/ansys/internal/records.h"
#include "fuzz/fuzz_support.h"
#include "services/account.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brx;
    using namespace brx::fuzz;
    start_toolkit();
    // Each input its own account: nothing of the last one is kept.
    (void)open_account("fuzz");
    ansys::AnsysState st;
    st.loadsteps = true;  // no end-of-file warning for a file without FINISH
    ansys::ModelStore store;
    ansys::TextLines lines(std::string_view(reinterpret_cast<const char*>(data), size));
    const int ps = ansys::parse_file(lines, store, st);
    store.load_state.finish();
    const std::size_t nodes = store.nodes.size(), elements = store.elements.size();
    const int read_errors = st.read_errors;
    if (ps == ansys::kParsed && st.read_errors == 0 && ansys::check_translated(store, st) == 0 && open_new_kin("A")) {
        int in = kKin, out = kKin, ierr = 0;
        SRES73(in, "KULMEX", out, "KULMEX", 0, ierr);
        begin_oracle();
        // Taken as a READ takes it: written whole and saved, every reference
        // resolved (else its account loses them).
        if (ierr >= 0 && ansys::write_model_records(store, st) == 0 && PSEL73(1, false) >= 0 &&
            check_written_references().empty())
            check_accepted(false);
        (void)CLOS73(kKin);
    }
    const std::string path = scratch_dir() + "in.cdb";
    write_input(path, data, size);
    constexpr int kIn = 41;
    if (recio::open(kIn, {.file = path, .status = recio::OpenStatus::Old, .action = recio::Action::Read}) == 0) {
        ansys::AnsysState ust;
        ust.loadsteps = true;
        ansys::ModelStore ustore;
        ansys::UnitLines ulines(kIn);
        const ansys::RowsAheadSizes tiny{.first = 40, .most = 300, .threaded_from = 0,
                                         .threads = ansys::RowsAheadSizes::Threads::kAlways, .piece = 60};
        const int us = ansys::parse_file(ulines, ustore, ust, tiny);
        static_cast<void>(recio::close(kIn));
        if (us != ps || ust.read_errors != read_errors || ustore.nodes.size() != nodes ||
            ustore.elements.size() != elements)
            std::abort();
    }
    return 0;
}
