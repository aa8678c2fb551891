// The graphics kernel: entry checks, errors and their report, devices and
// the driver protocol, pictures, attributes and primitives, seen through a
// recording driver.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/internal/state.h"
#include "tests/graphics/recorder.h"

namespace brx::graphics {
namespace {

using test::fresh_package;
using test::of_class;
using test::real_of;
using test::recorded;

// Drives the public routines against the recording driver and checks three places: what the driver
// received (`recorded()`, `of_class`), what the kernel holds (`graphics_state()`,
// `error_record()`, `graphics_failure()`) and what was printed (`stdout_of`). The recorder is one
// static object shared by the whole program, so the fixture replaces it before a test starts.
// Recorder answers that matter at open time, such as storage mode and capability words, must be
// set before NITDEV, because the kernel reads them from the open control. A severity 3 error makes
// later routines return at once, so a test that goes on after one calls TRAW or `fresh_package()`
// first.
class Kernel : public ::testing::Test {
protected:
    void SetUp() override { fresh_package(); }
    void TearDown() override { graphics_reset(); }

    // Open the recorder as device type 4 with a picture open.
    void open_with_picture(int picture = 1) {
        // The recorder logs the instructions and controls of the opening too. Clearing them here
        // lets tests count and index from their own first call; `operations` is not cleared.
        NITDEV(4);
        BGNPIC(picture);
        recorded().instructions.clear();
        recorded().controls.clear();
    }
};

// Run BODY with standard output captured; the text written.
template <typename F>
std::string stdout_of(F&& body) {
    ::testing::internal::CaptureStdout();
    // Only one capture can be active at a time in googletest, so BODY must not call `stdout_of`
    // itself.
    body();
    return ::testing::internal::GetCapturedStdout();
}

// A command word is class + 16 * sub-code + 256 * count. For the hatch definition that is 11 + 16
// * 3 + 256 * 2 = 571, and the three decoders must give back 11, 3 and 2.
TEST(CommandWords, EncodeClassSubCodeAndCount) {
    struct Case {
        int cls, sub, count;
        std::int32_t word;
    } cases[] = {
        {5, 1, 0, 21},           // move
        {5, 3, 0, 53},           // draw
        {5, 5, 0, 85},           // second point
        {5, 9, 0, 149},          // third point
        {11, 3, 2, 571},         // hatch definition
        {11, 8, 3, 907},         // pattern span
        {2, 5, 3, 82 + 256 * 3}, // redraw device window 3
        {8, 4, 255, 8 + 64 + 255 * 256},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(command_word(c.cls, c.sub, c.count), c.word) << c.cls << "/" << c.sub;
        EXPECT_EQ(command_class(c.word), c.cls);
        EXPECT_EQ(command_sub_code(c.word), c.sub);
        EXPECT_EQ(command_count(c.word), c.count);
    }
    // Operand words have no sub-code: the class keeps the low four bits and the operand takes the
    // other 28, so 7 gives 10 + 112 = 122.
    EXPECT_EQ(command_word_operand(kClsPicture, 7), 10 + 16 * 7);
    // 268435455 is 2^28 - 1, the largest operand that fits. It sets the top bit of the word, so
    // decoding must not bring the sign into the result.
    EXPECT_EQ(command_operand(command_word_operand(kClsPicture, 268435455)), 268435455);
    EXPECT_EQ(control_word(kCtlOpen, 16), 64 + 16 * 256);
    EXPECT_EQ(control_letter(kCtlTextExtent), 'J');
    // A capability word of 0 still yields a usable limit, 127, rather than no patterns at all.
    EXPECT_EQ(capability_pattern_limit(0), 127);
    EXPECT_EQ(capability_hatch_limit(8 << 11), 10);
}

TEST(ErrorTexts, NumbersHaveTheirTexts) {
    struct Case {
        int number;
        std::size_t lines;
        std::string_view first;
    } cases[] = {
        {1, 1, "End of medium - buffer limit exceeded."},
        {4, 2, "No device."},
        {11, 2, "Illegal value of argument."},
        {13, 1, "Illegal device number, unknown or not usable"},
        {44, 3, "Tool enabled for event input."},
        {53, 3, "Too complex polygon."},
        {107, 1, "Referenced Device Window does not exist."},
    };
    for (const Case& c : cases) {
        const auto t = error_text(c.number);
        // A wrong line count must stop the test here, since `t[0]` below needs at least one line.
        ASSERT_EQ(t.size(), c.lines) << c.number;
        EXPECT_EQ(t[0], c.first);
        for (std::string_view line : t) EXPECT_LE(line.size(), 59u);
    }
    // Unknown numbers give an empty list of lines, and unknown routines give six blanks, the same
    // width as the right-justified real names.
    EXPECT_TRUE(error_text(99).empty());
    EXPECT_EQ(routine_name(106), "  LINE");
    EXPECT_EQ(routine_name(9), "ALOBUF");
    EXPECT_EQ(routine_name(5000), "      ");
}

TEST_F(Kernel, FatalErrorReportsShutsDownAndIsKeptUntilTraw) {
    NITDEV(4);
    int hooked = 0;
    set_fatal_error_hook([&](int code) { hooked = code; });
    int handle = -7;
    // 400 is refused as argument 1. NITDEV was call 1, which is why the report shows ALOBUF as
    // call 2.
    const std::string out = stdout_of([&] { ALOBUF(400, 500, 0, handle); });
    EXPECT_EQ(out,
              " **TRAW ERROR            11\n"
              " * SEVERITY               3\n"
              " * CALL NO.               2\n"
              " * ROUTINE NO.            9\n"
              " * ARGUMENT NO.           1\n"
              " * VALUE                400\n"
              " **TRAW VERSION        9408\n"
              " Illegal value of argument.\n"
              " Argument outside allowable range.\n");
    // A refused call leaves its output argument as the caller had it.
    EXPECT_EQ(handle, -7);
    // The failure code is the error number times ten plus the severity: error 11 with severity 3
    // gives 113. The codes 43, 133 and 233 in other tests are built the same way.
    EXPECT_EQ(graphics_failure(), 113);
    EXPECT_EQ(hooked, 113);
    // The device got its final clear and was terminated.
    const auto clears = of_class(kClsAttribute, kAttrClear);
    ASSERT_FALSE(clears.empty());
    EXPECT_EQ(command_count(clears.back()[0]), kFinalClear);
    EXPECT_EQ(recorded().operations.back(), kOpTerminate);
    // Every public routine now returns at once, without a report.
    recorded().operations.clear();
    EXPECT_EQ(stdout_of([] { NITDEV(9); }), "");
    EXPECT_TRUE(recorded().operations.empty());
    TRAW();
    EXPECT_EQ(graphics_failure(), 0);
    // TRAW lifts the failure but the drivers stay registered, so type 9 can be opened without a
    // new `fresh_package()`.
    NITDEV(9);
    EXPECT_FALSE(recorded().operations.empty());
}

TEST_F(Kernel, ASecondFatalErrorDuringTheShutdownStillCallsTheHookOnce) {
    NITDEV(4);
    std::vector<int> hooked;
    set_fatal_error_hook([&](int code) { hooked.push_back(code); });
    // The device fails every instruction from now on: the final clear of
    // the shutdown is a second fatal error (a driver error).
    recorded().instruction_status = 5;
    int handle = -7;
    const std::string out = stdout_of([&] { ALOBUF(400, 500, 0, handle); });
    // Both reports must appear: error 11 from the refused argument, then error 23 from the clear
    // that the device rejects while the first error is being handled.
    EXPECT_NE(out.find(" **TRAW ERROR            11\n * SEVERITY               3\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" **TRAW ERROR            23\n * SEVERITY               3\n"), std::string::npos) << out;
    // The first error is the one kept, and the program is asked once.
    EXPECT_EQ(hooked, std::vector<int>{113});
    EXPECT_EQ(graphics_failure(), 113);
    EXPECT_EQ(recorded().operations.back(), kOpTerminate);
    // Instructions succeed again from here, so a failure still present after TRAW could only be
    // the one kept from before.
    recorded().instruction_status = 0;
    TRAW();
    EXPECT_EQ(graphics_failure(), 0);
}

TEST_F(Kernel, AWarningReportsAndGoesOn) {
    NITDEV(4);
    const std::string out = stdout_of([] { DELPIC(5); });
    EXPECT_NE(out.find(" **TRAW ERROR             9\n * SEVERITY               2\n"), std::string::npos);
    EXPECT_NE(out.find(" Picture segment does not exist.\n"), std::string::npos);
    // Severity 2 leaves the package running, yet the error record is filled in, here with routine
    // number 64 for DELPIC.
    EXPECT_EQ(graphics_failure(), 0);
    EXPECT_EQ(error_record().routine, 64);
}

TEST_F(Kernel, NoDeviceIsReportedOnceUntilADeviceIsCurrent) {
    std::string out = stdout_of([] {
        REDRAW();
        REDRAW();
    });
    // Equal first and last positions mean at most one report. They are also equal when the text is
    // missing, so the next check is needed to prove there was exactly one.
    EXPECT_EQ(out.find("**TRAW ERROR             4"), out.rfind("**TRAW ERROR             4"));
    EXPECT_NE(out.find("**TRAW ERROR             4"), std::string::npos);
    // Code 43 has severity 3: the package is shut down, nothing else ends.
    EXPECT_EQ(graphics_failure(), 43);
}

TEST_F(Kernel, NoPictureIsReportedOncePerPictureCycle) {
    NITDEV(4);
    std::string out = stdout_of([] {
        LINE(0.5f, 0.5f, 1);
        LINE(0.6f, 0.6f, 1);
    });
    EXPECT_EQ(out.find("**TRAW ERROR             8"), out.rfind("**TRAW ERROR             8"));
    // The current point moved although the line was refused.
    EXPECT_FLOAT_EQ(graphics_state().user_point[0], 0.6f);
    // A complete begin and end of a picture arms the report again, so the next LINE outside a
    // picture is reported once more.
    BGNPIC(1);
    ENDPIC();
    out = stdout_of([] { LINE(0.1f, 0.1f, 1); });
    EXPECT_NE(out.find("**TRAW ERROR             8"), std::string::npos);
}

TEST_F(Kernel, BeginningAPictureEndsTheOpenOneWithCode72) {
    open_with_picture(1);
    const std::string out = stdout_of([] { BGNPIC(2); });
    EXPECT_NE(out.find("**TRAW ERROR             7\n * SEVERITY               2"), std::string::npos);
    const auto pics = of_class(kClsPicture);
    // The begin of picture 1 was cleared from the log by `open_with_picture`. What remains is an
    // end, sent as picture operand 0, followed by the begin of picture 2.
    ASSERT_EQ(pics.size(), 2u);
    EXPECT_EQ(command_operand(pics[0][0]), 0);
    EXPECT_EQ(command_operand(pics[1][0]), 2);
    EXPECT_EQ(graphics_state().open_picture, 2);
}

TEST_F(Kernel, DeviceIdentifiersAndSlots) {
    // The hundreds are the device number: 104 and 4 are the same type.
    NITDEV(104);
    EXPECT_EQ(graphics_state().current_device, 4);
    std::string out = stdout_of([] { NITDEV(4); });
    EXPECT_NE(out.find("**TRAW ERROR            13"), std::string::npos);
    EXPECT_EQ(graphics_failure(), 133);
    TRAW();
    // This fills the four slots. Type 83 also has a registered driver, so its refusal below comes
    // from the missing slot and not from the type.
    for (int t : {4, 9, 18, 80}) NITDEV(t);
    out = stdout_of([] { NITDEV(83); });
    EXPECT_EQ(graphics_failure(), 133);  // no fifth slot
    TRAW();
    NITDEV(4);
    NITDEV(9);
    // NITDEV(9) left type 9 current, so a change to 4 proves that SELDEV found the device: 2304
    // without its hundreds is 4.
    SELDEV(2304);  // type 4 whatever its hundreds
    EXPECT_EQ(graphics_state().current_device, 4);
}

TEST_F(Kernel, UnknownTypeAndNotLoadedDriverAreCode133) {
    std::string out = stdout_of([] { NITDEV(7); });
    EXPECT_EQ(error_record().value, 7);
    EXPECT_EQ(graphics_failure(), 133);
    TRAW();
    out = stdout_of([] { NITDEV(2); });
    // Type 2 is known but has no driver registered, and this extra line comes before the error
    // report. The failure code is the same as for the unknown type 7, so only the text tells the
    // two cases apart.
    EXPECT_EQ(out.substr(0, 56), " SNAP-Driver not impl. or at least not loaded          0");
    EXPECT_EQ(graphics_failure(), 133);
}

TEST_F(Kernel, DummyDeviceAcceptsEverythingAndDrawsNothing) {
    NITDEV(1);
    BGNPIC(1);
    LINE(0.2f, 0.2f, 1);
    CHARC("ABC");
    ENDPIC();
    EXPECT_EQ(graphics_failure(), 0);
    // The recorder is not registered for type 1, so this shows that nothing was routed to another
    // driver by mistake.
    EXPECT_TRUE(recorded().operations.empty());
}

TEST_F(Kernel, ClearAndReleaseKeepTheCurrentDeviceRight) {
    NITDEV(4);
    NITDEV(9);
    // Device 4 is cleared while 9 is current. The kernel must return to 9 afterwards, and the 3
    // travels as the count of the clear instruction.
    CLRDEV(4, 3);
    EXPECT_EQ(graphics_state().current_device, 9);
    const auto clears = of_class(kClsAttribute, kAttrClear);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(command_count(clears[0][0]), 3);
    RLSDEV(9);
    // Releasing the current device leaves none current, even though 4 is still open; the kernel
    // does not fall back to it.
    EXPECT_EQ(graphics_state().current_device, -1);
    const std::string out = stdout_of([] { REDRAW(); });
    EXPECT_NE(out.find("**TRAW ERROR             4"), std::string::npos);
}

// Pictures kept in a small buffer, drawn again and again: the buffer is
// compacted many times (each moved record told to its device), and the
// device current before is current after.
TEST_F(Kernel, CompactingTheBufferKeepsTheCurrentDevice) {
    // Must come before NITDEV, since the recorder hands out the storage mode in its answer to the
    // open control.
    recorded().storage = kStoreAlways;
    NITDEV(4);
    int handle = 0;
    ALOBUF(2000, 2000, 0, handle);
    SELBUF(handle);
    RETAIN(1);
    const std::string out = stdout_of([] {
        for (int round = 0; round < 200; ++round) {
            for (int picture = 1; picture <= 3; ++picture) {
                // From the second round on, the old picture is deleted before its number is used
                // again. In round 0 there is nothing to delete, and DELPIC would print a warning
                // that fails the check below.
                if (round > 0) DELPIC(picture);
                BGNPIC(picture);
                // The three pictures take 27, 34 and 41 LINE calls, so the deleted records differ
                // in length. That makes 102 calls a round and 20,400 in all, far more than the
                // buffer could hold without reusing space.
                for (int k = 0; k < 20 + 7 * picture; ++k) LINE(float(k), float(round), k == 0 ? 0 : 1);
                ENDPIC();
            }
        }
    });
    EXPECT_EQ(out.find("TRAW ERROR"), std::string::npos) << out.substr(0, 400);
    EXPECT_GT(graphics_state().current_slot, 0);
    EXPECT_EQ(graphics_state().current_device, 4);
}

TEST_F(Kernel, OpenPassesOptionsAndDescribeFillsReals) {
    const int opts[3] = {7, 8, 9};
    NITOPT(opts, 3);
    // Runs inside NITDEV, after the recorder has filled in its own answers. The three options
    // arrive as arguments 6 to 8, and argument 9 shows that the unused ones are zero.
    recorded().on_control = [](DriverControl& c) {
        if (c.code() == kCtlOpen) {
            EXPECT_EQ(c.answer, 5);  // slot 1, device number 5
            EXPECT_EQ(c.arg(2), 4 * 256 + 2);
            EXPECT_EQ(c.arg(6), 7);
            EXPECT_EQ(c.arg(8), 9);
            EXPECT_EQ(c.arg(9), 0);
        }
    };
    NITDEV(504);
    recorded().on_control = nullptr;
    EXPECT_EQ(GETDOP().integers[0], 0);  // cleared after the open
    // Six reals are supplied while DATDEV asks for seven, so the seventh cannot come straight from
    // the recorder; the last check expects it to equal the fifth, 0.001.
    recorded().describe_reals = {1.5f, 1.0f, 10000.0f, 0.2f, 0.001f, 3.0f};
    recorded().describe_integers = std::vector<std::int32_t>(16, 0);
    recorded().describe_integers[15] = 3;
    std::array<int, 16> ints{};
    std::array<float, 7> reals{};
    DATDEV(ints, 16, reals, 7);
    EXPECT_EQ(ints[15], 3);
    EXPECT_FLOAT_EQ(reals[0], 1.5f);
    EXPECT_FLOAT_EQ(reals[6], 0.001f);  // left at 1.0 by the driver: real 5
}

TEST_F(Kernel, DeviceOptionTextsAreKeptWhole) {
    const std::string longname(120, 'n');
    const std::string padded = longname + "   ";
    const std::string_view texts[1] = {padded};
    DEVOPT({}, 0, {}, 0, texts, 1);
    // Trailing blanks are removed, but the 120 characters before them are kept uncut.
    EXPECT_EQ(GETDOP().texts[0], longname);
    const int one[1] = {42};
    // A negative count sets a single option instead of a list: -3 puts the one value into the
    // third position, index 2.
    DEVOPT(one, -3, {}, 0, {}, 0);
    EXPECT_EQ(GETDOP().integers[2], 42);
}

TEST_F(Kernel, TransformationStackDepth) {
    std::string out = stdout_of([] {
        for (int i = 0; i < 11; ++i) BGNTRN();
    });
    // The eleventh BGNTRN is refused with a report and the depth stays at 10. Unwinding then takes
    // ten ENDTRN calls, and the eleventh gives the single report checked below.
    EXPECT_EQ(graphics_state().stack_depth, 10);
    EXPECT_NE(out.find("**TRAW ERROR            16"), std::string::npos);
    out = stdout_of([] {
        for (int i = 0; i < 11; ++i) ENDTRN();
    });
    EXPECT_EQ(graphics_state().stack_depth, 0);
    EXPECT_EQ(out.find("**TRAW ERROR"), out.rfind("**TRAW ERROR"));
}

TEST_F(Kernel, WindowAndTextSettings) {
    WINDW(0.0f, 10.0f, 0.0f, 5.0f);
    EXPECT_FLOAT_EQ(graphics_state().size_w, 0.125f);
    EXPECT_FLOAT_EQ(graphics_state().size_h, 0.125f);
    // A window with equal limits in x is refused with error 15, and the previous window must
    // survive, so the upper limit is still 10.
    const std::string out = stdout_of([] { WINDW(1.0f, 1.0f, 0.0f, 1.0f); });
    EXPECT_EQ(error_record().error, 15);
    EXPECT_EQ(error_record().value, 1);
    EXPECT_FLOAT_EQ(graphics_state().win_high[0], 10.0f);
    // 0 selects language 2. Language 20 and font 9 are kept as requested, while the values held
    // for the device stay at 2 and 0.
    CLANG(0);
    EXPECT_EQ(graphics_state().language, 2);
    CLANG(20);
    EXPECT_EQ(graphics_state().language, 20);
    EXPECT_EQ(graphics_state().device_language, 2);
    CFONT(9);
    EXPECT_EQ(graphics_state().font, 9);
    EXPECT_EQ(graphics_state().device_font, 0);
    EXPECT_EQ(SYSINQ(2), "?");
    EXPECT_EQ(SYSINQ(1), "KARVO(TRAW-F)");
    EXPECT_EQ(SYSINQ(5).size(), 24u);
    EXPECT_EQ(LENNBL("          "), 0);
    // The result is the position of the last non-blank, so a leading blank counts: " ab  " gives
    // 3.
    EXPECT_EQ(LENNBL(" ab  "), 3);
    // Neither 0 nor -5 becomes the unit, which is still 12 afterwards. 67 is accepted, and -1
    // brings 12 back.
    SETFNU(66, 0);
    SETFNU(66, -5);
    EXPECT_EQ(error_record().unit, 12);
    SETFNU(66, 67);
    EXPECT_EQ(error_record().unit, 67);
    SETFNU(66, -1);
    EXPECT_EQ(error_record().unit, 12);
}

TEST_F(Kernel, ArgumentRangesEndThePackage) {
    struct Case {
        const char* what;
        std::function<void()> call;
        int argument;
    } cases[] = {
        {"line type 256", [] { LINE(0.1f, 0.1f, 256); }, 3},
        {"polygon of 2", [] {
             const float x[2] = {0, 1}, y[2] = {0, 1};
             POLY(x, y, 2, 1);
         }, 3},
        {"picture 0", [] { BGNPIC(0); }, 1},
        {"green 1.5", [] {
             const float r[1] = {0.5f}, g[1] = {1.5f}, b[1] = {0.5f};
             COTRGB(1, r, g, b, 1);
         }, 3},
        {"window kind 5", [] { NITDWI(2, 5, 0); }, 2},
        {"locator 200", [] {
             float x = 0, y = 0;
             SMPLOC(200, x, y);
         }, 1},
        {"80 integers", [] {
             std::array<int, 80> v{};
             REATOL(5, v, 80, {}, 0);
         }, 3},
    };
    for (const Case& c : cases) {
        // The failure of the previous case would make the next call return at once, so each case
        // needs a new package. The open picture keeps the missing device or picture from being
        // reported in place of the bad argument.
        fresh_package();
        open_with_picture();
        (void)stdout_of(c.call);
        EXPECT_EQ(graphics_failure(), 113) << c.what;
        EXPECT_EQ(error_record().argument, c.argument) << c.what;
    }
}

TEST_F(Kernel, GreyLevelsAndColourTables) {
    // Without `kCapColour` the kernel treats the device as grey-level. It has to be set before the
    // device is opened.
    recorded().cap_b = 0;  // grey-level device
    open_with_picture();
    COTIND(12);
    // The requested index 12 ends up as colour 1 on this device, and what is sent is an intensity
    // instruction.
    EXPECT_EQ(graphics_state().colour, 1);
    const auto grey = of_class(kClsAttribute, kAttrIntensity);
    ASSERT_EQ(grey.size(), 1u);
    EXPECT_EQ(command_count(grey[0][0]), 0);  // grey level of index 1
    const float r[1] = {1.0f}, g[1] = {0.0f}, b[1] = {0.0f};
    COTRGB(5, r, g, b, 1);
    EXPECT_EQ(graphics_state().grey[0][5], 60);
    // Only index 5 was given a colour; its neighbour must keep the level it had.
    EXPECT_EQ(graphics_state().grey[0][4], 20);
    fresh_package();
    open_with_picture();
    std::vector<float> c(100, 0.5f);
    COTRGB(0, c, c, c, 100);
    const auto tables = of_class(kClsColour, kColTable);
    // 100 entries are split into tables of 39, 39 and 22. Each table's count is one word for the
    // start index plus three per colour: 1 + 117 = 118 for a full one and 1 + 66 = 67 for the
    // last. The second table therefore starts at index 39, and the value 0.5 arrives as 127.
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(command_count(tables[0][0]), 1 + 3 * 39);
    EXPECT_EQ(command_count(tables[2][0]), 1 + 3 * 22);
    EXPECT_EQ(tables[1][1], 39);
    EXPECT_EQ(tables[0][2], 127);
}

TEST(StandardColours, RoundAndLookUp) {
    EXPECT_EQ(STDCOL(250, 100, 20), 50);
    EXPECT_EQ(STDCOL(10, 200, 90), 30);
    EXPECT_EQ(STDCOL(0, 0, 0), 100);
    EXPECT_EQ(STDCOL(255, 255, 255), 0);
    // 0 is also the answer for white, so a caller cannot tell "white" from "no standard colour" by
    // the result alone.
    EXPECT_EQ(STDCOL(100, 100, 200), 0);  // no standard colour
    // Below 60 degrees the value rises linearly, so 30 / 60 gives 0.5. Hues above 360 wrap: 420
    // becomes 60, where the upper value 1.0 is reached.
    EXPECT_FLOAT_EQ(HLSVAL(0.0f, 1.0f, 30.0f), 0.5f);
    EXPECT_FLOAT_EQ(HLSVAL(0.0f, 1.0f, 420.0f), 1.0f);
}

TEST_F(Kernel, NamesWrapAndAreClosedAtTheEnd) {
    open_with_picture();
    BGNNAM(5);
    BGNNAM(6);
    const std::string out = stdout_of([] { ENDPIC(); });
    EXPECT_NE(out.find("**TRAW ERROR            16\n * SEVERITY               1"), std::string::npos);
    // The reported value is the number of names still open.
    EXPECT_EQ(error_record().value, 2);
    const auto& ins = recorded().instructions;
    // Two name begins, two name ends and the picture end make five. The names must be closed
    // before the picture, so the last three words are name 0, name 0 and picture 0.
    ASSERT_GE(ins.size(), 5u);
    EXPECT_EQ(ins[ins.size() - 3][0], command_word_operand(kClsName, 0));
    EXPECT_EQ(ins[ins.size() - 2][0], command_word_operand(kClsName, 0));
    EXPECT_EQ(ins[ins.size() - 1][0], command_word_operand(kClsPicture, 0));
    fresh_package();
    open_with_picture();
    (void)stdout_of([] {
        for (int i = 0; i < 11; ++i) BGNNAM(i + 1);
    });
    EXPECT_EQ(graphics_state().name_depth, 10);
    // The eleventh name neither deepens the stack nor reaches the device.
    EXPECT_EQ(of_class(kClsName).size(), 10u);
}

TEST_F(Kernel, StorageModeZeroKeepsNothingButBracketsWithB) {
    NITDEV(4);
    recorded().controls.clear();
    BGNPIC(3);
    ENDPIC();
    // One region control comes from BGNPIC and one from ENDPIC. The recorder's default storage
    // mode keeps nothing, so no other control may appear between them.
    const std::vector<int> want = {kCtlRegion, kCtlRegion};
    EXPECT_EQ(recorded().controls, want);
}

TEST_F(Kernel, MarkersWidthsAndSizesReachTheDevice) {
    open_with_picture();
    LINE(0.3f, 0.4f, 0);
    MSIZE(0.02f);
    LINWID(200);
    MARKER(3);
    // LINE with type 0 only moves, and the move is held back until something is drawn. It was
    // called first but reaches the device third, just before the marker that needs the position.
    const auto& ins = recorded().instructions;
    ASSERT_EQ(ins.size(), 4u);
    EXPECT_EQ(ins[0][0], command_word(kClsGeometry, kGeoMarkerSize, 1));
    EXPECT_EQ(ins[1][0], command_word(kClsAttribute, kAttrLineWidth, 200));
    EXPECT_EQ(ins[2][0], command_word(kClsPoint, kPtMove, 0));
    EXPECT_FLOAT_EQ(real_of(ins[2][1]), 0.3f);
    EXPECT_EQ(ins[3][0], command_word(kClsAttribute, kAttrMarker, 3));
}

TEST_F(Kernel, EventWaitTakesAtMostTwentyToolsAndTimesOut) {
    NITDEV(4);
    int listed = 0;
    // The recorder calls this last, so what it writes into the control is the answer the kernel
    // sees. Tool 205 splits into 2 and 5 and is sent as 2 * 256 + 5 = 517.
    recorded().on_control = [&](DriverControl& c) {
        if (c.code() == kCtlEventWait) {
            listed = c.arg(1);
            EXPECT_FLOAT_EQ(c.real_arg(4), 5.0f);
            EXPECT_EQ(driver_instruction().word(1), 2 * 256 + 5);  // tool 205
            c.arg(2) = -1;  // time-out
        }
    };
    std::vector<int> tools(25, 205);
    // -1 ends the list. With 25 tools before it, the first 20 are used and error 42 is reported
    // with severity 1, so the wait still takes place.
    tools.push_back(-1);
    // Starts at 99 so that the 0 of a time-out is known to come from INWAIT.
    int result = 99;
    const std::string out = stdout_of([&] { result = INWAIT(5.0f, tools, {}, 0, {}, 0); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(listed, 20);
    EXPECT_NE(out.find("**TRAW ERROR            42\n * SEVERITY               1"), std::string::npos);
    EXPECT_EQ(graphics_failure(), 0);
}

TEST_F(Kernel, SampledHitsComeFromADeviceThatPicksItself) {
    NITDEV(4);
    recorded().on_control = [](DriverControl& c) {
        if (c.code() == kCtlFetch && c.arg(1) == 10) {
            const int names[10] = {17, 4, 5, 6, 7, 0, 0, 0, 0, 0};
            // Transfer words are counted from 1: the ten names fill words 1 to 10 and the device
            // window follows in word 11, where READWI gets its 3.
            for (int i = 0; i < 10; ++i) driver_instruction().word(i + 1) = names[i];
            driver_instruction().word(11) = 3;  // the device window of the input
        }
    };
    std::array<int, 3> names{};
    int count = 0;
    SMPHIT(3, 3, names, count);
    // The device offers five non-zero names, but the caller asked for three, so only 17, 4 and 5
    // are returned.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(names, (std::array<int, 3>{17, 4, 5}));
    EXPECT_EQ(READWI(), 3);
}

TEST_F(Kernel, RoutingOfInstructionStatusOtherThanZeroOrOne) {
    open_with_picture();
    // Set after the picture is open, so that LINE is the first call to meet the bad status. The
    // driver error keeps that status, 5, as its value.
    recorded().instruction_status = 5;
    (void)stdout_of([] { LINE(0.5f, 0.5f, 1); });
    EXPECT_EQ(graphics_failure(), 233);
    EXPECT_EQ(error_record().value, 5);
}

}  // namespace
}  // namespace brx::graphics
