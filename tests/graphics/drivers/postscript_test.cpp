// The PostScript/EPS driver: number forms, the prolog, the page geometry by
// paper code and options, the document's frame and bounding box, and the
// drawing text of paths, fills, dots and text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/drivers/internal/postscript.h"
#include "tests/graphics/drivers/plot_harness.h"

namespace brx::graphics {
namespace {

using namespace plot_test;

// Both writers end a number with one space, so tokens can follow one another directly. The second
// argument is a maximum of decimals, not a fixed count: 12.0 gives "12 ", with no ".0". Halves
// round away from zero, as 0.25 gives 0.3 and 0.0005 with three decimals gives 0.001. A negative
// value that rounds to nothing keeps its sign, so -0.04 is "-0 ".
TEST(PostScriptNumbers, Forms) {
    const struct {
        double v;
        int d;
        const char* want;
    } reals[] = {
        {12.0, 1, "12 "},      {0.25, 1, "0.3 "},   {0.04, 1, "0 "},     {-2.5, 1, "-2.5 "},
        {1.5, 2, "1.5 "},      {2.613, 3, "2.613 "}, {0.0005, 3, "0.001 "}, {85.766, 2, "85.77 "},
        {1234567.8, 1, "1234567.8 "},  // whole: no digit of the integer part is cut
        {-0.04, 1, "-0 "},
    };
    for (const auto& c : reals) {
        std::string s;
        ps_real(s, c.v, c.d);
        EXPECT_EQ(s, c.want) << c.v << " with " << c.d;
    }
    const struct {
        long long v;
        const char* want;
    } integers[] = {{0, "0 "}, {-42, "-42 "}, {1234567, "1234567 "}, {9876543210LL, "9876543210 "}};
    for (const auto& c : integers) {
        std::string s;
        ps_integer(s, c.v);
        EXPECT_EQ(s, c.want);
    }
}

TEST(PostScriptProlog, GreyAndColourDifferOnlyInTheColourProcedures) {
    PostScriptPrologSettings s;
    const auto grey = postscript_prolog(s);
    s.colour = true;
    const auto colour = postscript_prolog(s);
    // Index of the first line that begins with the given text, or the number of lines when there
    // is none. Two failed searches in lists of equal length would therefore compare equal, which
    // is why a bound check goes with the comparison.
    auto at = [](const std::vector<std::string>& l, std::string_view start) {
        return static_cast<std::size_t>(
            std::find_if(l.begin(), l.end(), [&](const std::string& x) { return x.rfind(start, 0) == 0; }) - l.begin());
    };
    // Before the colour operator, between it and the pattern strings, and
    // from the image frame procedures to the image rows: the same lines.
    ASSERT_EQ(at(grey, "/Gv{"), at(colour, "/RGB{"));
    const std::size_t op = at(grey, "/Gv{");
    ASSERT_LT(op, grey.size());
    EXPECT_TRUE(std::equal(grey.begin(), grey.begin() + static_cast<std::ptrdiff_t>(op), colour.begin()));
    EXPECT_EQ(colour[op], "/RGB{setrgbcolor}def");
    const std::size_t urp = at(grey, "/Urp");
    ASSERT_EQ(urp, at(colour, "/Urp"));
    // The three-iterator form takes the length from the grey range alone. The equal /Urp indexes
    // checked just before make sure the colour range is as long.
    EXPECT_TRUE(std::equal(grey.begin() + static_cast<std::ptrdiff_t>(op) + 1, grey.begin() + static_cast<std::ptrdiff_t>(urp),
                           colour.begin() + static_cast<std::ptrdiff_t>(op) + 1));
    // The two indexes are taken separately and not compared, so the lines between /Urp and /PxS
    // may differ in number between the two prologs.
    const std::size_t pxs_g = at(grey, "/PxS");
    const std::size_t pxs_c = at(colour, "/PxS");
    ASSERT_LT(pxs_g, grey.size());
    ASSERT_LT(pxs_c, colour.size());
    // From /PxS: three lines alike, the two row procedures apart, the rest alike.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(grey[pxs_g + i], colour[pxs_c + i]);
    EXPECT_NE(grey[pxs_g + 3], colour[pxs_c + 3]);
    EXPECT_NE(grey[pxs_g + 4], colour[pxs_c + 4]);
    // With both ends given, std::equal compares lengths too, so an extra or lost line at the end
    // of either prolog fails here.
    EXPECT_TRUE(std::equal(grey.begin() + static_cast<std::ptrdiff_t>(pxs_g) + 5, grey.end(),
                           colour.begin() + static_cast<std::ptrdiff_t>(pxs_c) + 5, colour.end()));
    EXPECT_EQ(grey.back(), "%%EndProlog");
    // The encoding vector: 25 lines, the one of /quoteleft as the driver breaks it.
    const std::size_t enc = at(grey, "/ISO-Latin-1");
    // Offsets count from the line that opens the vector, so 7 is its eighth line and 24 its last.
    // The two spaces after /q belong to the expected text.
    EXPECT_EQ(grey[enc + 7], "/quoteleft /a /b /c /d /e /f /g /h /i /j /k /l /m /n /o /p /q  /r /s /t");
    EXPECT_EQ(grey[enc + 24], "/thorn /ydieresis ] def");
}

// Tests open the device, map coordinates to 1/300 inch with device_window(), send instruction
// words straight to the driver, then close the file and search its text. open() must come before
// device_window(), which needs the page size that open() stores.
class PostScript : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }
    // Runs before the members are destroyed, so the kernel and drivers are reset while the
    // temporary folder still exists.
    void TearDown() override {
        graphics_reset();
        drivers_reset();
    }
    // Open on FILE with integer options; device coordinates equal to the
    // kernel's for the instructions that follow (a window P wide).
    void open(std::vector<int> ints = {}) {
        open_device(kTypePostScript, file, ints);
        ASSERT_EQ(graphics_failure(), 0);
        // The answer arrives in the shared instruction record, not in the control record returned
        // here, so it has to be read before another instruction overwrites it.
        const DriverControl c = control(kTypePostScript, kCtlDescribe, 0, {1, 6, 81});
        (void)c;
        // Metres to 1/300 inch: a side of 0.254 m is 10 inches and gives 3000.
        shorter_ = static_cast<float>(driver_instruction().transfer_real(4) / 0.0254F * 300.0F);
    }
    // Width and height P centred on P/2 make the window run from 0 to P both ways. One unit is
    // then 1/300 inch, and a point sent as 100, 100 appears in the file as "100 100".
    void device_window() {
        const float p = p_of();
        ASSERT_EQ(send(kTypePostScript, window(p, p / 2, p, p / 2)), kInstrDone);
    }
    // P, the shorter side in 1/300 inch.
    float p_of() const { return std::round(shorter_); }
    // Releasing the device is what completes the document with its last page end and trailer, so
    // nothing more can be sent after this call.
    std::string close_and_read() {
        RLSDEV(kTypePostScript);
        return test::read_file(file);
    }
    // The drawing text between "PgSta" and "PgEnd" of page 1.
    static std::string body_of(const std::string& doc) {
        // The newline in the search text passes over the definition "/PgSta{" in the prolog and
        // finds the call on page 1. The page's first settings end in "SmL\n", and the 4 added
        // below skips those characters.
        const std::size_t a = doc.find("SmL\n", doc.find("PgSta\n"));
        const std::size_t b = doc.find("PgEnd\n");
        return doc.substr(a + 4, b - a - 4);
    }
    // Has to stay declared before the file name, whose initialiser uses it: members are
    // initialised in the order of declaration.
    test::TempDir dir;
    std::string file = dir.file("out.ps");
    float shorter_ = 0.0F;
};

