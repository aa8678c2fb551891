// The graphic prompt block and the reading of one line (LININP).
#include <algorithm>
#include <cctype>
#include <string>

#include "base/message.h"
#include "cmdinput/graphic_prompt.h"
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

}  // namespace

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
        const int ios = recio::read_line(unit, line);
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
