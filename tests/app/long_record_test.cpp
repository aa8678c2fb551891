// Long open-ended records read into a working file: READ KIF-FORMATTED puts
// each with its first buffer of words and grows it piece after piece, every
// piece moving it to a longer area. The working file must come out byte for
// byte as it always has (the areas the moves take and give back and the
// words they leave behind included): its checksum is fixed here, taken from
// the program as it was before the moves were held in memory. And the
// records come out again unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

// Number fields as the formatted files write them.
std::string field16(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%16.8E", v);
    return b;
}
std::string field24(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%24.16E", v);
    return b;
}

// An open-ended record NAME with reference REF: its head line and LINES
// continuation lines of four numbers, in fields of WIDTH 16 or 24.
std::string open_ended(const char* name, int ref, int lines, int width) {
    auto f = [&](double v) { return width == 16 ? field16(v) : field24(v); };
    std::string name8 = name;
    name8.resize(8, ' ');
    std::string s = name8 + f(ref) + f(0.5) + f(-0.25) + f(1.0 / 3.0) + "\n";
    for (int l = 0; l < lines; ++l) {
        s += std::string(8, ' ');
        for (int j = 0; j < 4; ++j) s += f(ref * 1000.0 + l + j * 0.125 + (l % 11) / 7.0);
        s += "\n";
    }
    return s;
}

// A file of three long open-ended records: two in fields of 16 (single
// values) and one in fields of 24 (read in 64-bit reals, kept in single
// values), with short records around them. (Coordinates: their numbers
// name nothing, so no value of them is taken for a reference.)
std::string long_records_file() {
    const std::string zeros = "            0.00            0.00            0.00\n";
    std::string s = "IDENT   " + field16(1) + field16(1) + field16(0) + field16(0) + "\n";
    s += open_ended("GCOORD", 1, 5000, 16);
    s += "GNODE   " + field16(1) + field16(1) + field16(6) + field16(123456) + "\n";
    s += open_ended("GCOORD", 2, 1300, 16);
    s += "FORMAT24            2.00           24.16\n";
    s += open_ended("GCOORD", 3, 900, 24);
    s += "FORMAT16            2.00           16.80\n";
    return s + "IEND                1.00" + zeros + "IEND                2.00" + zeros;
}

std::uint64_t fnv1a(const std::string& bytes) {
    std::uint64_t h = 14695981039346656037ULL;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return h;
}

TEST(LongRecord, WorkingFileOfLongOpenEndedRecordsKeepsItsBytes) {
    TempDir dir;
    write_file(dir.file("long.KIF"), long_records_file());
    const RunResult r = batch_run(dir,
                                  " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                  " READ KIF-FORMATTED ' ' long ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::string kin = read_file(dir.file("work.KIN"));
    EXPECT_EQ(kin.size(), 262144u);
    EXPECT_EQ(fnv1a(kin), 0x02dfa340f51d091eULL) << std::hex << fnv1a(kin);

    // The records as they were read: the open-ended ones whole.
    const RunResult w = batch_run(dir,
                                  " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n"
                                  " WRITE KIF-FORMATTED ' ' back ALL\n");
    ASSERT_EQ(w.exit_code, 0) << w.out;
    const std::vector<ReadRec> in = read_kif(dir.file("long.KIF"));
    const std::vector<ReadRec> back = read_kif(dir.file("back.KIF"));
    for (const char* name : {"GCOORD"}) {
        const std::vector<ReadRec> want = records_named(in, name);
        const std::vector<ReadRec> got = records_named(back, name);
        ASSERT_EQ(got.size(), want.size()) << name;
        for (std::size_t k = 0; k < want.size(); ++k) EXPECT_TRUE(same_values(got[k].v, want[k].v)) << name << " " << k;
    }
}

// A long open-ended record whose last line is short (one to three numbers)
// comes out of the working file whole, to a formatted and to an unformatted
// file: the writer cuts a piece only at a full buffer and takes the words it
// left at the next piece. Records of just over one buffer, of many buffers,
// and a second record after them.
TEST(LongRecord, ShortLastLineOfALongRecordIsWrittenOut) {
    for (const int lines : {255, 256, 300, 1300}) {
        for (const int last : {1, 2, 3}) {
            SCOPED_TRACE("lines " + std::to_string(lines) + " last " + std::to_string(last));
            TempDir dir;
            std::string rec = open_ended("GCOORD", 1, lines, 16);
            rec += std::string(8, ' ');
            for (int j = 0; j < last; ++j) rec += field16(9999.0 + j);
            rec += "\n";
            const std::string zeros = "            0.00            0.00            0.00\n";
            write_file(dir.file("short.KIF"),
                       "IDENT   " + field16(1) + field16(1) + field16(0) + field16(0) + "\n" + rec +
                           open_ended("GCOORD", 2, 3, 16) + "IEND                1.00" + zeros);
            const RunResult r = batch_run(dir,
                                          " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                          " READ KIF-FORMATTED ' ' short ALL\n"
                                          " WRITE KIF-FORMATTED ' ' back ALL\n"
                                          " WRITE KIU-UNFORMATTED ' ' backu ALL\n"
                                          " OPEN KIN-DIRECT-ACCESS ' ' work2 NEW\n"
                                          " READ KIU-UNFORMATTED ' ' backu ALL\n"
                                          " WRITE KIF-FORMATTED ' ' again ALL\n");
            ASSERT_EQ(r.exit_code, 0) << r.out;
            const std::vector<ReadRec> want = records_named(read_kif(dir.file("short.KIF")), "GCOORD");
            ASSERT_EQ(want.size(), 2u);
            ASSERT_EQ(want[0].v.size(), static_cast<std::size_t>(4 + 4 * lines + last));
            // The unformatted file holds an open-ended record in lines of
            // four numbers: read back, the short line comes with zeros.
            for (const char* file : {"back.KIF", "again.KIF"}) {
                const bool padded = std::string_view(file) == "again.KIF";
                const std::vector<ReadRec> got = records_named(read_kif(dir.file(file)), "GCOORD");
                ASSERT_EQ(got.size(), want.size()) << file;
                for (std::size_t k = 0; k < want.size(); ++k) {
                    std::vector<double> v = want[k].v;
                    if (padded) v.resize((v.size() + 3) / 4 * 4, 0.0);
                    EXPECT_TRUE(same_values(got[k].v, v)) << file << " record " << k;
                }
            }
        }
    }
}

}  // namespace
}  // namespace brx::test
