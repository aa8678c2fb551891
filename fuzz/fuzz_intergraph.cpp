// Arbitrary bytes read as an Intergraph neutral file into a new working
// file, with a small beam-section library to look sections up in: whatever
// the bytes, READ INTERGRAPH answers with a status after its report, with
// no crash, no hang and no access outside its buffers; a failed read leaves
// the working file set back to its mark, and one that lost nothing passes
// the oracle of fuzz_support.h.
#include "convert/patran/internal/intergraph.h"
#include "convert/patran/internal/library.h"
#include "convert/patran/patran.h"
#include "fuzz/fuzz_support.h"
#include "services/account.h"
#include "services/services.h"

namespace {

// IPE300 in millimetres, as one library block.
std::string library() {
    using namespace brx::patran::stl;
    const auto pad = [](std::string s) {
        s.resize(16, ' ');
        return s;
    };
    std::string t = " \n " + pad("NAME") + " " + pad("IPE300") + " \n \n " + pad("TYPE") + " 1 0 0\n \n";
    for (int r = row::kDepth; r < row::kDepth + kValueRows; ++r) {
        std::string row(row_label(r));
        while (!row.empty() && row.back() == ' ') row.pop_back();
        const char* v = row == "DEPTH"       ? "300"
                        : row == "BREADTH"   ? "150"
                        : row == "WEB THK"   ? "7.1"
                        : row == "FLG THK"   ? "10.7"
                        : row == "AREA XSEC" ? "5381"
                                             : "0";
        t += " " + pad(row) + " " + v + " 0 0\n";
    }
    return t + "\f\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brx;
    const std::string path = fuzz::scratch_dir() + "in.irm";
    fuzz::write_input(path, data, size);
    fuzz::start_toolkit();
    patran::reset_patran();
    patran::LibraryFile& lib = patran::library_file();
    lib.status = std::string(patran::kLibraryRead);
    lib.name = "lib";
    lib.settings = {1000.0f, 0.01f, 0.01f};
    lib.text = library();
    constexpr int kIn = 41;
    recio::OpenSpec spec;
    spec.file = path;
    spec.status = recio::OpenStatus::Old;
    spec.action = recio::Action::Read;
    if (recio::open(kIn, spec) == 0 && fuzz::open_new_kin("W")) {
        int one = 1, ierr = 0;
        SRES73(one, "KULMEX", one, "KULMEX", 0, ierr);
        if (ierr >= 0) {
            patran::ReadSettings s;
            s.kind = patran::kIntergraphKind;
            // Its account as the READ command keeps it: a read that succeeds
            // has carried or left out, with a reason, every item it read.
            open_account("READ INTERGRAPH");
            fuzz::begin_oracle();
            const int st = patran::read_neutral_file(kIn, s);  // every failure is reported by the reader
            if (st == 0 && current_account().unbalanced() != 0) __builtin_trap();
            // A READ that ends with 0: its account lost nothing.
            if (close_account(st == 0) != AccountVerdict::kLost && st == 0) fuzz::check_accepted();
            command_loop_state().failed = false;
            command_loop_state().conversions_failed = 0;
            command_loop_state().conversions_with_losses = 0;
        }
        (void)CLOS73(fuzz::kKin);  // bad input may well fail to close: it is reported, not a fault
    }
    static_cast<void>(recio::close(kIn));  // read only: a close loses nothing
    return 0;
}
