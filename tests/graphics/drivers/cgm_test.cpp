// The CGM driver: element encodings in the character, binary and
// clear-text encodings (a table of cases with the expected bytes), the
// metafile as the driver writes it, and the three encodings decoded to the
// same elements.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "graphics/drivers/internal/cgm.h"
#include "tests/graphics/drivers/cgm_decode.h"
#include "tests/graphics/drivers/plot_harness.h"

namespace brx::graphics {
namespace {

using namespace plot_test;

// Takes numbers rather than a literal because the binary cases are full of zero bytes, which would
// end a C string.
std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(static_cast<char>(b));
    return s;
}

// Each call has a writer of its own, so no state passes from one case or encoding to the next.
std::string encode(CgmEncoding e, const std::function<void(CgmWriter&)>& body) {
    CgmWriter w(e);
    body(w);
    return w.take();
}

// BODY runs once per encoding, and the three strings are what it must give, byte for byte. WHAT
// names the case when a comparison fails.
struct EncodingCase {
    const char* what;
    std::function<void(CgmWriter&)> body;
    std::string character;
    std::string binary;
    std::string clear;
};

TEST(CgmEncoding, ElementsInTheThreeEncodings) {
    const std::string esc = "\x1b";
    // The binary strings open with a zero word, then the header: 0x10, 0x22 is class 1, id 1,
    // length 2. The colour's header ends in 0xe3, id 7 with length 3, so a fourth byte pads it to
    // a whole word. In clear text the keyword stands behind one space, the records are indented
    // further and a line " ;" closes the element.
    const EncodingCase cases[] = {
        {"an integer", [](CgmWriter& w) { w.begin(1, 1); w.integer(1); w.end(); },
         "1 A\n", bytes({0, 0, 0x10, 0x22, 0, 1}), " MF_Version\n         1\n ;\n"},
        {"a negative integer with a top group of 16",
         [](CgmWriter& w) { w.begin(5, 2); w.integer(-16); w.end(); },
         "5!pP\n", bytes({0, 0, 0x50, 0x42, 0xff, 0xf0}), " LineType\n       -16\n ;\n"},
        {"the real 1.5 (the basic-format integer 98304)",
         [](CgmWriter& w) { w.begin(5, 3); w.real(1.5); w.end(); },
         "5\"c``@\n", bytes({0, 0, 0x50, 0x64, 0, 1, 0x80, 0}), " LineWidth\n        1.50000\n ;\n"},
        {"a negative real", [](CgmWriter& w) { w.begin(5, 15); w.real(-1.5); w.end(); },
         "56s``@\n", bytes({0, 0, 0x51, 0xe4, 0xff, 0xfe, 0x80, 0}), " CharHeight\n       -1.50000\n ;\n"},
        {"a string with a quote inside",
         [](CgmWriter& w) { w.begin(1, 2); w.string("a\"b"); w.end(); },
         "1!" + esc + "Xa\"b" + esc + "\\\n", bytes({0, 0, 0x10, 0x44, 3, 'a', '"', 'b'}),
         " MF_Desc\n    \"a\"\"b\"\n ;\n"},
        {"a colour", [](CgmWriter& w) { w.begin(2, 7); w.colour(0, 255, 128); w.end(); },
         "2&ZRRR\n", bytes({0, 0, 0x20, 0xe3, 0, 255, 128, 0}), " BackColr\n      0,255,128\n ;\n"},
        {"an enumerated value", [](CgmWriter& w) { w.begin(5, 22); w.enumerated(3, "HATCH"); w.end(); },
         "6!C\n", bytes({0, 0, 0x52, 0xc2, 0, 3}), " IntStyle\n    HATCH\n ;\n"},
        {"a LINE of 3 points (24 bytes: short form behind a zero word)",
         [](CgmWriter& w) {
             w.begin(4, 1);
             w.point(0.5, 0.25);
             w.point(0.5, 0.0);  // the character encoding's points after the first are differences
             w.point(0.0, 0.5);
             w.end();
         },
         " a``@`p`@a``@@@a``@\n",
         bytes({0, 0, 0x40, 0x38, 0, 0, 0x80, 0, 0, 0, 0x40, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0}),
         " Line\n    (    0.50000,    0.25000)\n    (    0.50000,    0.00000)\n    (    0.00000,    0.50000)\n ;\n"},
        {"a wide real widens its record",
         [](CgmWriter& w) { w.begin(5, 3); w.real(-32767.0); w.end(); },
         "5\"q\x7f\x7f~``@\n", bytes({0, 0, 0x50, 0x64, 0x80, 0x01, 0, 0}), " LineWidth\n    -32767.00000\n ;\n"},
    };
    // EXPECT and not ASSERT, so that one wrong encoding does not hide the results of the other
    // cases.
    for (const EncodingCase& c : cases) {
        EXPECT_EQ(encode(CgmEncoding::character, c.body), c.character) << c.what;
        EXPECT_EQ(encode(CgmEncoding::binary, c.body), c.binary) << c.what;
        EXPECT_EQ(encode(CgmEncoding::clear_text, c.body), c.clear) << c.what;
    }
}

TEST(CgmEncoding, BinaryLengthForms) {
    auto line = [](int points) {
        return encode(CgmEncoding::binary, [&](CgmWriter& w) {
            w.begin(4, 1);
            // A point is two reals of four bytes, so POINTS points make 8 * POINTS parameter
            // bytes.
            for (int i = 0; i < points; ++i) w.point(i, i);
            w.end();
        });
    };
    // 5 points are 40 bytes: the long form, no zero word in front.
    const std::string five = line(5);
    // Two bytes of header, two of length and 40 of parameters.
    ASSERT_EQ(five.size(), 44u);
    // 0x403f is class 4, id 1 with 31 in the length bits, the mark of the long form; 0x0028 is 40
    // with the continuation bit clear.
    EXPECT_EQ(five.substr(0, 4), bytes({0x40, 0x3f, 0x00, 0x28}));
    // An element of more than 32767 bytes goes in partitions.
    const std::string big = line(4200);
    // 4200 points are 33600 bytes, split into 32766 and 834, with a length word in front of each
    // part.
    ASSERT_EQ(big.size(), 2u + 2u + 32766u + 2u + 834u);
    // 0xfffe is the continuation bit plus 32766.
    EXPECT_EQ(big.substr(0, 4), bytes({0x40, 0x3f, 0xff, 0xfe}));
    // The second length word sits right behind the first part: 0x0342 is 834, and its clear top
    // bit makes it the last.
    EXPECT_EQ(big.substr(4 + 32766, 2), bytes({0x03, 0x42}));
    // A string of odd length pads its element with a zero byte.
    const std::string s = encode(CgmEncoding::binary, [](CgmWriter& w) { w.begin(0, 3); w.string("PICTURE   1"); w.end(); });
    // The eleven characters and their count byte make 12 parameter bytes, behind the zero word and
    // the header. 0x006c is class 0, id 3, length 12.
    EXPECT_EQ(s.size(), 2u + 2u + 12u);
    EXPECT_EQ(s.substr(2, 2), bytes({0x00, 0x6c}));
}

TEST(CgmEncoding, ClearTextKeywords) {
    // IDS and WANT run in parallel. The decoder finds clear-text elements through this same
    // keyword function, so a wrong spelling would pass the decoding tests; here it is compared
    // with fixed text.
    const std::pair<int, int> ids[] = {{0, 1}, {0, 3}, {1, 12}, {4, 1}, {4, 7}, {4, 15}, {5, 22}, {5, 34}, {5, 35}};
    const char* const want[] = {"Beg_MF", "BegPic", "BegMF_Defaults ;", "Line", "Polygon", "ArcCtr", "IntStyle", "ColrTable", "ASF"};
    for (std::size_t i = 0; i < std::size(ids); ++i) EXPECT_EQ(CgmWriter::keyword(ids[i].first, ids[i].second), want[i]);
}

// ---------------------------------------------------------------------------
// The driver
// ---------------------------------------------------------------------------

class Cgm : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }
    void TearDown() override {
        graphics_reset();
        drivers_reset();
    }
    // Open a CGM device in ENCODING (integer option 3) on a white background.
    void open(const std::string& file, int encoding, std::vector<int> more = {}) {
        // ENCODING goes to index 2, the third integer option.
        std::vector<int> ints{0, 0, encoding, 0, 0, 0, 0, 1};
        // A zero in MORE keeps the value set above, so MORE cannot set an option to 0. It may have
        // at most the eight entries of INTS.
        for (std::size_t i = 0; i < more.size(); ++i) ints[i] = more[i] != 0 ? more[i] : ints[i];
        open_device(kTypeCgm, file, ints);
        // A failed ASSERT leaves this helper but not the test that called it, which then runs on.
        ASSERT_EQ(graphics_failure(), 0);
    }
    std::vector<CgmElement> decode(const std::string& file, CgmCoding coding) {
        auto els = decode_cgm(test::read_file(file), coding);
        // ASSERT needs a function returning void, so a file that does not parse is reported with
        // EXPECT and gives an empty list. Tests that index into the result therefore check its
        // size first.
        EXPECT_TRUE(els.has_value()) << file;
        return els.value_or(std::vector<CgmElement>{});
    }
    test::TempDir dir;
};

