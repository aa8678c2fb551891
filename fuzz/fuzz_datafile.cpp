// Arbitrary bytes opened as a data file: the head records are walked, the
// allocation account restored, words read, an area allocated and released,
// the account dumped and the file closed, OLD and READ. Whatever the bytes,
// the engine must answer with a status and its report lines: no crash, no
// hang, no read or write outside its buffers (the bounds-checked buffer area
// throws on a bad index, which the fuzzer counts as a crash too).
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "datastore/datastore.h"
#include "datastore/internal/alloc.h"
#include "datastore/internal/dhs.h"
#include "platform/recio.h"

namespace {

constexpr int kPrintUnit = 61;

std::string work_file() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/brx_fuzz_" +
           std::to_string(::getpid()) + ".kin";
}

void start_store() {
    using namespace brx;
    reset_datastore();
    if (!recio::is_open(kPrintUnit) &&
        recio::open(kPrintUnit, {.file = "/dev/null", .status = recio::OpenStatus::Old}) != 0)
        std::abort();  // the harness itself is wrong: stop at once
    DhsParameters& p = dhs_par();
    p.IW = kPrintUnit;
    p.IPSWAL = p.IPSWCD = p.IPSWMD = p.IPSWSA = -1;
    p.LENGT = 20000;
    Word nsf = 0, nwr = 64;
    const std::vector<Word> mnws = {1, 1}, mmdfu = {0, 0}, mcdfu = {10, 20};
    OPEN00(12, 2, nsf, nwr, {}, mnws, mcdfu, mmdfu, {});
}

void exercise(const std::string& name, std::string_view status) {
    using namespace brx;
    IERR() = 0;
    FixedText cname(512, name), cstat(8, status);
    Word nws = 1;
    MAOP02(1, nws, 41, cname, cstat);
    if (IERR() < 0 || cstat == "ERROR" || !md_file_open(1)) {
        IERR() = 0;
        MACL02(1);
        return;
    }
    // Read what the head says is written, in bounded pieces.
    const Word written = W()(file_entry(1) + entry::kWritten);
    std::array<Word, 256> buf{};
    for (Word ipt = 1; ipt <= written && ipt <= 4096 && IERR() >= 0;) {
        const Word n = std::min<Word>(256, written - ipt + 1);
        MARI02(1, ipt, n, buf);
    }
    IERR() = 0;
    const Word a = IAMI03(1, 100);
    if (a > 0) REMI03(1, a, 100);
    IERR() = 0;
    ALDP03(1);
    IERR() = 0;
    MACL02(1);
    IERR() = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string name = work_file();
    {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    start_store();
    exercise(name, "OLD");
    exercise(name, "READ");
    brx::reset_datastore();
    ::unlink(name.c_str());
    return 0;
}
