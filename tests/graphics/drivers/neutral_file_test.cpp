// The neutral command file driver: the records as written (tag, framing,
// instructions across records, the two-dimensional form, the zero-padded
// last record), the file's name and its .bak, a file that cannot be
// created, and the reader of the file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/driver.h"
#include "graphics/drivers/drivers.h"
#include "graphics/graphics.h"
#include "platform/recio.h"
#include "tests/support/test_support.h"

namespace brx::graphics {
namespace {

// Runs the body with standard output captured and returns what was printed, so a test can search
// the error text. GoogleTest allows one stdout capture at a time, so calls must not be nested.
template <typename F>
std::string quiet(F&& body) {
    ::testing::internal::CaptureStdout();
    body();
    return ::testing::internal::GetCapturedStdout();
}

std::vector<std::byte> bytes_of(const std::string& path) {
    const std::string s = test::read_file(path);
    std::vector<std::byte> out(s.size());
    std::memcpy(out.data(), s.data(), s.size());
    return out;
}

// Word I (0-based) of the file's data area of record R (0-based).
std::int32_t record_word(const std::vector<std::byte>& f, int r, int i) {
    // A record takes 1128 bytes: a 4-byte count, 280 data words (1120 bytes) and the count again.
    // Index -1 therefore reads the leading count (the unsigned arithmetic wraps back to the
    // record's start) and index 280 the trailing one, at offset 1124. There is no bounds check, so
    // callers verify the file size first.
    const std::size_t at = static_cast<std::size_t>(r) * 1128 + 4 + 4 * static_cast<std::size_t>(i);
    std::uint32_t w = 0;
    // Assembled byte by byte, lowest byte first, so the result does not depend on the host's byte
    // order or on alignment.
    for (int b = 0; b < 4; ++b) w |= static_cast<std::uint32_t>(f[at + static_cast<std::size_t>(b)]) << (8 * b);
    return static_cast<std::int32_t>(w);
}

class Neutral : public ::testing::Test {
protected:
    // Both resets run before and after each test because the kernel and driver tables outlive the
    // fixture object. A fatal failure here makes GoogleTest skip the test body.
    void SetUp() override {
        graphics_reset();
        drivers_reset();
        ASSERT_EQ(register_file_drivers(), 0);
        name = dir.file("picture.neu");
    }
    void TearDown() override {
        graphics_reset();
        drivers_reset();
    }
    // With option3 at 0, points are stored as two reals and their command words carry kPtFlagZ;
    // with 1, all three point parameters are stored and the flag is absent.
    void open_device(const std::string& file, int option3 = 0) {
        const std::string_view texts[1] = {file};
        const int ints[3] = {0, 0, option3};
        DEVOPT(ints, 3, {}, 0, texts, 1);
        NITOPT(ints, 3);
        NITDEV(8);
    }
    test::TempDir dir;
    std::string name;
};

TEST_F(Neutral, RecordsHoldTheStreamWordForWord) {
    open_device(name);
    BGNPIC(1);
    LINE(0.25f, 0.5f, 0);
    LINE(0.75f, 0.5f, 1);
    ENDPIC();
    RLSDEV(8);
    const auto f = bytes_of(name);
    ASSERT_EQ(f.size(), 1128u);
    EXPECT_EQ(record_word(f, 0, -1), 1120);                  // leading byte count
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data()) + 4, 4), "WART");
    std::vector<std::int32_t> stream;
    // Data word 0 holds the tag, so the stream takes words 1 to 279 of a record.
    for (int i = 1; i < 280; ++i) stream.push_back(record_word(f, 0, i));
    EXPECT_EQ(record_word(f, 0, 280), 1120);                 // trailing byte count
    std::vector<std::vector<std::int32_t>> ins;
    ASSERT_EQ(read_neutral_file(f, ins), kNeutralRead);
    // B ... picture 1, move, draw (two reals each, bit 10 set), end, final clear.
    ASSERT_GE(ins.size(), 5u);
    // Opening the device may put instructions ahead of the picture, so the checks are made
    // relative to the picture's begin instruction.
    std::size_t k = 0;
    while (k < ins.size() && command_class(ins[k][0]) != kClsPicture) ++k;
    ASSERT_LT(k + 4, ins.size() + 1);
    EXPECT_EQ(ins[k][0], command_word_operand(kClsPicture, 1));
    // 21 is the move and 53 the draw; size 3 is the command word plus two reals.
    EXPECT_EQ(ins[k + 1][0], 21 + kPtFlagZ);
    EXPECT_EQ(ins[k + 1].size(), 3u);
    EXPECT_EQ(std::bit_cast<float>(ins[k + 1][1]), 0.25f);
    EXPECT_EQ(ins[k + 2][0], 53 + kPtFlagZ);
    EXPECT_EQ(ins[k + 3][0], command_word_operand(kClsPicture, 0));
    EXPECT_EQ(ins[k + 4][0], command_word(kClsAttribute, kAttrClear, 255));
    // Behind the stream only zero words.
    int used = 0;
    // Each instruction includes its command word, so the sum of the sizes is also the index in the
    // stream of the first padding word.
    for (const auto& i : ins) used += static_cast<int>(i.size());
    for (std::size_t i = static_cast<std::size_t>(used); i < stream.size(); ++i) EXPECT_EQ(stream[i], 0) << i;
}