// Reduces the elements to class and id, so that the order of a metafile can be compared without
// its parameters.
std::vector<std::pair<int, int>> ids_of(const std::vector<CgmElement>& els) {
    std::vector<std::pair<int, int>> out;
    for (const CgmElement& e : els) out.emplace_back(e.cls, e.id);
    return out;
}

TEST_F(Cgm, EncodingChosenByOptionThree) {
    // Options 1, 2 and 5 all give the character encoding, 3 the binary and 4 the clear text. START
    // is just the fixed beginning of the file, as a time stamp comes later in the same string. In
    // the binary one, 0x003d is class 0, id 1, length 29: the count byte 28 and its 28 characters.
    const struct {
        int option;
        std::string start;
    } cases[] = {
        {1, "0 \x1b\\\x1bXCGM "}, {5, "0 \x1b\\\x1bXCGM "}, {2, "0 \x1b\\\x1bXCGM "},
        {3, bytes({0, 0, 0, 0x3d, 28}) + "CGM "}, {4, " Beg_MF\n    \"CGM "},
    };
    for (const auto& c : cases) {
        const std::string file = dir.file("e" + std::to_string(c.option) + ".cgm");
        open(file, c.option);
        // The device is released before the file is read, so that what is compared is a closed
        // file.
        RLSDEV(kTypeCgm);
        EXPECT_EQ(test::read_file(file).substr(0, c.start.size()), c.start) << "option " << c.option;
    }
}

