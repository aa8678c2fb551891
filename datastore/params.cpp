// The named parameters of the data store: IDHS00 by name, the few that the
// layers above read and set while they work without its lines, and the three
// routines by which a caller reads, takes and restores the error flag IERR.
#include "datastore/datastore.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "datastore/internal/dhs.h"

namespace brx {
namespace {

// Reads and sets the data store's parameters, which live in the shared state, by name or through
// small direct accessors. IDHS00 trims the name and hands it to set_parameter or get_parameter; a
// set is checked by value_allowed before anything is stored, and most accepted values are echoed
// on the print unit. The direct accessors go to the same state without checks or printed lines.
// take_dhs_error and restore_dhs_error work as a pair around code whose errors are to be kept
// apart from an earlier one.
constexpr std::string_view kSwitchNames[] = {"IPSW01", "IPSW02", "IPSW03", "IPSW04", "IPSW05",
                                             "IPSW06", "IPSW07", "IPSW08", "IPSW09"};

// The word of a switch name, or nullptr.
Word* switch_word(DhsParameters& p, std::string_view name) {
    // The number in the name is one more than the index: IPSW03 is IPSW[2]. The bound 9 must agree
    // with the length of kSwitchNames.
    for (std::size_t i = 0; i < 9; ++i)
        if (name == kSwitchNames[i]) return &p.IPSW[i];
    if (name == "IPSWCD") return &p.IPSWCD;
    if (name == "IPSWMD") return &p.IPSWMD;
    if (name == "IPSWAL") return &p.IPSWAL;
    if (name == "IPSWSA") return &p.IPSWSA;
    return nullptr;
}

// Plain settable words without a line of their own.
Word* plain_word(DhsParameters& p, std::string_view name) {
    if (name == "NWS") return &p.NWS;
    if (name == "NIPRL") return &p.NIPRL;
    if (name == "NBYIN") return &p.NBYIN;
    if (name == "IZERO") return &p.IZERO;
    if (name == "FSAVE") return &p.FSAVE;
    if (name == "NSPI") return &p.NSPI;
    if (name == "MEMA") return &p.MEMA;
    if (name == "MEMH") return &p.MEMH;
    if (name == "MEMR") return &p.MEMR;
    if (name == "MEMP") return &p.MEMP;
    if (name == "MEMV") return &p.MEMV;
    return nullptr;
}

// Prints only: IERR is left as it was, so the error flag does not tell a caller of IDHS00 that a
// call was refused.
void error_return() {
    dhs_blank(2);
    dhs_print(" *** ERROR return from IDHS00 ***");
}

void refuse_value(std::string_view name, Word v) {
    dhs_blank();
    dhs_print("     Value not allowed for parameter: " + std::string(name) + " =" + dhs_i(v, 20));
    error_return();
}

// The sound range of a value being set; false refuses it.
bool value_allowed(const DhsParameters& p, std::string_view name, Word v) {
    // This test and the next keep NWR below LENGT whichever is set, so the order of two sets
    // matters. With LENGT 1000 and NWR 512, a new NWR of 1024 is refused until LENGT has been
    // raised to at least 1025.
    if (name == "NWR") return v >= 4 && v <= p.LENGT - 1;
    if (name == "LENGT") return v > p.NWR && v <= max_extended_words();
    if (name == "LENEXT") return v >= 0 && v <= max_extended_words();
    if (name == "NSPI") return v == 1 || v == 2;
    if (name == "NBYIN") return v == 8;
    if (name == "DIRTRA") return v >= 1;
    if (name == "IW") return v >= 1 && v <= 2147483647;
    if (name == "NWS") return v >= 1;
    if (name == "NWORK" || name == "NIWORK") return v >= 1 && v <= max_extended_words();
    // Names without a range pass here, unknown ones too; set_parameter turns those away at the end
    // of its chain.
    return true;
}

// False means only that the name cannot be set. A refused value also gives true, because
// refuse_value has already reported it and IDHS00 would otherwise print a second message.
[[nodiscard]] bool set_parameter(DhsParameters& p, std::string_view name, Word v) {
    auto line = [](std::string_view text, Word value, int w) {
        dhs_print("     " + std::string(text) + dhs_i(value, w));
    };
    // IERR comes before the range check and takes any value, negative error codes and 0 included.
    if (name == "IERR") {
        p.IERR = v;
        line("Error Flag:        IERR =", v, 3);
        return true;
    }
    if (!value_allowed(p, name, v)) {
        refuse_value(name, v);
        return true;  // known name, value refused (reported)
    }
    if (name == "IW") {
        p.IW = v;
        line("Print unit:        IW     =", v, 6);
    } else if (name == "MAXSUB") {
        p.MAXSUB = v;
        line("Submatrix size:    MAXSUB =", v, 6);
    } else if (name == "NWORK") {
        p.NWORK = v;
        line("Real work area:    NWORK  =", v, 8);
    } else if (name == "NIWORK") {
        p.NIWORK = v;
        line("Integer work area: NIWORK =", v, 8);
    } else if (name.substr(0, 4) == "IPSW") {
        if (Word* s = switch_word(p, name)) *s = v;
    } else if (name == "LENGT") {
        p.LENGT = v;
        line("Buffer area:       LENGT  =", v, 12);
    } else if (name == "NWR") {
        p.NWR = v;
        line("Buffer size:       NWR    =", v, 6);
    } else if (name == "LENEXT") {
        p.LENEXT = v;
        // A word is 8 bytes and a GB here is 2**30 bytes, hence 2**-27: 134217728 words print as
        // 1.00 GB. The float serves the printed line only; LENEXT keeps the exact count.
        const float gb = static_cast<float>(v) * 7.450580596923828125e-9f;  // 2**-27
        dhs_print("     Extended buffer:   LENEXT =" + dhs_i(v, 12) + " Numbers" + dhs_f(gb, 8, 2) + " GB");
    } else if (name == "LMASY" || name == "LASY") {
        bool& f = name == "LMASY" ? p.LMASY : p.LASY;
        // Values other than 0 and 1 leave the flag as it is, without a message; LZERO below does
        // the same.
        if (v == 0) f = false;
        if (v == 1) f = true;
    } else if (name == "LZERO") {
        if (v == 0) {
            p.LZERO = false;
            dhs_print("     Files Not cleared: LZERO  =       F");
        } else if (v == 1) {
            p.LZERO = true;
            // The line shows the filler word IZERO, which the pool writes into cleared sectors,
            // not the value just set.
            line("Zeroing of files:  IZERO  =", p.IZERO, 6);
        }
    } else if (name == "DIRTRA") {
        p.DIRTRA = v;
        line("Direct transfer:   IDRTRA =", v, 6);
    } else if (Word* w = plain_word(p, name)) {
        *w = v;
    } else {
        return false;
    }
    return true;
}

// Flags come back as 1 or 0. The counts NMDF, NSF, NCDF and NCDA can be read here but have no
// branch in set_parameter, so an attempt to set one is reported as not allowed.
[[nodiscard]] bool get_parameter(DhsState& s, std::string_view name, Word& v) {
    DhsParameters& p = s.par;
    DhsParameters& mp = p;
    if (name == "IERR") v = p.IERR;
    else if (name == "IW") v = p.IW;
    else if (name == "MAXSUB") v = p.MAXSUB;
    else if (name == "NWORK") v = p.NWORK;
    else if (name == "NIWORK") v = p.NIWORK;
    else if (name.substr(0, 4) == "IPSW") {
        if (Word* w = switch_word(mp, name)) v = *w;
    } else if (name == "LENGT") v = p.LENGT;
    else if (name == "NWR") v = p.NWR;
    else if (name == "NMDF") v = s.nmdf;
    else if (name == "NSF") v = s.nsf;
    else if (name == "NCDF") v = s.ncdf;
    else if (name == "NCDA") v = s.ncda;
    else if (name == "LENEXT") v = p.LENEXT;
    else if (name == "LMASY") v = p.LMASY ? 1 : 0;
    else if (name == "LASY") v = p.LASY ? 1 : 0;
    else if (name == "LZERO") v = p.LZERO ? 1 : 0;
    else if (name == "DIRTRA") v = p.DIRTRA;
    else if (Word* w = plain_word(mp, name)) v = *w;
    else return false;
    return true;
}

}  // namespace

Word max_extended_words() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page = ::sysconf(_SC_PAGESIZE);
    Word bytes = Word{1} << 34;  // 16 GiB when the machine does not say
    // Half of the physical memory, with pages halved before the multiplication. 4194304 pages of
    // 4096 bytes (16 GiB) give 8 GiB, which is 2**30 words. sysconf returns -1 for a value it
    // cannot give, and the default above then stands.
    if (pages > 0 && page > 0) bytes = static_cast<Word>(pages) / 2 * static_cast<Word>(page);
    return std::min<Word>(bytes / 8, Word{1} << 36);
}

