// The dialogue's button families as the application defines them, driven
// through PICINP on the test display from the pick to its effect: a view
// button that turns viewport 1 and has the application's redraw routine
// called, the learn button that records a sequence which its own button
// then replays, a selectable class whose items under the pointer are shown
// and picked, converted cursor positions delivered one per call, a drawing
// routine's button, and the set-up's device slots.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "base/message.h"
#include "base/registry.h"
#include "base/runenv.h"
#include "graphics/dialogue/internal/state.h"
#include "platform/recio.h"
#include "tests/graphics/dialogue/picking_fixture.h"
#include "tests/support/test_support.h"

namespace brx::graphics::dialogue {
namespace {

using test::trimmed;

constexpr int kMessageUnit = 62;

DisplayEvent moved_to(int x, int y) { return DisplayEvent{kEvMotion, 0, 0, 0, 3, x, y}; }

class Families : public test::PickingTest {
protected:
    void SetUp() override {
        test::PickingTest::SetUp();
        ASSERT_EQ(recio::open(kMessageUnit, {.file = dir_.file("msg.txt"), .status = recio::OpenStatus::Replace}), 0);
        int nstars = 3, mstaru = 2;
        MELDOR(kMessageUnit, nstars, mstaru);
        int istat = -1;
        // The application's routines, each counting its calls (the
        // registry keeps its entries for the run: they count into a cell
        // of their own).
        auto redraws = redraws_;
        REGRTN(RoutineNoArgs([redraws] { ++*redraws; }), "PICT-REDRAW", istat);
        ASSERT_EQ(istat, 0);
        auto drawn = drawn_;
        REGRTN(RoutineTextInt([drawn](FixedText&, int& number) { drawn->push_back(number); }), "PICT-DRAWRUT", istat);
        ASSERT_EQ(istat, 0);
        menu({"READ", "WRITE", "EXIT"});
    }
    void TearDown() override {
        test::PickingTest::TearDown();
        EXPECT_EQ(recio::close(kMessageUnit), 0);
        reset_base();
    }
    // What the flushed messages wrote so far.
    std::string messages() {
        EXPECT_EQ(recio::flush(kMessageUnit), 0);
        return brx::test::read_file(dir_.file("msg.txt"));
    }
    brx::test::TempDir dir_;
    std::shared_ptr<int> redraws_ = std::make_shared<int>(0);
    std::shared_ptr<std::vector<int>> drawn_ = std::make_shared<std::vector<int>>();
};

TEST_F(Families, ViewButtonTurnsViewportOneAndTheApplicationRedraws) {
    ASSERT_GT(add_dialogue_button(1, kCodeViewX, "VIEW-X"), 0);
    ASSERT_GT(add_dialogue_button(1, kCodeDefaultView, "DEFAULT"), 0);
    EXPECT_EQ(viewport(1).eye, (Vector3{1.0f, 0.5f, 0.5f})) << "the start value of the program";
    ASSERT_TRUE(click_button(kCodeViewX));
    keys("READ\r");
    std::string line;
    ASSERT_EQ(read(line), 1);
    EXPECT_EQ(trimmed(line), "READ");
    // Viewed along x with z up: the eye is the third column of the viewing
    // matrix.
    EXPECT_EQ(viewport(1).eye, (Vector3{1.0f, 0.0f, 0.0f}));
    EXPECT_FLOAT_EQ(viewport(1).viewing[0 * 4 + 2], 1.0f);
    EXPECT_EQ(*redraws_, 1) << "the redraw routine, once the view changed";
    // The default view brings the start value back, and a redraw again.
    ASSERT_TRUE(click_button(kCodeDefaultView));
    keys("EXIT\r");
    ASSERT_EQ(read(line), 1);
    EXPECT_EQ(viewport(1).eye, (Vector3{1.0f, 0.5f, 0.5f}));
    EXPECT_EQ(*redraws_, 2);
    // The column shows both under "View:".
    const std::vector<PanelPicture> column = draw_button_column(graphic_prompt_block());
    std::vector<std::string> labels;
    for (const Text& t : column[0].texts) labels.push_back(t.text);
    EXPECT_EQ(labels, (std::vector<std::string>{"View:", "View x", "Default"}));
}

TEST_F(Families, LearnButtonRecordsASequenceThatItsOwnButtonReplays) {
    ASSERT_GT(add_dialogue_button(1, kCodeLearn, "LEARN"), 0);
    // The learn button, its name typed into the prompt box, then two
    // commands answered at the main prompt.
    ASSERT_TRUE(click_button(kCodeLearn));
    keys("LOADS\r");
    keys("READ\r");
    std::string line;
    ASSERT_EQ(read(line), 1);
    EXPECT_EQ(trimmed(line), "READ");
    EXPECT_TRUE(learn_recording());
    EXPECT_EQ(dialogue_button(1)->kind, -1) << "the learn button is shown pressed while it records";
    keys("WRITE\r");
    ASSERT_EQ(read(line), 1);
    // The learn button again ends the sequence: a button of its own in the
    // column, with the name typed.
    ASSERT_TRUE(click_button(kCodeLearn));
    EXPECT_EQ(read(line), -1) << "nothing more to read: the test display closes";
    EXPECT_FALSE(learn_recording());
    EXPECT_EQ(dialogue_button(1)->kind, 1);
    ASSERT_EQ(dialogue_state().panels.buttons.size(), 2u);
    EXPECT_EQ(dialogue_button(2)->label, "LOADS   ");
    // Its pick replays the two lines, one per call.
    ASSERT_TRUE(click_button(kCodeLearnButton));
    ASSERT_EQ(read(line), 1);
    EXPECT_EQ(trimmed(line), "READ");
    ASSERT_EQ(read(line), 1);
    EXPECT_EQ(trimmed(line), "WRITE");
    EXPECT_TRUE(log->events.empty());
}

TEST_F(Families, SelectableClassShowsAndDeliversTheItemUnderThePointer) {
    const int nodes = add_select_class(1, kColourBlack, "NODES");
    ASSERT_EQ(nodes, 1);
    select_class(nodes)->active = true;
    ItemRecord node;
    node.item_class = nodes;
    node.integers = {1234, 0, 0};
    add_item(50, 7, 1, node);
    log->hits = {{50, 7}};
    // The class's button makes it selectable; then the pointer over the
    // item shows its text in the message line, and button 1 takes it.
    ASSERT_TRUE(click_button(kCodeSelectClass, nodes));
    log->events.push_back(moved_to(100, 100));
    log->events.push_back(test::release(3, 100, 100));
    std::string line;
    ASSERT_EQ(read(line), 1);
    EXPECT_EQ(trimmed(line), "1234");
    EXPECT_TRUE(select_class(nodes)->selectable);
    const PanelPicture& message = log->shown.at(2 * 100 + 1);
    ASSERT_EQ(message.texts.size(), 1u);
    EXPECT_EQ(message.texts[0].text, "1234");
    // Over nothing, the message line is blank and a button gives nothing.
    log->hits.clear();
    log->events = {moved_to(300, 300), test::release(3, 300, 300)};
    keys("EXIT\r");
    ASSERT_EQ(read(line), 1);
    EXPECT_EQ(trimmed(line), "EXIT");
    EXPECT_TRUE(log->shown.at(2 * 100 + 1).texts.empty());
}

// Positions indicated with the cursor become command lines, which PICINP
// delivers one per call before it asks the user again.
TEST_F(Families, CursorPositionsAreDeliveredOnePerCall) {
    ASSERT_TRUE(viewport(1).displayed) << "the viewports are laid out on the picture area at switch-on";
    const std::array<float, 2> x{0.4f, 0.6f}, y{0.5f, 0.5f};
    ASSERT_EQ(cursor_positions(x, y, false), 0);
    std::vector<std::string> lines;
    std::string line;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(read(line), 1) << i;
        lines.push_back(trimmed(line));
    }
    EXPECT_EQ(lines[0], "2");
    EXPECT_EQ(log->waits, 0) << "nobody was asked while lines were queued";
    keys("EXIT\r");
    ASSERT_EQ(read(line), 1);
    EXPECT_EQ(trimmed(line), "EXIT");
}

TEST_F(Families, DrawingRoutineButtonCallsTheApplicationWithItsNumber) {
    ASSERT_GT(add_dialogue_button(1, kCodeDrawingRoutine, "MESH"), 0);
    ASSERT_TRUE(click_button(kCodeDrawingRoutine));
    keys("EXIT\r");
    std::string line;
    ASSERT_EQ(read(line), 1);
    EXPECT_EQ(*drawn_, (std::vector<int>{1}));
}

// Switched on, the display is open and current in slot 1 with the memory
// store open beside it in slot 2, the colours mapped for the window.
TEST_F(Families, SwitchOnOpensTheDisplayAndTheMemoryStoreInTheirSlots) {
    EXPECT_EQ(device_slot(1).type, 72);
    EXPECT_EQ(device_slot(1).state, 3);
    EXPECT_EQ(device_slot(2).type, 0);
    EXPECT_EQ(device_slot(2).state, 1);
    EXPECT_EQ(log->memory_stores, 1);
    EXPECT_EQ(IGDEV(), 72);
    // The colour index table of the window: colour n at device index
    // n + 17, BLACK 0 and WHITE 1 (the panel face, GRAY 23, at 40).
    EXPECT_EQ(colour_table_index(kColourPanelFace), 40);
    EXPECT_EQ(colour_table_index(kColourBlack), 0);
    EXPECT_EQ(colour_table_index(kColourWhite), 1);
    // Two devices more fill the four slots; a fifth is refused and changes
    // nothing.
    make_device_current(6);
    ASSERT_EQ(INIDEV(), 0);
    make_device_current(9);
    ASSERT_EQ(INIDEV(), 0);
    EXPECT_EQ(IGDEV(), 9);
    make_device_current(13);
    EXPECT_EQ(IGDEV(), 9);
    std::vector<int> types;
    for (int k = 1; k <= 4; ++k) types.push_back(device_slot(k).type);
    EXPECT_EQ(types, (std::vector<int>{72, 0, 6, 9}));
    EXPECT_NE(messages().find("MAXIMUM NUMBER OF ACTIVE DEVICES IS 4."), std::string::npos);
    // The display current again: its slot is selected, not opened anew.
    make_device_current(72);
    ASSERT_EQ(INIDEV(), 0);
    EXPECT_EQ(IGDEV(), 72);
    EXPECT_EQ(device_slot(1).state, 3);
    EXPECT_EQ(device_slot(4).state, 1);
}

TEST_F(Families, ButtonTableIsBounded) {
    for (int i = 0; i < kMaxButtons; ++i) ASSERT_EQ(add_dialogue_button(3, 4000, "B" + std::to_string(i)), i + 1);
    EXPECT_EQ(add_dialogue_button(3, 4000, "ONEMORE"), 0);
    EXPECT_EQ(dialogue_state().panels.buttons.size(), static_cast<std::size_t>(kMaxButtons));
}

}  // namespace
}  // namespace brx::graphics::dialogue
