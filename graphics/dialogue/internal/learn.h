// Learn sequences and selection lists: the texts the dialogue keeps for the
// input loop.
//
// A learn sequence records the lines delivered to the command input library
// under a button name and replays them, one per call, when the button is
// picked. A selection turns picked items of the application's pictures into
// texts: an item's text by its class (integers, a name, or a blank), the
// items of a rectangle or polygon delivered one per call.
//
// Neither is switched on by this program: nothing defines the learn button,
// a selectable class or an item. The routines are the dialogue's behaviour
// when something does.
//
// What holds:
//  - the shared store of learned lines (kLearnStoreLines lines of 80
//    characters), the learn buttons (kMaxLearnButtons) and the class table
//    (kMaxSelectClasses) are bounded: an addition that does not fit is
//    refused with a message and nothing stored is lost;
//  - a learned line never runs past column 80; a button name is 8
//    characters, blank-padded.
#pragma once

#include <array>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brx::graphics {

inline constexpr int kLearnLineWidth = 80;
inline constexpr int kLearnNameWidth = 8;
inline constexpr int kLearnStoreLines = 1000;
inline constexpr int kMaxLearnButtons = 50;
inline constexpr int kMaxSelectClasses = 50;
inline constexpr int kMaxSelectPoints = 20;

inline constexpr int kCodeLearn = 4086;
inline constexpr int kCodeLearnButton = 4093;
inline constexpr int kCodeLearnPartner = 4085;

struct LearnButton {
    std::string name;  // 8 characters, blank-padded
    int first = 0;     // 0-based position of its first line in the store
    int count = 0;
};

struct LearnState {
    bool recording = false;
    bool naming = false;
    std::string typed_name;
    std::string name;
    std::vector<std::string> lines;  // the sequence being recorded
    int column = 1;                  // next free column of the last line
    bool overflow = false;           // more lines than the store can take
    std::vector<std::string> store;  // lines of every learn button
    std::vector<LearnButton> buttons;
    bool replaying = false;
    int replay_next = 0;
    int replay_last = 0;
};

struct ItemRecord {
    int item_class = 0;
    std::array<int, 2> emphasis{23, 23};
    int linked = 0;
    std::array<int, 3> integers{};  // words 6 to 8; words 6 and 7 also hold the name
    int integer_count = 1;
};

struct SelectClass {
    int text_kind = 3;  // 1 integers, 2 names, 3 none
    int colour = 21;
    bool active = false;
    bool selectable = false;
    std::string label;
};

struct SelectionState {
    std::map<std::pair<int, int>, int> item_of_name;  // (picture, name) to item
    std::map<int, ItemRecord> items;
    std::vector<SelectClass> classes;
    std::vector<int> selected;  // items of the last rectangle or polygon
    std::size_t next = 0;
    std::string selected_name;  // delivered once after the items when not blank
};

// --- learn sequences -----------------------------------------------------------

// Results of a key while the button name is typed.
inline constexpr int kNameGoesOn = 0;
inline constexpr int kNameDone = 1;
inline constexpr int kNameCancelled = -1;

// Start typing a learn button's name (the pick of the learn button while
// not recording); the prompt box shows learn_title() and "Give button name".
void learn_begin_name();
[[nodiscard]] std::string_view learn_title();
// One key of the name (reduced to 7 bits by the caller): 1 or carriage
// return end it, 2 clears it, 3 cancels learning, backspace and delete
// erase, line feed is ignored, anything else is added. On kNameDone the
// recording has started.
[[nodiscard]] int learn_name_key(int value);
[[nodiscard]] std::string_view learn_typed_name();
// Recording starts under NAME (its first 8 characters).
void learn_start(std::string_view name);
[[nodiscard]] bool learn_recording();
// At the start of each call of the input loop: a main prompt ("#...")
// starts a new learned line.
void learn_prompt(std::string_view prompt);
// At the end of each call: the delivered line joins the learned lines.
void learn_append(std::string_view line);
// Recording ends: 0 a learn button was added, 1 nothing was recorded, -1
// refused (store or button table full; reported, nothing stored changed).
[[nodiscard]] int learn_end();
[[nodiscard]] std::span<const LearnButton> learn_buttons();
// Replay of learn button BUTTON (1-based): its first line now, the rest one
// per call through learn_replay_next; false for no such button.
[[nodiscard]] bool learn_replay_start(int button, std::string& line);
[[nodiscard]] bool learn_replay_next(std::string& line);
// The store and the buttons emptied (the set-up).
void learn_clear();

// --- selection lists -------------------------------------------------------------

// A class (1-based number returned; 0 when the table is full, reported).
[[nodiscard]] int add_select_class(int text_kind, int colour, std::string_view label);
[[nodiscard]] SelectClass* select_class(int number);
// An item: picked as NAME in PICTURE; its record.
void add_item(int picture, int name, int item, const ItemRecord& record);
// The item text by the class's text kind.
[[nodiscard]] std::string item_text(int item);
// Items of a rectangle (two device corners; within two resolutions of each
// other nothing is selected) or a polygon of up to 20 points, found by the
// package's hit test; the number of items selected. Their texts come out
// one per call through next_selected_line.
[[nodiscard]] int select_rectangle(float x0, float y0, float x1, float y1, float resolution_x,
                                   float resolution_y);
[[nodiscard]] int select_polygon(std::span<const float> x, std::span<const float> y);
[[nodiscard]] bool next_selected_line(std::string& line);
void set_selected_name(std::string_view name);

}  // namespace brx::graphics

namespace brx::graphics {

// The text of ITEM drawn at the device position (X, Y), 3 mm high in its
// class's colour, its "@" doubled (the label of a pressed pointer button 2).
void show_item_label(int item, float x, float y);

}  // namespace brx::graphics
