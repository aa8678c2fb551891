// Arbitrary bytes read as an ANSYS command and block file: the parser fills
// the model store (every count and index of the file checked), and when the
// file reads cleanly and holds a translated element the store is turned
// into interface records of a new working file, which is then closed.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "convert/ansys/internal/parse.h"
#include "convert/ansys/internal/records.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brx;
    using namespace brx::fuzz;
    start_toolkit();
    ansys::AnsysState st;
    st.loadsteps = true;  // no end-of-file warning for a file without FINISH
    ansys::ModelStore store;
    ansys::TextLines lines(std::string_view(reinterpret_cast<const char*>(data), size));
    const int ps = ansys::parse_file(lines, store, st);
    if (ps == ansys::kParsed && st.read_errors == 0 && ansys::check_translated(store, st) == 0 && open_new_kin("A")) {
        int in = kKin, out = kKin, ierr = 0;
        SRES73(in, "KULMEX", out, "KULMEX", 0, ierr);
        if (ierr >= 0) (void)ansys::write_model_records(store, st);
        (void)CLOS73(kKin);
    }
    return 0;
}
