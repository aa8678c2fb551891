// The writer of the Intergraph property packets (PAPI04): one packet 4 per
// property id of the elements; standard beam sections are named, their
// data live in the beam-section library file (looked up there, stored
// there, or only named, by the library's status).
//
// What holds: the working file is only read; each property id gets one
// packet at most (a general beam record with the geometry number of a
// section already written writes none for the same ids); a section name
// with blanks is named with "_" in their place, as the library file holds
// it; the library's last block is flushed on every way out.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/message.h"
#include "convert/patran/internal/intergraph.h"
#include "convert/patran/layout.h"
#include "resultdata/dgroups.h"
#include "resultdata/records.h"
#include "services/account.h"
#include "services/services.h"

namespace brx::patran {
namespace {

constexpr int kBuffer = 1000;
constexpr int kSectionKey = 1000000, kThicknessKey = 2000000, kSolidKey = 3000000, kMatrixKey = 4000000;

using Routine = int (*)(std::span<const float>, std::span<float, kSectionValues>);

int rnd(float v) { return static_cast<int>(std::lround(std::clamp(v, -2.0e9f, 2.0e9f))); }

struct Kind {
    std::string_view record;
    int key;        // the key offset of its elements, 0 not written
    int n1, n5;     // the header's shape and bar kind
    bool standard;  // a standard section named in the library
};
constexpr std::array<Kind, 17> kKinds = {{
    {"GPIPE", kSectionKey, 2, 1, true},
    {"GBOX", kSectionKey, 2, 1, true},
    {"GBARM", kSectionKey, 2, 1, true},
    {"GLSEC", kSectionKey, 2, 1, true},
    {"GCHAN", kSectionKey, 2, 1, true},
    {"GIORH", kSectionKey, 2, 1, true},
    {"GBEAMG", kSectionKey, 2, 0, false},
    {"GELTH", kThicknessKey, 4, 3, false},
    {"MISOSEL", kSolidKey, 8, 0, false},
    {"MAXSPR", kMatrixKey, 2, 4, false},
    {"MAXDMP", kMatrixKey, 2, 5, false},
    {"MGSPRNG", 0, 0, 0, false},
    {"MGDAMP", 0, 0, 0, false},
    {"MGMASS", 0, 0, 0, false},
    {"MSHGLSP", 0, 0, 0, false},
    {"MGLDAMP", 0, 0, 0, false},
    {"MGLMASS", 0, 0, 0, false},
}};

Routine section_routine(std::string_view record) {
    if (record == "GPIPE") return &SPPIPE;
    if (record == "GBOX") return &SPBOX;
    if (record == "GBARM") return &SPBARM;
    if (record == "GLSEC") return &SPLSEC;
    if (record == "GCHAN") return &SPCHAN;
    return &SPIORH;
}

class PropertyWriter {
public:
    PropertyWriter(CardSink& out, std::span<const SectionEntry> sections, int npids)
        : out_(out), sections_(sections), written_(static_cast<std::size_t>(std::max(npids, 0)) + 1, false) {}
    int run();

private:
    int record(const Kind& kind, int nw);
    int packets(const Kind& kind, int number, const std::string& name);
    // The first element entry of property key KEY (or where it would be),
    // and whether an element has that key.
    std::span<const SectionEntry>::iterator first_of(int key) const;
    bool in_use(int key) const;
    // How many property ids (packets) the elements of key KEY have.
    long long pids_of(int key) const;
    int fail(int st, std::string_view callee, std::string_view dtype) { return out_.fail(st, callee, dtype, "PAPI04"); }
    bool values_meant(const Kind& kind, int number) const;

