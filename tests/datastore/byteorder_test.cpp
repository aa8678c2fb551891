// A data file written on a machine of the other byte order reads back:
// the fixture is a file written here with every number turned around
// (4-byte head words and single values by 4 bytes, 8-byte values by 8),
// the characters of its texts left in their order.
#include <cstring>

#include "datastore/datastore.h"
#include "tests/datastore/ds_fixture.h"

namespace brx::dstest {
namespace {

using ByteOrderTest = DsTest;

std::uint32_t bswap32(std::uint32_t v) { return __builtin_bswap32(v); }

void swap4(std::string& b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    v = bswap32(v);
    std::memcpy(b.data() + at, &v, 4);
}

void swap8(std::string& b, std::size_t at) {
    std::uint64_t v;
    std::memcpy(&v, b.data() + at, 8);
    v = __builtin_bswap64(v);
    std::memcpy(b.data() + at, &v, 8);
}

// Turn the head records (4-byte words from byte 0) around, texts kept.
void swap_head(std::string& b) {
    std::size_t w = 0;  // 4-byte word index
    for (;;) {
        std::int32_t h = 0, l = 0;
        std::memcpy(&h, b.data() + 4 * w, 4);
        if (h != 2051) break;
        std::memcpy(&l, b.data() + 4 * (w + 3), 4);
        char name[9] = {};
        std::memcpy(name, b.data() + 4 * (w + 1), 8);
        swap4(b, 4 * w);
        swap4(b, 4 * (w + 3));
        const std::size_t data = w + 4;
        if (std::string_view(name) == "FILENAME") {
            swap4(b, 4 * data);  // packed text header; its characters stay
        } else {
            for (std::int32_t i = 0; i < l - 1; ++i) swap4(b, 4 * (data + static_cast<std::size_t>(i)));
        }
        if (std::string_view(name) == "IEND    ") break;
        w = data + static_cast<std::size_t>(l - 1);
    }
}

TEST_F(ByteOrderTest, FileOfTheOtherByteOrderReadsBackReadOnly) {
    start(3, 50000, 256);
    const std::string f = path("other.kin");
    open_file(1, f, "NEW");
    const std::vector<double> dv = {1.5, -2.0, 1e300, 3.25};
    const std::vector<Word> iv = {1, -1, Word{1} << 40, 123456789012345};
    const std::vector<std::int32_t> sv = {7, -8, 9, 100000};
    Word ipt = 257;
    MAWT02(1, ipt, 4, dv);
    MAWI02(1, ipt, 4, iv);
    Word spt = 2 * 264 + 1;  // singles in word 265 on
    MAWS02(1, spt, 4, sv);
    MACL02(1);
    ASSERT_EQ(IERR(), 0);

    std::string b = test::read_file(f);
    swap_head(b);
    for (std::size_t word = 256; word < 264; ++word) swap8(b, 8 * word);
    for (std::size_t s = 0; s < 4; ++s) swap4(b, 8 * 264 + 4 * s);
    test::write_file(f, b);

    EXPECT_EQ(open_file(1, f, "OLD"), "OLD");
    ASSERT_EQ(IERR(), 0);
    EXPECT_TRUE(md_file_read_only(1));
    EXPECT_TRUE(printed_has(" Only Reading is allowed from existing file "));
    std::vector<double> d(4);
    std::vector<Word> i(4);
    std::vector<std::int32_t> s(4);
    ipt = 257;
    MARD02(1, ipt, 4, d);
    MARI02(1, ipt, 4, i);
    spt = 2 * 264 + 1;
    MARS02(1, spt, 4, s);
    ASSERT_EQ(IERR(), 0);
    EXPECT_EQ(d, dv);
    EXPECT_EQ(i, iv);
    EXPECT_EQ(s, sv);
    ipt = 257;
    MAWT02(1, ipt, 1, dv);
    EXPECT_EQ(IERR(), -218);
    IERR() = 0;
    MACL02(1);
    EXPECT_EQ(IERR(), 0);
    // The file was not changed by the close.
    EXPECT_EQ(test::read_file(f), b);
    // READ: read only as well.
    clear_printed();
    EXPECT_EQ(open_file(1, f, "READ"), "READ");
    EXPECT_TRUE(md_file_read_only(1));
    EXPECT_FALSE(printed_has("Only Reading"));
    ipt = 257;
    MARD02(1, ipt, 4, d);
    EXPECT_EQ(d, dv);
}

// A cut file is told from its head on the disk before it is opened, in
// either byte order; a whole one, a file that is not ours and one with a
// side file beside it (whose open sets its length) are left to the open.
TEST_F(ByteOrderTest, ACutFileIsToldFromItsHeadInEitherByteOrder) {
    start(3, 50000, 256);
    const std::string f = path("whole.kin");
    open_file(1, f, "NEW");
    const std::vector<double> dv(3000, 2.5);
    Word ipt = 257;
    MAWT02(1, ipt, static_cast<Word>(dv.size()), dv);
    MACL02(1);
    ASSERT_EQ(IERR(), 0);
    std::string native = test::read_file(f);
    std::string other = native;
    swap_head(other);
    ASSERT_GT(native.size(), 8u * 3000);
    const std::string cut = path("cut.kin");
    for (const std::string* bytes : {&native, &other}) {
        test::write_file(cut, *bytes);
        EXPECT_FALSE(md_file_cut(cut));
        // Cut within the values written (the file may hold more bytes
        // than its head counts: its last sector in whole).
        test::write_file(cut, bytes->substr(0, 8 * (256 + 3000) - 8));
        EXPECT_TRUE(md_file_cut(cut));
        test::write_file(cut, bytes->substr(0, 4096));
        EXPECT_TRUE(md_file_cut(cut));
    }
    test::write_file(path(".cut.kin.brx-undo"), "");
    EXPECT_FALSE(md_file_cut(cut));
    test::write_file(path("text.kin"), "not a data file at all, only text\n");
    EXPECT_FALSE(md_file_cut(path("text.kin")));
    EXPECT_FALSE(md_file_cut(path("missing.kin")));
}

}  // namespace
}  // namespace brx::dstest
