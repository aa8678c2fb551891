// The hand-over area between the command input library and the graphic
// dialogue (GraphicPromptBlock), and the reading of one line (LININP).
//
// The library draws nothing: before it reads, it describes the current
// request here; the graphic dialogue shows it when graphics is on and
// delivers the line. With graphics off the terminal unit is read directly.
//
// What holds:
//  - a menu of more than kGraphicMaxItems items is a system error of ALTGRA
//    (nothing is written past the block);
//  - every text field is cut or padded to its width;
//  - a line that begins with "!" is returned as typed; other lines have their
//    tabs turned into blanks and are upper-cased while the case option is
//    UPPER, unless the caller asks for the line as typed.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "base/fixed_text.h"

namespace brx {

inline constexpr int kGraphicMaxItems = 100;
inline constexpr int kGraphicItemWidth = 30;
// The prompt is handed over whole (the dialogue shows it whole, as the line
// interface does); a longer one is cut to this.
inline constexpr int kGraphicPromptWidth = 256;

struct GraphicPromptBlock {
    bool menu_request = false;
    bool value_request = false;
    bool numeric_default = false;
    bool ordered_panel = false;
    int item_count = 0;
    int default_index = -1;  // menu: index of the default item, -1 none; value: -1 none, 0 given
    std::array<int, kGraphicMaxItems> item_states{};
    std::array<FixedText, kGraphicMaxItems> items;
    FixedText title{100};
    FixedText default_text{100};
    FixedText value_kind{100};
    FixedText prompt{kGraphicPromptWidth};
    FixedText accepted{72};
    int terminal_unit = 5;

    GraphicPromptBlock() { items.fill(FixedText(kGraphicItemWidth)); }
};

// The block (a part of the library's state: reset_command_input() clears it).
GraphicPromptBlock& graphic_prompt_block();

void PRMGRA(std::string_view prompt, std::string_view suffix, std::string_view accepted);
void ALTGRA(int unit, std::span<const std::string_view> items, std::string_view title, int idef, bool numflag,
            bool orderflag);
void DEFGRA(int unit, std::string_view deftext, bool nodef, std::string_view kind);
void TRMGRA(int unit);
// Read one line from UNIT: EOF at the end of input, IOSTAT above 0 on a read
// error. A CR ends a line as an LF does (a file whose lines end with CR
// alone gives its lines one by one). KEEP_CASE: leave the letters as typed
// (the caller upper-cases what is not a file text); otherwise the case
// option applies.
void LININP(int unit, std::string& line, bool& eof, int& iostat, bool keep_case = false);
bool HLPGRA();

}  // namespace brx