TEST_F(PostScript, PageGeometryByPaperCodeAndOptions) {
    const struct {
        std::vector<int> options;
        int w, h;  // printable area in points
        const char* pgsta;
    } cases[] = {
        {{}, 791, 555, "/PgSta{/trag save def 20 816 translate -90 rotate"},  // A4 landscape
        {{0, 0, 0, 1}, 555, 791, "/PgSta{/trag save def 20 25 translate"},    // A4 portrait
        {{0, 0, 0, 2}, 1140, 801, "/PgSta{/trag save def 20 1165 translate -90 rotate"},  // A3 landscape
        {{0, 0, 0, 3}, 801, 1140, "/PgSta{/trag save def 20 25 translate"},   // A3 portrait: 297 x 420 mm
        {{0, 0, 0, 7}, 791, 555, "/PgSta{/trag save def 20 816 translate -90 rotate"},  // beyond 3: code 0
        {{0, 0, 0, 1, 0, 100, 50}, 243, 91, "/PgSta{/trag save def 20 25 translate"},
        {{0, 0, 0, 1, 0, 0, 0, 10, 5}, 539, 813, "/PgSta{/trag save def 28 14 translate"},
    };
    for (const auto& c : cases) {
        fresh();
        open(c.options);
        DriverInstruction& in = driver_instruction();
        const float shorter = static_cast<float>(std::min(c.w, c.h));
        (void)control(kTypePostScript, kCtlDescribe, 0, {1, 6, 81});
        // The sides are reported relative to the shorter one: A4 landscape gives 791/555, about
        // 1.425, and 1.
        EXPECT_FLOAT_EQ(in.transfer_real(1), static_cast<float>(c.w) / shorter);
        EXPECT_FLOAT_EQ(in.transfer_real(2), static_cast<float>(c.h) / shorter);
        EXPECT_FLOAT_EQ(in.transfer_real(3), 10000.0F);
        const std::string doc = close_and_read();
        // The added newline ties the match to the end of the line, so a portrait page with a
        // rotation after "translate" would fail.
        EXPECT_NE(doc.find(std::string(c.pgsta) + "\n"), std::string::npos) << c.pgsta;
    }
}

