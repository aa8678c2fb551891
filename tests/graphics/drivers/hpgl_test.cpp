// The HP-GL pen plotter and HP-GL/2 drivers: the command strings that
// instruction words become (moves and draws, line types, pens, arcs,
// markers, polyline encoding, fills, pages), the plot file of direct mode,
// and the dialogue with a plotter on a pseudo-terminal: replies read from
// the plotter's port with a time limit, a plotter that never answers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "graphics/drivers/internal/hpgl.h"
#include "graphics/drivers/internal/hpgl2.h"
#include "tests/graphics/drivers/plot_harness.h"

namespace brx::graphics {
namespace {

using namespace plot_test;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The cases pin the parser's edges: leading blanks are skipped, the carriage return ends the last
// number, and an empty line gives an empty list. In "12x34,5" the rest of a field after a
// non-digit is dropped up to the comma, so 34 does not appear.
TEST(HpglReply, NumbersOfAReplyLine) {
    const struct {
        const char* line;
        std::vector<int> want;
    } cases[] = {
        {"100,200,1\r", {100, 200, 1}},
        {"-1000,-500,1000,500\r", {-1000, -500, 1000, 500}},
        {"  24\r", {24}},
        {"12x34,5", {12, 5}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(hpgl_reply_numbers(c.line), c.want) << c.line;
}

TEST(HpglMarkers, StrokeCodes) {
    EXPECT_EQ(hpgl_marker_strokes(1), (std::vector<int>{0, 96, 84, 64}));
    EXPECT_EQ(hpgl_marker_strokes(8), (std::vector<int>{16, 84, 2, 98, 0, 100, 4, 96}));  // types 3 and 4
    // A type past the last marker falls back to the strokes of type 0.
    EXPECT_EQ(hpgl_marker_strokes(9), hpgl_marker_strokes(0));
}

// The sign goes into the lowest bit (2v, or 2|v| + 1 below zero), then base-32 digits follow,
// lowest first: 63 + d for a digit with more to come, 95 + d for the last. 1000 becomes 2000 = 16
// + 30*32 + 1*1024, so the characters are 79, 93, 96, which is "O]`"; -1 becomes 3, so 98, "b".
TEST(Hpgl2Encoding, NumbersOfThePolylineEncoding) {
    const struct {
        long v;
        // Braces with two numbers fill the string with those two character codes, not with a count
        // and a fill character.
        std::string want;
    } cases[] = {
        {-1, "b"}, {0, "_"}, {16, {63, 96}}, {-16, {64, 96}}, {1000, "O]`"}, {15, "}"},
    };
    for (const auto& c : cases) {
        std::string s;
        hpgl2_encode(s, c.v);
        EXPECT_EQ(s, c.want) << c.v;
    }
}

class Plot : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }
    void TearDown() override {
        graphics_reset();
        drivers_reset();
    }
    // The device is released before the file is read, because the closing commands are written
    // only then.
    std::string release(int type) {
        RLSDEV(type);
        return test::read_file(file);
    }
    // Must stay declared before file, whose initializer calls it; members are initialized in
    // declaration order.
    test::TempDir dir;
    std::string file = dir.file("out.plt");
};

// --- HP-GL, direct mode (a plot file) ---

constexpr float kE7475 = 7721.0F;  // the plotter units of the shorter side, A4 on a 7475

// The bound of 0.4 s lies below a single 500 ms wait, so even one wait slipping into direct mode
// fails the test.
TEST_F(Plot, DirectModeWritesTheOpenSequenceWithoutWaiting) {
    const auto t0 = Clock::now();
    open_device(kTypeHpgl04, file, {0, 0, 1, 4});
    EXPECT_LT(seconds_since(t0), 0.4);  // no waits of 500 ms
    ASSERT_EQ(graphics_failure(), 0);
    const std::string f = release(kTypeHpgl04);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(f.rfind("\x1b.(\x1b.I30;;17:\x1b.N;19;:\x1b.M;0;10:DFDT\x07VS;", 0), 0u) << f;
    EXPECT_EQ(f.substr(f.size() - 3), "\x1b.)");
}

TEST_F(Plot, MoveAndDrawsBecomeAbsoluteThenRelativePoints) {
    open_device(kTypeHpgl04, file, {0, 0, 1, 4});
    // With this window one picture unit is one plotter unit, so the coordinates below can be read
    // directly in the expected strings: move(50, 50) gives PR50,50.
    send_all(kTypeHpgl04, {window(kE7475, kE7475 / 2, kE7475, kE7475 / 2), picture(1), move(50, 50), draw(60, 60),
                           picture(0), picture(2), move(100, 200), draw(110, 200), draw(110, 210), draw(100, 210)});
    const std::string f = release(kTypeHpgl04);
    // The first picture changes the pen (after a move to the origin) and writes the line type.
    EXPECT_NE(f.find("PA0,0SP1PR50,50LTPDPR10,10PU;"), std::string::npos) << f;
    // The second picture starts from an absolute point; the three draws are then differences
    // joined under one PR: (110,200) is 10,0, (110,210) is 0,10 and (100,210) is -10,0.
    EXPECT_NE(f.find("PU;PA100,200PDPR10,0,0,10,-10,0"), std::string::npos) << f;
}

// Larger numbers combine a pattern and a length: 23 ends in 3 and so uses LT1 like line type 3,
// with the tens as its length, 2. On the 04 type 113 gives length 11 the same way, while on the 80
// type the hundred shows up as the negative pattern and 13 leaves length 1. Line type 2 is a bare
// LT, so the 0.1 step follows it directly: 0.1 x 7721 = 772.
TEST_F(Plot, LineTypes) {
    const struct {
        int type_code;
        int line_type;
        const char* want;
    } cases[] = {
        {kTypeHpgl04, 1, "LTPD"},          {kTypeHpgl04, 2, "LTPR772,772PD"},          {kTypeHpgl04, 3, "LT1,.812PD"},
        {kTypeHpgl04, 4, "LT2,1.623PD"},   {kTypeHpgl04, 5, "LT5,3.246PD"},   {kTypeHpgl04, 6, "LT3,1.623PD"},
        {kTypeHpgl04, 7, "LT4,3.246PD"},   {kTypeHpgl04, 8, "LT6,3.246PD"},   {kTypeHpgl04, 9, "LTPD"},
        {kTypeHpgl04, 23, "LT1,2PD"},      {kTypeHpgl80, 113, "LT-1,1PD"},    {kTypeHpgl04, 113, "LT1,11PD"},
    };
    for (const auto& c : cases) {
        // SetUp runs once for the whole test, so each further case has to renew the state itself
        // before it opens the device again.
        fresh();
        open_device(c.type_code, file, {0, 0, 1, 4});
        send_all(c.type_code, {picture(1), attr(kAttrLineType, c.line_type), move(0.1F, 0.1F), draw(0.2F, 0.2F)});
        const std::string f = release(c.type_code);
        EXPECT_NE(f.find(c.want), std::string::npos) << c.line_type << ": " << f;
    }
}

// From (60,60) the pen goes back by -60,-60, is changed, and travels to the new start. The second
// change falls between two draws, so after SP1 the pen must return by 80,80 to where the line
// broke off before drawing on to (90,90).
TEST_F(Plot, PenChangeMovesToTheOriginFirst) {
    open_device(kTypeHpgl04, file, {0, 0, 1, 4});
    send_all(kTypeHpgl04, {window(kE7475, kE7475 / 2, kE7475, kE7475 / 2), picture(1), move(50, 50), draw(60, 60),
                           col(kColIndex, {3}), move(70, 70), draw(80, 80), col(kColIndex, {9}), draw(90, 90)});
    const std::string f = release(kTypeHpgl04);
    EXPECT_NE(f.find("PUPR-60,-60SP3PR70,70PDPR10,10"), std::string::npos) << f;
    EXPECT_NE(f.find("PUPR-80,-80SP1PR80,80PDPR10,10"), std::string::npos) << f;  // 9 pens beyond 6: pen 1
}

// The arc runs from (300,100) about the centre (200,100) to (200,200). That is a quarter turn
// counter-clockwise, 90 degrees, or the remaining 270 degrees the other way, written as a negative
// angle.
TEST_F(Plot, ArcsAsArcCommands) {
    const struct {
        int direction;
        const char* want;
    } cases[] = {{0, "AA200,100,90.0,5.0"}, {1, "AA200,100,-270.0,5.0"}};
    for (const auto& c : cases) {
        fresh();
        open_device(kTypeHpgl04, file, {0, 0, 1, 4});
        send_all(kTypeHpgl04, {window(kE7475, kE7475 / 2, kE7475, kE7475 / 2), picture(1), third(200, 100),
                               second(200, 200), move(300, 100), attr(kAttrArc, c.direction)});
        const std::string f = release(kTypeHpgl04);
        // The pen has to be down at the start point before AA, which draws from the current
        // position.
        EXPECT_NE(f.find(std::string("SP1PR300,100LTPD") + c.want), std::string::npos) << f;
    }
}

// The strokes are relative: from the marker's centre to the lower left corner with the pen up,
// then 76 = 4 x 19 to the right, up to the apex and back. The three drawn steps add up to zero,
// which closes the outline.
TEST_F(Plot, MarkersOfOldPlottersAreStrokes) {
    open_device(kTypeHpgl04, file, {0, 0, 1, 4});
    send_all(kTypeHpgl04, {window(kE7475, kE7475 / 2, kE7475, kE7475 / 2), picture(1), geo(6, {0.01F}), move(500, 500),
                           draw(500, 500), attr(kAttrMarker, 1)});
    const std::string f = release(kTypeHpgl04);
    // Size 0.01 x 7721 = 77 units: h = 38, step 19; a triangle.
    EXPECT_NE(f.find("PUPR-38,-38PDPR76,0,-38,76,-38,-76PU"), std::string::npos) << f;
}

// The baseline from (100,100) to (500,100) is the vector 400,0, sent as the direction 127,0. The
// label ends with the character 7 that DT named as terminator when the device was opened.
TEST_F(Plot, TextIsALabel) {
    open_device(kTypeHpgl04, file, {0, 0, 1, 4});
    send_all(kTypeHpgl04, {window(kE7475, kE7475 / 2, kE7475, kE7475 / 2), picture(1), geo(kGeoCharSize, {0.7F, 1.0F}),
                           move(100, 100), second(500, 100), third(100, 200), text("AB")});
    const std::string f = release(kTypeHpgl04);
    EXPECT_NE(f.find("CS32PR100,100SI.335,.25DI127,0LBAB\x07"), std::string::npos) << f;
}

// --- HP-GL, dialogue mode: a plotter on a pseudo-terminal ---

// A plotter on the far side of a pseudo-terminal: it answers the requests
// the driver sends (output status, digitised point, hard-clip limits) as
// long as it is told to.
class FakePlotter {
public:
    // Each failing step returns early and leaves the reader thread unstarted, which is what ok()
    // reports. The thread starts last, when the descriptors and the port's mode are in place.
    FakePlotter() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        path_ = ptsname(master_);
        // The port in raw mode, kept open so that the mode stays.
        slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        if (slave_ < 0 || tcgetattr(slave_, &t) != 0) return;
        // Without raw mode the terminal would echo the replies back to the plotter's side, where
        // they would count as received commands, and would translate the carriage returns that end
        // them.
        cfmakeraw(&t);
        (void)tcsetattr(slave_, TCSANOW, &t);
        reader_ = std::thread([this] { run(); });
    }
    // The thread uses master_, so it is stopped and joined before the descriptors are closed.
    // Descriptors still at -1 were never opened and are skipped.
    ~FakePlotter() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    bool ok() const { return reader_.joinable(); }
    const std::string& path() const { return path_; }
    // Turned off, the plotter still records and consumes requests; it just sends nothing back.
    void answer(bool on) { answering_ = on; }
    // What the plotter received, once nothing more has come for 100 ms.
    std::string received() {
        std::string now = snapshot();
        // The limit of 40 rounds, about 4 s, keeps a driver that never stops sending from hanging
        // the test. The result is everything since the start, not just what is new.
        for (int i = 0; i < 40; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::string later = snapshot();
            if (later == now) break;
            now = std::move(later);
        }
        return now;
    }

private:
    // Returns a copy made under the lock, since the reader thread may append at any moment.
    std::string snapshot() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    // The negation uses the result of write; a cast to void alone does not quiet the unused-result
    // warning of some compilers.
    void reply(const std::string& s) { (void)!::write(master_, s.data(), s.size()); }
    void run() {
        std::string pending;
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            // The short timeout lets the loop notice stop_ within about 20 ms when nothing
            // arrives.
            if (::poll(&p, 1, 20) <= 0) continue;
            char buf[256];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) continue;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.append(buf, static_cast<std::size_t>(n));
            }
            pending.append(buf, static_cast<std::size_t>(n));
            // One read may bring several requests or only part of one. Each pass answers the
            // request that stands earliest in the text, so "OD;OS;" is answered in that order
            // although the table lists OS first.
            for (;;) {
                const struct {
                    const char* request;
                    const char* answer;
                } table[] = {{"OS;", "4\r\n"}, {"OD;", "100,200,1\r\n"}, {"OH;", "0,0,10870,7600\r\n"},
                             {"\x1b.O", "8\r\n"}, {"\x1b.L", "1024\r\n"}};
                // npos is the largest value of its type, so a request that was not found never
                // passes the "less than" test below.
                std::size_t best = std::string::npos;
                const char* answer = nullptr;
                std::size_t length = 0;
                for (const auto& r : table) {
                    const std::size_t at = pending.find(r.request);
                    if (at < best) {
                        best = at;
                        answer = r.answer;
                        length = std::char_traits<char>::length(r.request);
                    }
                }
                // No complete request is left; an unfinished one such as "O" stays in pending
                // until the next read completes it.
                if (best == std::string::npos) break;
                pending.erase(0, best + length);
                if (answering_) reply(answer);
            }
        }
    }
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::thread reader_;
    // The flags are set by the test's thread and read by the reader thread, hence atomic.
    std::atomic<bool> stop_{false};
    std::atomic<bool> answering_{true};
    // Guards received_, which both threads use; pending is local to the reader and needs no lock.
    std::mutex mutex_;
    std::string received_;
};

