// The graphic prompt block and the reading of one line (LININP).
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "base/message.h"
#include "cmdinput/graphic_prompt.h"
#include "cmdinput/internal/routines.h"
#include "cmdinput/internal/state.h"
#include "platform/recio.h"
#include "platform/shell.h"

namespace brx {
namespace {

// The dialogue takes a request only when graphics is on and the unit is the
// block's terminal unit.
bool dialogue_takes(int unit) {
    bool on = false;
    PICACT(on);
    return on && unit == graphic_prompt_block().terminal_unit;
}

// Whether the lines of a CR-ended line kept for UNIT are still its next
// ones: nothing else has read or reopened the unit since (a unit on a
// file stands where it stood; a pipe has no place to compare).
bool same_place(const CommandInputState::CrLines& p, int unit) {
    recio::ReadPoint now;
    const bool placed = recio::read_point(unit, now) == 0;
    return p.unit == unit && placed == p.placed &&
           (!placed || (now.serial == p.at.serial && now.offset == p.at.offset && now.line_no == p.at.line_no));
}

// The next line of UNIT for the command input. A file whose lines end with
// CR alone (an old Mac editor's) reads as one line holding CRs: each CR
// ends a line there as an LF does, so the lines behind the first are kept
// and given by the next reads of the unit, as long as it stays where it was.
int read_command_line(int unit, std::string& line) {
    auto& p = command_input_state().cr_lines;
    if (!p.rest.empty() && same_place(p, unit)) {
        const std::size_t cr = p.rest.find('\r');
        line = p.rest.substr(0, cr);
        p.rest.erase(0, cr == std::string::npos ? p.rest.size() : cr + 1);
        ++p.extra;
        return 0;
    }
    // A line counted beyond the unit's own lines stays counted while the
    // unit reads the same file.
    recio::ReadPoint now;
    const bool placed = recio::read_point(unit, now) == 0;
    if (p.unit != unit || placed != p.placed || (placed && now.serial != p.at.serial)) p.extra = 0;
    p.rest.clear();
    const int ios = recio::read_line(unit, line);
    if (ios != 0) return ios;
    const std::size_t cr = line.find('\r');
    if (cr == std::string::npos) return 0;
    p.rest = line.substr(cr + 1);
    line.resize(cr);
    p.unit = unit;
    p.placed = recio::read_point(unit, p.at) == 0;
    return 0;
}

}  // namespace

std::int64_t command_line_number(int unit) {
    const auto& p = command_input_state().cr_lines;
    recio::ReadPoint now;
    const bool placed = recio::read_point(unit, now) == 0;
    const bool same_file = p.unit == unit && placed == p.placed && (!placed || now.serial == p.at.serial);
    return recio::line_number(unit) + (same_file ? p.extra : 0);
}

GraphicPromptBlock& graphic_prompt_block() { return command_input_state().graphic; }

void PRMGRA(std::string_view prompt, std::string_view suffix, std::string_view accepted) {
    auto& b = graphic_prompt_block();
    b.prompt = std::string(trim_right(prompt)) + std::string(suffix);
    b.accepted = accepted;
}

void ALTGRA(int unit, std::span<const std::string_view> items, std::string_view title, int idef, bool numflag,
            bool orderflag) {
    auto& b = graphic_prompt_block();
    if (!dialogue_takes(unit)) {
        b.menu_request = false;
        return;
    }
    if (items.size() > static_cast<std::size_t>(kGraphicMaxItems)) {
        MSGPUT("TOO MANY ITEMS FOR THE GRAPHIC PROMPT BLOCK");
        MSGSYS("ALTGRA");
    }
    b.menu_request = true;
    b.value_request = false;
    b.numeric_default = numflag;
    b.ordered_panel = orderflag;
    b.title = title;
    b.item_count = static_cast<int>(items.size());
    b.default_index = idef;
    for (std::size_t k = 0; k < items.size(); ++k) {
        b.item_states[k] = 0;
        b.items[k] = items[k];
    }
}

void DEFGRA(int unit, std::string_view deftext, bool nodef, std::string_view kind) {
    auto& b = graphic_prompt_block();
    if (!dialogue_takes(unit)) return;
    b.menu_request = false;
    b.value_request = true;
    b.value_kind = kind;
    b.default_index = nodef ? -1 : 0;
    b.default_text = deftext;
}

void TRMGRA(int unit) { graphic_prompt_block().terminal_unit = unit; }

void LININP(int unit, std::string& line, bool& eof, int& iostat, bool keep_case) {
    auto& s = command_input_state();
    eof = false;
    iostat = 0;
    int status = 0;
    PICINP(unit, line, status);
    s.line_from_unit = status == 0;
    if (status < 0) {
        eof = true;
        return;
    }
    if (status == 0) {
        const int ios = read_command_line(unit, line);
        if (ios == recio::kEndOfFile) {
            eof = true;
            return;
        }
        if (ios != 0) {
            iostat = ios;
            return;
        }
    }
    const std::size_t f = line.find_first_not_of(' ');
    if (f != std::string::npos && line[f] == '!') return;
    std::replace(line.begin(), line.end(), '\t', ' ');
    if (s.case_option == 1 && !keep_case)
        for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    s.case_option = s.standing_case;
}

bool HLPGRA() {
    bool on = false;
    PICACT(on);
    return on;
}

}  // namespace brx
