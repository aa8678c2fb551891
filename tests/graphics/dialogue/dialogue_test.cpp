// The graphic dialogue on a test display: the window geometry, the layout
// of the panels, the menu panel and its picks, and PICINP with typed keys,
// picks, Ctrl+C, resize and close.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "cmdinput/graphic_prompt.h"
#include "graphics/dialogue/dialogue.h"
#include "graphics/dialogue/internal/state.h"
#include "graphics/graphics.h"
#include "graphics/window/window.h"
#include "platform/shell.h"
#include "tests/graphics/dialogue/picking_fixture.h"

namespace brx::graphics::dialogue {
namespace {

using test::FakeDisplay;
using test::FakeLog;
using test::key;
using test::press;
using test::release;

using test::trimmed;

using Dialogue = test::PickingTest;

TEST(DialogueGeometry, WindowSizeCases) {
    struct Case {
        int percent, x0, x1, y0, y1;
    };
    for (const Case c : {Case{100, 5, 144, 0, 100}, Case{10, 2, 58, 30, 70}, Case{75, 4, 108, 12, 88},
                         Case{50, 3, 72, 25, 75}, Case{40, 2, 58, 30, 70}, Case{500, 5, 144, 0, 100}}) {
        const WindowGeometry g = window_geometry(c.percent);
        EXPECT_EQ(g.x0, c.x0) << c.percent;
        EXPECT_EQ(g.x1, c.x1) << c.percent;
        EXPECT_EQ(g.y0, c.y0) << c.percent;
        EXPECT_EQ(g.y1, c.y1) << c.percent;
        EXPECT_TRUE(g.resize);
    }
    const WindowGeometry none = switch_on_geometry();
    EXPECT_EQ(none.x0, 10);
    EXPECT_EQ(none.x1, 125);
    EXPECT_EQ(none.y0, 20);
    EXPECT_EQ(none.y1, 100);
}

TEST(DialogueGeometry, TitleIsNameVersionIn21Characters) {
    EXPECT_EQ(window_title("BRENDAX", "1.0"), "BRENDAX    1.0       ");
    EXPECT_EQ(window_title("BRENDAX", "1.0").size(), 21u);
}

TEST_F(Dialogue, LayoutPlacesTheSevenWindows) {
    const auto& p = log->placed;
    ASSERT_EQ(p.size(), 6u);
    const Rect prompt = p.at(2), picture = p.at(3), column = p.at(4), menu = p.at(5), view = p.at(6),
               second = p.at(7);
    EXPECT_EQ(prompt.left, 0);
    EXPECT_EQ(prompt.width(), 1200);
    EXPECT_GT(prompt.height(), 10);
    EXPECT_EQ(picture.top, prompt.bottom);
    EXPECT_EQ(picture.width(), picture.height());
    EXPECT_EQ(picture.bottom, 800);
    EXPECT_EQ(column.left, picture.right);
    EXPECT_EQ(menu.left, column.right);
    EXPECT_EQ(menu.right, 1200);
    EXPECT_EQ(view.width() * 2, column.width() - column.width() % 2);
    EXPECT_EQ(second.left, view.right);
}

TEST_F(Dialogue, TypedLines) {
    struct Case {
        std::string typed;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"READ\r", "READ"},         {"AB\bC\r", "AC"},          {"\bX\r", "X"},      {"\r", ""},
        {"\x03", ".."},             {"AB\x03Z\r", "Z"},         {"A\tB\r", "A B"},   {"TWO WORDS\r", "TWO WORDS"},
        {"A\x7f" "B\r", "B"},       {"A\nB\r", "AB"},
    };
    for (const Case& c : cases) {
        menu({"READ", "EXIT"});
        keys(c.typed);
        std::string line;
        EXPECT_EQ(read(line), 1) << c.typed;
        EXPECT_EQ(trimmed(line), c.line) << c.typed;
        EXPECT_GE(line.size(), 512u);
        EXPECT_TRUE(log->events.empty()) << c.typed;
    }
}

// Letters beyond ASCII come as the window system gives them (their code
// points) and the line holds them in UTF-8, as a terminal gives them to
// the line interface: none loses its top bit, an erase takes a whole
// letter back. The prompt line shows them in the panels' font (Latin-1;
// a letter beyond it as "?").
TEST_F(Dialogue, LettersBeyondAsciiArriveInUtf8) {
    struct Case {
        std::vector<int> keys;
        std::string line;
        std::string shown;  // the prompt line's typed part before Enter
    };
    const std::vector<Case> cases = {
        {{'m', 'o', 'd', 0xe8, 'l', 'e', '_', 0xfc, 0x142, '\r'}, "mod\u00e8le_\u00fc\u0142", "mod\xe8le_\xfc?"},
        {{'A', 0x142, '\b', 0x20ac, 'B', '\r'}, "A\u20acB", "A?B"},
        {{0xe9, 0x7f, 0xe0, '\r'}, "\u00e0", "\xe0"},
        {{0x103, 0x3, 'Z', '\r'}, "Z", "Z"},  // U+0103, not Ctrl+C; then Ctrl+C
    };
    for (const Case& c : cases) {
        PRMGRA("Name", "?", "");
        DEFGRA(5, "?", true, "Text");
        for (const int k : c.keys) log->events.push_back(key(k));
        std::string line;
        EXPECT_EQ(read(line), 1) << c.line;
        EXPECT_EQ(trimmed(line), c.line);
        const PanelPicture& prompt = log->shown.at(2 * 100 + 2);
        ASSERT_FALSE(prompt.texts.empty());
        EXPECT_EQ(prompt.texts.back().text, "Name? " + c.shown) << c.line;
    }
}

// A prompt is shown whole, however long (the line interface shows it
// whole): broken into lines no wider than three quarters of the prompt
// line, with the input box behind the last one, every line inside the
// window's height; a prompt that fits stays on one line as before.
TEST_F(Dialogue, LongPromptIsShownWhole) {
    const std::string question = "Surface where load is acting (only thick shell elements)";
    std::string longest;
    for (int k = 0; k < 4; ++k) longest += question + " ";
    for (const std::string& prompt : {question, longest}) {
        PRMGRA(prompt, "?", "CONVERT PATRAN");
        DEFGRA(5, "?", true, "Text");
        log->events = {DisplayEvent{kEvClose, 0, 0, 0, 1, 0, 0}};
        std::string line;
        ASSERT_EQ(read(line), -1);
        const Rect& window = log->placed.at(2);
        const PanelPicture& shown = log->shown.at(2 * 100 + 2);
        ASSERT_GE(shown.texts.size(), 2u);
        EXPECT_EQ(shown.texts[0].text, "CONVERT PATRAN");
        std::string whole;
        for (std::size_t k = 1; k < shown.texts.size(); ++k) whole += (k > 1 ? " " : "") + shown.texts[k].text;
        EXPECT_EQ(whole, trimmed(prompt) + "?");
        EXPECT_EQ(shown.texts.size() > 2, prompt == longest) << "one line when it fits";
        const int th = shown.text_height;
        for (const Text& t : shown.texts) {
            EXPECT_GE(t.y - th, 0) << t.text;
            EXPECT_LE(t.y + th / 3, window.height()) << t.text;
            // No wider than three quarters of the line: at most as many
            // letters as the widest glyph (21 units of the height) allows.
            EXPECT_LE(static_cast<int>(t.text.size()) * th / 3, window.width() * 3 / 4) << t.text;
        }
        ASSERT_EQ(shown.frames.size(), 1u);
        const Rect box = shown.frames[0].r;
        EXPECT_GE(box.top, shown.texts.back().y - th - 1);
        EXPECT_LE(box.right, window.width() * 3 / 4 + th);
        EXPECT_GT(box.width(), 4 * th) << "room to type";
    }
}

TEST_F(Dialogue, TypedCharactersShowWithTheirEscapeDoubled) {
    PRMGRA("Name@x", "?", "OPEN @A");
    DEFGRA(5, "?", true, "Text");
    keys("a@");
    log->events.push_back(DisplayEvent{kEvClose, 0, 0, 0, 1, 0, 0});
    std::string line;
    EXPECT_EQ(read(line), -1);
    const PanelPicture& prompt = log->shown.at(2 * 100 + 2);
    ASSERT_EQ(prompt.texts.size(), 2u);
    EXPECT_EQ(prompt.texts[0].text, "OPEN @@A");
    EXPECT_EQ(prompt.texts[1].text, "Name@@x? a@@");
}

// Every text drawn from data has the escape doubled, in each place a
// panel shows one; the picked word itself comes back as it was given.
TEST_F(Dialogue, TextsFromDataHaveTheEscapeDoubledInEveryPanel) {
    menu({"A@B", "EXIT"});
    log->events = {DisplayEvent{kEvClose, 0, 0, 0, 1, 0, 0}};
    std::string line;
    ASSERT_EQ(read(line), -1);
    std::vector<std::string> menu_texts;
    for (const Text& t : menu_picture().texts) menu_texts.push_back(t.text);
    EXPECT_NE(std::find(menu_texts.begin(), menu_texts.end(), "A@@b"), menu_texts.end()) << "menu item";
    const PickArea item = menu_picture().picks.front();
    log->events = {release(5, (item.r.left + item.r.right) / 2, (item.r.top + item.r.bottom) / 2)};
    ASSERT_EQ(read(line), 1);
    EXPECT_EQ(trimmed(line), "A@B");

    PRMGRA("Scale", "?", "");
    DEFGRA(5, "1@5", false, "Re@l");
    log->events = {DisplayEvent{kEvClose, 0, 0, 0, 1, 0, 0}};
    ASSERT_EQ(read(line), -1);
    const PanelPicture& value = menu_picture();
    ASSERT_GE(value.texts.size(), 2u);
    EXPECT_EQ(value.texts[0].text, "Give Re@@l") << "value kind";
    EXPECT_EQ(value.texts[1].text, "1@@5") << "default";

    const PanelPicture message = draw_message("NO FILE @ HERE");
    ASSERT_EQ(message.texts.size(), 1u);
    EXPECT_EQ(message.texts[0].text, "NO FILE @@ HERE") << "message";
}

TEST_F(Dialogue, PickingAMenuEntryDeliversItsWord) {
    menu({"COPY", "WRITE", "READ", "EXIT"});
    log->events.push_back(DisplayEvent{kEvClose, 0, 0, 0, 1, 0, 0});
    std::string line;
    ASSERT_EQ(read(line), -1);
    const PanelPicture& m = menu_picture();
    const auto write = std::find_if(m.picks.begin(), m.picks.end(), [](const PickArea& a) {
        return trimmed(dialogue_state().panels.picks.at(static_cast<std::size_t>(a.inner - 1))) == "WRITE";
    });
    ASSERT_NE(write, m.picks.end());
    const int x = (write->r.left + write->r.right) / 2, y = (write->r.top + write->r.bottom) / 2;
    // A pick between buttons and a pick in the prompt line give nothing:
    // the dialogue waits again and the menu word comes.
    log->events = {DisplayEvent{0}, release(5, x, write->r.top - 1), release(2, 5, 5), press(5, x, y),
                   release(5, x, y)};
    EXPECT_EQ(read(line), 1);
    EXPECT_EQ(trimmed(line), "WRITE");
    EXPECT_EQ(line.size(), 512u);
}

TEST_F(Dialogue, CloseEndsInputAndAnotherUnitIsNotServed) {
    menu({"READ"});
    std::string line = "untouched";
    int status = 99;
    const int shows = log->shows;
    PICINP(6, line, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(line, "untouched");
    EXPECT_EQ(log->shows, shows);  // nothing drawn
    EXPECT_EQ(log->waits, 0);
    keys("RE");
    log->events.push_back(DisplayEvent{kEvClose, 0, 0, 0, 1, 0, 0});
    EXPECT_EQ(read(line), -1);
}

TEST_F(Dialogue, NoToolAnsweringNeverHandsTheUnitBack) {
    menu({"READ"});
    log->events = {DisplayEvent{0}, key('R'), DisplayEvent{0}, DisplayEvent{kEvFunctionKey, 3, 0, 0, 2, 0, 0},
                   key('\r')};
    std::string line;
    EXPECT_EQ(read(line), 1);
    EXPECT_EQ(trimmed(line), "R");
}

// A display that is gone ends the input (the front end says why); the
// dialogue is off from then on.
TEST_F(Dialogue, LostDisplayEndsTheInputAndSwitchesTheDialogueOff) {
    menu({"READ"});
    log->events = {key('R'), DisplayEvent{kEvLost}};
    std::string line = "untouched";
    EXPECT_EQ(read(line), -1);
    bool on = true;
    PICACT(on);
    EXPECT_FALSE(on);
    EXPECT_EQ(read(line), 0);
}

// A paste (or keys typed ahead): the characters that wait behind the first
// are taken in one step and the prompt line is drawn once for all of them,
// so the time a paste costs grows with its length, not with its square.
// Keys that end the line or erase stay events of their own.
TEST_F(Dialogue, WaitingCharactersAreTakenInOneStepAndDrawnOnce) {
    menu({"READ"});
    std::string pasted;
    for (int i = 0; i < 3000; ++i) pasted += static_cast<char>('A' + i % 26);
    keys(pasted + "\b!\r" + "NEXT\r");
    const int shows = log->shows;
    std::string line;
    ASSERT_EQ(read(line), 1);
    EXPECT_EQ(trimmed(line), pasted.substr(0, pasted.size() - 1) + "!");
    EXPECT_LE(log->shows - shows, 8) << "the prompt line was drawn for every character";
    // All of the paste but its first character, and the "!" behind the erase.
    EXPECT_EQ(log->waiting_taken, pasted.size()) << "waiting characters were read one wait at a time";
    // What followed the Enter is the next line's.
    ASSERT_EQ(read(line), 1);
    EXPECT_EQ(trimmed(line), "NEXT");
}

TEST_F(Dialogue, ResizeLaysOutAgainAndKeepsWaiting) {
    menu({"READ"});
    log->events = {DisplayEvent{kEvResize, 0, 0, 0, 1, 800, 600}, key('X'),
                   DisplayEvent{kEvResize, 0, 0, 0, 1, 1000, 700}, key('\r')};
    const std::size_t started = log->steps.size();
    std::string line;
    EXPECT_EQ(read(line), 1);
    EXPECT_EQ(trimmed(line), "X");
    // Each resize: everything drawn goes, then the six panels are placed
    // anew, then drawn.
    const std::string steps = log->steps.substr(started);
    const std::size_t first = steps.find("cpppppps");
    ASSERT_NE(first, std::string::npos) << steps;
    EXPECT_NE(steps.find("cpppppps", first + 1), std::string::npos) << steps;
    EXPECT_EQ(steps.find('p'), first + 1) << "placed before the clear: " << steps;
    EXPECT_EQ(log->placed.at(2).width(), 1000);
    EXPECT_EQ(log->placed.at(3).bottom, 700);
    EXPECT_EQ(log->placed.at(5).right, 1000);
}

TEST_F(Dialogue, ALineOver512CharactersIsDeliveredWhole) {
    menu({"READ"});
    keys(std::string(600, 'A') + "\r");
    std::string line;
    EXPECT_EQ(read(line), 1);
    EXPECT_EQ(trimmed(line).size(), 600u);
}

TEST_F(Dialogue, MainMenuIsSortedWithTheSpecialWordsLast) {
    const std::vector<std::string_view> items = {"COPY", "CHANGE",    "CREATE", "CONVERT", "MERGE",
                                                 "OPEN", "PRINT",     "READ",   "SET",     "WRITE",
                                                 "TRANSFORM", "#",   "EXIT",   "HELP"};
    menu(items);
    std::vector<std::string> shown;
    for (const int k : menu_order(graphic_prompt_block()))
        shown.push_back(trimmed(std::string(graphic_prompt_block().items[static_cast<std::size_t>(k)].view())));
    EXPECT_EQ(shown, (std::vector<std::string>{"CHANGE", "CONVERT", "COPY", "CREATE", "HELP", "MERGE", "OPEN",
                                               "PRINT", "READ", "SET", "TRANSFORM", "WRITE", "#", "EXIT"}));
}

TEST(DialogueLabels, ButtonLabels) {
    EXPECT_EQ(button_label("NO-DEFAULT", false), "No default");
    EXPECT_EQ(button_label("NO-DEFAULT", true), "No-default");
    EXPECT_EQ(button_label("DISPLACEMENT-COMPONENTS", false).size(), 18u);
    EXPECT_EQ(button_label("READ", false), "Read");
    EXPECT_EQ(button_label("#", false), "#");
}

TEST_F(Dialogue, ValueRequestShowsGiveAndTheDefault) {
    PRMGRA("Scale", "?", "");
    DEFGRA(5, "1.5", false, "Real");
    log->events = {DisplayEvent{kEvClose, 0, 0, 0, 1, 0, 0}};
    std::string line;
    ASSERT_EQ(read(line), -1);
    const PanelPicture& m = menu_picture();
    ASSERT_GE(m.texts.size(), 2u);
    EXPECT_EQ(m.texts[0].text, "Give Real");
    EXPECT_EQ(m.texts[1].text, "1.5");
    ASSERT_EQ(m.picks.size(), 1u);  // the filler below is not pickable
    const Rect last = m.frames.back().r;
    log->events = {release(5, (last.left + last.right) / 2, (last.top + last.bottom) / 2), key('2'), key('\r')};
    EXPECT_EQ(read(line), 1);
    EXPECT_EQ(trimmed(line), "2");
}

TEST_F(Dialogue, FillerBelowTheItemsPicksTheDefault) {
    menu({"ONE", "TWO", "THREE"}, 3);
    log->events = {DisplayEvent{kEvClose, 0, 0, 0, 1, 0, 0}};
    std::string line;
    ASSERT_EQ(read(line), -1);
    const Rect last = menu_picture().picks.back().r;
    log->events = {release(5, (last.left + last.right) / 2, last.bottom - 2)};
    EXPECT_EQ(read(line), 1);
    EXPECT_EQ(trimmed(line), "THREE");
}

TEST_F(Dialogue, MenuOfMoreThan35ItemsKeepsEveryItemPickable) {
    std::vector<std::string> words;
    for (int i = 0; i < 60; ++i) words.push_back("ITEM-" + std::to_string(100 + i));
    std::vector<std::string_view> items(words.begin(), words.end());
    menu(items);
    log->events = {DisplayEvent{kEvClose, 0, 0, 0, 1, 0, 0}};
    std::string line;
    ASSERT_EQ(read(line), -1);
    const PanelPicture& m = menu_picture();
    const Rect panel = log->placed.at(5);
    int item_picks = 0;
    for (const PickArea& a : m.picks) {
        if (a.r.bottom - a.r.top < panel.height() / 2) ++item_picks;
        EXPECT_GE(a.r.left, 0);
        EXPECT_LE(a.r.right, panel.width());
        EXPECT_LE(a.r.bottom, panel.height());
    }
    EXPECT_EQ(item_picks, 60);
    const PickArea& last_item = m.picks.at(59);
    log->events = {release(5, (last_item.r.left + last_item.r.right) / 2, (last_item.r.top + last_item.r.bottom) / 2)};
    EXPECT_EQ(read(line), 1);
    EXPECT_EQ(trimmed(line), "ITEM-159");
}

TEST_F(Dialogue, LongAcceptedTextIsShownCutToItsField) {
    PRMGRA("File name", "?", std::string(40, 'A') + " @ " + std::string(60, 'B'));
    DEFGRA(5, "?", true, "Text");
    log->events = {DisplayEvent{kEvClose, 0, 0, 0, 1, 0, 0}};
    std::string line;
    ASSERT_EQ(read(line), -1);
    const PanelPicture& prompt = log->shown.at(2 * 100 + 2);
    EXPECT_EQ(prompt.texts[0].text, std::string(40, 'A') + " @@ " + std::string(29, 'B'));
}

TEST(DialogueOff, FailedDisplayLeavesTheLineInterface) {
    dialogue_reset();
    reset_command_input();
    auto log = std::make_shared<FakeLog>();
    log->open_status = kStatusDisplayFailed;
    start_dialogue("BRENDAX", "8.2-04");
    set_display(std::make_unique<FakeDisplay>(log));
    testing::internal::CaptureStderr();
    PICSWI(1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("line interface"), std::string::npos);
    bool on = true;
    PICACT(on);
    EXPECT_FALSE(on);
    std::string line;
    int status = 99;
    PICINP(5, line, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dialogue_state().setup.open_status, kStatusDisplayFailed);
    dialogue_reset();
}

TEST(DialogueOff, WithoutWindowDriverTheDialogueStaysOff) {
    dialogue_reset();
    graphics_window_reset();
    graphics_reset();
    start_dialogue("BRENDAX", "8.2-04");
    testing::internal::CaptureStderr();
    PICSWI(1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Cannot open display"), std::string::npos);
    bool on = true;
    PICACT(on);
    EXPECT_FALSE(on);
    dialogue_reset();
}

TEST(DialogueOff, BatchRunsNeverSwitchOn) {
    dialogue_reset();
    auto log = std::make_shared<FakeLog>();
    set_display(std::make_unique<FakeDisplay>(log));
    PICSWI(1);  // no PICNIT: a batch or command-mode run
    bool on = true;
    PICACT(on);
    EXPECT_FALSE(on);
    EXPECT_TRUE(log->placed.empty());
    dialogue_reset();
}

}  // namespace
}  // namespace brx::graphics::dialogue