TEST_F(PostScript, DocumentFrame) {
    open();
    // A clear starts a new page even though nothing was drawn, hence the second %%Page and the
    // count of 2 in the trailer.
    ASSERT_EQ(send(kTypePostScript, attr(kAttrClear, 0)), kInstrDone);
    const std::string doc = close_and_read();
    // Searching backwards from position 0 can match only at the very start of the file. The text
    // stops before the date, which changes from run to run.
    EXPECT_EQ(doc.rfind("%!PS-Adobe-2.0 EPSF-1.2\n%%Title: TRAW-F PostScript file\n%%Creator: KARVO(TRAW-F)\n%%CreationDate: ", 0), 0u);
    EXPECT_NE(doc.find("\n%%For: ?\n%%Pages: (atend)\n%%BoundingBox: (atend)\n%%EndComments\nsave/Tr$Ps exch def"), std::string::npos);
    EXPECT_NE(doc.find("%%EndProlog\n%%Page: ? 1 \nPgSta\n0 SlC 0 SlJ 2.613 SmL\n"), std::string::npos);
    EXPECT_NE(doc.find("PgEnd\n%%Page: ? 2 \nPgSta\n"), std::string::npos);
    // Nothing drawn: a valid, empty bounding box.
    EXPECT_NE(doc.find("PgEnd\n%%Trailer\nTr$End Tr$Ps restore\n%%BoundingBox: 0 0 0 0 \n%%Pages: 2 \n"), std::string::npos);
    EXPECT_NE(doc.find("showpage"), std::string::npos);
}

TEST_F(PostScript, NoShowpageForEmbedding) {
    open({0, 1});
    EXPECT_EQ(close_and_read().find("showpage"), std::string::npos);
}

// The box is in points on the unrotated sheet, with 1 added to the upper corner. Portrait: x 100
// to 300 is 24 to 72 points, plus the margin of 20 gives 44 to 92, written 44 and 93. Landscape
// turns the axes: x becomes 20 plus the drawn y, 68 to 116, and y becomes 816 less the drawn x,
// 744 to 792.
TEST_F(PostScript, BoundingBoxCoversWhatWasDrawn) {
    const struct {
        std::vector<int> options;
        const char* box;
    } cases[] = {
        {{0, 0, 0, 1}, "%%BoundingBox: 44 73 93 122 \n"},
        {{}, "%%BoundingBox: 68 744 117 793 \n"},
    };
    for (const auto& c : cases) {
        fresh();
        open(c.options);
        device_window();
        send_all(kTypePostScript, {picture(1), move(100, 200), draw(300, 400), picture(0)});
        EXPECT_NE(close_and_read().find(c.box), std::string::npos) << c.box;
    }
}