TEST_F(Plot, PlotterThatNeverAnswersFailsWithinTheTimeLimit) {
    FakePlotter plotter;
    ASSERT_TRUE(plotter.ok());
    plotter.answer(false);
    const auto t0 = Clock::now();
    // With a reply limit of 0.3 s the expected time is about 3 x 0.5 + 0.3 = 1.8 s, well inside
    // the bound below. The output is captured for the check of the error message.
    const std::string out = quiet([&] { open_device(kTypeHpgl80, plotter.path(), {}, {0.3F}); });
    // Three waits of 500 ms in the open dialogue, then one reply not coming.
    EXPECT_LT(seconds_since(t0), 3.0);
    EXPECT_EQ(graphics_failure(), kErrDeviceUnusable);
    EXPECT_NE(out.find("TRAW ERROR"), std::string::npos);
    // The request did reach the plotter, so the failure comes from the missing reply and not from
    // a port that could not be used.
    EXPECT_NE(plotter.received().find("\x1b.L"), std::string::npos);
}

TEST_F(Plot, DialogueReadsTheLimitsFromThePort) {
    FakePlotter plotter;
    ASSERT_TRUE(plotter.ok());
    open_device(kTypeHpgl80, plotter.path(), {}, {2.0F});
    ASSERT_EQ(graphics_failure(), 0);
    // The limits 10870 x 7600 came back: the drawing area's sides and one unit.
    (void)control(kTypeHpgl80, kCtlDescribe, 0, {1, 6, 81});
    // Lengths are in units of the shorter side, 7600, so the longer side is 10870 / 7600, about
    // 1.43.
    EXPECT_FLOAT_EQ(driver_instruction().transfer_real(1), 10870.0F / 7600.0F);
    EXPECT_FLOAT_EQ(driver_instruction().transfer_real(5), 1.0F / 7600.0F);
    // A digitised point through the event wait and the data fetch.
    driver_instruction().word(1) = 513;
    const DriverControl wait = control(kTypeHpgl80, kCtlEventWait, 1, {1, 0, 0, 0});
    EXPECT_EQ(wait.arg(2), 1);
    (void)control(kTypeHpgl80, kCtlFetch, 513, {1, 1, 2, 81});
    // The plotter answered "100,200,1": the third number arrives as the integer, the first two as
    // the point, scaled by the same 7600 as the limits.
    EXPECT_EQ(driver_instruction().word(1), 1);
    EXPECT_FLOAT_EQ(driver_instruction().transfer_real(1), 100.0F / 7600.0F);
    EXPECT_FLOAT_EQ(driver_instruction().transfer_real(2), 200.0F / 7600.0F);
    RLSDEV(kTypeHpgl80);
    const std::string sent = plotter.received();
    EXPECT_NE(sent.find("DFAP7CA5DT\x07VS;CV0;\x1b.L"), std::string::npos);
    EXPECT_NE(sent.find("OH;"), std::string::npos);
    EXPECT_NE(sent.find("DP;"), std::string::npos);
}