TEST_F(Neutral, InstructionsContinueInTheNextRecordAndNoStaleWordsRemain) {
    open_device(name, 1);  // all three point parameters
    BGNPIC(1);
    LINE(0.0f, 0.0f, 0);
    // The move and 100 draws take 4 words each, 404 in all, which exceeds the 279 stream words of
    // one record and forces a second.
    for (int i = 1; i <= 100; ++i) LINE(0.001f * static_cast<float>(i), 0.5f, 1);
    ENDPIC();
    RLSDEV(8);
    const auto f = bytes_of(name);
    ASSERT_EQ(f.size() % 1128, 0u);
    const int records = static_cast<int>(f.size() / 1128);
    ASSERT_EQ(records, 2);
    std::vector<std::vector<std::int32_t>> ins;
    ASSERT_EQ(read_neutral_file(f, ins), kNeutralRead);
    int draws = 0;
    for (const auto& i : ins) {
        // Plain 53 matches only because this device was opened without the two-real form; the size
        // of 4 is the command word and three reals.
        if (i[0] == 53) {
            ++draws;
            EXPECT_EQ(i.size(), 4u);
        }
    }
    EXPECT_EQ(draws, 100);
    // The last record: the stream, then zeros only, although the first
    // record was full.
    int used = 0;
    for (const auto& i : ins) used += static_cast<int>(i.size());
    // The first record is full and holds 279 stream words; the rest are in the second. If used
    // were 410, then 131 words would lie there, in words 1 to 131, and the zero check would start
    // at word 132, since word 0 is not part of the stream.
    const int in_last = used - 279;
    for (int i = 1 + in_last; i < 280; ++i) EXPECT_EQ(record_word(f, 1, i), 0) << i;
}

TEST_F(Neutral, AnOldFileIsKeptAsBak) {
    test::write_file(name, "earlier picture");
    open_device(name);
    RLSDEV(8);
    EXPECT_EQ(test::read_file(name + ".bak"), "earlier picture");
    // A device opened and released without any picture still leaves one complete, padded record.
    EXPECT_EQ(test::read_file(name).size(), 1128u);
}

TEST_F(Neutral, WithoutANameTheHookIsAskedAndStandardInputNever) {
    std::string asked;
    // The hook captures locals by reference, so it must not be called after this test returns; the
    // reset further down drops it.
    set_file_name_hook([&](std::string_view prompt, std::string& answer) {
        asked = prompt;
        answer = name;
        return true;
    });
    // No DEVOPT call comes first, so the driver has no file name and has to ask the hook.
    NITDEV(8);
    RLSDEV(8);
    EXPECT_EQ(asked, "Name of file where TRAW-F commands are to be stored:");
    EXPECT_EQ(test::read_file(name).size(), 1128u);
    // No hook and no name: the device cannot be opened.
    graphics_reset();
    ASSERT_EQ(register_file_drivers(), 0);
    const std::string out = quiet([] { NITDEV(8); });
    EXPECT_NE(out.find(" Error when opening file\n"), std::string::npos);
    EXPECT_EQ(graphics_failure(), 133);
}