TEST_F(Cgm, FinalClearRightAfterOpenEndsPictureOneAndTheMetafile) {
    const std::string file = dir.file("empty.cgm");
    open(file, 3);
    ASSERT_EQ(send(kTypeCgm, attr(kAttrClear, kFinalClear)), kInstrDone);
    const auto els = decode(file, CgmCoding::binary);
    ASSERT_GE(els.size(), 4u);
    // Begin picture, background colour, begin picture body, colour table, end picture, end
    // metafile: a picture without any drawing, closed at once.
    const std::vector<std::pair<int, int>> tail{{0, 3}, {2, 7}, {0, 4}, {5, 34}, {0, 5}, {0, 2}};
    const auto ids = ids_of(els);
    ASSERT_GE(ids.size(), tail.size());
    EXPECT_EQ(std::vector(ids.end() - static_cast<std::ptrdiff_t>(tail.size()), ids.end()), tail);
    // Six from the end is the 0/3 element, the first of TAIL; the size check above makes this
    // index valid.
    EXPECT_EQ(els[els.size() - 6].params.at(0).text, "PICTURE   1");
    // Nothing more is written once the metafile has ended, not even at release.
    const std::string before = test::read_file(file);
    // The instruction is still answered as done, although the file must not grow.
    ASSERT_EQ(send(kTypeCgm, draw(0.5F, 0.5F)), kInstrDone);
    RLSDEV(kTypeCgm);
    EXPECT_EQ(test::read_file(file), before);
}

TEST_F(Cgm, ReleaseWithoutFinalClearStillEndsTheMetafile) {
    const std::string file = dir.file("cut.cgm");
    open(file, 4);
    send_all(kTypeCgm, {move(0.1F, 0.1F), draw(0.9F, 0.9F)});
    // Calls the driver's terminate operation directly, without a final clear before it. The line
    // drawn above must still come out ahead of the two end elements.
    DRVCGM(kOpTerminate);
    const auto els = decode(file, CgmCoding::clear_text);
    const auto ids = ids_of(els);
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(ids[ids.size() - 3], (std::pair{4, 1}));
    EXPECT_EQ(ids[ids.size() - 2], (std::pair{0, 5}));
    EXPECT_EQ(ids.back(), (std::pair{0, 2}));
}