TEST_F(PostScript, FillStartsAtItsSecondVertex) {
    open();
    device_window();
    send_all(kTypePostScript, {picture(1), attr(kAttrPolygon, 1), move(100, 100), draw(300, 100), draw(300, 200),
                               draw(100, 200), draw(100, 100), attr(kAttrPolygon, 0)});
    // The path starts at 300 100 and its steps are written last first: (0,-100), (-200,0),
    // (0,100), then their count 3. The first step thus lies nearest the top of the PostScript
    // stack.
    EXPECT_NE(body_of(close_and_read()).find("300 100 TrS\n1 0 -100 -200 0 0 100 3 TrP\n"), std::string::npos);
}

TEST_F(PostScript, FillOfTwoPointsWritesNothing) {
    open();
    device_window();
    send_all(kTypePostScript, {picture(1)});
    const std::string before = test::read_file(file);
    send_all(kTypePostScript, {attr(kAttrPolygon, 1), move(100, 100), draw(300, 100), draw(100, 100), attr(kAttrPolygon, 0)});
    const std::string body = body_of(close_and_read());
    // "Tr" begins the path operators TrS, TrV, TrP and Tr2 alike. The body stops before "PgEnd",
    // so the Tr$End of the trailer cannot match.
    EXPECT_EQ(body.find("Tr"), std::string::npos) << body;
    (void)before;
}

TEST_F(PostScript, ShortSolidLineIsDrawnAsWideAsTheLine) {
    open();
    device_window();
    send_all(kTypePostScript, {picture(1), move(100, 100), draw(100.04F, 100), picture(0)});
    // The line is 0.04 long and 1.5 wide, so it is lengthened to 1.5 about its place: from 99.3 to
    // 100.8 along x.
    EXPECT_NE(body_of(close_and_read()).find("1.5 SlW\n99.3 100 TrS\n1 1.5 0 1 TrV\n"), std::string::npos);
}

TEST_F(PostScript, LongLineGoesInBatchesOfAHundredPoints) {
    open();
    device_window();
    send_all(kTypePostScript, {picture(1), move(10, 10)});
    // One move and 250 draws make 251 points, or 250 steps. A batch of a hundred points holds 99
    // steps, and its last point is where the next batch goes on: 99 + 99 + 52 = 250.
    for (int i = 1; i <= 250; ++i) ASSERT_EQ(send(kTypePostScript, draw(10.0F + static_cast<float>(i), static_cast<float>(10 + i % 2))), kInstrDone);
    send_all(kTypePostScript, {picture(0)});
    const std::string body = body_of(close_and_read());
    std::vector<std::size_t> ends;
    for (std::size_t at = body.find("TrV"); at != std::string::npos; at = body.find("TrV", at + 1)) ends.push_back(at);
    ASSERT_EQ(ends.size(), 3u) << body;
    // A second TrS would start a new path at each batch. The later batches continue from the
    // current point instead, so the line stays in one piece.
    EXPECT_EQ(std::count(body.begin(), body.end(), 'S'), 2);  // one TrS (and SlW)
    EXPECT_EQ(body.find("TrE"), std::string::npos);
    // The counts of the batches, and the stroke flag: 0, 0, then 1.
    EXPECT_NE(body.find("99 TrV"), std::string::npos);
    EXPECT_NE(body.find("52 TrV"), std::string::npos);
    // Skips "TrV\n" to the first number of the next batch, its stroke flag: 0 while the path goes
    // on, 1 on the batch that ends it.
    const std::size_t second_start = ends[0] + 4;
    EXPECT_EQ(body.substr(second_start, 2), "0 ");
    EXPECT_EQ(body.substr(ends[1] + 4, 2), "1 ");
}

