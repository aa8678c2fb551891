// Learn sequences: recording the delivered lines under a button name, the
// bounded store of learned lines and their replay (internal/learn.h).
#include <algorithm>
#include <string>

#include "base/fixed_text.h"
#include "base/message.h"
#include "graphics/dialogue/internal/learn.h"
#include "graphics/dialogue/internal/state.h"

namespace brx::graphics {
namespace {

LearnState& st() { return dialogue_state().learn; }

constexpr std::string_view kLearnTitle = "Learn - Name - Sequence of commands - Learn";

// Puts the recording at column 1 of a blank last line. When the recording already holds
// kLearnStoreLines lines, no line is added and the last one keeps its text, so a caller must check
// overflow before it writes.
void new_line() {
    LearnState& s = st();
    // A line still empty is used as it is: no blank line is learned.
    if (!s.lines.empty() && trim_right(s.lines.back()).empty()) {
        s.column = 1;
        return;
    }
    s.column = 1;
    if (static_cast<int>(s.lines.size()) >= kLearnStoreLines) {
        s.overflow = true;  // refused when the recording ends; what was stored stays
        return;
    }
    s.lines.emplace_back(kLearnLineWidth, ' ');
}

void refuse(std::string_view name, std::string_view why) {
    MSGPUT("LEARN SEQUENCE $$$$$$$$ IS NOT KEPT:");
    MSGFTX(name);
    MSGPUT(why);
    MSGUSE(2);
}

}  // namespace

void learn_begin_name() {
    LearnState& s = st();
    s.naming = true;
    s.typed_name.clear();
}

std::string_view learn_title() { return kLearnTitle; }

// Takes one key of the name. Only the printable characters 32 to 126 are added, carriage return
// (13) accepts the name and starts the recording, and backspace (8) or delete (127) on an empty
// name does nothing.
int learn_name_key(int value) {
    LearnState& s = st();
    switch (value) {
    case 1:
    case 13:
        s.naming = false;
        learn_start(s.typed_name);
        return kNameDone;
    case 2: s.typed_name.clear(); return kNameGoesOn;
    case 3:
        s.naming = false;
        s.typed_name.clear();
        return kNameCancelled;
    case 10: return kNameGoesOn;
    case 8:
    case 127:
        if (!s.typed_name.empty()) s.typed_name.pop_back();
        return kNameGoesOn;
    default:
        if (value >= 32 && value < 127) s.typed_name.push_back(static_cast<char>(value));
        return kNameGoesOn;
    }
}

std::string_view learn_typed_name() { return st().typed_name; }

void learn_start(std::string_view name) {
    LearnState& s = st();
    s.name = FixedText(kLearnNameWidth, name.substr(0, kLearnNameWidth)).str();
    s.recording = true;
    s.overflow = false;
    // One blank line must exist from the start, as learn_append writes into the last line; lines
    // of a recording not yet ended are dropped here.
    s.lines.assign(1, std::string(kLearnLineWidth, ' '));
    s.column = 1;
}

bool learn_recording() { return st().recording; }

// A prompt beginning with "#" starts a new learned line; what is delivered at other prompts joins
// the line before it.
void learn_prompt(std::string_view prompt) {
    if (st().recording && !prompt.empty() && prompt[0] == '#') new_line();
}

void learn_append(std::string_view line) {
    LearnState& s = st();
    if (!s.recording) return;
    const std::string_view text = trim_right(line);
    if (text.empty()) return;
    // Text that would reach the end of a partly filled line goes on a new one. At column 1 it is
    // written whatever its length, and cut at the line's width.
    if (s.column > 1 && s.column + static_cast<int>(text.size()) >= kLearnLineWidth) new_line();
    // After a refused new line the column is 1 but the last line is a full one, which the text
    // would overwrite.
    if (s.overflow) return;
    std::string& last = s.lines.back();
    const auto start = static_cast<std::size_t>(s.column - 1);
    const std::size_t room = last.size() - std::min(start, last.size());
    last.replace(start, std::min(room, text.size()), text.substr(0, room));
    // One blank separates the pieces: 3 characters at column 5 fill columns 5 to 7, and the next
    // piece starts at column 9.
    s.column = std::min(s.column + static_cast<int>(text.size()) + 1, kLearnLineWidth + 1);
}

// Returns 0 when the sequence is kept, 1 when nothing was recorded and -1 when it is refused. A
// refusal leaves the store and the buttons as they were.
int learn_end() {
    LearnState& s = st();
    s.recording = false;
    if (s.column == 1 && !s.lines.empty() && trim_right(s.lines.back()).empty()) s.lines.pop_back();
    if (s.lines.empty()) return 1;
    int status = 0;
    if (s.overflow || s.store.size() + s.lines.size() > static_cast<std::size_t>(kLearnStoreLines)) {
        refuse(s.name, "THE STORE OF LEARNED LINES IS FULL");
        status = -1;
    } else if (static_cast<int>(s.buttons.size()) >= kMaxLearnButtons) {
        refuse(s.name, "NO ROOM FOR MORE THAN 50 LEARN BUTTONS");
        status = -1;
    } else if (static_cast<int>(dialogue_state().panels.buttons.size()) >= dialogue::kMaxButtons) {
        refuse(s.name, "NO ROOM FOR MORE THAN 50 BUTTONS IN THE BUTTON COLUMN");
        status = -1;
    } else {
        // The button column shows it as a learn sequence; its pick replays it.
        s.buttons.push_back({s.name, static_cast<int>(s.store.size()), static_cast<int>(s.lines.size())});
        s.store.insert(s.store.end(), s.lines.begin(), s.lines.end());
        static_cast<void>(
            dialogue::add_dialogue_button(2, kCodeLearnButton, s.name, static_cast<int>(s.buttons.size())));
    }
    s.lines.clear();
    s.overflow = false;
    return status;
}

std::span<const LearnButton> learn_buttons() { return st().buttons; }

bool learn_replay_start(int button, std::string& line) {
    LearnState& s = st();
    if (button < 1 || button > static_cast<int>(s.buttons.size())) return false;
    const LearnButton& b = s.buttons[static_cast<std::size_t>(button - 1)];
    line = s.store[static_cast<std::size_t>(b.first)];
    s.replaying = b.count > 1;
    s.replay_next = b.first + 1;
    s.replay_last = b.first + b.count - 1;
    return true;
}

bool learn_replay_next(std::string& line) {
    LearnState& s = st();
    if (!s.replaying) return false;
    line = s.store[static_cast<std::size_t>(s.replay_next)];
    ++s.replay_next;
    if (s.replay_next > s.replay_last) s.replaying = false;
    return true;
}

void learn_clear() {
    LearnState& s = st();
    s.store.clear();
    s.buttons.clear();
    // A replay left running would read lines the store no longer has.
    s.replaying = false;
}

}  // namespace brx::graphics