    CardSink& out_;
    std::span<const SectionEntry> sections_;
    std::vector<bool> written_;  // by property id
    long long items_ = 1;        // the packets the record at hand is for (at least 1)
    std::vector<float> buf_ = std::vector<float>(kBuffer + 8, 0.0f);
};

int PropertyWriter::run() {
    for (const Kind& kind : kKinds) {
        bool said_not_translated = false;
        int ierr = SFIR73(kind.record, 0);
        if (ierr == rc::kEndOfDataGroup || ierr == rc::kNoPointerTable || ierr == rc::kUnknownDataGroup) continue;
        if (ierr != 0) return fail(ierr, "SFIR73", kind.record);
        for (;;) {
            FixedText name(8);
            name = kind.record;
            int nw = 0, maxnw = kBuffer;
            GREC73(name, nw, buf_, maxnw, ierr);
            if (ierr == rc::kEndOfDataGroup) break;
            if (ierr != 0 && ierr != rc::kMoreSameIdent && ierr != rc::kLastSameIdent)
                return fail(ierr, "GREC73", kind.record);
            // A property is a packet 4: one for each property id of the
            // record's elements. A material is a property of the solids
            // that name it in place of one; one that no solid names is a
            // material only, counted with the materials (packet 3).
            const int number = nw > 1 ? rnd(buf_[1]) : 0;
            const long long pids = pids_of(number + (kind.key == 0 ? kMatrixKey : kind.key));
            if (kind.key == kSolidKey && pids == 0) {
                say_property_not_in_use(kind.key, number);
                continue;
            }
            items_ = std::max(pids, 1LL);
            current_account().read(AccountKind::kProperties, kind.record, items_);
            if (kind.key == 0) {
                if (!said_not_translated) {
                    MSGPUT("  $$$$$$$$ card is not translated to Intergraph");
                    MSGFTX(kind.record);
                    MSGPUT("  Spring,mass or damper properties is not implemented.");
                    MSGUSE(1);
                    said_not_translated = true;
                }
                current_account().left_out(AccountKind::kProperties, kind.record,
                                           "no Intergraph property packet for springs, dampers and masses", items_);
                continue;
            }
            if (const int st = record(kind, nw)) return st;
        }
    }
    return 0;
}

int PropertyWriter::record(const Kind& kind, int nw) {
    const int number = nw > 1 ? rnd(buf_[1]) : 0;
    std::string name;
    const bool section = kind.key == kSectionKey;
    if (section) {
        FixedText tname(80);
        int nname = 0, nlin = 0, terr = 0;
        std::array<FixedText, 1> lines = {FixedText(72)};
        const std::array<int, 1> ref = {number};
        GTXT73("TDSECT", ref, 1, tname, nname, 0, lines, nlin, terr);
        if (terr < 0) return fail(terr, "GTXT73", "TDSECT");
        name = terr == 0 && nname > 0 ? std::string(tname.trimmed()) : std::string();
        if (name.empty()) name = "*";
    }
    if (kind.standard) {
        // A library row holds no blank inside a name; the packet names the
        // section as the library holds it.
        if (name.find(' ') != std::string::npos) {
            std::replace(name.begin(), name.end(), ' ', '_');
            MSGPUT("Blanks in section name replaced by _ in STL file: $$$$$$$$$$$$$$$$");
            MSGFTX(name);
            MSGUSE(1);
        }
        stl::Section io;
        io.record = std::string(kind.record);
        io.count = std::clamp(nw - 2, 0, stl::kSectionPlaces);
        for (int k = 0; k < io.count; ++k) io.d[static_cast<std::size_t>(k)] = buf_[static_cast<std::size_t>(2 + k)];
        SectionProperties props{};
        // The places after the record's values are 0 (an L section without
        // an inside radius).
        const auto places = static_cast<std::size_t>(std::max(io.count, 8));
        if (section_routine(kind.record)(std::span<const float>(io.d.data(), places), props) != kSectionDone) {
            MSGPUT("Not able to compute derived properties for $$$$$$$$ section.");
            MSGFTX(kind.record);
            MSGPUT("Section number $$$$$$$ is not written");
            MSGFIN(number);
            MSGUSE(2);
            current_account().left_out(AccountKind::kProperties, kind.record,
                                       "its section gives no derived properties", items_);
            return 0;
        }
        for (std::size_t k = 1; k <= 14; ++k) io.p[k] = props[k - 1];
        const std::string& status = library_file().status;
        if (status == kLibraryRead) {
            std::string found;
            const int st = library_lookup(name, number, true, io, found);
            if (st == 1) {
                // Warned by the lookup; its general beam of the number is written.
                current_account().left_out(AccountKind::kProperties, kind.record, kNotInLibrary, items_,
                                           Harm::kHarmless);
                return 0;
            }
            // A bad line of the library is reported by its reader, naming it.
            if (st < 0) return st;
            if (st != 0) return fail(st, "PAPIVS", kind.record);
            // The packet names the section as the library holds it, so that
            // a reader finds it there (the lookup's "S" name for a section
            // without a name of its own is in no library).
            name = io.name;
        } else {
            if (name == "*") name = "S" + std::to_string(number);
            if (status == kLibraryWrite) {
                std::array<float, stl::kSectionPlaces> d = io.d, p = io.p;
                const int st = library_store(name, kind.record, std::span<float>(d.data(), io.count),
                                             std::span<float>(p.data(), 15), false);
                if (st != 0) return fail(st, "PAPIST", kind.record);
            }
        }
    } else if (kind.record == "GBEAMG") {
        if (name == "*") name = "P" + std::to_string(number);
    }
    return packets(kind, number, name);
}

std::span<const SectionEntry>::iterator PropertyWriter::first_of(int key) const {
    return std::lower_bound(sections_.begin(), sections_.end(), key,
                            [](const SectionEntry& en, int k) { return en.key < k; });
}

bool PropertyWriter::in_use(int key) const {
    const auto first = first_of(key);
    return first != sections_.end() && first->key == key;
}

long long PropertyWriter::pids_of(int key) const {
    long long n = 0;
    for (auto it = first_of(key); it != sections_.end() && it->key == key; ++it) ++n;
    return n;
}

// Whether the values of record NUMBER of KIND in the buffer that its packet
// carries mean what they are (layout.h), as the READ takes them: a
// prismatic beam's area, inertias and torsion constant, a thickness.
bool PropertyWriter::values_meant(const Kind& kind, int number) const {
    using layout::Field;
    const auto w = [&](int k) { return static_cast<double>(buf_[static_cast<std::size_t>(k)]); };
    if (kind.record == "GELTH") return write_meant(Field::kThickness, w(2), "Property", number, 4, "thickness");
    if (kind.record != "GBEAMG") return true;
    return write_meant(Field::kArea, w(3), "Property", number, 4, "area") &&
           write_meant(Field::kInertia, w(5), "Property", number, 4, "moment of inertia Iyy") &&
           write_meant(Field::kInertia, w(6), "Property", number, 4, "moment of inertia Izz") &&
           write_meant(Field::kTorsion, w(4), "Property", number, 4, "torsion constant");
}

int PropertyWriter::packets(const Kind& kind, int number, const std::string& name) {
    const int key = number + kind.key;
    const auto first = first_of(key);
    if (!in_use(key)) {
        say_property_not_in_use(kind.key, number);
        current_account().left_out(AccountKind::kProperties, kind.record, kUnusedProperty, 1, Harm::kHarmless);
        return 0;
    }
    const bool matrix = kind.key == kMatrixKey;
    for (auto it = first; it != sections_.end() && it->key == key; ++it) {
        const int pid = it->pid;
        if (pid < 1 || static_cast<std::size_t>(pid) >= written_.size() || written_[static_cast<std::size_t>(pid)]) {
            // A section's GBEAMG: the packet of its id is written from
            // the section record of its number.
            current_account().nothing_to_carry(AccountKind::kProperties, kind.record,
                                               "its property id is written from the section record of its number");
            continue;
        }
        written_[static_cast<std::size_t>(pid)] = true;
        if (!values_meant(kind, number)) return fail(status::kInconsistent, "PAPI04", kind.record);
        const int iv = matrix ? 0 : it->material;
        std::vector<std::string> cards;
        std::string c;
        const auto real = [&](double v) { out_.put_real(c, v); };
        const auto next = [&]() {
            cards.push_back(c);
            c.clear();
        };
        if (kind.standard) {
            const std::string& lib = library_file().name;
            layout::put_text(c, std::string_view(lib).substr(0, std::min<std::size_t>(lib.size(), 32)), 32);
            layout::put_text(c, name, 16);
            next();
        } else if (kind.record == "GBEAMG") {
            const auto w = [&](int k) { return static_cast<double>(buf_[static_cast<std::size_t>(k)]); };
            for (double v : {w(3), w(6), w(5), w(7), 0.0}) real(v);
            next();
            layout::put_text(c, name, 16);
            layout::put_text(c, "            AREA", 16);
            for (double v : {w(12), w(11), w(14)}) real(v);
            next();
            real(w(13));
            layout::put_text(c, "", 16);
            for (int k = 0; k < 3; ++k) real(0.0);
            next();
            for (int k = 0; k < 5; ++k) real(0.0);
            next();
            real(w(4));
            for (int k = 0; k < 4; ++k) real(0.0);
            next();
            for (int k = 0; k < 3; ++k) real(0.0);
            next();
        } else if (kind.record == "GELTH") {
            real(buf_[2]);
            for (int k = 0; k < 3; ++k) real(0.0);
            layout::put_text(c, "", 16);
            next();
        } else if (kind.record == "MISOSEL") {
            out_.put_int(c, 0, 16);
            layout::put_text(c, "", 16);
            real(0.0);
            next();
        } else {
            layout::put_text(c, "", 16);
            real(buf_[2]);
            if (kind.record == "MAXDMP") real(0.0);
            next();
        }
        if (const int st = out_.header(4, pid, iv, static_cast<int>(cards.size()), kind.n1, 0, 0, 0, kind.n5))
            return st;
        for (const std::string& card : cards)
            if (const int st = out_.write(card)) return st;
        MSGPUT(kind.key == kSectionKey     ? "Prop. ID $$$$$ : Beam section    ($$$$$$$) id $$$$$$$$, material $$$$$$$$"
               : kind.key == kThicknessKey ? "Prop. ID $$$$$ : Shell thickness ($$$$$$$) id $$$$$$$$, material $$$$$$$$"
               : kind.key == kSolidKey     ? "Prop. ID $$$$$ : Solid material  ($$$$$$$) id $$$$$$$$"
                                           : "Prop. ID $$$$$ : Matrix material ($$$$$$$) id $$$$$$$$");
        MSGFIN(pid);
        MSGFTX(kind.record);
        MSGFIN(number);
        if (kind.key == kSectionKey || kind.key == kThicknessKey) MSGFIN(it->material);
        MSGUSE(0);
        current_account().carried(AccountKind::kProperties, kind.record);
    }
    return 0;
}

}  // namespace

int PAPI04(CardSink& out, std::span<const SectionEntry> sections, int npids) {
    PropertyWriter w(out, sections, npids);
    const int st = w.run();
    // The sections already named in packets reach the library also after a
    // failure.
    std::array<float, 1> none{};
    const int fst = library_store("", "", std::span<float>(none.data(), 0), std::span<float>(none.data(), 0), true);
    if (st != 0) return st;
    if (fst != 0) return out.fail(fst, "PAPIST", "", "PAPI04");
    return 0;
}

void say_property_not_in_use(int key_base, int number) {
    if (key_base == kSectionKey || key_base == kThicknessKey) {
        MSGPUT("Section number $$$$$$$ is not in use");
        MSGFIN(number);
    } else if (key_base == kSolidKey) {
        MSGPUT("Material number $$$$$$$ is not in use from solid elements,");
        MSGFIN(number);
        MSGPUT("but may be used from beam or shell elements");
    } else {
        MSGPUT("Material number $$$$$$$ is not in use from explicit elements");
        MSGFIN(number);
    }
    MSGUSE(1);
}

}  // namespace brx::patran