TEST_F(PostScript, DotLinesAreZeroLengthStrokesWithRoundCaps) {
    open();
    device_window();
    send_all(kTypePostScript, {picture(1), attr(kAttrLineType, 2), move(10, 10), draw(20, 10), draw(30, 10), picture(0)});
    const std::string body = body_of(close_and_read());
    EXPECT_NE(body.find("1 SlC\n"), std::string::npos);
    // Two steps of (10,0) and their count. Unlike TrV, Tr2 has no stroke flag in front. The round
    // caps matter because PostScript paints nothing for a zero-length stroke with butt caps.
    EXPECT_NE(body.find("10 10 TrS\n10 0 10 0 2 Tr2\n"), std::string::npos) << body;
}

TEST_F(PostScript, EveryPathKeepsTheLineTypeItWasDrawnWith) {
    // A path still pending when the line type changes is written with the
    // type it was drawn with, before the new type's settings: dots stay
    // dots (Tr2 after round caps), a solid line stays solid (TrV, caps back).
    const struct {
        int first, then;
        const char* want;
    } cases[] = {
        {2, 1, "1 SlC\n10 10 TrS\n10 0 10 0 2 Tr2\n0 SlC\n30 20 TrS\n1 10 0 1 TrV\n"},
        {1, 2, "10 10 TrS\n1 10 0 10 0 2 TrV\n1 SlC\n30 20 TrS\n10 0 1 Tr2\n"},
        {3, 2, "3 30 Ldef\n10 10 TrS\n1 10 0 10 0 2 TrV\n1 SlC\nLt1\n30 20 TrS\n10 0 1 Tr2\n"},
    };
    for (const auto& c : cases) {
        fresh();
        open();
        device_window();
        send_all(kTypePostScript, {picture(1), attr(kAttrLineType, c.first), move(10, 10), draw(20, 10), draw(30, 10),
                                   attr(kAttrLineType, c.then), move(30, 20), draw(40, 20), picture(0)});
        // Each expected text is matched as one unbroken run, so the order of path and settings is
        // tested as well as their presence. In the third case Lt1 also drops the dash pattern left
        // by type 3.
        const std::string body = body_of(close_and_read());
        EXPECT_NE(body.find(c.want), std::string::npos) << c.first << " then " << c.then << ":\n" << body;
    }
}

TEST_F(PostScript, DashesByLineTypeAndDashSize) {
    open();
    device_window();
    // The operand of fill sub-code 3 is the dash size in tenths: 20 doubles the length from 30 to
    // 60, and 0 brings back size 1. No line is drawn, so the settings are written as the
    // attributes change.
    send_all(kTypePostScript, {picture(1), attr(kAttrLineType, 3), fillc(3, 20), attr(kAttrLineType, 6),
                               attr(kAttrLineType, 2), attr(kAttrLineType, 1), fillc(3, 0), attr(kAttrLineType, 7)});
    const std::string body = body_of(close_and_read());
    // Type 3 with size 1, again with size 2, type 6 (written as 4 with half
    // the length), dots (round caps), solid again (the cap back, no dash),
    // then type 7 with size 1.
    EXPECT_NE(body.find("3 30 Ldef\n3 60 Ldef\n4 30 Ldef\n1 SlC\nLt1\n0 SlC\n7 30 Ldef\n"), std::string::npos) << body;
}

TEST_F(PostScript, TextProcedureByWidthRatio) {
    const struct {
        float ratio;
        const char* want;
    } cases[] = {
        {0.7F, "/Courier /GfA 0 Cfont\n[171.53 0 0 85.76 0 0] 0 Sfont\n(ABC) 0 100 100 GtX\n"},
        {0.6F, "/Courier /GfA 0 Cfont\n[147.03 0 0 85.76 0 0] 0 Sfont\n14.92 (ABC) 0 100 100 GaX\n"},
    };
    for (const auto& c : cases) {
        fresh();
        open();
        device_window();
        // The three points give the start, the end of the base line and the height. Both cases use
        // the same points, so the font height stays 85.76 while its width follows the ratio:
        // 171.53 * 0.6 / 0.7 = 147.03.
        send_all(kTypePostScript, {picture(1), geo(kGeoCharSize, {c.ratio, 1.0F}), move(100, 100), second(400, 100),
                                   third(100, 150), text("ABC")});
        EXPECT_NE(body_of(close_and_read()).find(c.want), std::string::npos) << c.want;
    }
}