Word dhs_print_unit() { return dhs_par().IW; }
Word dhs_nspi() { return dhs_par().NSPI; }
// This is the size the pool works with. IDHS00 reads and sets the separate word par.NWR, so the
// two can differ after a set.
Word dhs_buffer_size() { return dhs_state().nwr; }
Word dhs_file_count() { return dhs_state().nmdf; }
Word dhs_cd_array_count() { return dhs_state().ncda; }

DhsSwitches dhs_switches() {
    const DhsParameters& p = dhs_par();
    // Filled by position: the order must stay that of the fields of DhsSwitches.
    return {p.IPSWCD, p.IPSWMD, p.IPSWAL, p.IPSWSA};
}

// The range that IDHS00 demands of IW, 1 to 2147483647, is not tested here; the caller has to keep
// to it.
void set_dhs_print_unit(Word iw) { dhs_par().IW = iw; }

void set_dhs_switches(const DhsSwitches& sw) {
    DhsParameters& p = dhs_par();
    p.IPSWCD = sw.cd;
    p.IPSWMD = sw.md;
    p.IPSWAL = sw.al;
    p.IPSWSA = sw.sa;
}

Word dhs_error() { return IERR(); }

// Clearing the flag lets the caller tell an error raised from here on from the one it took.
Word take_dhs_error() {
    const Word e = IERR();
    IERR() = 0;
    return e;
}