TEST_F(Plot, HandInsertedPenOfThe7470) {
    FakePlotter plotter;
    ASSERT_TRUE(plotter.ok());
    open_device(kTypeHpgl09, plotter.path(), {}, {2.0F});
    ASSERT_EQ(graphics_failure(), 0);
    send_all(kTypeHpgl09, {picture(1), col(kColIndex, {3}), move(0.1F, 0.1F), draw(0.2F, 0.2F)});
    const std::string after_three = plotter.received();
    // Old plotters begin with a change of paper, the operator being waited
    // for; then "SP" without a digit puts the pen away and the operator is
    // waited for again.
    EXPECT_EQ(after_three.find("PA0,0DP;OS;OD;PR0,3820SPDP;"), after_three.find("PA0,0DP;")) << after_three;
    const std::size_t sp = after_three.find("PR0,3820SPDP;");
    // This also covers the comparison above, which would hold with both strings missing, as npos
    // equals npos.
    ASSERT_NE(sp, std::string::npos) << after_three;
    EXPECT_NE(after_three.find("DP;", sp), std::string::npos);
    EXPECT_NE(after_three.find("OD;", sp), std::string::npos);
    send_all(kTypeHpgl09, {col(kColIndex, {1}), move(0.3F, 0.3F), draw(0.4F, 0.4F)});
    RLSDEV(kTypeHpgl09);
    // received() returns the whole stream from the start, so the offset sp found in the earlier
    // text is still valid here.
    const std::string all = plotter.received();
    // The next change waits for the operator again, then takes pen 1.
    const std::size_t again = all.find("DP;", all.find("OD;", sp) + 3);
    // The search began 3 characters after the "OD;" of the previous wait, the length of that
    // request, so this "DP;" belongs to the second pen change.
    ASSERT_NE(again, std::string::npos) << all;
    EXPECT_NE(all.find("SP1", again), std::string::npos) << all;
}