TEST_F(Neutral, AFileThatCannotBeCreatedIsCode133) {
    // The parent folder does not exist in the temporary directory, which makes creating the file
    // fail.
    const std::string bad = dir.file("missing-folder/picture.neu");
    const std::string out = quiet([&] { open_device(bad); });
    EXPECT_NE(out.find(" Error when opening file\n " + bad + ": "), std::string::npos);
    EXPECT_NE(out.find(" **TRAW ERROR            13\n * SEVERITY               3\n"), std::string::npos);
    EXPECT_NE(out.find(" Illegal device number, unknown or not usable\n"), std::string::npos);
    EXPECT_EQ(graphics_failure(), 133);
}

TEST_F(Neutral, AFatalErrorLosesNoPictureAlreadyWritten) {
    open_device(name);
    BGNPIC(1);
    LINE(0.1f, 0.1f, 0);
    LINE(0.9f, 0.9f, 1);
    ENDPIC();
    (void)quiet([] { NITDEV(7); });  // an unknown device type
    EXPECT_EQ(graphics_failure(), 133);
    std::vector<std::vector<std::int32_t>> ins;
    // The file is read without an RLSDEV call by the test, so the finished picture must already be
    // on disk as readable records once the error has been handled.
    ASSERT_EQ(read_neutral_file(bytes_of(name), ins), kNeutralRead);
    int pictures = 0, draws = 0;
    for (const auto& i : ins) {
        if (i[0] == command_word_operand(kClsPicture, 1)) ++pictures;
        // Class and sub-code are compared instead of the whole word because these draws carry
        // kPtFlagZ, so a comparison with 53 would miss them.
        if (command_class(i[0]) == kClsPoint && command_sub_code(i[0]) == kPtDraw) ++draws;
    }
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(draws, 1);
}

TEST(NeutralReader, BadFilesAreRefusedWithoutHarm) {
    std::vector<std::vector<std::int32_t>> ins;
    // Neither the byte counts nor the tag are valid here, and the bad record is what gets
    // reported: framing takes precedence over the tag.
    std::vector<std::byte> f(1128, std::byte{0});
    EXPECT_EQ(read_neutral_file(f, ins), kNeutralBadRecord);
    const std::uint32_t n = 1120;
    std::memcpy(f.data(), &n, 4);
    std::memcpy(f.data() + 1124, &n, 4);
    EXPECT_EQ(read_neutral_file(f, ins), kNeutralBadTag);
    std::memcpy(f.data() + 4, "WART", 4);
    // A zero word has instruction length 0 and ends the stream, so a well-framed record with only
    // a tag reads successfully and yields no instructions.
    EXPECT_EQ(read_neutral_file(f, ins), kNeutralRead);
    EXPECT_TRUE(ins.empty());
    // An instruction that runs past the end of the stream is not read.
    const std::int32_t cmd = command_word(kClsColour, kColTable, 400);
    // Byte 8 is the first stream word, behind the leading count and the tag. The count of 400
    // cannot fit in 279 stream words, so the instruction is dropped while the file still counts as
    // read.
    std::memcpy(f.data() + 8, &cmd, 4);
    EXPECT_EQ(read_neutral_file(f, ins), kNeutralRead);
    EXPECT_TRUE(ins.empty());
    // Cutting the file below 1128 bytes leaves an incomplete record.
    f.resize(1000);
    EXPECT_EQ(read_neutral_file(f, ins), kNeutralBadRecord);
}

TEST(NeutralReader, InstructionLengths) {
    // The expected length includes the command word. The count operand is not always a length: the
    // window instruction with 6 takes 7 words, but the clear with 255 takes just 1.
    struct Case {
        std::int32_t command;
        int words;
    } cases[] = {
        {53, 4},
        {53 + kPtFlagZ, 3},
        {command_word(kClsText, kTxtCharacters, 5), 4},
        {command_word(kClsGeometry, kGeoWindow, 6), 7},
        {command_word(kClsAttribute, kAttrClear, 255), 1},
        {command_word_operand(kClsHighlight, 3), 2},
        {command_word(kClsDeviceWindow, 7, 2), 5},
        {0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(neutral_instruction_words(c.command), c.words) << c.command;
}

}  // namespace
}  // namespace brx::graphics
