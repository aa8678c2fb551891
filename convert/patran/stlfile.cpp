// The beam-section library file of one READ or WRITE INTERGRAPH command:
// the dialogue that names and opens it (PASTLF), the lookups in it and the
// sections stored in it during the command, and its close at the end.
//
// What holds: a library to read is read whole when it is opened (a read
// error is an open failure, reported there, and the command does not run);
// a library to write is made by the open (so a file that cannot be made is
// refused before anything is converted) and filled at the end of the
// command, last block included; it is closed on every way out.
#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>

#include "base/files.h"
#include "base/message.h"
#include "cmdinput/cmdinput.h"
#include "convert/patran/internal/intergraph.h"
#include "convert/patran/internal/state.h"
#include "platform/recio.h"

namespace brx::patran {
namespace {

constexpr std::array<std::string_view, 3> kStatus = {kLibraryRead, kLibraryWrite, kLibraryNone};
constexpr std::array<std::string_view, 4> kUnits = {"METRES", "MILLI-METRES", "INCHES", "FEET"};
constexpr std::array<float, 4> kFactor = {1000.0f, 1.0f, 25.4f, 304.8f};
constexpr std::size_t kStlColumns = 132;

void open_failure(int ios, const std::string& file) {
    MSGOPR(ios);
    MSGPUT("FILE NAME =");
    MSGATX(1, file);
    MSGUSE(2);
}

}  // namespace

LibraryFile& library_file() { return patran_state().library; }

void PASTLF(int lunit, FixedText& prefix, FixedText& name, FixedText& status, StlLibrarySettings& rec, int& istat) {
    istat = 0;
    int nchar = 0;
    FixedText pfx(prefix.width()), nam(name.width());
    NXTFIL(pfx, nchar, prefix.trimmed(), "STL library file prefix");
    if (TRMNAT()) return;
    prefix = pfx.view();
    NXTFIL(nam, nchar, "", "STL library file name");
    if (TRMNAT()) return;
    name = nam.view();
    int chosen = 1;
    NXTALT(chosen, 1, "STL library file status", kStatus);
    if (TRMNAT()) return;
    status = kStatus[static_cast<std::size_t>(chosen - 1)];
    int unit = 1;
    NXTALT(unit, 1, "Current units", kUnits);
    if (TRMNAT()) return;
    float geometry = 0.01f, property = 0.01f;
    NXTREA(geometry, 0.01f, "Geometry verification tolerance");
    if (TRMNAT()) return;
    NXTREA(property, 0.01f, "Property verification tolerance");
    if (TRMNAT()) return;
    rec = {kFactor[static_cast<std::size_t>(unit - 1)], geometry, property};

    LibraryFile& lib = library_file();
    lib = LibraryFile{};
    lib.status = std::string(status.trimmed());
    lib.name = std::string(name.trimmed());
    lib.settings = rec;
    if (lib.status == kLibraryNone) return;
    const bool reading = lib.status == kLibraryRead;
    int ios = 0;
    OPNOLD(lunit, prefix.trimmed(), name.trimmed(), ".STL", reading ? "OLD" : "NEW", "FORMATTED", ios);
    if (ios != 0) {
        // The file the open looked for: a library to read typed with its
        // extension is looked for by the name as typed.
        const std::string_view typed = name.trimmed();
        const auto upper = [](unsigned char c) { return static_cast<char>(std::toupper(c)); };
        const bool with_extension = typed.size() > 4 && std::equal(typed.end() - 4, typed.end(), ".STL",
                                                                    [&](char a, char b) { return upper(a) == b; });
        open_failure(ios, reading && with_extension ? file_name_of(prefix.trimmed(), typed, "")
                                                    : file_name_of(prefix.trimmed(), typed, ".STL"));
        lib = LibraryFile{};
        istat = -1;
        return;
    }
    lib.unit = lunit;
    if (!reading) {
        lib.out = std::make_unique<std::ostringstream>();
        lib.writer = std::make_unique<stl::Writer>(*lib.out);
        return;
    }
    // A line of the library is at most 132 columns: a longer one is refused
    // as soon as that is seen, never read whole.
    std::string line;
    for (;;) {
        ios = recio::read_line(lunit, line, kStlColumns);
        if (ios == recio::kEndOfFile) break;
        if (ios != 0) {
            MSGPUT("Error reading Intergraph STL section file");
            if (ios == recio::kInputRecordTooLong) {
                MSGPUT("Line $$$$$$$$$$ is longer than $$$ columns");
                MSGFIN(recio::line_number(lunit));
                MSGFIN(static_cast<int>(kStlColumns));
            } else {
                MSGPUT("Not able to read next line");
            }
            MSGUSE(2);
            // The file as it was opened, whatever extension was typed.
            open_failure(ios, recio::file_name(lunit));
            (void)CLSFIL(lunit);
            lib = LibraryFile{};
            istat = -1;
            return;
        }
        lib.text += line;
        lib.text += '\n';
    }
}

int library_lookup(std::string_view wanted, int geono, bool verify, stl::Section& io, std::string& found) {
    LibraryFile& lib = library_file();
    // Without a library to read (NONE, or one being written) nothing is found.
    std::istringstream is(lib.status == kLibraryRead ? lib.text : std::string());
    return stl::PAPIVS(is, wanted, geono, lib.settings, verify, io, found);
}

int library_store(std::string_view name, std::string_view record, std::span<float> dims, std::span<float> props,
                  bool flush) {
    LibraryFile& lib = library_file();
    if (lib.writer == nullptr) return 0;
    return lib.writer->PAPIST(name, record, dims, props, lib.settings.length_factor, flush);
}

namespace {

// The library being written: its last block and the sections held put on
// its unit. 0 or the I/O status.
int write_library(LibraryFile& lib) {
    int st = 0;
    if (lib.writer->PAPIST("", "", {}, std::span<float>(), lib.settings.length_factor, true) != 0 || !*lib.out)
        st = recio::kWriteError;
    std::istringstream lines(lib.out->str());
    std::string line;
    while (st == 0 && std::getline(lines, line)) st = recio::write_line(lib.unit, line);
    return st;
}

void library_failed(int st) {
    MSGPUT("Error writing section data to STL file");
    MSGOPR(st);
    MSGUSE(2);
}

}  // namespace

int library_into(recio::OutputSet& outputs) {
    LibraryFile& lib = library_file();
    if (lib.unit == 0 || lib.writer == nullptr) return 0;
    int st = write_library(lib);
    if (st == 0)
        st = outputs.add(lib.unit);
    else
        static_cast<void>(CLSDEL(lib.unit));  // dropped; the failure is reported below
    lib.unit = 0;
    if (st != 0) library_failed(st);
    return st;
}

int close_library(bool keep) {
    LibraryFile& lib = library_file();
    int st = 0;
    if (lib.unit != 0) {
        if (lib.writer != nullptr && keep) st = write_library(lib);
        const int cs = lib.writer != nullptr && !keep ? CLSDEL(lib.unit) : CLSFIL(lib.unit);
        if (st == 0) st = cs;
        if (st != 0) library_failed(st);
    }
    lib = LibraryFile{};
    return st;
}

}  // namespace brx::patran