// --- HP-GL/2 ---

constexpr float kP2 = 7800.0F;  // the shorter side of the default paper area

TEST_F(Plot, Hpgl2OpenSequences) {
    const struct {
        std::vector<int> options;
        // In the first case the literal is split after "\x1b" because E is a hexadecimal digit and
        // would otherwise be taken into the escape.
        std::string start;
    } cases[] = {
        {{0, 0, 0, 0, 1}, "\x1b" "E\x1b&l26a1o1h0E\x1b*p0x0Y\x1b*c8121x5710y0T\x1b%0BINNP256TR0AC;DT\x07PC0,255,255,255PC1,0,0,0PC2,255,0,0"},
        {{0, 1, 1, 0, 2}, "INNP8;DT\x07"},
        {{0, 0, 1, 0, 0, 0, 0, 1}, "INRO90;IP;TR0AC;DT\x07"},
    };
    for (const auto& c : cases) {
        fresh();
        open_device(kTypeHpgl2, file, c.options);
        ASSERT_EQ(graphics_failure(), 0);
        const std::string f = release(kTypeHpgl2);
        EXPECT_EQ(f.substr(0, c.start.size()), c.start);
    }
}

// At 40 units per millimetre 210 x 297 mm is 8400 x 11880 units; the area is 600 units smaller
// each way, 7800 x 11280. The last value is the shorter side in metres, 7800 / 40000 = 0.195.
TEST_F(Plot, Hpgl2PaperAreaFromOptions) {
    open_device(kTypeHpgl2, file, {0, 0, 1, 0, 0, 210, 297});
    (void)control(kTypeHpgl2, kCtlDescribe, 0, {1, 6, 81});
    const DriverInstruction& in = driver_instruction();
    EXPECT_FLOAT_EQ(in.transfer_real(1), 1.0F);                // 7800 units
    EXPECT_FLOAT_EQ(in.transfer_real(2), 11280.0F / 7800.0F);  // 11280 units
    EXPECT_FLOAT_EQ(in.transfer_real(4), 7800.0F / 40000.0F);
}

