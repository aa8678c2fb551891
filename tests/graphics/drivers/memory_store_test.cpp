// The memory store driver and the picture segment buffer it stores into:
// the stored form of instructions (compressed points, left-out classes,
// staging and full regions), block and record layout, replacement,
// deletion and compaction, the directory's split, overflow into extension
// blocks, and the buffer routines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/driver.h"
#include "graphics/drivers/drivers.h"
#include "graphics/drivers/internal/state.h"
#include "graphics/graphics.h"

namespace brx::graphics {
namespace {

template <typename F>
std::string quiet(F&& body) {
    ::testing::internal::CaptureStdout();
    body();
    return ::testing::internal::GetCapturedStdout();
}

std::int32_t word_of(BlockHandle b, int pos) {
    std::int32_t w[1] = {0};
    EXPECT_EQ(traw_copywords(b, pos, w, kCopyFromBlock), kBlockDone);
    return w[0];
}

std::int32_t bits(float f) { return std::bit_cast<std::int32_t>(f); }

struct Found {
    BlockHandle block = 0;
    int position = 0;
};

// A live record of SLOT and PICTURE in the buffer of primary block H, found
// by walking the records of each block (not through the directory).
Found find_record(BlockHandle h, int slot, int picture) {
    for (BlockHandle b = h; b != 0; b = word_of(b, 7)) {
        const int end = word_of(b, 2);
        for (int p = 9; p < end;) {
            const int len = word_of(b, p);
            const std::int32_t mark = word_of(b, p + 1);
            if (mark != 0 && (mark & 0x0fffffff) == picture && ((mark >> 28) & 3) == slot - 1) return {b, p};
            if (len < 2) break;
            p += len;
        }
    }
    return {};
}

// --- the stored form, driving DRVMEM directly ---

class StoredForm : public ::testing::Test {
protected:
    void SetUp() override {
        graphics_reset();
        drivers_reset();
        block = traw_alloc(200);
        DriverControl& c = driver_control();
        c.command = control_word(kCtlOpen, 16);
        DRVMEM(kOpControl);
        region(1, 100, 0);
    }
    void TearDown() override {
        graphics_reset();
        drivers_reset();
    }
    void region(int base, int room, int start) {
        DriverControl& c = driver_control();
        c.command = control_word(kCtlRegion, 6);
        c.arg(1) = room;
        c.arg(2) = start;
        c.arg(3) = 2;
        c.arg(4) = block;
        c.arg(5) = base;
        DRVMEM(kOpControl);
    }
    int send(std::vector<std::int32_t> words) {
        DriverInstruction& in = driver_instruction();
        in.status = 0;
        in.word_count = static_cast<int>(words.size());
        for (std::size_t i = 0; i < words.size(); ++i) in.words[i] = words[i];
        DRVMEM(kOpExecute);
        return in.status;
    }
    int used() {
        DriverControl& c = driver_control();
        c.command = control_word(kCtlWordsUsed, 1);
        c.answer = 0;
        DRVMEM(kOpControl);
        return c.answer;
    }
    void end_picture() { (void)send({command_word_operand(kClsPicture, 0)}); }
    BlockHandle block = 0;
};

TEST_F(StoredForm, PointsAreCompressed) {
    const std::int32_t draw = command_word(kClsPoint, kPtDraw, 0);
    ASSERT_EQ(send({draw, bits(1), bits(2), bits(5)}), 0);
    ASSERT_EQ(send({draw, bits(3), bits(4), bits(5)}), 0);
    ASSERT_EQ(send({draw, bits(3), bits(4), bits(5)}), 0);
    ASSERT_EQ(send({draw, bits(0), bits(4), bits(6)}), 0);
    end_picture();  // flushes the staging words
    const std::vector<std::int32_t> want = {
        draw, bits(1), bits(2), bits(5),                  // compared with (0, 0, 0)
        draw + kPtFlagZ, bits(3), bits(4),                // z unchanged
        draw + kPtFlagX + kPtFlagY + kPtFlagZ,            // the same point: one word
        draw + kPtFlagY, bits(0), bits(6),
    };
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(word_of(block, 1 + static_cast<int>(i)), want[i]) << i;
    EXPECT_EQ(used(), static_cast<int>(want.size()));
    // After the end of a picture the comparison starts from (0, 0, 0) again.
    ASSERT_EQ(send({draw, bits(3), bits(0), bits(6)}), 0);
    end_picture();
    EXPECT_EQ(word_of(block, 12), draw + kPtFlagY);
}

TEST_F(StoredForm, WhatAReplayDoesNotNeedIsLeftOut) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> words;
        bool stored;
    } cases[] = {
        {"picture bracket", {command_word_operand(kClsPicture, 4)}, false},
        {"redraw step", {command_word(kClsAttribute, kAttrRedraw, 2)}, false},
        {"colour table", {command_word(kClsColour, kColTable, 4), 1, 2, 3, 4}, false},
        {"pixel row", {command_word(kClsColour, kColPixelRow, 3), 1, 2, 3}, false},
        {"delete picture", {command_word_operand(kClsDeletePicture, 4)}, false},
        {"colour index", {command_word(kClsColour, kColIndex, 1), 3}, true},
        {"line type", {command_word(kClsAttribute, kAttrLineType, 2)}, true},
        {"name", {command_word_operand(kClsName, 9)}, true},
        {"window", {command_word(kClsGeometry, kGeoWindow, 6), 1, 2, 3, 4, 5, 6}, true},
    };
    for (const Case& c : cases) {
        SetUp();
        ASSERT_EQ(send(c.words), 0);
        end_picture();
        EXPECT_EQ(used(), c.stored ? static_cast<int>(c.words.size()) : 0) << c.what;
    }
}

