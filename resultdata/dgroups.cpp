// Data group name table, identification for reading, status texts, the time
// report and the version routine of the result data routines.
#include "resultdata/dgroups.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/registry.h"
#include "base/runenv.h"
#include "datastore/datastore.h"
#include "resultdata/internal/helpers.h"
#include "resultdata/internal/state.h"
#include "resultdata/resfile.h"

namespace brx {
namespace {

// Answers which entry a data group name has in the current result files, turns result codes into
// texts and prints time reports. IDGR73 first tries the remembered last answer, then full_lookup,
// which searches the entries of the input and output files and falls back on the table below
// through data_group_position. The look-ups share the result file control: IDGLST, the remembered
// answer and directory_generation, which tells whether that answer still holds. In the table,
// array index plus 1 is the position handed out, so entries must keep their places, and each
// number is 10 * IREC + NREF.
constexpr std::array<DataGroupName, kNameTableSize> kNameTable = {{
        {"IDENT   ", 20}, {"CPDATA  ", 0}, {"DATE    ", 40}, {"TEXT    ", 40}, {"GNODE   ", 31},  // 1-5
        {"GCOORD  ", 21}, {"GELMNT1 ", 31}, {"GELREF1 ", 21}, {"GELTH   ", 21}, {"GBEAMG  ", 20},  // 6-10
        {"GIORH   ", 20}, {"GUSYI   ", 20}, {"GCHAN   ", 20}, {"GBOX    ", 20}, {"GPIPE   ", 20},  // 11-15
        {"GBARM   ", 20}, {"GTONP   ", 20}, {"MISOSEL ", 20}, {"MISOPL  ", 20}, {"MISOHL  ", 20},  // 16-20
        {"MISOHNL ", 20}, {"MISOEML ", 20}, {"MISOAL  ", 20}, {"MORSMEL ", 20}, {"MORSSEL ", 20},  // 21-25
        {"MAXSPR  ", 20}, {"MAXDMP  ", 20}, {"MGSPRNG ", 20}, {"MGDAMP  ", 20}, {"ADDATA  ", 21},  // 26-30
        {"AMDSTIFF", 3}, {"AMDMASS ", 3}, {"AMDDAMP ", 3}, {"AMDLOAD ", 3}, {"AME     ", 22},  // 31-35
        {"BNBCD   ", 21}, {"BLDEP   ", 51}, {"BQDP    ", 21}, {"BNDOF   ", 21}, {"BNTRCOS ", 21},  // 36-40
        {"BNDISPL ", 52}, {"BNLOAD  ", 52}, {"BEUSLO  ", 52}, {"", 0}, {"BEUVLO  ", 52},  // 41-45
        {"BELLO2  ", 52}, {"BELOAD1 ", 52}, {"BNMASS  ", 51}, {"GELMNT2 ", 21}, {"GGELDES ", 0},  // 46-50
        {"BSELL   ", 22}, {"CADATA  ", 0}, {"GELINT  ", 21}, {"GCROINT ", 21}, {"GECCEN  ", 21},  // 51-55
        {"GUNIVEC ", 21}, {"", 0}, {"GLMASS  ", 20}, {"GELSTRP ", 21}, {"ASTR    ", 0},  // 56-60
        {"BGRAV   ", 51}, {"BROT    ", 20}, {"BEISTE  ", 52}, {"BELFIX  ", 21}, {"BNTEMP  ", 52},  // 61-65
        {"BNINCO  ", 52}, {"BNACCLO ", 52}, {"MORSSOL ", 20}, {"MTRSOL  ", 21}, {"MTRMEL  ", 21},  // 66-70
        {"MTRSEL  ", 21}, {"BNWALO  ", 22}, {"BEWALO1 ", 22}, {"BEMASS1 ", 31}, {"ACFD    ", 20},  // 71-75
        {"BELLAX  ", 52}, {"BNLOAX  ", 52}, {"GDOBO   ", 20}, {"GLSEC   ", 20}, {"GIORHR  ", 20},  // 76-80
        {"GCHANR  ", 20}, {"GLSECR  ", 20}, {"MSHGLSP ", 20}, {"MGLMASS ", 20}, {"MGLDAMP ", 20},  // 81-85
        {"MGMASS  ", 20}, {"MCNT    ", 20}, {"AMATRIX ", 1}, {"", 0}, {"GSETMEMB", 3},  // 86-90
        {"TDNODE  ", 41}, {"TDELEM  ", 41}, {"TDRESREF", 41}, {"TDSERIES", 41}, {"TDSUPNAM", 41},  // 91-95
        {"TDSETNAM", 41}, {"TDLOAD  ", 41}, {"TDSECT  ", 41}, {"TDMATER ", 41}, {"TSLAYER ", 41},  // 96-100
        {"HIERARCH", 1}, {"HSUPTRAN", 1}, {"HSUPSTAT", 1}, {"GSLAYER ", 21}, {"GSLPLATE", 21},  // 101-105
        {"GSLSTIFF", 21}, {"GSEPSPEC", 21}, {"GECC    ", 21}, {"GSLSOLID", 21}, {"", 0},  // 106-110
        {"BRIGDI  ", 21}, {"BRIGVE  ", 21}, {"BRIGAC  ", 51}, {"BEDRAG1 ", 31}, {"BNIEQ   ", 51},  // 111-115
        {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0},  // 116-120
        {"AMDDISP ", 3}, {"AMDACCL ", 3}, {"AMDVELO ", 3}, {"AMDFREQ ", 1}, {"", 0},  // 121-125
        {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0},  // 126-130
        {"TDSCONC ", 41}, {"SCONCEPT", 1}, {"SCONMESH", 1}, {"SCONPLIS", 1}, {"SPROSELE", 1},  // 131-135
        {"SPROSECT", 1}, {"SPROMATR", 1}, {"SPROSEGM", 1}, {"SPROHYDR", 1}, {"SPROCODE", 1},  // 136-140
        {"SPROORIE", 1}, {"SPROECCE", 1}, {"SPROPILE", 1}, {"SPROSOIL", 1}, {"", 0},  // 141-145
        {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0},  // 146-150
        {"RSUMLOAD", 1}, {"RSUMREAC", 1}, {"RSUMMASS", 0}, {"", 0}, {"", 0},  // 151-155
        {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0},  // 156-160
        {"WDRESREF", 1}, {"", 0}, {"", 0}, {"", 0}, {"", 0},  // 161-165
        {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0},  // 166-170
        {"W1PANPRE", 1}, {"W1PANEL ", 2}, {"W1MOTION", 2}, {"W1VELOCI", 2}, {"W1ACCELE", 2},  // 171-175
        {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0},  // 176-180
        {"RVFATDAM", 2}, {"TDFATDAM", 41}, {"", 0}, {"", 0}, {"", 0},  // 181-185
        {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0},  // 186-190
        {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0},  // 191-195
        {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0},  // 196-200
}};

// The nine "$" stand in characters 28 to 36. EMSG73 relies on that with its column 28, number
// width 9 and minimum field width 36, so the text and those three numbers must change together. No
// other text holds a "$", which is how EMSG73 recognises this one.
constexpr std::string_view kFallback = "ERROR MESSAGE NOT DEFINED, $$$$$$$$$";

// Texts of 7301..7356; the unused codes hold the fallback text.
constexpr std::array<std::string_view, 56> kCodeTexts = {
    "End of result file.",
    "End of superelement.",
    "End of data group type.",
    "Data group longer than buffer.",
    "Reference outside pointer table.",
    "Record is empty or not established.",
    "Record is already established with same reference.",
    "Impossible file type for operation.",
    "Pointer table is not established.",
    "Pointer table already exists.",
    "Scratch array not located.",
    "Failure to create pointer table.",
    "Error in allocation of pointer table.",
    "Error writing to pointer table.",
    "Error writing to addressable results file.",
    "Error writing to formatted results file.",
    "Error writing to unformatted results file.",
    "Error in allocation of result file record.",
    "Writing is not allowed on this file.",
    kFallback,  // 7320
    "Pointer table is temporary and not completed.",
    "Failure to release pointer table.",
    kFallback,  // 7323
    "Error reading pointer table.",
    "Error reading addressable result file.",
    "Error reading from formatted results file.",
    "Error reading from unformatted results file.",
    "Failure to release record.",
    kFallback,  // 7329
    kFallback,  // 7330
    "Unknown data group type.",
    "Pointer is outside record size.",
    "Attempt to reduce pointer table size is ignored.",
    "Maximum number of pointer table headers exceeded.",
    "Maximum reference value exceeded.",
    "Reference value is zero or negative.",
    "Pointer table is empty or corrupted.",
    "Wrong number of Reference values.",
    "Unsupported data group type.",
    kFallback,  // 7340
    "File does not contain result data base.",
    "Result data with same reference already exists.",
    kFallback,  // 7343
    "Impossible to update file key table.",
    "Specified Reference not found.",
    "Result data not found.",
    "Result data with same reference already exists.",
    kFallback,  // 7348
    "Error closing direct access results file.",
    kFallback,  // 7350
    "More records with same identification.",
    "Last record with this identification.",
    "Record type 5 cannot be extended by PREM73.",
    "Data precision has changed.",
    "Value is not a finite number.",
    "Record is empty or destroyed.",
};

// REST is appended without a separator, so callers begin it with their own blanks.
void print_trace(std::string_view kind, std::string_view name, const std::string& rest) {
    dhs_print(std::string("     ") + std::string(kind) + ", IDGR: " + std::string(name) + rest);
}


}  // namespace

const std::array<DataGroupName, kNameTableSize>& data_group_name_table() { return kNameTable; }

namespace {

// A name of at most 8 characters after its trailing blanks and NULs are cut,
// as one word (the characters from the low byte, zeros behind): two names are
// equal blank-padded exactly when their keys are. Longer names have no key.
bool name_key(std::string_view name, std::uint64_t& key) noexcept {
    const std::size_t n = trimmed_length(name);
    // KEY is left untouched here, so a caller must test the result before using it.
    if (n > 8) return false;
    std::uint64_t k = 0;
    // Going from the last character down leaves the first one in the low byte: "AB" gives 0x4241.
    // The cast to unsigned char keeps a character above 127 from sign-extending over the bytes
    // already collected.
    for (std::size_t i = n; i-- > 0;) k = (k << 8) | static_cast<unsigned char>(name[i]);
    key = k;
    return true;
}

// POS is the 1-based place in kNameTable, kept beside the key because sorting loses the original
// order.
struct KeyedPosition {
    std::uint64_t key;
    int pos;
};

// The table's names by key, a name found more than once at its first position
// first: the records read and written look their data group up by name.
const std::array<KeyedPosition, kNameTableSize>& keyed_positions() {
    // Built once, on the first call, and constant afterwards; later calls only hand out the
    // reference.
    static const auto table = [] {
        std::array<KeyedPosition, kNameTableSize> t{};
        for (int i = 0; i < kNameTableSize; ++i) {
            std::uint64_t k = 0;
            (void)name_key(kNameTable[static_cast<std::size_t>(i)].name, k);
            t[static_cast<std::size_t>(i)] = {k, i + 1};
        }
        // The order is that of the key as a number, not alphabetical, and must agree with the
        // comparison data_group_position gives to lower_bound. The position as second criterion
        // makes the search land on the earliest of equal names.
        std::sort(t.begin(), t.end(), [](const KeyedPosition& a, const KeyedPosition& b) {
            return a.key != b.key ? a.key < b.key : a.pos < b.pos;
        });
        return t;
    }();
    return table;
}

}  // namespace

int data_group_position(std::string_view name) {
    std::uint64_t key = 0;
    // A name still longer than 8 characters after trimming has no key and is compared entry by
    // entry. The first match wins here too, so both ways follow the same rule for repeated names.
    if (!name_key(name, key)) {
        for (int i = 0; i < kNameTableSize; ++i) {
            if (text_equal(kNameTable[static_cast<std::size_t>(i)].name, name)) return i + 1;
        }
        return 0;
    }
    const auto& t = keyed_positions();
    // lower_bound stops at the first key not below the one wanted, which may belong to another
    // name or be the end of the table; hence both tests before the position is used. 0 means not
    // found, as real positions start at 1.
    const auto it = std::lower_bound(t.begin(), t.end(), key,
                                     [](const KeyedPosition& e, std::uint64_t k) { return e.key < k; });
    return it != t.end() && it->key == key ? it->pos : 0;
}

std::string_view result_code_text(int icode) {
    // The sign is ignored, so -7305 and 7305 both pick element 4, "Reference outside pointer
    // table."
    const int a = icode < 0 ? -icode : icode;
    if (a >= 7301 && a <= 7356) return kCodeTexts[static_cast<std::size_t>(a - 7301)];
    return kFallback;
}

void EMSG73(int icode, FixedText& text) {
    text.assign(result_code_text(icode));
    // The code goes over the "$" run only when the field holds it whole.
    if (text.width() >= 36 && text.view().find('$') != std::string_view::npos) {
        // The code goes in with its sign, although the text was chosen without it. In a field
        // narrower than 36 the "$" signs that fit simply remain.
        text.put(28, dhs_i(icode, 9));
    }
}

namespace {

// The answer of the last look-up when nothing it stands on changed: the
// directory, the slots selected and their files, the entry's file and name,
// and no trace asked for; with a direct-access input also the entry found
// last (the whole look-up tries it first: with it unchanged, the whole
// look-up finds the same entry again). The kinds of the slots' files change
// only in SRES73, which counts as a change of the directory.
bool repeated_lookup(ResultFileControl& rf, std::string_view name, int& ind, int& nref, int& irec) {
    const ResultFileControl::LastLookup& last = rf.idgr_last;
    // With IPRSW at 4 or more the answer is refused so that full_lookup runs and prints its trace.
    // The bounds on FOUND come before it is used as an index further down.
    if (last.generation != rf.directory_generation || rf.IPRSW >= 4 || last.icurin != rf.ICURIN ||
        last.icurot != rf.ICUROT || last.found < 1 || last.found > rf.NGROUP)
        return false;
    // With a direct-access input, full_lookup tries IDGLST before it scans. If another entry has
    // been found since, that entry might be the answer now, so the remembered one no longer
    // counts.
    if (last.fin > 0 && rf.IDGLST != last.found) return false;
    const ResultFileSlot* in = file_slot(rf.ICURIN);
    const ResultFileSlot* out = file_slot(rf.ICUROT);
    // The slot numbers alone are not enough, since the same slot may meanwhile hold another file;
    // the file numbers are therefore compared as well, with 0 standing for no slot.
    if ((out ? out->IFNUM : 0) != last.out_file || (in ? in->IFNUM : 0) != last.in_file) return false;
    // Entry numbers are 1-based: entry j has its header at index j - 1 but its name at CDGNAM[j].
    // The header must still name one of the two files of the remembered look-up.
    const Word tab = rf.header[static_cast<std::size_t>(last.found - 1)].IFTAB;
    if (tab <= 0 || (tab != last.fout && tab != last.fin)) return false;
    const std::string_view have = rf.CDGNAM[static_cast<std::size_t>(last.found)].view();
    // The remembered name is blank-padded, so a caller's name of another length fails here and
    // takes the full look-up, which pads it. The answer is the same, only slower. Testing the
    // lengths first also keeps memcmp inside both texts.
    if (name.size() != last.name.size() || have.size() != last.name.size() ||
        std::memcmp(name.data(), last.name.data(), last.name.size()) != 0 ||
        std::memcmp(have.data(), last.name.data(), last.name.size()) != 0)
        return false;
    // full_lookup leaves IDGLST at the entry it found; the short way must do the same, or the next
    // look-up would start from a different entry.
    rf.IDGLST = last.found;
    ind = last.ind;
    nref = last.nref;
    irec = last.irec;
    return true;
}

// The look-up made whole (out of line: the repeated one above takes no
// part of its frame).
[[gnu::noinline]] void full_lookup(std::string_view name, int& ind, int& nref, int& irec, int& ierr);

}  // namespace

// The results are zeroed first, so a name found nowhere gives 0 for all three numbers together
// with its error code. Neither look-up zeroes them itself, and the repeated one writes them only
// when it succeeds, leaving IERR at 0.
void IDGR73(std::string_view name, int& ind, int& nref, int& irec, int& ierr) {
    ind = 0;
    nref = 0;
    irec = 0;
    ierr = 0;
    if (!repeated_lookup(result_files(), name, ind, nref, irec)) full_lookup(name, ind, nref, irec, ierr);
}

namespace {

void full_lookup(std::string_view name, int& ind, int& nref, int& irec, int& ierr) {
    ResultFileControl& rf = result_files();
    const rd::PaddedName padded = rd::padded_name(name);
    // NM is a view into PADDED and is valid only as long as that local stands.
    const std::string_view nm(padded.data(), padded.size());

    // Only a direct-access file has entries of its own.
    auto kulmex_number = [](const ResultFileSlot* s) -> Word {
        return (s != nullptr && s->is_kulmex()) ? s->IFNUM : 0;
    };
    // A missing slot or a file of another kind gives 0, which the searches below treat as no file
    // to look in.
    const Word fin = kulmex_number(input_slot());
    const Word fout = kulmex_number(output_slot());

    Word found = 0;
    // The file first, then the name (both blank-padded to 8: compared whole).
    auto matches = [&](Word j, Word f) {
        // IDGLST and the remembered entry are passed in unchecked, so the range test must come
        // before the header is indexed.
        if (f <= 0 || j < 1 || j > rf.NGROUP || rf.header[static_cast<std::size_t>(j - 1)].IFTAB != f) return false;
        return rd::name_is(rf.CDGNAM[static_cast<std::size_t>(j)].view(), padded);
    };
    // Reading a sequential file, the same name comes record after record:
    // what the last look-up found for it holds while the directory stands.
    ResultFileControl::LastLookup& last = rf.idgr_last;
    // This shortcut is for an input without entries of its own, where only the output file can
    // match. MATCHES still checks the entry itself, so a remembered number is not believed on the
    // generation alone.
    const bool repeat = fin <= 0 && fout > 0 && last.generation == rf.directory_generation && last.fout == fout &&
                        last.name == padded && matches(last.found, fout);
    if (repeat) {
        found = last.found;
    } else {
        // The entry used last is tried before the scan, but only against the input file. If a file
        // held the same name twice, this would keep the look-up at the entry in use, while the
        // scan would return the first.
        if (matches(rf.IDGLST, fin)) found = rf.IDGLST;
        // The input file is searched before the output file, so a name present in both gives the
        // input's entry. Once FOUND is set, the inner loop does not start again for the second
        // file.
        for (Word f : {fin, fout}) {
            for (Word j = 1; f > 0 && found == 0 && j <= rf.NGROUP; ++j) {
                if (matches(j, f)) found = j;
            }
        }
        // Assigning the whole record also puts its members not listed here back to their defaults;
        // the block below then fills them.
        if (fin <= 0 && found > 0) last = {rf.directory_generation, fout, padded, found};
    }
    // Everything repeated_lookup compares or returns is stored here. NREF and IREC are copies from
    // the header, so code that changes an entry must also change directory_generation, or the old
    // values would be answered again.
    if (found > 0) {
        const PointerTableHeader& h = rf.header[static_cast<std::size_t>(found - 1)];
        const ResultFileSlot* in = input_slot();
        const ResultFileSlot* out = output_slot();
        last.generation = rf.directory_generation;
        last.fout = fout;
        last.name = padded;
        last.found = found;
        last.fin = fin > 0 ? fin : 0;
        last.icurin = rf.ICURIN;
        last.icurot = rf.ICUROT;
        last.in_file = in ? in->IFNUM : 0;
        last.out_file = out ? out->IFNUM : 0;
        last.ind = static_cast<int>(index_of(found));
        last.nref = h.nref();
        last.irec = h.record_type();
    }

    if (found > 0) {
        const PointerTableHeader& h = rf.header[static_cast<std::size_t>(found - 1)];
        // The next look-up starts from this entry, and repeated_lookup compares against it.
        rf.IDGLST = found;
        ind = static_cast<int>(index_of(found));
        nref = h.nref();
        irec = h.record_type();
        if (rf.IPRSW >= 4) {
            print_trace("Pointer table", nm,
                        "  IND:" + dhs_i(ind, 4) + "  NREF:" + dhs_i(nref, 2) + "  IREC:" + dhs_i(irec, 2));
        }
        return;
    }
    // Without an entry in either file the fixed table may still know the name. NREF and IREC are
    // then filled in along with the error code kNoPointerTable, while IND stays 0.
    const int pos = data_group_position(nm);
    if (pos > 0) {
        const std::int64_t code = kNameTable[static_cast<std::size_t>(pos - 1)].code;
        // The units digit is NREF and the tens digit IREC: BNDISPL with 52 gives NREF 2 and IREC
        // 5, AMATRIX with 1 gives NREF 1 and IREC 0.
        nref = static_cast<int>(code % 10);
        irec = static_cast<int>((code % 100) / 10);
        ierr = rc::kNoPointerTable;
        if (rf.IPRSW >= 4) {
            print_trace("Predefined data group", nm, "  NREF:" + dhs_i(nref, 2) + "  IREC:" + dhs_i(irec, 2));
        }
        return;
    }
    ierr = rc::kUnknownDataGroup;
    if (rf.IPRSW >= 4) print_trace("Unknown data group type", nm, "");
}

}  // namespace

namespace {

std::string f103(double v) { return dhs_f(v, 10, 3); }

// The values are printed as passed, with CPU first and the clock last, unlike the order of the
// parameters.
void print_used(float clock, float cpu, float chan) {
    dhs_blank();
    dhs_print("     TIME USED  (IN SECONDS)");
    const std::string lead(12, ' ');
    // The channel measure of this system is always present (0).
    dhs_print(lead + " CAU TIME        :" + f103(cpu));
    dhs_print(lead + " CHANNEL TIME    :" + f103(chan));
    dhs_print(lead + " REAL-CLOCK TIME :" + f103(clock));
}

void print_start(float clock, float cpu, float chan, bool channel) {
    dhs_blank();
    // Rounding to whole seconds comes before the split, so the parts always agree. A clock of
    // 93784.6 becomes 93785: 1 day and 7385 seconds, printed as day 1 and 02:03:05. A negative
    // clock is shown as zero.
    long long secs = std::llround(static_cast<double>(clock));
    if (secs < 0) secs = 0;
    const long long days = secs / 86400;
    const long long tod = secs % 86400;
    const long long h = tod / 3600, m = (tod / 60) % 60, s = tod % 60;
    std::string line = "     REAL-CLOCK TIME:" + std::string(12, ' ') + dhs_i(days, 2) + " ";
    // Tens and units are written separately to keep leading zeros, which a field of width 2 would
    // not promise.
    line += dhs_i(h / 10, 1) + dhs_i(h % 10, 1) + ":" + dhs_i(m / 10, 1) + dhs_i(m % 10, 1) + ":" +
            dhs_i(s / 10, 1) + dhs_i(s % 10, 1);
    dhs_print(line);
    // CHANNEL decides the label as well as the extra line: the processor time is called CAU beside
    // a channel time and CPU without one.
    if (channel) {
        dhs_print("     TOTAL CAU TIME IN SECONDS    :   " + f103(cpu));
        dhs_print("     TOTAL CHANNEL TIME IN SECONDS:   " + f103(chan));
    } else {
        dhs_print("     TOTAL CPU TIME IN SECONDS:   " + f103(cpu));
    }
}

}  // namespace

void TIME73(float& clock, float& cpu, float& chan, int mode) {
    bool print = false;
    // Modes from 2 up mean the same measurement with a report: 2 becomes 0 (start) and 3 becomes 1
    // (differences). The result is never negative, so the report-only modes below cannot be
    // reached this way.
    if (mode >= 2) {
        print = true;
        mode -= 2;
    }
    // Negative modes only print the values the caller passes in; the timer is not read and the
    // arguments stay unchanged.
    if (mode == -1) {
        print_used(clock, cpu, chan);
        return;
    }
    if (mode <= -2) {
        // Mode -2 indents the one-line report by 46 blanks, any lower mode by 5.
        const std::string tab(mode == -2 ? 46 : 5, ' ');
        dhs_print(tab + "CPU Time:" + dhs_f(cpu, 10, 2) + "   Clock Time:" + dhs_f(clock, 10, 2) +
                  "   Channel Time:" + dhs_f(chan, 10, 2));
        return;
    }
    // The run's timer measures (TIMACC: start, or the differences since the
    // start in CLOCK, CPU and CHAN, one day count for both); the reports
    // are the data store's own.
    const float zero = 0.0f;
    // A measure of 0 counts as present; only a value at or below -0.001 selects the reports
    // without a channel line.
    const bool channel = OTHTIM(zero) > -0.001f;
    // The measurement is taken whether or not a report follows. Any mode other than 0 left at this
    // point asks for the differences.
    TIMACC(clock, cpu, chan, mode == 0 ? 0 : 1);
    if (!print) return;
    // MODE has already been lowered by 2, so 0 here is the caller's mode 2.
    if (mode == 0) {
        print_start(clock, cpu, chan, channel);
    } else if (channel) {
        print_used(clock, cpu, chan);
    } else {
        // Same layout as print_used, but without the channel line and with the label CPU instead
        // of CAU.
        dhs_blank();
        dhs_print("     TIME USED  (IN SECONDS)");
        dhs_print(std::string(12, ' ') + " CPU TIME        :" + f103(cpu));
        dhs_print(std::string(12, ' ') + " REAL-CLOCK TIME :" + f103(clock));
    }
}

// The span's fixed extent of 6 matches the six texts passed on, so adding a text means changing
// the extent here, in the declaration and at the callers.
void VERSION_5(std::span<FixedText, 6> texts) {
    fill_version_texts(texts, {"KULMEX", "General Finite Element Library", "8.4-02", "LINUX-C20", " ", " 6-APR-2011"});
}

}  // namespace brx
