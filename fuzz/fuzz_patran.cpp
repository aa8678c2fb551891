// Arbitrary bytes read as a PATRAN neutral file into a new working file:
// whatever the bytes, READ PATRAN answers with a status after its report,
// with no crash, no hang and no access outside its buffers; a failed read
// leaves the working file set back to its mark; a read that succeeds has
// an account that balances and matches the census of what it stored, and
// passes the oracle of fuzz_support.h when it lost nothing; what it stored
// writes out as a neutral file whose account matches the census the writer
// kept of what it put.
#include "convert/patran/patran.h"
#include "fuzz/fuzz_support.h"
#include "services/account.h"
#include "services/services.h"

namespace {

// WRITE PATRAN of the superelement just read: it may refuse what it
// cannot write (a status, reported), but one that completes has carried
// exactly what its put routine put.
void write_back() {
    using namespace brx;
    constexpr int kOut = 42;
    recio::OpenSpec spec;
    spec.file = fuzz::scratch_dir() + "out.neu";
    spec.status = recio::OpenStatus::Replace;
    if (recio::open(kOut, spec) != 0) return;
    int one = 1, ierr = 0, ref = 0;
    SRES73(one, "KULMEX", one, "KULMEX", 0, ierr);
    CSEL73(ref, ierr);
    if (ierr == 0) {
        open_account("WRITE PATRAN", patran::kHarmless);
        const int st = patran::PAPFEM(kOut, {});
        if (st == 0 && !current_account().mismatches().empty()) __builtin_trap();
        static_cast<void>(close_account(st == 0));  // the verdict only marks the run
    }
    static_cast<void>(recio::close(kOut));  // a scratch file: what it holds is not looked at
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brx;
    const std::string path = fuzz::scratch_dir() + "in.neu";
    fuzz::write_input(path, data, size);
    fuzz::start_toolkit();
    patran::reset_patran();
    constexpr int kIn = 41;
    recio::OpenSpec spec;
    spec.file = path;
    spec.status = recio::OpenStatus::Old;
    spec.action = recio::Action::Read;
    if (recio::open(kIn, spec) == 0 && fuzz::open_new_kin("W")) {
        int one = 1, ierr = 0;
        SRES73(one, "KULMEX", one, "KULMEX", 0, ierr);
        if (ierr >= 0) {
            // Load cases 1 to 3 taken so that distributed loads and the
            // patch geometry are converted, not passed over.
            patran::ReadSettings s;
            s.mapping.entry[1] = {.karvo_case = 1,
                                  .interpretation = patran::interp::kComponent,
                                  .transformation = -2,
                                  .reals = {1, 1, 1}};
            s.mapping.entry[2] = {
                .karvo_case = 2, .interpretation = patran::interp::kNormal, .surface = 2, .reals = {1, 1, 1}};
            s.mapping.entry[3] = {
                .karvo_case = 3, .interpretation = patran::interp::kVector, .transformation = 1, .reals = {0, 0, 1}};
            // Its account as the READ command keeps it: a read that succeeds
            // has carried or left out, with a reason, every item it read.
            open_account("READ PATRAN", patran::kHarmless);
            fuzz::begin_oracle();
            const int st = patran::read_neutral_file(kIn, s);  // every failure is reported by the reader
            if (st == 0 && (current_account().unbalanced() != 0 || !current_account().mismatches().empty()))
                __builtin_trap();
            // A READ that ends with 0: its account lost nothing.
            if (close_account(st == 0) != AccountVerdict::kLost && st == 0) fuzz::check_accepted();
            if (st == 0) write_back();
            command_loop_state().failed = false;
            command_loop_state().conversions_failed = 0;
            command_loop_state().conversions_with_losses = 0;
        }
        (void)CLOS73(fuzz::kKin);  // bad input may well fail to close: it is reported, not a fault
    }
    static_cast<void>(recio::close(kIn));  // read only: a close loses nothing
    return 0;
}
