// The Intergraph side of the converter: the beam-section library file of
// one READ or WRITE INTERGRAPH command, the readers of the Intergraph
// property and element load packets, and the writer of the Intergraph
// property packets.
//
// What holds:
//  - the library file is named and opened by PASTLF before the command, read
//    whole when it is opened (a lookup never meets a half-read file),
//    written only at the end of the command and closed then, on every way
//    out, so that every block of sections named in a packet reaches it;
//  - a packet reader gets exactly the KC cards of its packet; a card it needs
//    and KC does not give is a read error ("Wrong number of data cards"), a
//    field it cannot read is a read error, never a value;
//  - a property the interface data cannot hold (an unknown shape, bar kind,
//    shape word or stress recovery code) is reported (severity 2) with the
//    elements that refer to it and skipped: reading goes on;
//  - every load case, element number and count from a card is checked before
//    it is used as an index.
#pragma once

#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "convert/patran/internal/library.h"
#include "convert/patran/internal/reader.h"
#include "convert/patran/layout.h"
#include "convert/patran/patran.h"
#include "platform/recio.h"

namespace brx::patran {

// The library status words of the dialogue.
inline constexpr std::string_view kLibraryRead = "READ";
inline constexpr std::string_view kLibraryWrite = "WRITE";
inline constexpr std::string_view kLibraryNone = "NONE";

// The unit the library file is open on during one command; it differs from
// the read and write units of the main loop and from every unit of the
// data store.
inline constexpr int kLibraryUnit = 42;

// The beam-section library file of one command.
struct LibraryFile {
    std::string status = std::string(kLibraryNone);
    std::string name;  // as the dialogue read it, named in the packets
    StlLibrarySettings settings{};
    int unit = 0;                             // open on this unit, 0 when none is open
    std::string text;                         // READ: the whole file
    std::unique_ptr<std::ostringstream> out;  // WRITE: the blocks stored so far
    std::unique_ptr<stl::Writer> writer;
};

// The library of the command under way (in the converter's state).
LibraryFile& library_file();

// PAPIVS on the library of the command: the whole file is read the first
// time. 0 found, 1 not found (warned), -1 read error (reported).
[[nodiscard]] int library_lookup(std::string_view wanted, int geono, bool verify, stl::Section& io, std::string& found);
// PAPIST on the library of the command.
[[nodiscard]] int library_store(std::string_view name, std::string_view record, std::span<float> dims,
                                std::span<float> props, bool flush);
// A library being written, complete: its last block put out and its unit
// closed into OUTPUTS, to take its name with the neutral file. 0 (also when
// no library is written), or the I/O status of the failure (reported; the
// library dropped).
[[nodiscard]] int library_into(recio::OutputSet& outputs);
// The end of the command: a library written and not yet closed into a set
// is flushed and put out, the unit closed (a written one dropped when KEEP
// is false). 0, or the I/O status of the failure (reported).
[[nodiscard]] int close_library(bool keep);

// What the Intergraph packet readers need of the neutral file reader.
class PacketAccess {
public:
    virtual ~PacketAccess() = default;
    virtual const layout::Header& header() const = 0;
    // The KC data cards of the packet.
    virtual std::span<const std::string> cards() const = 0;
    // Records: 0 or the reported failure's status.
    virtual int put(std::string_view name, std::span<const float> values) = 0;
    virtual int replace(std::string_view name, int key, std::span<const float> record) = 0;
    virtual int put_name(std::string_view name, int ref, std::string_view text) = 0;
    // GRES73 by one key: 0 or its status (not reported).
    virtual int get(std::string_view name, int key, std::vector<float>& rec, int& nw) = 0;
    // The converter's error report; returns ST.
    virtual int fail(int st, std::string_view routine, std::string_view dtype) = 0;
    // Whether V, a value of FIELD on data card CARD of the property packet,
    // means what the field means (layout.h); when not, said naming the
    // property and the field (as NAME, when given).
    [[nodiscard]] virtual bool holds(layout::Field field, double v, int card, std::string_view name = {}) = 0;
    // The same for the dimensions DIMS of section record RECORD given on
    // data card CARD, and how they stand to each other.
    [[nodiscard]] virtual bool section_holds(std::string_view record, std::span<const double> dims, int card) = 0;
    // The internal number of file element EXTERNAL, 0 when there is none.
    virtual int find_element(int external) = 0;
    // Whether file element EXTERNAL was met and left out.
    virtual bool element_left_out(int external) = 0;
    // The elements read so far (a property packet may clear their property
    // references).
    virtual ElementList& elements() = 0;
    virtual int print_unit() const = 0;
    // The number of packets of type IT met so far (this one included).
    virtual int packets_met(int it) const = 0;
    // One more load made for load case LC in summary column COLUMN (0 BEAM,
    // 1 LINE, 2 SURF).
    virtual void count_load(int lc, int column) = 0;
};

// Packet 4 of an Intergraph file. 0, or the failure's status (reported).
[[nodiscard]] int PAGI04(PacketAccess& a);
// Packets 6 and 93 of an Intergraph file.
[[nodiscard]] int PAGI93(PacketAccess& a);

// A property id of the writer, in its section order (by key, material and
// end fixations).
struct SectionEntry {
    int key = 0;       // property key: section + 1000000, thickness + 2000000 ...
    int material = 0;  // element material
    int element = 0;   // the lowest internal element number of the id
    int pid = 0;       // property id, 0 none
};

// What the Intergraph property writer needs of the neutral file writer.
class CardSink {
public:
    virtual ~CardSink() = default;
    virtual int header(int it, int id, int iv, int kc, int n1, int n2, int n3, int n4, int n5) = 0;
    virtual int write(const std::string& card) = 0;
    // A field appended to CARD; one that would not read back makes the next
    // write of a card fail (reported).
    virtual void put_real(std::string& card, double v) = 0;
    virtual void put_int(std::string& card, long long v, int width) = 0;
    // The converter's error report naming CALLEE and DTYPE, then "Error
    // return from" ROUTINE; returns ST.
    virtual int fail(int st, std::string_view callee, std::string_view dtype, std::string_view routine) = 0;
};

// The warning for a property record that no element uses, in both
// writers; KEY_BASE is its property key less its number: a section or a
// thickness (1000000, 2000000), the material of solids (3000000), or a
// material of explicit elements.
void say_property_not_in_use(int key_base, int number);

// PAPI04: packet 4 of an Intergraph file for every property the elements
// use, sorted by key in SECTIONS. The library block is flushed on every way
// out. 0, or the failure's status (reported).
[[nodiscard]] int PAPI04(CardSink& out, std::span<const SectionEntry> sections, int npids);

}  // namespace brx::patran
