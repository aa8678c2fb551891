// Learn sequences recorded and replayed, the bounded store and button
// table, and selection lists: item texts and a rectangle selection through
// the package's hit test.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "graphics/dialogue/internal/learn.h"
#include "graphics/driver.h"
#include "tests/graphics/dialogue/dialogue_fixture.h"

namespace brx::graphics {
namespace {

using Learn = test::DialogueTest;

std::string padded(std::string_view text) {
    std::string s(text);
    s.resize(kLearnLineWidth, ' ');
    return s;
}

// One call of the input loop: the prompt, then the line it delivered.
void call(std::string_view prompt, std::string_view line) {
    learn_prompt(prompt);
    learn_append(line);
}

TEST_F(Learn, SequenceRecordedAndReplayedLineByLine) {
    learn_start("LOADCASE9");
    EXPECT_TRUE(learn_recording());
    call("#", "READ");
    call("File name", "model.fem     ");
    call("#", "WRITE");
    call("#", "EXIT");
    ASSERT_EQ(learn_end(), 0);
    EXPECT_FALSE(learn_recording());
    ASSERT_EQ(learn_buttons().size(), 1u);
    EXPECT_EQ(learn_buttons()[0].name, "LOADCASE");  // cut to 8
    EXPECT_EQ(learn_buttons()[0].count, 3);

    std::string line;
    ASSERT_TRUE(learn_replay_start(1, line));
    EXPECT_EQ(line, padded("READ model.fem"));
    ASSERT_TRUE(learn_replay_next(line));
    EXPECT_EQ(line, padded("WRITE"));
    ASSERT_TRUE(learn_replay_next(line));
    EXPECT_EQ(line, padded("EXIT"));
    EXPECT_FALSE(learn_replay_next(line));
    EXPECT_FALSE(learn_replay_start(2, line));
}

TEST_F(Learn, EndingWithoutInputAddsNoButton) {
    learn_start("EMPTY");
    call("#", "   ");
    EXPECT_EQ(learn_end(), 1);
    EXPECT_TRUE(learn_buttons().empty());
}

TEST_F(Learn, LinesNeverRunPastColumnEighty) {
    learn_start("LONG");
    learn_prompt("#");
    const std::string word(30, 'W');
    for (int i = 0; i < 3; ++i) learn_append(word);  // 31 + 31 would reach 80 with the third
    learn_append(std::string(100, 'X'));
    ASSERT_EQ(learn_end(), 0);
    std::string line;
    ASSERT_TRUE(learn_replay_start(1, line));
    EXPECT_EQ(line, padded(word + " " + word));
    ASSERT_TRUE(learn_replay_next(line));
    EXPECT_EQ(line, padded(word));
    ASSERT_TRUE(learn_replay_next(line));
    EXPECT_EQ(line, std::string(80, 'X'));
    EXPECT_FALSE(learn_replay_next(line));
}

TEST_F(Learn, NameTypedKeyByKey) {
    learn_begin_name();
    for (int key : {int{'A'}, int{'B'}, 8, int{'C'}, 10}) EXPECT_EQ(learn_name_key(key), kNameGoesOn);
    EXPECT_EQ(learn_typed_name(), "AC");
    EXPECT_EQ(learn_name_key(13), kNameDone);
    EXPECT_TRUE(learn_recording());
    EXPECT_EQ(learn_end(), 1);

    learn_begin_name();
    (void)learn_name_key('Q');
    EXPECT_EQ(learn_name_key(2), kNameGoesOn);  // cleared
    EXPECT_EQ(learn_typed_name(), "");
    (void)learn_name_key('Z');
    EXPECT_EQ(learn_name_key(3), kNameCancelled);
    EXPECT_FALSE(learn_recording());
    EXPECT_EQ(learn_title(), "Learn - Name - Sequence of commands - Learn");
}

TEST_F(Learn, StorePastItsSizeIsRefusedWithAMessage) {
    learn_start("FIRST");
    call("#", "READ");
    ASSERT_EQ(learn_end(), 0);
    learn_start("BIG");
    for (int i = 0; i < kLearnStoreLines + 1; ++i) call("#", "LINE " + std::to_string(i));
    EXPECT_EQ(learn_end(), -1);
    EXPECT_NE(messages().find("LEARN SEQUENCE BIG      IS NOT KEPT:"), std::string::npos);
    EXPECT_NE(messages().find("THE STORE OF LEARNED LINES IS FULL"), std::string::npos);
    // What was stored before is whole.
    ASSERT_EQ(learn_buttons().size(), 1u);
    std::string line;
    ASSERT_TRUE(learn_replay_start(1, line));
    EXPECT_EQ(line, padded("READ"));
    // A sequence that fits the room left is still taken.
    learn_start("SMALL");
    call("#", "WRITE");
    EXPECT_EQ(learn_end(), 0);
    EXPECT_EQ(learn_buttons().size(), 2u);
}

TEST_F(Learn, FiftyButtonsAtMost) {
    for (int i = 0; i < kMaxLearnButtons; ++i) {
        learn_start("B" + std::to_string(i));
        call("#", "EXIT");
        ASSERT_EQ(learn_end(), 0) << i;
    }
    learn_start("ONEMORE");
    call("#", "EXIT");
    EXPECT_EQ(learn_end(), -1);
    EXPECT_EQ(learn_buttons().size(), static_cast<std::size_t>(kMaxLearnButtons));
    EXPECT_NE(messages().find("NO ROOM FOR MORE THAN 50 LEARN BUTTONS"), std::string::npos);
}

// --- selection ----------------------------------------------------------------

// A pick service that answers the hit test with a list of hits (picture,
// name) and remembers the polygon it was given.
struct FakePick {
    std::vector<std::array<int, 2>> hits;
    std::size_t next = 0;
    int polygons = 0;
};
FakePick& fake() {
    static FakePick f;
    return f;
}
void fake_pick(int operation) {
    FakePick& f = fake();
    if (operation == kOpPickPolygon) {
        ++f.polygons;
        f.next = 0;
    }
    if (operation != kOpPickNext) return;
    if (f.next >= f.hits.size()) return;  // word 1 stays -1: no more hits
    driver_instruction().word(1) = f.hits[f.next][0];
    driver_instruction().word(2) = f.hits[f.next][1];
    driver_instruction().word(3) = 0;
    ++f.next;
}

int word_of(const char* four) {
    unsigned w = 0;
    for (int i = 0; i < 4; ++i) w = (w << 8) | static_cast<unsigned char>(four[i]);
    return static_cast<int>(w);
}

class Selection : public test::DialogueTest {
protected:
    void SetUp() override {
        test::DialogueTest::SetUp();
        fake() = FakePick{};
        register_pick_service(&fake_pick);
        open_device();
        const int numbers = add_select_class(1, 8, "Nodes");
        const int names = add_select_class(2, 14, "Sets");
        const int hidden = add_select_class(1, 17, "Elements");
        for (int c : {numbers, names, hidden}) select_class(c)->active = true;
        select_class(numbers)->selectable = true;
        select_class(names)->selectable = true;
        add_item(5, 1, 10, {.item_class = numbers, .integers = {101, 0, 0}, .integer_count = 1});
        add_item(5, 2, 11, {.item_class = numbers, .integers = {1, 22, 333}, .integer_count = 3});
        add_item(5, 3, 12, {.item_class = names, .integers = {word_of("BEAM"), word_of("A1\0\0")}});
        add_item(5, 4, 13, {.item_class = hidden, .integers = {7, 0, 0}});
    }
};

TEST_F(Selection, ItemTextsByTheClassKind) {
    EXPECT_EQ(item_text(10), "101");
    EXPECT_EQ(item_text(11), "1 22 333");
    EXPECT_EQ(item_text(12), "BEAMA1  ");
    EXPECT_EQ(item_text(99), " ");
    const int none = add_select_class(3, 21, "Nothing");
    add_item(6, 1, 20, {.item_class = none});
    EXPECT_EQ(item_text(20), " ");
}

TEST_F(Selection, RectangleGivesTheItemTextsOnePerCall) {
    fake().hits = {{5, 3}, {5, 1}, {5, 4}, {5, 2}, {9, 9}, {5, 1}};
    EXPECT_EQ(select_rectangle(0.1f, 0.1f, 0.6f, 0.5f, 0.001f, 0.001f), 3);
    EXPECT_EQ(fake().polygons, 1);
    set_selected_name("SET1");
    std::vector<std::string> lines;
    std::string line;
    while (next_selected_line(line)) lines.push_back(line);
    // In item order; the class that is not selectable gives nothing; the
    // selected name comes last.
    EXPECT_EQ(lines, (std::vector<std::string>{"101", "1 22 333", "BEAMA1  ", "SET1"}));
}

TEST_F(Selection, DegenerateRectangleSelectsNothing) {
    fake().hits = {{5, 1}};
    EXPECT_EQ(select_rectangle(0.1f, 0.1f, 0.1015f, 0.1f, 0.001f, 0.001f), 0);
    EXPECT_EQ(fake().polygons, 0);
    std::string line;
    EXPECT_FALSE(next_selected_line(line));
}

TEST_F(Selection, HoverTextAndPointerButtons) {
    const std::array<int, 4> under{13, 12, 11, 10};  // 13's class is not selectable
    set_hover_items(under);
    EXPECT_EQ(hover_text(), "101 1 22 333 BEAMA1");
    std::string line = "poison";
    // Button 1 with nothing shown takes the first item.
    ASSERT_TRUE(hover_button(1, 0.5f, 0.5f, line));
    EXPECT_EQ(line, "101");
    // Button 2 twice shows 101, then 1 22 333; button 1 takes the last shown.
    EXPECT_FALSE(hover_button(2, 0.5f, 0.5f, line));
    EXPECT_FALSE(hover_button(2, 0.5f, 0.5f, line));
    ASSERT_TRUE(hover_button(1, 0.5f, 0.5f, line));
    EXPECT_EQ(line, "1 22 333");
    set_hover_items({});
    EXPECT_EQ(hover_text(), "");
    EXPECT_FALSE(hover_button(1, 0.5f, 0.5f, line));
    // A text that would pass 78 characters starts the message afresh.
    const int numbers = 1;
    for (int i = 0; i < 9; ++i) {
        add_item(7, i, 100 + i, {.item_class = numbers, .integers = {123456789, 0, 0}, .integer_count = 1});
    }
    const std::array<int, 9> many{100, 101, 102, 103, 104, 105, 106, 107, 108};
    set_hover_items(many);
    // Seven texts make 69 characters; the eighth would make 79.
    EXPECT_EQ(hover_text(), "123456789 123456789");
}

TEST_F(Selection, EmphasisRaisesAndRestoresPriorities) {
    // The recorder keeps no pictures: the package reports each of them
    // missing, which is not what is looked at here.
    ::testing::internal::CaptureStdout();
    emphasise(5, 10);
    emphasise(6, 11);
    emphasise(5, 10);
    const SelectionState& s = dialogue_state().selection;
    EXPECT_EQ(s.emphasised, (std::vector<int>{5, 6}));
    EXPECT_TRUE(s.emphasis_flag);
    EXPECT_EQ(s.last_picture, 5);
    before_pick();
    EXPECT_FALSE(s.emphasis_flag);
    restore_emphasised();
    EXPECT_TRUE(s.emphasised.empty());
    const std::string reports = ::testing::internal::GetCapturedStdout();
    // Made visible (65) and given its priority (62) through the package.
    EXPECT_NE(reports.find("ROUTINE NO.           65"), std::string::npos);
    EXPECT_NE(reports.find("ROUTINE NO.           62"), std::string::npos);
}

TEST_F(Selection, PolygonOfMoreThanTwentyPointsIsRefused) {
    fake().hits = {{5, 1}};
    const std::vector<float> x(21, 0.5f);
    const std::vector<float> y(21, 0.5f);
    EXPECT_EQ(select_polygon(x, y), 0);
    EXPECT_EQ(fake().polygons, 0);
    EXPECT_NE(messages().find("A SELECTION POLYGON HAS AT MOST 20 POINTS"), std::string::npos);
    const std::array<float, 3> tx{0.1f, 0.5f, 0.3f};
    const std::array<float, 3> ty{0.1f, 0.1f, 0.4f};
    EXPECT_EQ(select_polygon(tx, ty), 1);
}

TEST_F(Selection, ListWindowPicksAndScrolling) {
    for (int i = 1; i <= 15; ++i) ASSERT_TRUE(add_list_entry(1, word_of("NODE"), 0x30303030 + i));
    std::string line = "poison";
    // Hidden: the first pick shows it and gives nothing.
    EXPECT_EQ(list_window_pick(1, 1, 0.0f, 0.0f, 0.001f, line), 0);
    EXPECT_EQ(line, "poison");
    EXPECT_EQ(list_window_pick(1, 2, 0.0f, 0.0f, 0.001f, line), 1);
    EXPECT_EQ(line, "NODE0002");
    struct Step {
        int row;
        float y;
        int scroll;
    } steps[] = {
        {101, 0, 1},                                                                        // not above the first entry
        {102, 0, 2},      {102, 0, 3}, {102, 0, 4}, {102, 0, 5}, {102, 0, 6}, {102, 0, 6},  // not beyond entries - 9
        {100, 0.522f, 3},  // 15 x (1 - 0.5 / 1) - 4 = 3.5
        {100, 0.022f, 6},  // the bottom of the bar: kept at 6
        {100, 1.0f, 1},    // the top: kept at 1
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.row);
        EXPECT_EQ(list_window_pick(1, s.row, s.y, 1.044f, 0.001f, line), 0);
        EXPECT_EQ(dialogue_state().selection.lists[1].scroll, s.scroll);
    }
    EXPECT_EQ(list_window_pick(1, 3, 0.0f, 0.0f, 0.001f, line), 1);
    EXPECT_EQ(line, "NODE0003");
    EXPECT_EQ(list_window_pick(1, 20, 0.0f, 0.0f, 0.001f, line), 0);  // no such entry
    EXPECT_FALSE(add_list_entry(3, 0, 0));
    EXPECT_NE(messages().find("LIST WINDOW  3 DOES NOT EXIST"), std::string::npos);
}

TEST_F(Selection, ListWindowPastItsEntriesIsRefusedWithAMessage) {
    for (int i = 0; i < kMaxListEntries; ++i) ASSERT_TRUE(add_list_entry(2, word_of("NODE"), i)) << i;
    EXPECT_FALSE(add_list_entry(2, word_of("NODE"), 0x30303030));
    EXPECT_NE(messages().find("LIST WINDOW  2 IS FULL: NO MORE THAN 1000 ENTRIES"), std::string::npos) << messages();
    // What was listed before stays whole, and the other list still takes entries.
    EXPECT_EQ(dialogue_state().selection.lists[2].entries.size(), static_cast<std::size_t>(kMaxListEntries));
    EXPECT_TRUE(add_list_entry(1, word_of("NODE"), 0x30303031));
}

TEST_F(Selection, ClassTableIsBounded) {
    for (int i = 3; i < kMaxSelectClasses; ++i) ASSERT_GT(add_select_class(1, 8, "More"), 0);
    EXPECT_EQ(add_select_class(1, 8, "Too many"), 0);
    EXPECT_NE(messages().find("NO ROOM FOR MORE THAN 50 SELECTABLE CLASSES:"), std::string::npos);
}

TEST_F(Selection, LabelDoublesTheEscape) {
    const int names = 2;
    add_item(5, 5, 14, {.item_class = names, .integers = {word_of("A@B "), word_of("    ")}});
    CESCAP('@');  // the dialogue's escape, as its set-up gives it
    test::recorded().instructions.clear();
    show_item_label(14, 0.5f, 0.5f);
    EXPECT_EQ(escape_text("A@B"), "A@@B");
    // The label reached the device without an error report of the escape.
    EXPECT_FALSE(test::recorded().instructions.empty());
    EXPECT_EQ(error_record().error, 0);
}

}  // namespace
}  // namespace brx::graphics