TEST_F(StoredForm, StagingAndAFullRegion) {
    std::vector<std::int32_t> big = {command_word(kClsGeometry, 1, 59)};
    for (int i = 1; i < 60; ++i) big.push_back(1000 + i);
    ASSERT_EQ(send(big), 0);
    // The first 50 words were copied when the 51st was staged; 10 wait.
    EXPECT_EQ(word_of(block, 50), 1049);
    EXPECT_EQ(word_of(block, 51), 0);
    EXPECT_EQ(drivers_state().memory.staged, 10);
    // A region of 30 words: the instruction is cut off, the rest pending.
    region(101, 30, 0);
    EXPECT_EQ(send(big), kInstrMediumFull);
    EXPECT_EQ(word_of(block, 130), 1029);
    region(150, 40, 0);
    EXPECT_EQ(send(big), 0);
    end_picture();
    EXPECT_EQ(word_of(block, 150), 1030);
    EXPECT_EQ(word_of(block, 179), 1059);
}

// --- the picture buffer with the memory store as the device ---

class Buffer : public ::testing::Test {
protected:
    void SetUp() override {
        graphics_reset();
        drivers_reset();
        ASSERT_EQ(register_file_drivers(), 0);
        NITDEV(0);
    }
    void TearDown() override {
        graphics_reset();
        drivers_reset();
    }
    // A picture with N lines.
    void picture(int number, int lines) {
        BGNPIC(number);
        for (int i = 0; i < lines; ++i) LINE(0.001f * static_cast<float>(i), 0.5f, i == 0 ? 0 : 1);
        ENDPIC();
    }
};

TEST_F(Buffer, NewBlockLayout) {
    int h = 0;
    ALOBUF(500, 500, 0, h);
    ASSERT_NE(h, 0);
    EXPECT_EQ(word_of(h, 2), 9);
    EXPECT_EQ(word_of(h, 4), 424);
    EXPECT_EQ(word_of(h, 9), 424);
    EXPECT_EQ(word_of(h, 500), 12345);
    EXPECT_EQ(word_of(h, 498), -63);
    EXPECT_EQ(word_of(h, 496), -9);
    EXPECT_EQ(word_of(h, 6), 0);
}