Word dhs_last_system_error() { return dhs_state().last_errno; }

// Overwrites whatever was raised since the take, so read dhs_error first if that matters.
void restore_dhs_error(Word saved) { IERR() = saved; }

void IDHS00(std::string_view cpar, Word& ipar, Word iop) {
    DhsState& s = dhs_state();
    const std::string_view name = trim_right(cpar);
    // ipar is captured by reference, so the leaving line of a get shows the value found.
    auto trace = [&](std::string_view what) {
        dhs_print("     " + std::string(what) + " IDHS00: CPAR=" + std::string(name) + " IPAR=" + dhs_i(ipar, 10) +
                  " IOP=" + dhs_i(iop, 4));
    };
    if (s.par.IPSWAL > 2) {
        dhs_blank();
        trace("Entering");
    }
    if (iop == 1) {
        if (!set_parameter(s.par, name, ipar)) {
            dhs_blank();
            dhs_print("     Not allowed to change parameter: " + std::string(name));
            error_return();
            return;
        }
    } else if (iop == 2) {
        // Work on a copy: an unrecognized name leaves the caller's IPAR untouched.
        Word v = ipar;
        if (!get_parameter(s, name, v)) {
            dhs_blank();
            dhs_print("     Parameter name not recognized :" + std::string(name));
            error_return();
            return;
        }
        ipar = v;
    } else {
        // An unknown option changes nothing and, unlike an unknown name, still reaches the leaving
        // trace.
        dhs_blank();
        dhs_print("     Option value not recognized :" + dhs_i(iop, 10));
    }
    // IPSWAL is tested afresh, so a call that sets it to 3 from a lower value prints this line
    // without an entering one.
    if (s.par.IPSWAL > 2) trace("Leaving");
}

}  // namespace brx
