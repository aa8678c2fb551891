// Toolkit start-up and the table of numbered work arrays.
#include "resultdata/toolkit.h"

#include <cstdlib>
#include <string>

#include "base/message.h"
#include "base/registry.h"
#include "base/runenv.h"
#include "datastore/datastore.h"
#include "resultdata/dgroups.h"
#include "resultdata/internal/state.h"

namespace brx {
namespace {

// Starts the data store and keeps the table that says which numbered work array belongs to whom.
// KIFTOL fills the shared toolkit state: it marks the slots, opens the store with OPEN00, then
// notes the MD-file units that the two small getters answer from. After that ASCR73 and RSCR73
// move slots between free and user, and CDFIND searches the user slots. These three work on the
// shared state alone, without a data store call, so KIFTOL must have run first.
constexpr int kMaxMdFiles = 99;

void set_slot(CdArraySlot& s, int state, std::string_view owner, std::string_view text) {
    s.state = state;
    s.owner.assign(owner);
    s.description.assign(text);
}

void free_slot(CdArraySlot& s) { set_slot(s, slot_state::kFree, "<NONE>", "FREE"); }

// TEXT counts as a prefix: "STRESS" also finds "STRESS WORK", and a blank TEXT finds any user slot
// of OWNER.
bool slot_matches(const CdArraySlot& s, std::string_view owner, std::string_view text) {
    if (s.state != slot_state::kUser || !(s.owner == owner)) return false;
    const std::string_view want = trim_right(text);
    return s.description.view().substr(0, want.size()) == want;
}

void refuse_lines(std::string_view second, std::string_view third) {
    MSGPUT("*****    KIFTOOL ACCESS IS REFUSED      *****");
    MSGPUT(second);
    MSGPUT(third);
}

}  // namespace

std::int64_t kiftool_md_files() { return static_cast<std::int64_t>(kiftool_state().md_units.size()); }

// An MD-file that was given no unit also answers 0, the same as a K outside the list.
std::int64_t kiftool_md_unit(std::int64_t k) {
    const auto& u = kiftool_state().md_units;
    if (k < 1 || k > static_cast<std::int64_t>(u.size())) return 0;
    return u[static_cast<std::size_t>(k - 1)];
}

void VERSION_1(std::span<FixedText, 6> texts) {
    fill_version_texts(texts, {"KIFTOOL", "Karvo Interface File Toolkit", "8.3-07", " ", " ", " 6-APR-2011"});
}

void KIFTOL(int iprint, int idhspr, int& ncda, std::span<const int> mcdfu, int nmd,
            std::span<const int> mmdfu, int& istat) {
    // Started once a run, unless the data store asks for a new start.
    if (CNTG00() > 0 && (FLGG00() & 1) == 0) return;
    CNTI00();

    int in = 5, out = iprint;
    STDUNI(1, in, out);

    std::array<FixedText, 6> vt = {FixedText(7), FixedText(100), FixedText(10),
                                   FixedText(10), FixedText(100), FixedText(11)};
    VERSION_1(vt);
    {
        std::array<FixedText, 6> lib = {FixedText(20), FixedText(100), FixedText(20),
                                        FixedText(20), FixedText(100), FixedText(20)};
        VERSION_5(lib);
        set_data_library_version(lib[0].trimmed(), lib[2].trimmed(), lib[5].trimmed());
    }
    MSGPUT("Kiftool    version $$$$$$$$ $$$$$$$$$$$");
    MSGFTX(vt[2].view());
    MSGFTX(vt[5].view());
    MSGUSE(0);
    MSGPUT(" ");
    MSGUSE(0);

    auto report = [&] {
        if (istat != 0) {
            MSGPUT("ERROR RETURN FROM KIFTOL, ERROR FLAG = $$$$$$ ");
            MSGFIN(istat);
            MSGUSE(2);
        }
    };

    // Checked before NMD sizes any vector, since a negative count cast to size_t would become
    // huge. A refused start leaves the slot table and the unit list as they were.
    if (nmd > kMaxMdFiles || nmd < 0) {
        refuse_lines("*****   TOO MANY MD-FILES SPECIFIED     *****", "*****      NMD= $$$$$$$, MAX= $$$$$     *****");
        MSGFIN(nmd);
        MSGFIN(kMaxMdFiles);
        MSGUSE(0);
        istat = work::kTooManyFiles;
        report();
        return;
    }

    istat = 0;
    set_dhs_print_unit(idhspr);
    if (idhspr == -1) {
        set_dhs_print_unit(iprint);
        set_dhs_switches({-1, -1, -1, -1});
    }
    // The caller's NCDA changes too: 10 becomes 30 and 120 becomes 99.
    if (ncda == 10) ncda = 30;
    if (ncda > kCdSlots) ncda = kCdSlots;

    KiftoolState& st = kiftool_state();
    // Later steps overwrite earlier ones, so their order matters. With NCDA 30 all slots start as
    // not opened, 1 to 30 become free, and 7 to 10 are then taken as internal, which leaves 26 for
    // users. With NCDA 60 slots 10 to 50 are internal and 19 remain.
    for (auto& s : st.slots) set_slot(s, slot_state::kNotOpened, "", "NOT OPENED");
    for (int k = 1; k <= ncda; ++k) free_slot(st.slots[static_cast<std::size_t>(k - 1)]);
    if (ncda >= 50) {
        for (int k = 10; k <= 50; ++k) set_slot(st.slots[static_cast<std::size_t>(k - 1)], slot_state::kInternal, "KULMEX",
                     "INTERNAL KULMEX ARRAY");
    }
    const std::vector<int> own = ncda >= 50 ? std::vector<int>{10, 45, 46, 47, 48, 49, 50}
                                            : std::vector<int>{10, 7, 8, 9};
    for (int k : own) set_slot(st.slots[static_cast<std::size_t>(k - 1)], slot_state::kInternal, "KIFTOL", "INTERNAL KIFTOOL ARRAY");

    st.md_units.assign(static_cast<std::size_t>(nmd), 0);
    std::vector<Word> units(static_cast<std::size_t>(nmd)), mnws(static_cast<std::size_t>(nmd), 1);
    auto given = [&](int k) { return static_cast<std::size_t>(k) < mmdfu.size() ? mmdfu[static_cast<std::size_t>(k)] : 0; };
    // A negative unit goes to OPEN00 as 0 while its absolute value is kept for kiftool_md_unit:
    // -21 opens with 0 and is answered as 21. A missing entry counts as 0.
    for (int k = 0; k < nmd; ++k) units[static_cast<std::size_t>(k)] = given(k) < 0 ? 0 : given(k);
    std::vector<Word> cdu(mcdfu.begin(), mcdfu.end());
    Word nsf = 0, nwr = 0;
    OPEN00(ncda, nmd, nsf, nwr, {}, mnws, cdu, units, {});
    // IDHSPR serves only until the store is open; from here on its print goes to IPRINT.
    set_dhs_print_unit(iprint);
    for (int k = 0; k < nmd; ++k) st.md_units[static_cast<std::size_t>(k)] = std::abs(given(k));
    st.started = true;

    if (dhs_error() < 0) {
        refuse_lines("*****    CANNOT INITIATE I/O SYSTEM     *****", "*****        (  KULMEX/DHS  )           *****");
        MSGUSE(0);
        istat = static_cast<int>(dhs_error());
    }
    report();
}

void ASCR73(std::string_view owner, std::string_view text, int& islot, int& istat) {
    istat = work::kNoFreeSlot;
    auto& slots = kiftool_state().slots;
    for (int k = 1; k <= kCdSlots; ++k) {
        CdArraySlot& s = slots[static_cast<std::size_t>(k - 1)];
        if (s.state != slot_state::kFree) continue;
        set_slot(s, slot_state::kUser, owner, text);
        islot = k;
        istat = 0;
        return;
    }
}

int RSCR73(int islot) {
    auto& slots = kiftool_state().slots;
    if (islot == -1) {
        for (auto& s : slots)
            if (s.state == slot_state::kUser) free_slot(s);
        return 0;
    }
    if (islot < 1 || islot > kCdSlots) return work::kOutside;
    CdArraySlot& s = slots[static_cast<std::size_t>(islot - 1)];
    if (s.state == slot_state::kInternal) return work::kInternal;
    const int answer = s.state == slot_state::kUser ? 0 : work::kWasFree;
    free_slot(s);
    return answer;
}

void CDFIND(std::string_view owner, FixedText& text, int& islot, int& istat) {
    istat = work::kNotFound;
    KiftoolState& st = kiftool_state();
    std::vector<int> order;
    if (islot >= 1 && islot <= kCdSlots) {
        // ISLOT 7 gives the order 7 to 99, then 1 to 7.
        for (int k = islot; k <= kCdSlots; ++k) order.push_back(k);
        for (int k = 1; k <= islot; ++k) order.push_back(k);
    } else {
        // Starting one past the last find lets repeated calls step through the matches and wrap
        // round: after slot 4 the order is 5 to 99, then 1 to 4. The caller must put ISLOT outside
        // 1..99 again before each such call, since a find sets it.
        const int last = st.found_last;
        for (int k = last + 1; k <= kCdSlots; ++k) order.push_back(k);
        for (int k = 1; k <= last; ++k) order.push_back(k);
    }
    const std::string want(text.trimmed());
    for (int k : order) {
        const CdArraySlot& s = st.slots[static_cast<std::size_t>(k - 1)];
        if (!slot_matches(s, owner, want)) continue;
        text.assign(s.description.view());
        islot = k;
        st.found_last = k;
        istat = 0;
        return;
    }
}

}  // namespace brx
