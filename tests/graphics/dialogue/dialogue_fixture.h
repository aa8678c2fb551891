// The dialogue's tests start from program load: the message library set up
// on a file of the test's own, the graphics package with the recording
// driver (device type 4), and the dialogue's state fresh.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "base/message.h"
#include "base/runenv.h"
#include "graphics/dialogue/dialogue.h"
#include "graphics/dialogue/internal/state.h"
#include "graphics/graphics.h"
#include "graphics/window/window.h"
#include "platform/recio.h"
#include "tests/graphics/recorder.h"
#include "tests/support/test_support.h"

namespace brx::graphics::test {

inline constexpr int kMessageUnit = 62;

class DialogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_platform();
        reset_base();
        fresh_package();
        dialogue_reset();
        ASSERT_EQ(recio::open(kMessageUnit, {.file = dir_.file("msg.txt"), .status = recio::OpenStatus::Replace}), 0);
        int nstars = 3, mstaru = 2;
        MELDOR(kMessageUnit, nstars, mstaru);
    }
    void TearDown() override {
        dialogue_reset();
        graphics_window_reset();
        graphics_reset();
        EXPECT_EQ(recio::close(kMessageUnit), 0);
        reset_base();
    }

    // What the flushed messages wrote so far.
    std::string messages() {
        EXPECT_EQ(recio::flush(kMessageUnit), 0);
        return brx::test::read_file(dir_.file("msg.txt"));
    }

    // The lines put and not flushed, taken out without trailing blanks.
    static std::vector<std::string> buffered() {
        std::vector<std::string> out;
        FixedText t(80);
        int n = 0;
        for (MSGTAK(t, n); n >= 0; MSGTAK(t, n)) out.emplace_back(t.trimmed());
        return out;
    }

    // The recorder opened as device 4, 1.5 x 1.0 units of 0.25 m, pixels of
    // 0.001 units, with picture 1 open.
    static void open_device() {
        recorded().describe_integers = std::vector<std::int32_t>(18, 0);
        recorded().describe_integers[17] = 255;
        recorded().describe_reals = {1.5f, 1.0f, 10000.0f, 0.25f, 0.001f, 0.0f, 0.001f};
        NITDEV(4);
        BGNPIC(1);
    }

    brx::test::TempDir dir_;
};

}  // namespace brx::graphics::test
