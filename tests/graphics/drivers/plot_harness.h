// Helpers of the plot-file driver tests: instruction words built by class
// and sub-code, a plot device opened through the kernel on a named file,
// instructions handed to its entry word for word, and the file read back.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/driver.h"
#include "graphics/drivers/drivers.h"
#include "graphics/graphics.h"
#include "tests/support/test_support.h"

namespace brx::graphics::plot_test {

using Words = std::vector<std::int32_t>;

inline std::int32_t bits(float v) { return std::bit_cast<std::int32_t>(v); }

inline Words pt(int sub, float x, float y, float z = 0.0F) {
    return {command_word(kClsPoint, sub, 0), bits(x), bits(y), bits(z)};
}
inline Words move(float x, float y) { return pt(kPtMove, x, y); }
inline Words draw(float x, float y) { return pt(kPtDraw, x, y); }
inline Words second(float x, float y) { return pt(kPtSecond, x, y); }
inline Words third(float x, float y) { return pt(kPtThird, x, y); }
inline Words attr(int sub, int operand) { return {command_word(kClsAttribute, sub, operand)}; }
inline Words geo(int sub, std::initializer_list<float> reals) {
    Words w{command_word(kClsGeometry, sub, static_cast<int>(reals.size()))};
    for (float r : reals) w.push_back(bits(r));
    return w;
}
inline Words col(int sub, std::initializer_list<int> ints) {
    Words w{command_word(kClsColour, sub, static_cast<int>(ints.size()))};
    for (int i : ints) w.push_back(i);
    return w;
}
inline Words fillc(int sub, int operand) { return {command_word(kClsFill, sub, operand)}; }
inline Words picture(int n) { return {command_word_operand(kClsPicture, n)}; }
inline Words text(std::string_view s) {
    Words w{command_word(kClsText, kTxtCharacters, static_cast<int>(s.size()))};
    for (std::size_t i = 0; i < s.size(); i += 2) {
        const int a = static_cast<unsigned char>(s[i]);
        const int b = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
        w.push_back(a * 256 + b);
    }
    return w;
}
// A window or viewport: width, centre x, height, centre y (and z).
inline Words window(float w, float cx, float h, float cy) { return geo(kGeoWindow, {w, cx, h, cy, 1.0F, 0.5F}); }

// The kernel and the driver library fresh, every driver registered.
inline void fresh() {
    graphics_reset();
    drivers_reset();
    ASSERT_EQ(register_file_drivers(), 0);
}

// Open device TYPE on FILE with the integer options (1..10) and real
// options given; the kernel's '@' and 'C' go to the driver as usual.
inline void open_device(int type, const std::string& file, std::vector<int> ints = {}, std::vector<float> reals = {}) {
    const std::string_view texts[1] = {file};
    DEVOPT({}, 0, reals, static_cast<int>(reals.size()), texts, file.empty() ? 0 : 1);
    if (!ints.empty()) NITOPT(ints, static_cast<int>(ints.size()));
    NITDEV(type);
}

// The entry of device TYPE.
inline DriverEntry entry_of(int type) {
    switch (type) {
    case kTypeCgm: return &DRVCGM;
    case kTypePostScript: return &DRVPSC;
    case kTypeHpgl04: return &DRVH04;
    case kTypeHpgl09: return &DRVH09;
    case kTypeHpgl18: return &DRVH18;
    case kTypeHpgl80: return &DRVH80;
    case kTypeHpgl83: return &DRVH83;
    case kTypeHpgl2: return &DRVHP2;
    default: return nullptr;
    }
}

// Hand one instruction to the driver of TYPE; its status.
inline int send(int type, const Words& w) {
    DriverInstruction& in = driver_instruction();
    in.status = 0;
    in.word_count = static_cast<int>(w.size());
    for (std::size_t i = 0; i < w.size(); ++i) in.words[i] = w[i];
    entry_of(type)(kOpExecute);
    return in.status;
}
inline void send_all(int type, std::initializer_list<Words> list) {
    for (const Words& w : list) ASSERT_EQ(send(type, w), kInstrDone);
}

// Control CODE with the answer word and arguments given; the record after.
inline DriverControl control(int type, int code, int answer, std::initializer_list<std::int32_t> args = {}) {
    DriverControl& c = driver_control();
    c = DriverControl{};
    c.command = control_word(code, static_cast<int>(args.size()) + 1);
    c.answer = answer;
    int k = 1;
    for (std::int32_t a : args) c.arg(k++) = a;
    entry_of(type)(kOpControl);
    return c;
}

// Run BODY with the standard output captured (the kernel's reports).
template <typename F>
std::string quiet(F&& body) {
    ::testing::internal::CaptureStdout();
    body();
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace brx::graphics::plot_test
