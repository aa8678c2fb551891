// Arbitrary bytes read as a beam-section library file: every section is
// handed out, looked up by name and by geometry, and stored again through
// the library writer. Whatever the bytes, each call answers with a status
// after its report, with no crash, no hang, no division by a zero from the
// file and no access outside its buffers; a section handed out holds no
// value that is not a number (the oracle: a finding aborts).
#include <cmath>
#include <sstream>
#include <string>

#include "convert/patran/internal/library.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brx;
    using namespace brx::patran;
    reset_base();
    if (!recio::is_open(fuzz::kMessageUnit) &&
        recio::open(fuzz::kMessageUnit, {.file = "/dev/null", .status = recio::OpenStatus::Old}) != 0)
        std::abort();  // the harness itself is wrong: stop at once
    int nstars = 3, mstaru = 2;
    MELDOR(fuzz::kMessageUnit, nstars, mstaru);

    const std::string text(reinterpret_cast<const char*>(data), size);
    const StlLibrarySettings settings{1000.0f, 0.01f, 0.01f};
    std::istringstream is(text);
    stl::Reader reader(is);
    std::ostringstream os;
    stl::Writer writer(os);
    stl::Section s;
    // At most one section per line of the input: the reader always moves on.
    for (std::size_t k = 0; k <= size && reader.PASTRD(1.0f / settings.length_factor, s) == 0; ++k) {
        // A section handed out holds numbers only: its dimensions and the
        // properties computed from them.
        for (const float v : s.d)
            if (!std::isfinite(v)) fuzz::finding("section " + s.name + ": a dimension that is not a number");
        for (const float v : s.p)
            if (!std::isfinite(v)) fuzz::finding("section " + s.name + ": a property that is not a number");
        std::array<float, stl::kSectionPlaces> d = s.d, p = s.p;
        if (s.record != "GBEAMG")
            (void)writer.PAPIST(s.name, s.record, std::span<float>(d.data(), static_cast<std::size_t>(s.count)),
                                std::span<float>(p.data(), 15), settings.length_factor, false);
        // By geometry: the section read finds itself or a section before it.
        std::istringstream again(text);
        std::string found;
        stl::Section io = s;
        (void)stl::PAPIVS(again, "*", 12, settings, true, io, found);
    }
    (void)writer.PAPIST("", "", {}, {}, settings.length_factor, true);
    std::istringstream by_name(text);
    std::string found;
    (void)stl::PAPIVS(by_name, "IPE300", 1, settings, false, s, found);
    return 0;
}