TEST_F(Buffer, OneKeptPictureAndItsReplacement) {
    int h = 0;
    ALOBUF(2000, 500, 0, h);
    picture(7, 3);
    const int u = word_of(h, 9);
    EXPECT_GE(u, 2);
    EXPECT_EQ(word_of(h, 10), (4 << 28) + 7);  // slot 1, visible, not pick sensitive
    EXPECT_EQ(word_of(h, 2), 9 + u);
    EXPECT_EQ(word_of(h, 9 + u), 2000 - 76 - u);
    const std::string out = quiet([&] { picture(7, 2); });
    EXPECT_NE(out.find("**TRAW ERROR            10"), std::string::npos);
    EXPECT_EQ(word_of(h, 10), 0);   // the old record is a hole
    EXPECT_EQ(word_of(h, 5), u);    // counted as reclaimable
    EXPECT_EQ(word_of(h, 9 + u + 1), (4 << 28) + 7);
    EXPECT_EQ(find_record(h, 1, 7).position, 9 + u);
}

TEST_F(Buffer, DeletedPicturesAreCompactedAway) {
    int h = 0;
    ALOBUF(600, 500, 0, h);
    for (int p = 1; p <= 24; ++p) picture(p, 5);
    for (int p = 1; p <= 24; ++p) DELPIC(p);
    EXPECT_EQ(word_of(h, 2), 9 + 24 * word_of(h, 9));
    EXPECT_EQ(word_of(h, 5), 24 * word_of(h, 9));
    // Fewer free than reclaimable words: the next picture compacts first.
    picture(9, 5);
    EXPECT_EQ(word_of(h, 5), 0);
    EXPECT_EQ(word_of(h, 10), (4 << 28) + 9);
    EXPECT_EQ(find_record(h, 1, 9).position, 9);
    const std::string out = quiet([] { DELPIC(3); });
    EXPECT_NE(out.find("**TRAW ERROR             9"), std::string::npos);
}

