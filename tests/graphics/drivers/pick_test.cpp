// The pick service through the kernel's public routines: pictures of a
// storing device of storage mode 4 kept by the service, hit by point,
// rectangle and polygon (touch, containment, per-name containment), stepped
// through hit by hit, redrawn and highlighted on the device; and the
// service's refusals (hit-polygon parts out of range, a picture buffer
// block without its trailer marker).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "graphics/driver.h"
#include "graphics/drivers/drivers.h"
#include "graphics/drivers/internal/state.h"
#include "graphics/graphics.h"

namespace brx::graphics {
namespace {

// The storing device of the tests: storage mode 4, draws device text,
// highlights, stores nothing itself (it answers 'E' with 0); its hit tool
// leaves picking to the kernel and answers the position the test put in
// `hit`.
struct Device {
    std::vector<std::vector<std::int32_t>> instructions;
    std::vector<int> controls;
    std::array<float, 4> hit{0.0f, 0.0f, 0.01f, 0.01f};
    int window = 1;
    int cap_a = kCapHighlight | kCapDeviceText;
};

Device& device() {
    static Device d;
    return d;
}

constexpr int kDeviceType = 2;  // a type code with no driver of its own

void device_entry(int operation) {
    Device& d = device();
    if (operation == kOpExecute) {
        const DriverInstruction& in = driver_instruction();
        d.instructions.emplace_back(in.instruction().begin(), in.instruction().end());
        return;
    }
    if (operation != kOpControl) return;
    DriverControl& c = driver_control();
    DriverInstruction& in = driver_instruction();
    d.controls.push_back(c.code());
    switch (c.code()) {
        case kCtlOpen:
            c.arg(3) = kStorePickService;
            c.arg(4) = d.cap_a;
            c.arg(5) = kCapColour | kCapPatternAny | kCapStylesArePatterns;
            break;
        case kCtlStatus: c.answer = 0; break;
        case kCtlWordsUsed: c.answer = 0; break;  // the device stores nothing itself
        case kCtlDescribe:
            if (c.arg(2) >= 7) {
                in.set_transfer_real(5, 0.001f);
                in.set_transfer_real(7, 0.001f);
            }
            break;
        case kCtlFetch:
            if (c.answer == 3) {
                in.word(1) = -1;
                for (int i = 0; i < 4; ++i) in.set_transfer_real(i + 1, d.hit[static_cast<std::size_t>(i)]);
                in.word(c.arg(1) + 1) = d.window;
            }
            break;
        default: break;
    }
}

template <typename F>
std::string quiet(F&& body) {
    ::testing::internal::CaptureStdout();
    body();
    return ::testing::internal::GetCapturedStdout();
}

// Names of the instructions of one class and sub-code the device got.
int count_of(int cls, int sub, int operand = -1) {
    int n = 0;
    for (const auto& w : device().instructions) {
        if (command_class(w[0]) == cls && command_sub_code(w[0]) == sub &&
            (operand < 0 || command_count(w[0]) == operand)) {
            ++n;
        }
    }
    return n;
}

void line(float x0, float y0, float x1, float y1) {
    LINE(x0, y0, 0);
    LINE(x1, y1, 1);
}

void square(float x0, float y0, float side, int style) {
    const float x[4] = {x0, x0 + side, x0 + side, x0};
    const float y[4] = {y0, y0, y0 + side, y0 + side};
    POLY(x, y, 4, style);
}

// A name and what is drawn under it.
struct Named {
    int name;
    std::function<void()> draw;
};

// Picture P of the names NAMED, each drawn in turn, kept pickable.
void pickable_picture(int p, std::initializer_list<Named> named) {
    BGNPIC(p);
    for (const Named& n : named) {
        BGNNAM(n.name);
        n.draw();
        ENDNAM();
    }
    ENDPIC();
    LPSPIC(p, 1);
}

class Pick : public ::testing::Test {
protected:
    void SetUp() override {
        graphics_reset();
        drivers_reset();
        device() = Device{};
        ASSERT_EQ(register_file_drivers(), 0);
        ASSERT_EQ(register_driver(kDeviceType, &device_entry), kRegistered);
        (void)quiet([&] {
            NITDEV(kDeviceType);
            ALOBUF(60000, 5000, 3, buffer);
            RETAIN(1);
        });
        ASSERT_EQ(graphics_failure(), 0);
    }
    void TearDown() override {
        graphics_reset();
        drivers_reset();
    }

