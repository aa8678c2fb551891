// Arbitrary bytes as the side file (.NAME.brx-undo) of a data file that holds
// a command's stamp, found at the file's open: the side file is played back,
// removed or refused, and whatever the bytes, the open answers with a handle
// or a refusal: no crash, no hang, no read or write outside its buffers, and
// the file never grows (a play back only puts pages back within it and cuts
// it to its length at the command's start).
//
// An input whose ninth byte (the first of the device word) is odd has its
// head made to name the file
// (device, inode, the stamp the file holds, the stamp's place) and both of
// its checksums made right, so that the records behind a sound head and end
// mark are what the fuzzer varies.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "datastore/datastore.h"
#include "datastore/internal/dhs.h"
#include "platform/recio.h"

namespace {

constexpr int kPrintUnit = 61;
constexpr std::uint32_t kStamp = 0x4D415453;  // the stamp the data file holds at byte 36
constexpr std::size_t kHeadBytes = 96, kEndBytes = 48;

std::string folder() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/brx_fuzz_undo_" + std::to_string(::getpid());
}

std::uint32_t crc32(const char* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= static_cast<unsigned char>(p[i]);
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

void put_word(std::string& s, std::size_t word, std::int64_t v) { std::memcpy(s.data() + 8 * word, &v, 8); }

// The head and end mark of SIDE made to name the file FILE_STAT, with checksums that check.
void repair(std::string& side, const struct stat& file_stat) {
    if (side.size() < kHeadBytes + kEndBytes) return;
    put_word(side, 1, static_cast<std::int64_t>(file_stat.st_dev));
    put_word(side, 2, static_cast<std::int64_t>(file_stat.st_ino));
    put_word(side, 7, kStamp);
    put_word(side, 8, 36);
    put_word(side, 11, crc32(side.data(), kHeadBytes - 8));
    put_word(side, 17, crc32(side.data() + kHeadBytes, kEndBytes - 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brx;
    static const std::string dir = folder();
    static const bool made = [] { return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST; }();
    if (!made) std::abort();  // the harness itself is wrong: stop at once
    const std::string file = dir + "/w.dat", side = dir + "/.w.dat.brx-undo";
    // Three pages and a few bytes, the stamp at byte 36.
    std::string content(3 * 4096 + 24, 'a');
    std::memcpy(content.data() + 36, &kStamp, 4);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << content;
    }
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) std::abort();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size > 8 && (data[8] & 1) != 0) repair(bytes, st);
    {
        std::ofstream out(side, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    reset_datastore();
    if (!recio::is_open(kPrintUnit) &&
        recio::open(kPrintUnit, {.file = "/dev/null", .status = recio::OpenStatus::Old}) != 0)
        std::abort();
    dhs_par().IW = kPrintUnit;
    Word err = 0, handle = -1, nwords = 0, istat = 0;
    CIOOPN(6, err, handle, nwords, file);
    if (handle > 0) CIOCLS(handle, err, istat);
    struct stat after {};
    if (::stat(file.c_str(), &after) != 0 || after.st_size > st.st_size) std::abort();  // the file grew
    reset_datastore();
    ::unlink(side.c_str());
    ::unlink(file.c_str());
    return 0;
}