TEST_F(Plot, Hpgl2FirstDrawAbsoluteThenPolylineEncoded) {
    open_device(kTypeHpgl2, file, {0, 0, 1, 0, 1});
    send_all(kTypeHpgl2, {window(kP2, kP2 / 2, kP2, kP2 / 2), picture(1), move(100, 100), draw(200, 100),
                          draw(199, 116), move(300, 300), draw(316, 284), picture(0)});
    const std::string f = release(kTypeHpgl2);
    // After the 7 come coordinate differences: "Ge_" is 100,0 and "b?`" is -1,16. "<" lifts the
    // pen for the next pair only, "IeOj" = 101,184; the zero pair "__" then sets it down there
    // before "?`@`" draws 16,-16.
    EXPECT_NE(f.find("SP1LTPW.2PA100,100PE7Ge_b?`<IeOj__?`@`;PU;"), std::string::npos) << f;
}

TEST_F(Plot, Hpgl2FillsInPolygonMode) {
    open_device(kTypeHpgl2, file, {0, 0, 1, 0, 1});
    send_all(kTypeHpgl2, {window(kP2, kP2 / 2, kP2, kP2 / 2), picture(1), col(kColIndex, {2}), attr(kAttrPolygon, 1),
                          move(100, 100), draw(200, 100), draw(200, 200), draw(100, 100), attr(kAttrPolygon, 0)});
    const std::string f = release(kTypeHpgl2);
    // PM opens the polygon at the current point, PM2 ends it and FP fills it, so the outline must
    // lie between them. The sides are "Ge_" = 100,0, "_Ge" = 0,100 and "HeHe" = -100,-100, back to
    // the start.
    EXPECT_NE(f.find("SP2LTPW.2FT1PA100,100PMPE7Ge__GeHeHe;PM2FP"), std::string::npos) << f;
}

