// The bound on pointer tables while a sequential interface file is read
// (resultdata/internal/tablebound.h): the slots a file of its size can fill.
#include "resultdata/internal/tablebound.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

#include "base/message.h"
#include "platform/recio.h"
#include "resultdata/internal/files.h"

namespace brx::rd {
namespace {

constexpr Word kNoBound = std::numeric_limits<Word>::max();

// The file being read and its size in bytes; false when no sequential file
// is read into a direct-access one, or its size cannot be known (a stream).
bool file_read(std::string& name, Word& bytes) {
    const ResultFileSlot* in = input_slot();
    const ResultFileSlot* out = output_slot();
    if (in == nullptr || out == nullptr || !in->is_sequential() || !out->is_kulmex()) return false;
    name = recio::file_name(static_cast<int>(in->IFNUM));
    if (name.empty()) return false;
    std::error_code ec;
    const auto size = std::filesystem::file_size(name, ec);
    if (ec) return false;
    bytes =
        static_cast<Word>(std::min<std::uintmax_t>(size, static_cast<std::uintmax_t>(kNoBound / kTableSlotsPerByte)));
    return true;
}

}  // namespace

Word reading_table_bound() {
    std::string name;
    Word bytes = 0;
    if (!file_read(name, bytes)) return kNoBound;
    return std::max(kTableSlotsAlways, kTableSlotsPerByte * bytes);
}

bool table_within_reading_bound(std::string_view name, Word slots) {
    // Small tables need no look at the file.
    if (slots <= kTableSlotsAlways) return true;
    std::string file;
    Word bytes = 0;
    if (!file_read(file, bytes)) return true;
    if (slots <= std::max(kTableSlotsAlways, kTableSlotsPerByte * bytes)) return true;
    MSGPUT("ERROR: NO ROOM FOR THE POINTER TABLE OF DATA GROUP $$$$$$$$");
    MSGFTX(trim_right(name));
    MSGPUT("A TABLE OF $$$$$$$$$$$$$$$$$$$ ENTRIES IS MORE THAN THE FILE READ CAN FILL:");
    MSGFIN(slots);
    MSGPUT("FILE");
    MSGATX(1, file);
    MSGATX(1, "OF " + std::to_string(bytes) + " BYTES.");
    MSGUSE(2);
    return false;
}

}  // namespace brx::rd