TEST_F(Cgm, PolygonKeepsAllItsPoints) {
    const std::string file = dir.file("fill.cgm");
    open(file, 3);
    ASSERT_EQ(send(kTypeCgm, attr(kAttrPolygon, 1)), kInstrDone);
    ASSERT_EQ(send(kTypeCgm, move(0.5F, 0.5F)), kInstrDone);
    // The move gave the first vertex, so 129 draws bring the polygon to 130. That is more than the
    // 128 points at which the polyline test sees a line being split, and a split polygon would be
    // a different shape.
    for (int i = 1; i < 130; ++i) {
        const double a = 2.0 * 3.14159265 * i / 130.0;
        ASSERT_EQ(send(kTypeCgm, draw(static_cast<float>(0.5 + 0.4 * std::cos(a)), static_cast<float>(0.5 + 0.4 * std::sin(a)))),
                  kInstrDone);
    }
    ASSERT_EQ(send(kTypeCgm, attr(kAttrPolygon, 0)), kInstrDone);
    RLSDEV(kTypeCgm);
    const auto els = decode(file, CgmCoding::binary);
    int polygons = 0;
    for (const CgmElement& e : els) {
        if (e.cls != 4 || e.id != 7) continue;
        ++polygons;
        ASSERT_EQ(e.params.size(), 2u * 130u);  // the first vertex and the 129 drawn
        EXPECT_NEAR(e.params[0].number, 0.5, 1e-4);
        // Vertex 129, counted from 0, has its x at 2 * 129 = 258.
        EXPECT_NEAR(e.params[258].number, 0.5 + 0.4 * std::cos(2.0 * 3.14159265 * 129 / 130.0), 1e-4);
    }
    // One element in all: the polygon was neither split nor written twice.
    EXPECT_EQ(polygons, 1);
}

TEST_F(Cgm, PolylinePiecesJoinAtTheirEnds) {
    const std::string file = dir.file("long.cgm");
    open(file, 3);
    ASSERT_EQ(send(kTypeCgm, move(0.0F, 0.0F)), kInstrDone);
    for (int i = 1; i <= 300; ++i) ASSERT_EQ(send(kTypeCgm, draw(static_cast<float>(i) / 300.0F, static_cast<float>(i % 2) * 0.1F)), kInstrDone);
    RLSDEV(kTypeCgm);
    std::vector<std::vector<double>> lines;
    for (const CgmElement& e : decode(file, CgmCoding::binary)) {
        if (e.cls != 4 || e.id != 1) continue;
        lines.emplace_back();
        for (const CgmValue& v : e.params) lines.back().push_back(v.number);
    }
    // The move and 300 draws are 301 points. Two of them are written twice, as the end of one
    // piece and the start of the next, which gives 303 = 128 + 128 + 47.
    ASSERT_EQ(lines.size(), 3u);  // 128 + 128 + 47 points, 301 with the two joins
    // Two numbers per point: 128 points are 256 and 47 points are 94.
    EXPECT_EQ(lines[0].size(), 256u);
    EXPECT_EQ(lines[1].size(), 256u);
    EXPECT_EQ(lines[2].size(), 94u);
    for (std::size_t k = 1; k < lines.size(); ++k) {
        // A piece ends in x, y, so the x of its last point is the second number from the back.
        // Exact equality is right here, because the same point is written in both pieces.
        EXPECT_EQ(lines[k][0], lines[k - 1][lines[k - 1].size() - 2]);
        EXPECT_EQ(lines[k][1], lines[k - 1].back());
    }
}