TEST_F(PostScript, NarrowTextWritesOnlyTheFont) {
    open();
    device_window();
    // The base line is one unit long for three characters, against 300 in the test above. The font
    // is still selected, but the string is left out.
    send_all(kTypePostScript, {picture(1), geo(kGeoCharSize, {0.7F, 1.0F}), move(100, 100), second(101, 100),
                               third(100, 150), text("ABC")});
    const std::string body = body_of(close_and_read());
    EXPECT_NE(body.find("/Courier /GfA 0 Cfont\n"), std::string::npos);
    EXPECT_EQ(body.find("(ABC)"), std::string::npos);
}

TEST_F(PostScript, NationalCharactersOfLanguageFour) {
    const struct {
        int font;
        // The file holds a backslash and three octal digits: 304 is 196, the A with diaeresis in
        // ISO Latin-1. Font 18 leaves the bracket as it is under the same character set.
        const char* want;
    } cases[] = {{0, "(a\\304b)"}, {18, "(a[b)"}};
    for (const auto& c : cases) {
        fresh();
        open();
        device_window();
        send_all(kTypePostScript, {picture(1), attr(kAttrCharSet, 4), attr(kAttrFont, c.font),
                                   geo(kGeoCharSize, {0.7F, 1.0F}), move(100, 100), second(400, 100), third(100, 150),
                                   text("a[b")});
        EXPECT_NE(body_of(close_and_read()).find(c.want), std::string::npos) << c.want;
    }
}

TEST_F(PostScript, FileThatCannotBeCreatedIsDeviceError) {
    file = dir.file("missing/out.ps");
    // Calls open_device() directly, because the fixture's open() asserts that no failure occurred.
    // The capture keeps the kernel's report for the check below.
    const std::string out = quiet([&] { open_device(kTypePostScript, file); });
    EXPECT_EQ(graphics_failure(), kErrDeviceUnusable);
    EXPECT_NE(out.find("TRAW ERROR"), std::string::npos);
}

TEST_F(PostScript, FatalErrorEndsTheDocument) {
    open();
    BGNPIC(1);
    LINE(0.1F, 0.1F, 0);
    LINE(0.9F, 0.9F, 1);
    // An identifier beyond 9999 is a fatal error: the package shuts down,
    // which ends the picture and the document.
    (void)quiet([] { NITDEV(12345); });
    EXPECT_NE(graphics_failure(), 0);
    // Read without releasing the device: the shutdown itself must have written the pending line,
    // the page end and the trailer.
    const std::string doc = test::read_file(file);
    EXPECT_NE(doc.find("TrV\nPgEnd\n%%Trailer\n"), std::string::npos);
    EXPECT_EQ(doc.find("%%BoundingBox: 0 0 0 0"), std::string::npos);
}

TEST_F(PostScript, CallOutOfOrderLosesNothing) {
    open();
    BGNPIC(1);
    LINE(0.1F, 0.1F, 0);
    LINE(0.9F, 0.9F, 1);
    ENDPIC();
    // Drawing with no picture open is a warning (error 8); the picture
    // already written stays as it is and the document ends whole.
    const std::string out = quiet([] { LINE(0.5F, 0.5F, 1); });
    EXPECT_NE(out.find("TRAW ERROR"), std::string::npos);
    // The warning is reported but not recorded as a failure, so the device can still be released
    // normally.
    EXPECT_EQ(graphics_failure(), 0);
    const std::string doc = close_and_read();
    EXPECT_NE(doc.find("TrV\n"), std::string::npos);
    EXPECT_NE(doc.find("%%Trailer\n"), std::string::npos);
}

}  // namespace
}  // namespace brx::graphics