TEST_F(Buffer, TheTwentyFifthKeySplitsTheRoot) {
    int h = 0;
    ALOBUF(20000, 500, 0, h);
    for (int p = 1; p <= 24; ++p) picture(p, 1);
    EXPECT_EQ(word_of(h, 19998), -63);
    picture(25, 1);
    const int anchor = 20000 - 4;
    const int root = word_of(h, anchor - 9 + 5);
    EXPECT_EQ(root, -62);                      // the root stays where it is
    EXPECT_EQ(word_of(h, anchor + root + 2), 2);  // level 2
    EXPECT_EQ(word_of(h, anchor + root + 3), 2);  // two entries
    EXPECT_EQ(word_of(h, 19998), -63 - 2 * 53);
    // Every picture is still found through the directory: deleting each one
    // gives no warning.
    const std::string out = quiet([] {
        for (int p = 1; p <= 25; ++p) DELPIC(p);
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(word_of(h, anchor + root + 2), 1);  // the emptied root is a leaf again
}

TEST_F(Buffer, SlotsKeepTheirOwnPictureNumbers) {
    (void)register_driver(4, &DRVMEM);
    int h = 0;
    ALOBUF(3000, 500, 0, h);
    picture(1, 2);
    NITDEV(4);
    picture(1, 3);
    EXPECT_NE(find_record(h, 1, 1).position, 0);
    EXPECT_NE(find_record(h, 2, 1).position, 0);
    EXPECT_NE(find_record(h, 1, 1).position, find_record(h, 2, 1).position);
    // Pick sensitive: bit 31 set, the key still found.
    LPSPIC(1, 1);
    EXPECT_LT(word_of(h, find_record(h, 2, 1).position + 1), 0);
    const std::string out = quiet([] { DELPIC(1); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(find_record(h, 2, 1).position, 0);
    EXPECT_NE(find_record(h, 1, 1).position, 0);
}

TEST_F(Buffer, APictureTooLargeForItsBufferEndsThePackage) {
    int h = 0;
    ALOBUF(500, 500, 0, h);
    int hooked = 0;
    set_fatal_error_hook([&](int code) { hooked = code; });
    const std::string out = quiet([&] { picture(1, 400); });
    EXPECT_NE(out.find(" **TRAW ERROR             1\n * SEVERITY               3\n"), std::string::npos);
    EXPECT_NE(out.find(" End of medium - buffer limit exceeded.\n"), std::string::npos);
    EXPECT_EQ(graphics_failure(), 13);
    EXPECT_EQ(hooked, 13);
}

TEST_F(Buffer, OverflowMovesTheOpenRecordWhole) {
    int h = 0;
    ALOBUF(500, 2000, 2, h);
    BGNPIC(3);
    std::vector<std::array<float, 3>> drawn;
    for (int i = 0; i < 300; ++i) {
        const float x = 0.001f * static_cast<float>(i);
        LINE(x, 0.25f + 0.0001f * static_cast<float>(i % 7), i == 0 ? 0 : 1);
    }
    ENDPIC();
    EXPECT_EQ(graphics_failure(), 0);
    const Found r = find_record(h, 1, 3);
    ASSERT_NE(r.position, 0);
    EXPECT_NE(r.block, h);                       // moved to an extension block
    EXPECT_EQ(word_of(h, 10), 0);                 // the old record is a hole
    EXPECT_EQ(word_of(r.block, r.position + 1), (4 << 28) + 3);
    // The moved record holds the whole stream: 300 points and a line type.
    const int length = word_of(r.block, r.position);
    int points = 0;
    for (int p = r.position + 2; p < r.position + length;) {
        const std::int32_t w = word_of(r.block, p);
        if (command_class(w) == kClsPoint) {
            ++points;
            int n = 1;
            for (std::int32_t f : {kPtFlagX, kPtFlagY, kPtFlagZ}) n += (w & f) ? 0 : 1;
            p += n;
        } else {
            p += 1;
        }
    }
    EXPECT_EQ(points, 300);
    std::array<int, 4> info{};
    DATBUF(info, 4);
    EXPECT_EQ(info[2], 500);
    EXPECT_EQ(info[3], 1);
}

TEST_F(Buffer, BufferInquiryAndSelection) {
    int a = 0, b = 0;
    ALOBUF(1000, 500, 0, a);
    ALOBUF(800, 500, 0, b);
    picture(1, 5);
    std::array<int, 4> info{};
    DATBUF(info, 1);
    const int free_words = info[0];
    EXPECT_EQ(free_words, word_of(b, word_of(b, 2)));
    DATBUF(info, 2);
    const int low = info[1];
    EXPECT_LE(low, 800 - 76);
    DATBUF(info, 2);
    EXPECT_EQ(info[1], info[0]);  // reset by the inquiry before
    SELBUF(a);
    picture(2, 5);
    EXPECT_NE(find_record(a, 1, 2).position, 0);
    EXPECT_EQ(find_record(b, 1, 2).position, 0);
    const std::string out = quiet([] { SELBUF(4711); });
    EXPECT_NE(out.find("**TRAW ERROR             2"), std::string::npos);
}

TEST_F(Buffer, ClearingADeviceWindowKeepsTheOtherWindowsPictures) {
    int h = 0;
    ALOBUF(2000, 500, 0, h);
    NITDWI(2, 1, 0);
    picture(5, 2);
    SELDWI(1);
    picture(6, 2);
    CLRDWI(2);
    EXPECT_EQ(find_record(h, 1, 5).position, 0);
    EXPECT_NE(find_record(h, 1, 6).position, 0);
}

}  // namespace
}  // namespace brx::graphics
