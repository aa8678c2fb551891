// The accounts of READ and WRITE PATRAN and INTERGRAPH against a count of
// what each put in its output: the census a WRITE keeps as it puts each
// card counts packets by what they are; a READ's and a WRITE's carried figures
// equal the census of the superelement and of the file, for models of
// every kind of item; named components go out and come back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/patran/internal/census.h"
#include "services/account.h"
#include "services/services.h"
#include "tests/convert/patran/patran_fixture.h"

namespace brx::patran::test {
namespace {

// The census of neutral file TEXT as the writer's put routine keeps it: each
// header card and each data card handed over as it would be put.
OutputCensus census_of(const std::string& text, int kind) {
    NeutralCensus census(kind);
    std::size_t at = 0;
    int cards = 0;  // data cards still due to the packet
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view card(text.data() + at, end - at);
        at = end + 1;
        if (cards > 0) {
            census.card(card);
            --cards;
            continue;
        }
        layout::Header h;
        EXPECT_TRUE(layout::read_header(card, h)) << card;
        census.header(h);
        cards = h.it() == layout::kLastPacketType ? 0 : std::max(h.kc(), 0);
    }
    return census.settle();
}

std::string i8(std::initializer_list<int> v) {
    std::string c;
    for (int x : v) layout::put_int(c, x);
    return c;
}

class PatranCensus : public PatranAccountedTest {
protected:
    // TEXT read with its account opened as the READ command opens it; the
    // account's verdict (the census was set against it at the end of the
    // READ).
    AccountVerdict read_accounted(const std::string& text, const ReadSettings& s, int& status) {
        census_lines(open_account(s.kind == kPatranKind ? "READ PATRAN" : "READ INTERGRAPH", kHarmless), s.kind, true);
        status = read_text(text, s);
        return current_account().verdict();
    }
    // The current superelement written as KIND with its account, the file's
    // census set against it as the write ends; the account's verdict.
    AccountVerdict write_accounted(int kind, std::string& text, int& status) {
        census_lines(open_account(kind == kPatranKind ? "WRITE PATRAN" : "WRITE INTERGRAPH", kHarmless), kind, false);
        WriteSettings ws;
        ws.kind = kind;
        if (kind == kIntergraphKind) ws.point_mass_start = 0;
        status = write_text(text, ws);  // the census rides the write: set against the account there
        return current_account().verdict();
    }
    std::string account_text() {
        std::string t;
        for (const std::string& l : current_account().lines()) t += l + "\n";
        return t;
    }
};

// Packets by what they are: a PATRAN point mass (configuration 13) is an
// element and a property of its own, packet 93 a line or a surface load
// by its first column, the end packet its header alone; a packet the
// writer never writes is a card no account carries.
TEST_F(PatranCensus, TheCensusCountsPacketsByWhatTheyAre) {
    Neutral n;
    n.title("t").summary(2, 2).node(1, 0, 0, 0).node(2, 1, 0, 0);
    n.header(2, 1, 2, 2).card(element_card(2, 1, 7)).ints({1, 2, 0, 0});
    n.header(2, 10001, 2, 2).card(element_card(2, 13, 8)).ints({2, 2});
    n.material(1, 1, std::vector<double>(96, 0.0));
    n.header(4, 7, 1, 1, 2, 2, 1, 2).reals({0, 0.1});
    n.header(4, 8, 0, 1, 2, 2, 13, 3).reals({0, 8, 3});
    n.header(5, 3, 1, 4).reals({0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
    n.header(6, 1, 1, 3).card("00111100011000000 0").reals({1, 2, 3, 4, 5, 6});
    n.header(7, 1, 1, 2).card(i8({0}) + "100000").reals({5});
    n.header(8, 1, 1, 2).card(i8({0}) + "100000").reals({0});
    n.header(11, 1, 1, 1, 1).reals({20});
    n.header(21, 1, 2, 2).card("ALL").ints({5, 1});
    n.header(47, 1, 0, 1).card("x");
    const OutputCensus c = census_of(n.end().text(), kPatranKind);
    struct Want {
        AccountKind kind;
        const char* label;
        long long count;
    };
    const Want want[] = {
        {AccountKind::kNodes, "", 2},
        {AccountKind::kElements, "", 1},
        {AccountKind::kElements, "point masses (BNMASS)", 1},
        {AccountKind::kMaterials, "MISOSEL", 1},
        {AccountKind::kProperties, "", 1},
        {AccountKind::kProperties, "point masses (BNMASS)", 1},
        {AccountKind::kCards, "coordinate frames (BNTRCOS)", 1},
        {AccountKind::kLoads, "beam line loads (BELOAD1)", 1},
        {AccountKind::kLoads, "node forces (BNLOAD)", 1},
        {AccountKind::kLoads, "node displacements (BNDISPL)", 1},
        {AccountKind::kLoads, "element temperatures (BEISTE)", 1},
        {AccountKind::kSets, "named components (GSETMEMB)", 1},
        {AccountKind::kSets, "members", 1},
        {AccountKind::kCards, "packet 47", 1},
    };
    for (const Want& w : want) EXPECT_EQ(c.count(w.kind, w.label), w.count) << w.label;
    EXPECT_EQ(c.total(AccountKind::kLoads), 4);

    // Intergraph: packet 93 by its load type.
    Neutral g;
    g.title("t").summary(1, 0).node(1, 0, 0, 0);
    g.header(93, 1, 1, 3).card("000000").card("X").reals({1, 1, 0, 0});
    g.header(93, 1, 1, 3).card("000000").card("Y").reals({1, 1, 0, 0});
    g.header(93, 2, 1, 3).card("100000").card("LOC").reals({1, 1, 1, 1});
    g.header(92, 0, 1, 2).reals({1, 1, 1, 0, 0}).reals({0, 0, 0, 0});
    const OutputCensus ci = census_of(g.end().text(), kIntergraphKind);
    EXPECT_EQ(ci.count(AccountKind::kLoads, "beam line loads (BELOAD1)"), 2);
    EXPECT_EQ(ci.count(AccountKind::kLoads, "surface loads (BEUSLO)"), 1);
    EXPECT_EQ(ci.count(AccountKind::kProperties, "node masses (BNMASS)"), 1);
}

// What the packets of a neutral file name, one small hand-made file a
// reference kind, counted by the census: each reference that does not
// resolve is an unresolved line of the census, named by its first item; a
// file whose references all resolve has none. A reference to a kind of
// item the file holds none of names nothing: a bar naming a property in a
// file of no property packet is unresolved too (before, it was passed).
TEST_F(PatranCensus, TheCensusFindsEveryReferenceThatDoesNotResolve) {
    // Nodes 1-4; bar 1 of property 7, quadrilateral 2 of property 8;
    // material 1; property 7 a bar's, 8 a shell's, both of material 1; a
    // force on node 1 and a temperature of element 2; then MORE.
    const auto patran = [](const std::string& more) {
        Neutral n;
        n.title("refs").summary(4, 2);
        n.node(1, 0, 0, 0).node(2, 1, 0, 0).node(3, 1, 1, 0).node(4, 0, 1, 0);
        n.header(2, 1, 2, 2).card(element_card(2, 1, 7)).ints({1, 2, 0, 0});
        n.header(2, 2, 4, 2).card(element_card(4, 0, 8)).ints({1, 2, 3, 4});
        n.material(1, 1, std::vector<double>(96, 0.0));
        n.header(4, 7, 1, 1, 2, 2, 1, 2).reals({0, 0.1});
        n.header(4, 8, 1, 1, 4, 4, 0, 2).reals({0, 0.02});
        n.header(7, 1, 1, 2).card(i8({0}) + "100000").reals({5});
        n.header(11, 2, 1, 1, 1).reals({20});
        return n.text() + more + Neutral().end().text();
    };
    // The Intergraph file of nodes 1-2 and bar 1 without property, then MORE.
    const auto intergraph = [](const std::string& more) {
        Neutral n;
        n.title("refs").summary(2, 1).node(1, 0, 0, 0).node(2, 1, 0, 0);
        n.header(2, 1, 2, 2).card(element_card(2, 1, 0)).ints({1, 2, 0, 0});
        return n.text() + more + Neutral().end().text();
    };
    const auto bar = [](int id, int pid) {
        return Neutral().header(2, id, 2, 2).card(element_card(2, 1, pid)).ints({3, 4, 0, 0}).text();
    };
    const auto beam_property = [](int pid, int material, int config = 1) {
        return Neutral().header(4, pid, material, 1, 2, 2, config, 2).reals({0, 0.1}).text();
    };
    struct Case {
        const char* what;
        int kind;
        std::string text;
        std::vector<std::string> unresolved;  // "kind, label: reason (the first: what)"
    };
    const Case cases[] = {
        {"PATRAN: every reference resolves", kPatranKind, patran(""), {}},
        {"an element's property not written",
         kPatranKind,
         patran(bar(3, 9)),
         {"elements, section references: names a section that was not written (the first: element 3 names "
          "section 9)"}},
        {"a bar given a shell's property",
         kPatranKind,
         patran(bar(3, 8)),
         {"elements, section references: names a section that does not fit it (the first: element 3 names "
          "section 8 (shell where bar is needed))"}},
        {"a property's material not written",
         kPatranKind,
         patran(bar(3, 9) + beam_property(9, 5)),
         {"properties, material references: names a material that was not written (the first: section 9 names "
          "material 5)"}},
        {"a beam property of material 0",
         kPatranKind,
         patran(bar(3, 9) + beam_property(9, 0)),
         {"properties, material references: names a material that was not written (the first: section 9 names "
          "material 0)"}},
        {"a point mass's property holds its values itself",
         kPatranKind,
         patran(bar(3, 9) + beam_property(9, 0, 13)),
         {}},
        {"a force on a node not written",
         kPatranKind,
         patran(Neutral().header(7, 6, 1, 2).card(i8({0}) + "100000").reals({5}).text()),
         {"loads, node references: names a node that was not written (the first: load 1 names node 6)"}},
        {"a displacement on a node not written",
         kPatranKind,
         patran(Neutral().header(8, 6, 2, 2).card(i8({0}) + "100000").reals({0}).text()),
         {"loads, node references: names a node that was not written (the first: load 2 names node 6)"}},
        {"a temperature of an element not written",
         kPatranKind,
         patran(Neutral().header(11, 6, 1, 1, 1).reals({20}).text()),
         {"loads, element references: names an element that was not written (the first: load 1 names element 6)"}},
        {"a distributed load on an element not written",
         kPatranKind,
         patran(Neutral().header(6, 6, 1, 3).card("00111100011000000 0").reals({1, 2, 3, 4, 5, 6}).text()),
         {"loads, element references: names an element that was not written (the first: load 1 names element 6)"}},
        {"an element number written twice",
         kPatranKind,
         patran(bar(2, 7)),
         {"elements, element numbers: is written twice under one number (the first: element 2 is written twice)"}},
        {"a node number written twice",
         kPatranKind,
         patran(Neutral().node(3, 5, 5, 5).text()),
         {"nodes, node numbers: is written twice under one number (the first: node 3 is written twice)"}},
        {"an element number a 4-byte real does not hold",
         kPatranKind,
         patran(bar(16777217, 7)),
         {"elements, element numbers: has a number a 4-byte real does not hold exactly (the first: element "
          "16777217 lies outside 1 to 16777216)"}},
        {"the largest element number a 4-byte real holds", kPatranKind, patran(bar(16777216, 7)), {}},
        {"a bar naming a property in a file of no property packet",
         kIntergraphKind,
         intergraph(bar(3, 9)),
         {"elements, section references: names a section that was not written (the first: element 3 names "
          "section 9)"}},
        {"Intergraph: a line load and a node mass on what was written",
         kIntergraphKind,
         intergraph(Neutral().header(93, 1, 1, 3).card("000000").card("X").reals({1, 1, 0, 0}).text() +
                    Neutral().header(92, 0, 2, 2).reals({1, 1, 1, 0, 0}).reals({0, 0, 0, 0}).text()),
         {}},
        {"Intergraph: a line load on an element not written",
         kIntergraphKind,
         intergraph(Neutral().header(93, 6, 1, 3).card("000000").card("X").reals({1, 1, 0, 0}).text()),
         {"loads, element references: names an element that was not written (the first: load 1 names element 6)"}},
        {"Intergraph: a node mass on a node not written",
         kIntergraphKind,
         intergraph(Neutral().header(92, 0, 6, 2).reals({1, 1, 1, 0, 0}).reals({0, 0, 0, 0}).text()),
         {"loads, node references: names a node that was not written (the first: load 0 names node 6)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OutputCensus census = census_of(c.text, c.kind);
        std::vector<std::string> got;
        for (const OutputCensus::Unresolved& u : census.unresolved_references())
            got.push_back(std::string(account_kind_name(u.kind)) + ", " + u.label + ": " + u.reason + " (the first: " +
                          u.first + ")");
        EXPECT_EQ(got, c.unresolved);
    }
}

// Eight nodes at the corners of a unit cube, the first four in cylindrical
// frame 9 about the z axis; a shell, a hexahedron, two beams and a spring;
// a pipe section (GPIPE with its GBEAMG) for both beams, one of which has
// an end released (two PATRAN properties of the one section), a general
// beam no element uses, a shell thickness, a spring and a solid; an
// isotropic and an anisotropic material; a constraint with a term of 0; a
// named component with a patch among its members.
Neutral everything() {
    Neutral n;
    n.title("everything").summary(8, 5);
    const double xy[4][2] = {{1, 0}, {2, 0}, {2, 1}, {1, 1}};
    for (int k = 0; k < 8; ++k) n.node(k + 1, xy[k % 4][0], xy[k % 4][1], k < 4 ? 0 : 1, "000000", 6, k < 4 ? 9 : 0);
    n.header(5, 9, 2, 4).reals({0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
    n.header(2, 1, 4, 2).card(element_card(4, 0, 30)).ints({1, 2, 3, 4});
    n.header(2, 2, 8, 2).card(element_card(8, 0, 40)).ints({1, 2, 3, 4, 5, 6, 7, 8});
    n.header(2, 3, 2, 2).card(element_card(2, 1, 20, std::array<double, 3>{0, 0, 5})).ints({5, 6, 0, 0});
    n.header(2, 4, 2, 2).card(element_card(2, 1, 20, std::array<double, 3>{0, 0, 5})).ints({6, 7, 0, 1});
    n.header(2, 5, 2, 2).card(element_card(2, 11, 50)).ints({7, 8, 0, 0});
    std::vector<double> iso(96, 0.0), ani(96, 0.0);  // an isotropic and an anisotropic material
    iso[1] = 7850;
    iso[26] = 2.1e5;
    iso[29] = 0.3;
    ani[1] = 1600;
    for (int k = 36; k < 57; ++k) ani[static_cast<std::size_t>(k)] = 100.0 * k;
    n.material(1, 1, iso).material(2, 2, ani);
    n.header(4, 30, 2, 1, 4, 4, 0, 2).reals({0, 0.02});
    n.header(4, 40, 1, 1, 8, 8, 0, 2).reals({0, 0});
    n.header(4, 20, 1, 2, 2, 2, 1, 7).reals({0, 1, 0, 0.2, 0.01, 1, 1});  // a pipe
    n.header(4, 22, 1, 1, 2, 2, 0, 4).reals({0, 0.01, 2e-5, 3e-5});       // used by no element
    n.header(4, 50, 0, 2, 2, 2, 11, 6).reals({0, 0, 3, 10, 20, 30});
    n.header(14, 1, 0, 3, 2)
        .card("a")
        .card(i8({5, 1}) + " 0.000000000E+00")
        .card(i8({6, 1}) + " 0.100000000E+01" + i8({7, 1}) + " 0.000000000E+00");
    n.header(21, 1, 8, 2).card("SOME").ints({5, 1, 5, 2, 3, 7, 8, 1});
    return n;
}

ReadSettings loads_settings() {
    ReadSettings s;
    // PATRAN load case 1 as NORMAL and again as TEMPERATURE; 2 as GRAVITY.
    s.mapping.entry[1] = {
        .karvo_case = 1, .interpretation = interp::kNormal, .surface = 2, .reals = {1, 1, 1}, .next = 1001};
    s.mapping.entry[1001] = {.karvo_case = 2, .interpretation = interp::kTemperature};
    s.mapping.entry[2] = {
        .karvo_case = 3, .interpretation = interp::kGravity, .transformation = -1, .reals = {0, 0, -9.81f}};
    s.mapping.highest = 2;
    return s;
}

// Loads of every kind the reader makes: a node force and displacement, an
// element temperature and node temperatures (taken by the TEMPERATURE use
// of their load case, nothing to carry for its NORMAL use), a face
// pressure on the shell and a line load on the beam (the other way round),
// and the gravity of load case 2.
std::string with_loads() {
    Neutral l;
    l.header(6, 1, 1, 2).card("10100100011110000 0").reals({5});
    l.header(6, 3, 1, 2).card("01010000011000000 0").reals({2});
    l.header(7, 5, 1, 2).card(i8({0}) + "001000").reals({-1});
    l.header(8, 8, 1, 2).card(i8({0}) + "100000").reals({0.01});
    l.header(10, 5, 1, 1).reals({40});
    l.header(10, 6, 1, 1).reals({50});
    l.header(11, 2, 1, 1).reals({20});
    return everything().text() + l.text();
}

// Two READs in one process, each in a data store started afresh as a fuzz
// run starts one per input: the first reads three nodes of a file whose
// summary declares elements it never gives (its account fails the run);
// the second, one node and a beam property, comes to its census with the
// data store's write count where the first left it. Its census counts its
// own records. Before, it took the first READ's counts kept for that write
// count: "nodes: carried 1, written 3", "properties: carried 1, written 0".
TEST_F(PatranCensus, AReadCountsItsOwnRecordsWhateverReadBefore) {
    const auto file = [](bool first) {
        Neutral n;
        n.title("ROAD MODEL").summary(3, 2);
        n.node(1, 0, 0, 0, "111111");
        if (first) {
            n.node(2, 1, 0, 0, "100000").node(3, 1, 1, 0);
        } else {
            n.header(4, 2, 1, 1, 2, 2, 0, 4).reals({0, 0.01, 2e-5, 3e-5});
        }
        return n.end().text();
    };
    int st = -1;
    EXPECT_EQ(read_accounted(file(true), {}, st), AccountVerdict::kLost) << messages();
    EXPECT_EQ(st, 0);
    EXPECT_TRUE(current_account().mismatches().empty());
    // The data store and the toolkit afresh, with a new working file of the
    // same name.
    TearDown();
    SetUp();
    EXPECT_EQ(read_accounted(file(false), {}, st), AccountVerdict::kLost) << messages();
    EXPECT_EQ(st, 0);
    for (const AccountMismatch& m : current_account().mismatches())
        ADD_FAILURE() << account_kind_name(m.kind) << " " << m.label << ": carried " << m.carried << ", written "
                      << m.written;
    const AccountEntry* nodes = current_account().entry(AccountKind::kNodes, "");
    ASSERT_NE(nodes, nullptr);
    EXPECT_EQ(nodes->carried, 1);
}

// The references of what READ stored and WRITE wrote, one small file a
// kind: each that does not resolve is a line of the account, left out and
// lost, its first item named; a file whose references all resolve has
// none. READ: an element naming a property no packet gives, a mass
// element naming a mass property no packet gives (its material). WRITE
// (of what READ stored): a property naming a material of a kind no packet
// 3 carries (an anisotropic one), an element naming a property of a kind no
// Intergraph packet carries (a spring), and an element naming a property
// in a model of no property at all: a reference to a kind of item the
// file holds none of names nothing (before, WRITE passed it).
TEST_F(PatranCensus, ReferencesThatDoNotResolveAreLeftOut) {
    // Nodes 1-4 in a square; quadrilateral 1 of property 30, element 2 of
    // ELEMENT2, then the packets MORE and the end.
    const auto model = [](const std::string& element2, const std::string& more) {
        Neutral n;
        n.title("refs").summary(4, 2);
        const double xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k) n.node(k + 1, xy[k][0], xy[k][1], 0);
        n.header(2, 1, 4, 2).card(element_card(4, 0, 30)).ints({1, 2, 3, 4});
        return n.text() + element2 + more + Neutral().end().text();
    };
    std::vector<double> iso(96, 0.0), ani(96, 0.0);  // an isotropic and an anisotropic material
    iso[26] = 2.1e11;
    iso[29] = 0.3;
    ani[36] = 1e9;
    const std::string quad2 = Neutral().header(2, 2, 4, 2).card(element_card(4, 0, 31)).ints({1, 2, 3, 4}).text();
    const std::string spring2 =
        Neutral().header(2, 2, 2, 2).card(element_card(2, 11, 50)).ints({3, 4, 0, 0}).text();
    const std::string mass2 = Neutral().header(2, 2, 2, 2).card(element_card(2, 13, 8)).ints({3, 3, 0, 0}).text();
    const std::string materials = Neutral().material(1, 1, iso).text();
    const std::string anisotropic = Neutral().material(1, 1, iso).material(2, 2, ani).text();
    const auto shell = [](int pid, int material) {
        return Neutral().header(4, pid, material, 1, 4, 4, 0, 2).reals({0, 0.02}).text();
    };
    const std::string spring50 = Neutral().header(4, 50, 0, 2, 2, 2, 11, 6).reals({0, 0, 3, 10, 20, 30}).text();
    struct Case {
        const char* what;
        std::string text;
        int write;  // 0: the READ's account; else WRITE of that kind after it
        std::vector<std::string> left;  // "kind, label: reason (the first: what)" of each reference line
    };
    const Case cases[] = {
        {"READ: whole", model(quad2, materials + shell(30, 1) + shell(31, 1)), 0, {}},
        // Its element is written naming no section (harmless by the list).
        {"READ: a property no packet gives", model(quad2, materials + shell(30, 1)), 0, {}},
        {"READ: a mass element without its property",
         model(mass2, materials + shell(30, 1)),
         0,
         {"elements, material references: names a material that is not there (the first: GELREF1 2 names "
          "material 8)"}},
        {"READ: no material and no property at all", model(quad2, ""), 0, {}},
        {"WRITE PATRAN: whole", model(quad2, materials + shell(30, 1) + shell(31, 1)), kPatranKind, {}},
        {"WRITE INTERGRAPH: whole", model(quad2, materials + shell(30, 1) + shell(31, 1)), kIntergraphKind, {}},
        {"WRITE PATRAN: a property of an anisotropic material",
         model(quad2, anisotropic + shell(30, 1) + shell(31, 2)),
         kPatranKind,
         {"properties, material references: names a material that was not written (the first: section 2 names "
          "material 2)"}},
        {"WRITE INTERGRAPH: a spring",
         model(spring2, materials + shell(30, 1) + spring50),
         kIntergraphKind,
         {"elements, section references: names a section that was not written (the first: element 2 names "
          "section 2)"}},
        // The READ wrote its element naming no section (no packet gives
        // property 30), so there is none for the WRITE to miss.
        {"WRITE PATRAN: no material and no property at all", model(quad2, ""), kPatranKind, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int st = -1;
        static_cast<void>(read_accounted(c.text, {}, st));
        ASSERT_EQ(st, 0) << messages();
        if (c.write != 0) {
            std::string text;
            static_cast<void>(write_accounted(c.write, text, st));
            ASSERT_EQ(st, 0) << messages();
        }
        std::vector<std::string> left;
        for (const AccountEntry& e : current_account().entries())
            for (const AccountReason& r : e.left)
                if (!r.first.empty())
                    left.push_back(std::string(account_kind_name(e.kind)) + ", " + e.label + ": " + r.reason +
                                   " (the first: " + r.first + ")");
        EXPECT_EQ(left, c.left) << account_text();
        EXPECT_EQ(current_account().verdict() == AccountVerdict::kLost, !c.left.empty()) << account_text();
    }
}

// A READ's account carries what the superelement holds: for every kind the
// census counts, the carried figures equal the records. Each model fails on
// a census whose rules or units differ from the account's (a property of a
// pipe and its GBEAMG counted twice, a frame reference not counted with the
// nodes, node temperatures as loads).
TEST_F(PatranCensus, AReadCarriesWhatTheSuperelementHolds) {
    struct Case {
        const char* what;
        std::string text;
        ReadSettings settings;
        AccountVerdict verdict;
    };
    ReadSettings intergraph;
    intergraph.kind = kIntergraphKind;
    Neutral masses;
    masses.title("m").summary(2, 1).node(1, 0, 0, 0).node(2, 4, 0, 0);
    masses.header(2, 1, 2, 2, 0, 0, 0).card(i8({2, 0, 1, 0}) + " 0.000000000E+00 0.000000000E+00 0.100000000E+01");
    masses.ints({1, 2, 0, 0, 0, 0, 0, 0, 0, 0});
    std::string rod = "ROD";
    rod.resize(16, ' ');
    layout::put_real(rod, 0.01);
    masses.header(4, 1, 5, 1, 2, 0, 0, 0, 3).card(rod);
    masses.header(92, 0, 2, 2).reals({1, 2, 3, 0, 0}).reals({0, 0, 0, 0});
    masses.header(90, 0, 1, 2).card(i8({0}) + " 0.000000000E+00 0.000000000E+00 0.000000000E+00");
    masses.reals({2, 0, 0, -9.81});
    const Case cases[] = {
        // The geometry member and the unused property are harmless.
        {"a model of every kind", everything().end().text(), ReadSettings{}, AccountVerdict::kHarmlessLeftOut},
        {"with loads", with_loads() + "99       0       0       1\n", loads_settings(),
         AccountVerdict::kHarmlessLeftOut},
        // Its rod names material 5, which no packet gives: lost.
        {"Intergraph masses and inertia", masses.end().text(), intergraph, AccountVerdict::kLost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        (void)CLOS73(1);
        open_working_file(std::string("R") + std::to_string(&c - cases));
        int st = -1;
        const AccountVerdict v = read_accounted(c.text, c.settings, st);
        ASSERT_EQ(st, 0) << messages();
        EXPECT_TRUE(current_account().mismatches().empty()) << account_text();
        EXPECT_EQ(current_account().unbalanced(), 0) << account_text();
        EXPECT_EQ(v, c.verdict) << account_text();
    }
}

TEST_F(PatranCensus, LoadsOfALoadCaseUsedTwiceAreCarriedByTheUseThatTakesThem) {
    int st = -1;
    read_accounted(with_loads() + "99       0       0       1\n", loads_settings(), st);
    ASSERT_EQ(st, 0) << messages();
    const ConversionAccount& a = current_account();
    EXPECT_TRUE(a.mismatches().empty()) << account_text();
    struct Want {
        AccountKind kind;
        const char* label;
        long long read, carried, nothing;
    };
    const Want want[] = {
        {AccountKind::kLoads, "node forces", 2, 2, 0},  // a node force goes to both uses
        {AccountKind::kLoads, "node displacements", 2, 2, 0},
        {AccountKind::kLoads, "element temperatures", 2, 1, 1},
        {AccountKind::kLoads, "surface loads", 2, 1, 1},
        {AccountKind::kLoads, "beam line loads", 2, 1, 1},
        {AccountKind::kLoads, "element temperatures made from node temperatures", 0, 3, 0},
        {AccountKind::kCards, "node temperatures (packets 10)", 4, 2, 2},
        {AccountKind::kLoads, "gravity", 1, 1, 0},
    };
    for (const Want& w : want) {
        SCOPED_TRACE(w.label);
        const AccountEntry* e = a.entry(w.kind, w.label);
        ASSERT_NE(e, nullptr) << account_text();
        EXPECT_EQ(e->read, w.read) << account_text();
        EXPECT_EQ(e->carried, w.carried) << account_text();
        long long nothing = 0;
        for (const AccountReason& r : e->left) nothing += r.harm == Harm::kNothingToCarry ? r.count : 0;
        EXPECT_EQ(nothing, w.nothing) << account_text();
    }
    EXPECT_EQ(a.lost(), 0) << account_text();
    // Every load kind has its line, also one that nothing was met of.
    const AccountEntry* edges = a.entry(AccountKind::kLoads, "line loads on edges");
    ASSERT_NE(edges, nullptr);
    EXPECT_EQ(edges->read, 0);
    EXPECT_TRUE(edges->read_counted);
}

// A WRITE's account carries what the neutral file holds: a packet 4 for
// each property id (PATRAN's pipe two, for its beam with an end released
// and the other; the pipe's GBEAMG nothing to carry), an Intergraph beam
// line load as a packet 93 a component, the named component as a packet
// 21.
TEST_F(PatranCensus, AWriteCarriesWhatTheFileHolds) {
    ReadSettings s = loads_settings();
    s.mapping.entry[2].reals = {0, 0, 0};  // a gravity of 0: nothing to carry
    ASSERT_EQ(read_text(with_loads() + "99       0       0       1\n", s), 0) << messages();
    for (const int kind : {kPatranKind, kIntergraphKind}) {
        SCOPED_TRACE(kind);
        std::string text;
        int st = -1;
        const AccountVerdict v = write_accounted(kind, text, st);
        ASSERT_EQ(st, 0) << messages();
        EXPECT_TRUE(current_account().mismatches().empty()) << account_text();
        EXPECT_EQ(current_account().unbalanced(), 0) << account_text();
        // Lost: the surface load (PATRAN has no packet for it), the linear
        // dependency, the anisotropic material, the spring (Intergraph).
        EXPECT_EQ(v, AccountVerdict::kLost) << account_text();
        const AccountEntry* pipe = current_account().entry(AccountKind::kProperties, "GPIPE");
        ASSERT_NE(pipe, nullptr) << account_text();
        EXPECT_EQ(pipe->carried, kind == kPatranKind ? 2 : 1) << account_text();
        const AccountEntry* sets = current_account().entry(AccountKind::kSets, "named components (GSETMEMB)");
        ASSERT_NE(sets, nullptr) << account_text();
        EXPECT_EQ(sets->carried, 1) << account_text();
        EXPECT_NE(text.find("\n21       1       6       2"), std::string::npos) << text;
    }
}

// Named components go out as packet 21 and come back as the sets they
// were: the same names, the same nodes and elements. Before, WRITE left
// them out as "harmless".
TEST_F(PatranCensus, NamedComponentsGoOutAndComeBack) {
    Neutral n;
    n.title("sets").summary(4, 2).node(1, 0, 0, 0).node(2, 1, 0, 0).node(3, 1, 1, 0).node(4, 0, 1, 0);
    n.header(2, 11, 3, 2).card(element_card(3)).ints({1, 2, 3});
    n.header(2, 12, 3, 2).card(element_card(3)).ints({1, 3, 4});
    n.header(21, 1, 10, 2).card("CORNERS").ints({5, 1, 5, 3, 7, 12, 5, 4, 7, 11});
    n.header(21, 2, 2, 2).card("ONE").ints({7, 12});
    ASSERT_EQ(read_text(n.end().text()), 0) << messages();
    ASSERT_EQ(records("GSETMEMB").size(), 5u);
    std::string text;
    ASSERT_EQ(write_text(text), 0) << messages();
    (void)CLOS73(1);
    open_working_file("BACK");
    ASSERT_EQ(read_text(text), 0) << messages() << text;
    // Nodes first, then the elements, within a set: the same members.
    std::vector<Record> back = records("GSETMEMB");
    ASSERT_EQ(back.size(), 3u) << text;
    EXPECT_EQ(back[0], (Record{8, 1, 1, 1, 0, 1, 3, 4}));
    EXPECT_EQ(back[1], (Record{7, 1, 2, 2, 0, 2, 1}));
    EXPECT_EQ(back[2], (Record{6, 2, 1, 2, 0, 2}));
    EXPECT_TRUE(said("CORNERS")) << messages();
}

}  // namespace
}  // namespace brx::patran::test