TEST_F(Cgm, ClearTextDoublesQuotesOfText) {
    const std::string file = dir.file("text.cgm");
    open(file, 4);
    send_all(kTypeCgm, {geo(kGeoCharSize, {0.7F, 1.0F}), move(0.1F, 0.1F), second(0.5F, 0.1F), third(0.1F, 0.15F),
                        text("say \"hi\"")});
    RLSDEV(kTypeCgm);
    const std::string f = test::read_file(file);
    EXPECT_NE(f.find("\n Text\n"), std::string::npos);
    // The three quotes at the end are the doubled quote of the text and the closing one.
    EXPECT_NE(f.find("    \"say \"\"hi\"\"\"\n"), std::string::npos);
    bool found = false;
    for (const CgmElement& e : decode(file, CgmCoding::clear_text)) {
        if (e.cls == 4 && e.id == 4) {
            // The parameters of 4/4 are x, y, an enumerated value and the string, so the text has
            // index 3. The decoder has turned the doubled quotes back into single ones.
            EXPECT_EQ(e.params.at(3).text, "say \"hi\"");
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(Cgm, ColoursOfTheKernelOpenEveryPicture) {
    const std::string file = dir.file("colours.cgm");
    open(file, 3);
    // Colour 9 is set while the first picture is open, and the two clears then begin two more
    // pictures.
    send_all(kTypeCgm, {col(kColTable, {9, 10, 20, 30}), attr(kAttrClear, 0), attr(kAttrClear, 0)});
    RLSDEV(kTypeCgm);
    int tables = 0;
    for (const CgmElement& e : decode(file, CgmCoding::binary)) {
        // The start index is parameter 0. Tables that start elsewhere, such as a change of one
        // colour, are not the opening table of a picture and are left out.
        if (e.cls != 5 || e.id != 34 || e.params.at(0).number != 0) continue;
        ++tables;
        if (tables == 1) {
            EXPECT_EQ(e.params.size(), 1u + 8u);  // the first picture: the eight basic colours
        } else {
            // Setting colour 9 makes the table reach from 0 to 9: the start index and ten colours.
            // Colour n is parameter n + 1, so colour 9 is params[10].
            ASSERT_EQ(e.params.size(), 1u + 10u);
            EXPECT_EQ(e.params[10].rgb[0], 10);
            EXPECT_EQ(e.params[10].rgb[2], 30);
        }
    }
    // One table for the picture begun at opening and one for each of the two clears.
    EXPECT_EQ(tables, 3);
}

// A drawing that uses every kind of element the driver writes.
void draw_everything(int type) {
    // The instructions work in list order on shared state: a move sets the point from which a draw
    // goes on, and a polygon attribute other than 0 stays in force until the 0 that closes it. The
    // clear near the end begins the second picture that ThreeEncodingsDecodeToTheSameElements
    // counts. That test also looks for certain elements by id, so an instruction taken out here
    // can make it fail.
    send_all(type, {picture(1), col(kColTable, {8, 200, 100, 50}), attr(kAttrLineType, 3), attr(kAttrLineWidth, 200),
                    move(0.1F, 0.1F), draw(0.9F, 0.1F), draw(0.9F, 0.9F), col(kColIndex, {2}), draw(0.1F, 0.9F),
                    attr(kAttrLineType, 2), move(0.2F, 0.2F), draw(0.3F, 0.2F), attr(kAttrLineType, 1),
                    fillc(kFillInterior, 2), col(kColPattern, {3, 2, 2, 1, 0, 0, 1}),
                    attr(kAttrPolygon, 1), move(0.2F, 0.3F), draw(0.4F, 0.3F), draw(0.4F, 0.5F), draw(0.2F, 0.3F),
                    attr(kAttrPolygon, 0), attr(kAttrPolygon, 3), move(0.5F, 0.3F), draw(0.7F, 0.3F),
                    draw(0.7F, 0.5F), draw(0.5F, 0.3F), attr(kAttrPolygon, 0), attr(kAttrPolygon, 130),
                    move(0.5F, 0.6F), draw(0.7F, 0.6F), draw(0.7F, 0.8F), draw(0.5F, 0.6F), attr(kAttrPolygon, 0),
                    geo(6, {0.02F}), move(0.6F, 0.2F), attr(kAttrMarker, 4), third(0.3F, 0.7F), move(0.35F, 0.7F),
                    second(0.25F, 0.7F), attr(kAttrArc, 0), second(0.35F, 0.7F), move(0.35F, 0.7F),
                    attr(kAttrArc, 1), geo(kGeoCharSize, {0.6F, 0.9F}), move(0.1F, 0.95F), second(0.4F, 0.95F),
                    third(0.1F, 0.99F), text("Q\"uote\""), col(kColPixelRow, {10, 20, 1, 2, 3, 8}),
                    picture(0), attr(kAttrClear, 0), move(0.0F, 0.0F), draw(1.0F, 1.0F)});
}

TEST_F(Cgm, ThreeEncodingsDecodeToTheSameElements) {
    const CgmCoding codings[] = {CgmCoding::character, CgmCoding::binary, CgmCoding::clear_text};
    std::vector<std::vector<CgmElement>> decoded;
    // Options 2, 3 and 4 are the character, binary and clear-text encodings, in the order of
    // CODINGS, hence the index enc - 2.
    for (int enc = 2; enc <= 4; ++enc) {
        const std::string file = dir.file("all" + std::to_string(enc) + ".cgm");
        open(file, enc);
        draw_everything(kTypeCgm);
        RLSDEV(kTypeCgm);
        decoded.push_back(decode(file, codings[enc - 2]));
    }
    // Guards against a hollow pass: three files that failed to parse would give three empty, equal
    // lists.
    ASSERT_GT(decoded[0].size(), 40u);
    for (std::size_t k = 1; k < decoded.size(); ++k) {
        // This has to be an ASSERT: equal id lists mean equal lengths, which makes index i valid
        // in both lists below.
        ASSERT_EQ(ids_of(decoded[k]), ids_of(decoded[0])) << "encoding " << k + 2;
        for (std::size_t i = 0; i < decoded[0].size(); ++i) {
            const CgmElement& a = decoded[0][i];
            const CgmElement& b = decoded[k][i];
            const std::string where = "element " + std::to_string(i) + " (" + std::to_string(a.cls) + "/" + std::to_string(a.id) + ")";
            ASSERT_EQ(a.params.size(), b.params.size()) << where;
            if (a.cls == 0 && a.id == 1) continue;  // carries the time stamp
            for (std::size_t j = 0; j < a.params.size(); ++j) {
                const CgmValue& x = a.params[j];
                const CgmValue& y = b.params[j];
                ASSERT_EQ(x.kind, y.kind) << where;
                // The character encoding's line points add up their cut decimals.
                const double tolerance = (a.cls == 4 && a.id == 1) ? 2e-5 * static_cast<double>(j + 2) : 2e-5;
                EXPECT_NEAR(x.number, y.number, tolerance) << where << " parameter " << j;
                EXPECT_EQ(x.text, y.text) << where;
                for (int c = 0; c < 3; ++c) EXPECT_EQ(x.rgb[c], y.rgb[c]) << where;
            }
        }
    }
    // The drawing reached the file: two pictures with the elements asked for.
    const auto ids = ids_of(decoded[1]);
    for (const auto& want : std::vector<std::pair<int, int>>{{4, 7}, {4, 3}, {4, 12}, {4, 15}, {4, 4}, {4, 9}, {5, 32}}) {
        EXPECT_NE(std::find(ids.begin(), ids.end(), want), ids.end()) << want.first << "/" << want.second;
    }
    EXPECT_EQ(std::count(ids.begin(), ids.end(), std::pair{0, 3}), 2);
}

TEST_F(Cgm, FileThatCannotBeCreatedIsDeviceErrorAndOldFileKept) {
    const std::string kept = dir.file("kept.cgm");
    open(kept, 3);
    send_all(kTypeCgm, {move(0.1F, 0.1F), draw(0.9F, 0.9F)});
    RLSDEV(kTypeCgm);
    // Read before the failing open, so that a change made by it would show in the comparison
    // below.
    const std::string picture_file = test::read_file(kept);
    // A second device on a name in a folder that does not exist.
    const std::string out = quiet([&] { open_device(kTypeCgm, dir.file("no/such/folder/x.cgm"), {0, 0, 3}); });
    EXPECT_EQ(graphics_failure(), kErrDeviceUnusable);
    EXPECT_NE(out.find("TRAW ERROR"), std::string::npos);
    EXPECT_EQ(test::read_file(kept), picture_file);
    // A third on the same name as the first: the picture already written is kept as .bak.
    fresh();
    open(kept, 3);
    RLSDEV(kTypeCgm);
    EXPECT_EQ(test::read_file(kept + ".bak"), picture_file);
}

TEST_F(Cgm, FailedWriteAnswersStatusMinusOne) {
    const std::string file = dir.file("full.cgm");
    // The signal setting and the file size limit hold for a whole process, so this runs in a child
    // and the other tests keep theirs.
    const int code = test::exit_code_in_child([&] {
        // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
        // the write itself fail, and that is the case under test.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        open(file, 4);
        int status = 0;
        // Stops at the first status other than 0. The bound of 2000 pictures ends the loop if no
        // write is ever reported as failed.
        for (int i = 0; i < 2000 && status == 0; ++i) {
            status = send(kTypeCgm, move(0.1F, 0.1F + static_cast<float>(i) * 1e-4F));
            if (status == 0) status = send(kTypeCgm, draw(0.9F, 0.9F));
            if (status == 0) status = send(kTypeCgm, picture(0));  // ends the picture: the buffer goes out
        }
        // The exit code is 0 for the expected status alone; another error, or no error after 2000
        // rounds, gives 1.
        return status == kInstrWriteFailed ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace brx::graphics