    // The picture of named items (window and viewport 0..1: units are the
    // coordinates x 8192).
    void draw_items(int picture) {
        BGNPIC(picture);
        BGNNAM(1);  // a line
        line(0.1f, 0.1f, 0.3f, 0.1f);
        ENDNAM();
        BGNNAM(2);  // a solid square
        square(0.5f, 0.5f, 0.1f, 1);
        ENDNAM();
        BGNNAM(3);  // a hollow square
        square(0.7f, 0.1f, 0.1f, 2);
        ENDNAM();
        BGNNAM(4);  // device text
        SOFCHA(0);
        LINE(0.1f, 0.7f, 0);
        CHARC("HELLO");
        SOFCHA(1);
        ENDNAM();
        BGNNAM(5);  // a marker
        LINE(0.3f, 0.85f, 0);
        MARKER(1);
        ENDNAM();
        BGNNAM(6);  // nested names
        line(0.4f, 0.3f, 0.45f, 0.3f);
        BGNNAM(7);
        line(0.4f, 0.35f, 0.45f, 0.35f);
        ENDNAM();
        ENDNAM();
        BGNNAM(8);  // rows of pattern pixels
        square(0.85f, 0.85f, 0.05f, 3);
        ENDNAM();
        line(0.1f, 0.5f, 0.3f, 0.5f);  // outside every name
        ENDPIC();
        LPSPIC(picture, 1);
    }

    std::vector<int> sample(float x, float y, float width = 0.01f, float height = 0.01f) {
        device().hit = {x, y, width, height};
        std::vector<int> names(10, 0);
        int count = -7;
        SMPHIT(3, 10, names, count);
        names.resize(static_cast<std::size_t>(std::max(count, 0)));
        return names;
    }

    std::vector<int> next() {
        std::vector<int> names(10, 0);
        int count = -7;
        NXTHIT(10, names, count);
        if (count < 0) return {-1};
        names.resize(static_cast<std::size_t>(count));
        return names;
    }

    std::vector<int> polygon(std::vector<float> x, std::vector<float> y, float at_x, float at_y, float code) {
        HITPOL(x, y, static_cast<int>(x.size()));
        return sample(at_x, at_y, code, 0.0f);
    }