TEST_F(Plot, Hpgl2MonochromeModeWritesNoColoursAndNoFills) {
    open_device(kTypeHpgl2, file, {0, 0, 1, 0, 2});
    send_all(kTypeHpgl2, {picture(1), col(kColTable, {2, 10, 20, 30}), attr(kAttrPolygon, 1), move(0.1F, 0.1F),
                          draw(0.2F, 0.1F), draw(0.1F, 0.2F), draw(0.1F, 0.1F), attr(kAttrPolygon, 0)});
    const std::string f = release(kTypeHpgl2);
    // The picture sends a colour table entry and a polygon on purpose, so that each of these
    // commands would have had a cause to appear.
    for (const char* absent : {"TR0AC", "PC", "FT", "PM", "FP"}) EXPECT_EQ(f.find(absent), std::string::npos) << absent;
    EXPECT_NE(f.find("PE7"), std::string::npos);  // the outline is drawn
}

TEST_F(Plot, Hpgl2PagesAndTheEnd) {
    open_device(kTypeHpgl2, file, {0, 0, 1, 0, 1});
    send_all(kTypeHpgl2, {window(kP2, kP2 / 2, kP2, kP2 / 2), picture(1), move(100, 100), draw(200, 100),
                          attr(kAttrClear, 0), move(100, 100), draw(200, 100)});
    // The driver is called directly instead of through RLSDEV, so the release() helper does not
    // fit and the file is read on its own.
    DRVHP2(kOpTerminate);  // released without the final clear: the end is written all the same
    const std::string f = test::read_file(file);
    EXPECT_NE(f.find(";PUPA0,0;PG;\r\n"), std::string::npos) << f;
    // Unlike the page change in the middle, the end puts the pen away with SP before the last PG.
    EXPECT_TRUE(f.ends_with(";PUPA0,0;SPPG;\r\n")) << f;
}

}  // namespace
}  // namespace brx::graphics
