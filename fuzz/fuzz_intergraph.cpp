// Arbitrary bytes read as an Intergraph neutral file into a new working
// file, with a small beam-section library to look sections up in: whatever
// the bytes, READ INTERGRAPH answers with a status after its report, with
// no crash, no hang and no access outside its buffers; a failed read leaves
// the working file set back to its mark.
#include "convert/patran/internal/intergraph.h"
#include "convert/patran/patran.h"
#include "fuzz/fuzz_support.h"

namespace {

// IPE300 in millimetres, as one library block.
std::string library() {
    static const char* const kRows[] = {"DEPTH",
                                        "BREADTH",
                                        "WEB THK",
                                        "AREA XSEC",
                                        "FLG THK",
                                        "K",
                                        "FILLET R",
                                        "Min Holes",
                                        "Max Holes",
                                        "BTF",
                                        "Fy'",
                                        "DTW",
                                        "Fy'''",
                                        "R(F+.3W)",
                                        "D/Af",
                                        "RI",
                                        "NT",
                                        "IX",
                                        "SX",
                                        "RX",
                                        "IY",
                                        "SY",
                                        "RY",
                                        "XJ",
                                        "ZX",
                                        "ZY",
                                        "X SH CENTR",
                                        "Y SH CENTR",
                                        "X CENTROID",
                                        "Y CENTROID",
                                        "QXX",
                                        "QYY",
                                        "RZ",
                                        "MAX PRINCIPAL I",
                                        "MIN PRINCIPAL I",
                                        "I POLAR",
                                        "PROJ WIDTH",
                                        "PROJ DEPTH",
                                        "PERIMETER",
                                        "AVAILABLE",
                                        "BUILT UP",
                                        "X SH AREA",
                                        "Y SH AREA",
                                        "TAN A",
                                        "BACK SPACING",
                                        "WARP. CONST."};
    const auto pad = [](std::string s) {
        s.resize(16, ' ');
        return s;
    };
    std::string t = " \n " + pad("NAME") + " " + pad("IPE300") + " \n \n " + pad("TYPE") + " 1 0 0\n \n";
    for (const char* r : kRows) {
        const std::string row = r;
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
            (void)patran::read_neutral_file(kIn, s);  // every failure is reported by the reader
        }
        (void)CLOS73(fuzz::kKin);  // bad input may well fail to close: it is reported, not a fault
    }
    static_cast<void>(recio::close(kIn));  // read only: a close loses nothing
    return 0;
}