    int buffer = 0;
};

using Names = std::vector<int>;

TEST_F(Pick, EveryItemIsHitOnAndNearButNotOff) {
    draw_items(5);
    struct Case {
        const char* what;
        float x, y;
        Names on;
    };
    const Case cases[] = {
        {"line, on", 0.2f, 0.1f, {5, 1}},
        {"line, near", 0.2f, 0.104f, {5, 1}},
        {"line, off", 0.2f, 0.12f, {}},
        {"solid square, inside", 0.55f, 0.55f, {5, 2}},
        {"solid square, near its edge", 0.604f, 0.55f, {5, 2}},
        {"solid square, off", 0.62f, 0.55f, {}},
        {"hollow square, on its outline", 0.7f, 0.15f, {5, 3}},
        {"hollow square, near its outline", 0.704f, 0.15f, {5, 3}},
        {"hollow square, inside", 0.75f, 0.15f, {}},
        {"text, inside its box", 0.12f, 0.71f, {5, 4}},
        {"text, off", 0.12f, 0.76f, {}},
        {"marker, on", 0.3f, 0.85f, {5, 5}},
        {"marker, near", 0.303f, 0.853f, {5, 5}},
        {"marker, off", 0.32f, 0.85f, {}},
        {"outer name", 0.42f, 0.3f, {5, 6}},
        {"inner name", 0.42f, 0.35f, {5, 6, 7}},
        {"pixel rows", 0.87f, 0.87f, {5, 8}},
        {"pixel rows, off", 0.83f, 0.87f, {}},
        {"unnamed line", 0.2f, 0.5f, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(sample(c.x, c.y), c.on) << c.what;
    EXPECT_EQ(graphics_failure(), 0);
}

TEST_F(Pick, NextHitStepsThroughEveryHitOnceThenZerosThenMinusOne) {
    BGNPIC(9);
    BGNNAM(1);
    line(0.1f, 0.5f, 0.9f, 0.5f);
    ENDNAM();
    line(0.5f, 0.1f, 0.5f, 0.9f);  // unnamed, through the same point
    BGNNAM(2);
    BGNNAM(3);
    line(0.5f, 0.1f, 0.5f, 0.9f);
    ENDNAM();
    line(0.45f, 0.45f, 0.55f, 0.55f);
    ENDNAM();
    ENDPIC();
    LPSPIC(9, 1);
    EXPECT_EQ(sample(0.5f, 0.5f), (Names{9, 1}));
    EXPECT_EQ(next(), (Names{9, 2, 3}));
    EXPECT_EQ(next(), (Names{9, 2}));
    EXPECT_EQ(next(), Names{});
    EXPECT_EQ(next(), Names{-1});
}

TEST_F(Pick, NoKeptPictureGivesTenZeros) {
    device().hit = {0.5f, 0.5f, 0.01f, 0.01f};
    std::vector<int> names(10, 99);
    int count = -7;
    SMPHIT(3, 10, names, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(next(), Names{-1});
}

TEST_F(Pick, HiddenOrUnpickablePicturesAreNotHit) {
    draw_items(5);
    device().instructions.clear();
    VISPIC(5, 0);
    EXPECT_EQ(count_of(kClsPick, 0), 1);     // erased: the window cleared
    EXPECT_EQ(count_of(kClsPick, 1, 0), 0);  // and nothing left to draw
    EXPECT_EQ(sample(0.2f, 0.1f), Names{});
    device().instructions.clear();
    VISPIC(5, 1);
    EXPECT_EQ(count_of(kClsPick, 1, 0), 1);  // shown again
    EXPECT_EQ(sample(0.2f, 0.1f), (Names{5, 1}));
    LPSPIC(5, 0);
    EXPECT_EQ(sample(0.2f, 0.1f), Names{});
}

TEST_F(Pick, PickSwitchOffHidesWhatFollows) {
    BGNPIC(4);
    BGNNAM(1);
    LPSCTL(0);
    line(0.1f, 0.1f, 0.3f, 0.1f);
    LPSCTL(1);
    line(0.1f, 0.2f, 0.3f, 0.2f);
    ENDNAM();
    ENDPIC();
    LPSPIC(4, 1);
    EXPECT_EQ(sample(0.2f, 0.1f), Names{});
    EXPECT_EQ(sample(0.2f, 0.2f), (Names{4, 1}));
}

TEST_F(Pick, PolygonModes) {
    // Name 1: a segment; name 2: two segments, one crossing out of the area.
    pickable_picture(3, {{1, [] { line(0.45f, 0.5f, 0.55f, 0.5f); }},
                         {2, [] {
                              line(0.45f, 0.45f, 0.55f, 0.45f);
                              line(0.45f, 0.42f, 0.9f, 0.42f);
                          }}});
    // A square of side 0.2 round the origin, moved onto the position.
    const std::vector<float> x = {-0.1f, 0.1f, 0.1f, -0.1f};
    const std::vector<float> y = {-0.1f, -0.1f, 0.1f, 0.1f};
    struct Case {
        const char* what;
        float code;
        Names first, second;
    };
    const Case cases[] = {
        {"touch", -15.0f, {3, 1}, {3, 2}},
        {"containment", -25.0f, {3, 1}, {3, 2}},
        {"per-name containment", -35.0f, {3, 1}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(polygon(x, y, 0.5f, 0.5f, c.code), c.first) << c.what;
        EXPECT_EQ(next(), c.second) << c.what;
    }
    // Placed away from both names: nothing.
    EXPECT_EQ(polygon(x, y, 0.2f, 0.8f, -15.0f), Names{});
}

TEST_F(Pick, TextAndPixelRowsInPolygonModes) {
    draw_items(5);
    // The text box runs from (0.1, 0.7) about 0.06 wide and 0.025 high; the
    // pattern square from 0.85 to 0.9.
    const std::vector<float> big_x = {-0.05f, 0.05f, 0.05f, -0.05f};
    const std::vector<float> big_y = {-0.05f, -0.05f, 0.05f, 0.05f};
    const std::vector<float> thin_x = {-0.002f, 0.002f, 0.002f, -0.002f};
    const std::vector<float> thin_y = {-0.05f, -0.05f, 0.05f, 0.05f};
    struct Case {
        const char* what;
        const std::vector<float>& x;
        const std::vector<float>& y;
        float at_x, at_y, code;
        Names hit;
    };
    const Case cases[] = {
        {"text inside, touch", big_x, big_y, 0.13f, 0.71f, -15.0f, {5, 4}},
        {"text inside, containment", big_x, big_y, 0.13f, 0.71f, -25.0f, {5, 4}},
        {"text crossed, touch", thin_x, thin_y, 0.13f, 0.71f, -15.0f, {5, 4}},
        {"text crossed, containment", thin_x, thin_y, 0.13f, 0.71f, -25.0f, {}},
        {"rows inside, containment", big_x, big_y, 0.875f, 0.875f, -25.0f, {5, 8}},
        {"rows crossed, touch", thin_x, thin_y, 0.875f, 0.875f, -15.0f, {5, 8}},
        {"rows crossed, per-name", thin_x, thin_y, 0.875f, 0.875f, -35.0f, {}},
        {"rows inside, per-name", big_x, big_y, 0.875f, 0.875f, -35.0f, {5, 8}},
    };
    for (const Case& c : cases) EXPECT_EQ(polygon(c.x, c.y, c.at_x, c.at_y, c.code), c.hit) << c.what;
}

TEST_F(Pick, PolygonTouchOfSolidAndHollowSquares) {
    pickable_picture(6, {{1, [] { square(0.2f, 0.2f, 0.4f, 1); }}, {2, [] { square(0.2f, 0.2f, 0.4f, 2); }}});
    // A small triangle wholly inside both squares: the solid one is touched
    // (its area holds the triangle), the hollow one is not.
    const std::vector<float> x = {0.0f, 0.02f, 0.0f};
    const std::vector<float> y = {0.0f, 0.0f, 0.02f};
    EXPECT_EQ(polygon(x, y, 0.4f, 0.4f, -15.0f), (Names{6, 1}));
    EXPECT_EQ(next(), Names{});
    // Containment: the triangle holds neither.
    EXPECT_EQ(polygon(x, y, 0.4f, 0.4f, -25.0f), Names{});
}

TEST_F(Pick, SmallRectangleInsideSolidButNotHollowPolygon) {
    pickable_picture(2, {{1, [] { square(0.1f, 0.1f, 0.3f, 1); }}, {2, [] { square(0.5f, 0.1f, 0.3f, 2); }}});
    EXPECT_EQ(sample(0.25f, 0.25f), (Names{2, 1}));
    EXPECT_EQ(sample(0.65f, 0.25f), Names{});
    EXPECT_EQ(sample(0.5f, 0.25f), (Names{2, 2}));
}

TEST_F(Pick, HitPolygonBoundingBoxWithDecreasingX) {
    pickable_picture(1, {{4, [] { line(0.55f, 0.5f, 0.65f, 0.5f); }}});
    // Vertices in decreasing x: the box must still span them all, or the
    // segment leaving the diamond's right corner is not seen crossing it.
    const std::vector<float> x = {0.1f, 0.0f, -0.1f, 0.0f};
    const std::vector<float> y = {0.0f, 0.1f, 0.0f, -0.1f};
    EXPECT_EQ(polygon(x, y, 0.5f, 0.5f, -15.0f), (Names{1, 4}));
    EXPECT_EQ(polygon(x, y, 0.5f, 0.5f, -25.0f), Names{});
}

TEST_F(Pick, PointsOutsideTheDeviceReadBackUnchanged) {
    // A window in which the line runs from inside the device to far left
    // and below it (negative units) and far right (beyond 32768 units).
    pickable_picture(7, {{1, [] { line(0.5f, 0.5f, -3.0f, -2.0f); }}, {2, [] { line(0.5f, 0.6f, 5.0f, 0.6f); }}});
    // Points on the line far from the device: only the exact end points
    // read back can put these on it.
    EXPECT_EQ(sample(-2.3f, -1.5f, 0.001f, 0.001f), (Names{7, 1}));
    EXPECT_EQ(sample(4.99f, 0.6f, 0.001f, 0.001f), (Names{7, 2}));
    EXPECT_EQ(sample(-2.3f, -1.6f, 0.001f, 0.001f), Names{});
    EXPECT_EQ(sample(5.01f, 0.6f, 0.001f, 0.001f), Names{});
}

TEST_F(Pick, ManyPicturesAreVisitedInPriorityOrder) {
    // 60 pictures over the same spot; priorities make picture 17 the top.
    for (int p = 1; p <= 60; ++p) {
        pickable_picture(p, {{p, [] { line(0.4f, 0.5f, 0.6f, 0.5f); }}});
        PRIPIC(p, p == 17 ? 900 : (p % 3) * 10);
    }
    std::vector<Names> seen{sample(0.5f, 0.5f)};
    for (;;) {
        const Names n = next();
        if (n.empty() || n == Names{-1}) break;
        seen.push_back(n);
    }
    ASSERT_EQ(seen.size(), 60u);
    EXPECT_EQ(seen[0], (Names{17, 17}));
    // Then priority 20 (p % 3 == 2), 10, 0, each in picture order.
    std::vector<int> order;
    for (const Names& n : seen) order.push_back(n[0]);
    std::vector<int> expected{17};
    for (int r : {2, 1, 0}) {
        for (int p = 1; p <= 60; ++p) {
            if (p != 17 && p % 3 == r) expected.push_back(p);
        }
    }
    EXPECT_EQ(order, expected);
}

TEST_F(Pick, OnlyPicturesOfTheTestedDeviceWindowAreHit) {
    pickable_picture(1, {{1, [] { line(0.4f, 0.5f, 0.6f, 0.5f); }}});
    NITDWI(2, 1, 0);
    pickable_picture(2, {{2, [] { line(0.4f, 0.5f, 0.6f, 0.5f); }}});
    device().window = 2;  // the window the device takes the input in
    EXPECT_EQ(sample(0.5f, 0.5f), (Names{2, 2}));
    EXPECT_EQ(next(), Names{});
    device().window = 1;
    EXPECT_EQ(sample(0.5f, 0.5f), (Names{1, 1}));
    EXPECT_EQ(next(), Names{});
    // The test on window 1 while window 2 is selected selects window 1 on
    // the device and then window 2 again.
    const auto& w = device().instructions;
    ASSERT_GE(w.size(), 2u);
    EXPECT_EQ(w[w.size() - 2][0], command_word(kClsDeviceWindow, 3, 1));
    EXPECT_EQ(w.back()[0], command_word(kClsDeviceWindow, 3, 2));

    // A redraw of window 1 draws its one picture.
    device().instructions.clear();
    RDRDWI(1);
    EXPECT_EQ(count_of(kClsPick, 1, 0), 1);
    // A redraw of everything draws both, each on its window.
    device().instructions.clear();
    REDRAW();
    EXPECT_EQ(count_of(kClsPick, 1, 0), 2);
    EXPECT_GE(count_of(kClsDeviceWindow, 3, 1), 1);
}

TEST_F(Pick, PictureEndDrawsItOnTheDevice) {
    draw_items(5);
    // The device saw the record drawn (device begin, then the items).
    EXPECT_EQ(count_of(kClsPick, 1, 0), 1);
    EXPECT_GE(count_of(kClsText, kTxtCharacters), 1);
    EXPECT_GE(count_of(kClsColour, kColPixelRow), 1);
    // The points come back in window coordinates.
    bool found = false;
    for (const auto& w : device().instructions) {
        if (command_class(w[0]) == kClsPoint && command_sub_code(w[0]) == kPtDraw && w.size() >= 3 &&
            std::abs(std::bit_cast<float>(w[1]) - 0.3f) < 1e-3f && std::abs(std::bit_cast<float>(w[2]) - 0.1f) < 1e-3f) {
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(Pick, HighlightAndRedrawReachTheDevice) {
    draw_items(5);
    device().instructions.clear();
    HGHPIC(5, 1);
    EXPECT_EQ(count_of(kClsPick, 4, 1), 1);
    EXPECT_EQ(count_of(kClsPick, 4, 0), 1);
    EXPECT_EQ(count_of(kClsPick, 1, 0), 1);
    EXPECT_GE(count_of(kClsText, kTxtCharacters), 1);

    device().instructions.clear();
    REDRAW();
    EXPECT_EQ(count_of(kClsPick, 0), 1);      // the clear
    EXPECT_EQ(count_of(kClsPick, 1, 0), 1);   // one picture drawn again
    EXPECT_EQ(count_of(kClsAttribute, kAttrRedraw), 0);

    device().instructions.clear();
    RDRDWI(1);
    EXPECT_EQ(count_of(kClsPick, 1, 0), 1);
    EXPECT_EQ(count_of(kClsDeviceWindow, 3, 1), 1);

    // The background device is never selected in this system.
    device().instructions.clear();
    (void)quiet([] { BACDRW(); });
    EXPECT_EQ(error_record().error, 14);
    EXPECT_TRUE(device().instructions.empty());
}

TEST_F(Pick, DeletedPictureIsErasedAndNoLongerHit) {
    draw_items(5);
    pickable_picture(6, {{1, [] { line(0.1f, 0.3f, 0.3f, 0.3f); }}});
    device().instructions.clear();
    DELPIC(5);
    // A device that does not keep record positions: cleared and the rest
    // drawn again.
    EXPECT_EQ(count_of(kClsPick, 0), 1);
    EXPECT_EQ(count_of(kClsPick, 1, 0), 1);
    EXPECT_EQ(sample(0.2f, 0.1f), Names{});
    EXPECT_EQ(sample(0.2f, 0.3f), (Names{6, 1}));
}

TEST_F(Pick, LongPicturesGoOnInExtensionBlocks) {
    // More items than the first region holds: the picture moves on into an
    // extension block and every part is still hit.
    int small = 0;
    (void)quiet([&] { ALOBUF(600, 3000, 2, small); });
    BGNPIC(8);
    for (int i = 0; i < 200; ++i) {
        BGNNAM(i + 1);
        const float y = 0.1f + 0.004f * static_cast<float>(i);
        line(0.1f, y, 0.2f, y);
        ENDNAM();
    }
    ENDPIC();
    LPSPIC(8, 1);
    EXPECT_EQ(graphics_failure(), 0);
    std::vector<int> info(4, 0);
    DATBUF(info, 4);
    EXPECT_GE(info[3], 1);  // the picture did not fit the first block
    EXPECT_EQ(sample(0.15f, 0.1f, 0.001f, 0.001f), (Names{8, 1}));
    EXPECT_EQ(sample(0.15f, 0.1f + 0.004f * 199, 0.001f, 0.001f), (Names{8, 200}));
}

TEST_F(Pick, PolygonPartOutsideTheVertexRangeIsRefused) {
    struct Case {
        int first, count;
    };
    for (const Case c : {Case{0, 3}, Case{9999, 3}, Case{10001, 1}, Case{1, 62}, Case{-5, 2}}) {
        DriverInstruction& in = driver_instruction();
        in.status = 0;
        in.word(3) = c.first;
        in.word(4) = c.count;
        DRVPCK(kOpPickPolygon);
        EXPECT_EQ(in.status, 113) << c.first << " " << c.count;
    }
    DriverInstruction& in = driver_instruction();
    in.status = 0;
    in.word(3) = 9998;
    in.word(4) = 3;
    DRVPCK(kOpPickPolygon);
    EXPECT_EQ(in.status, 0);
}

TEST_F(Pick, BlockWithoutTrailerMarkerIsCode194) {
    draw_items(5);
    std::int32_t w[1] = {0};
    ASSERT_EQ(traw_copywords(buffer, 60000, w, kCopyToBlock), kBlockDone);
    (void)quiet([&] { (void)sample(0.2f, 0.1f); });
    EXPECT_EQ(graphics_failure(), 194);
}

}  // namespace
}  // namespace brx::graphics
