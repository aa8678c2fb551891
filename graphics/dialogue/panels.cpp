// The drawing of the dialogue's panels as panel pictures: the prompt line
// (accepted text, prompt and the typed characters, with the sunken input
// box), the message area in its right quarter, the button column with the
// buttons of the button table and the menu panel with its pick list.
//
// What holds: texts from data have "@" doubled (escape_text); the menu pick
// list and the pick areas of a panel are rebuilt each time it is drawn, so
// a pick always refers to what the panel shows; a menu longer than one
// column of rows (35, fewer in a small window) goes on in further columns;
// every pixel of a button's label lies inside the button's edges (a label
// too big for its button is drawn smaller, or not at all); the prompt is
// shown whole (on more lines when it must), and the input box of the
// prompt line starts behind it as the stroke font draws it, however wide
// its letters are; the line being typed shows its end and the text cursor
// there, before the message area, however long it is; texts in UTF-8 are
// drawn by their characters.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <iterator>

#include "base/fixed_text.h"
#include "base/message.h"
#include "base/text.h"
#include "graphics/dialogue/internal/state.h"
#include "graphics/glyphs.h"
#include "graphics/graphics.h"
#include "graphics/window/window.h"

namespace brx::graphics::dialogue {
namespace {

std::string trimmed(std::string_view t) {
    const std::size_t e = t.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(t.substr(0, e + 1));
}

std::string padded(std::string_view t, std::size_t width) {
    std::string s(t.substr(0, std::min(t.size(), width)));
    s.resize(width, ' ');
    return s;
}

// TEXT as the stroke font draws it, one byte a character: a text in UTF-8
// (a typed line, a name in the accepted text) gives its characters, and a
// character beyond the font's (Latin-1) or a control character (a pasted
// one, which the line is refused for) shows as "?"; a text in Latin-1
// stays as it is.
std::string drawn(std::string_view text) {
    std::string out;
    for (const int c : utf8_code_points(text)) {
        const bool control = c < 32 || (c >= 127 && c < 160);
        out.push_back(static_cast<char>(c <= 255 && !control ? c : '?'));
    }
    return out;
}

const Rect& window_rect(int n) { return dialogue_state().panels.windows.at(static_cast<std::size_t>(n)).r; }

// The panels' texts are drawn in stroke font 1 with proportional spacing,
// each character box as wide as the text is high (CSIZES): a glyph of width
// w font units (of the 21 of the height) steps on by height x w / 21.
constexpr int kPanelFont = 1;
constexpr int kPanelLanguage = 1;

// The width in pixels the panels' font gives TEXT (as it is drawn, escapes
// not doubled) at TEXT_HEIGHT pixels.
int text_width(std::string_view text, int text_height) {
    int units = 0;
    for (const char c : text)
        units += fonts::glyph_slot(kPanelFont, static_cast<unsigned char>(c), kPanelLanguage).width;
    return (units * text_height + 20) / 21;
}

// How far the glyphs of TEXT reach from the start of their baseline, in
// font units (21 to the text height), its letters leaning right by SHEAR
// times their height: down and up as far as every glyph of ASCII at least
// (a descender; "#", "$" and the brackets above the capitals), so that the
// labels of a panel stand on one baseline at one height; left and right.
struct Reach {
    double low = -7, high = 25, left = 0, right = 0;
};

Reach text_reach(std::string_view text, double shear) {
    Reach r;
    const fonts::StrokeFont& f = fonts::kStrokeFonts[kPanelFont];
    const int limit = static_cast<int>(std::size(fonts::kStrokes));
    int pen = 0;
    for (const char c : text) {
        const fonts::GlyphSlot g = fonts::glyph_slot(kPanelFont, static_cast<unsigned char>(c), kPanelLanguage);
        std::array<int, 16> calls{};
        std::size_t depth = 0;
        for (int i = f.first_stroke + g.start, guard = 0; i >= 0 && i < limit && guard < 10000; ++guard) {
            const int w = fonts::kStrokes[i];
            if (w >> 12 == 0) {
                if (depth == 0) break;
                i = calls[--depth];
            } else if (w >> 12 == 1) {
                if (depth == calls.size()) break;
                calls[depth++] = i + 1;
                i = f.first_stroke + (w & 0xfff);
            } else {
                const double y = (w & 63) - 11;
                // Proportional spacing draws a glyph 10 units left of its pen.
                const double x = pen + ((w >> 6) & 63) - 10 + shear * y;
                r.low = std::min(r.low, y);
                r.high = std::max(r.high, y);
                r.left = std::min(r.left, x);
                r.right = std::max(r.right, x);
                ++i;
            }
        }
        pen += g.width;
    }
    return r;
}

// Pixels of U font units at text height H, rounded up.
int units_px(double u, int h) { return static_cast<int>(std::ceil(u * h / 21.0)); }

// A label that does not go in its button at this height is not drawn.
constexpr int kLeastLabelHeight = 3;

struct LabelPlace {
    int height = 0;    // pixels; 0: not drawn
    int x = 0;         // start of the baseline, from the panel's left
    int baseline = 0;  // row, from the panel's top
};

// Where TEXT (as drawn) goes in the button BOX, at a text height of at most
// TH: from X on (or further right, when its first letter reaches left of
// its start), on the baseline a capital and a descender of the tallest
// height that fits have in the middle of the box, and as tall as it can be
// with every pixel of it inside the box's edges (nowhere when that is less
// than kLeastLabelHeight).
LabelPlace place_label(const Rect& box, int x, std::string_view text, int th, bool slanted) {
    const int rows = box.height() - 1;  // between the edges
    const Reach standard;
    const auto span = [&](int h) { return units_px(standard.high, h) + units_px(-standard.low, h) + 1; };
    int h = std::max(1, th);
    while (h > 1 && span(h) > rows) --h;
    LabelPlace at{h, x, box.top + 1 + std::max(0, rows - span(h)) / 2 + units_px(standard.high, h)};
    const Reach reach = text_reach(text, slanted ? 0.5 : 0.0);
    for (;; --at.height) {
        const int k = at.height;
        // A pixel more on either side: the device rounds the strokes' ends.
        at.x = std::max(x, box.left + 2 + units_px(-reach.left, k));
        const bool fits = at.baseline - units_px(reach.high, k) > box.top &&
                          at.baseline + units_px(-reach.low, k) < box.bottom &&
                          at.x + units_px(reach.right, k) + 1 < box.right;
        if (fits) return at;
        if (k <= kLeastLabelHeight) return LabelPlace{};  // no room to show it: none
    }
}

// The rows of a panel HEIGHT pixels high: kPanelRows, or as many as are
// tall enough for a label of the panel's text height TH (a small window
// has fewer rows, each tall enough to read, rather than labels too small
// to read).
int panel_rows(int height, int th) {
    const auto label_fits = [&](int row_height) {
        const int room = row_height - 2;  // a pixel apart from the next row
        const int box = room - 2 * (room / 10);
        const Reach standard;
        return units_px(standard.high, th) + units_px(-standard.low, th) + 1 <= box - 1;
    };
    int least = 1;
    while (least < height && !label_fits(least)) ++least;
    return std::clamp(height / least, 1, kPanelRows);
}

// Rank of an item in a sorted menu: plain items, END, "#", DELETE, EXIT.
int sort_rank(std::string_view item) {
    const std::string t = trimmed(item);
    if (t == "END") return 1;
    if (t == "#") return 2;
    if (t == "DELETE") return 3;
    if (t == "EXIT") return 4;
    return 0;
}

struct ButtonSpec {
    int row = 1;       // 1.. from the top; negative: from row |row| to the bottom
    int column = 0, columns = 1;
    std::string label;  // as given (the label rule is applied here)
    int style = 2;
    int outer = 0, inner = 0;  // pick names, 0: not pickable
    int shift = 0;             // pixels down (the separators above it)
    bool as_given = false;     // the label drawn as given, not by the label rule
};

// A button in PIC on a panel of SIZE with ROW_HEIGHT.
void add_button(PanelPicture& pic, const Rect& size, int row_height, const ButtonSpec& b) {
    const bool grey = b.style >= 32;
    const int style = grey ? b.style - 32 : b.style;
    const int frame = style >= 10 ? style - 10 : style;
    const int r = std::abs(b.row);
    int top = (r - 1) * row_height + 1 + b.shift;
    int bottom = b.row > 0 ? r * row_height - 1 + b.shift : size.height() - 1;
    const int inset = (bottom - top) / 10;
    top += inset;
    bottom -= inset;
    const int column_width = (size.width() - 10) / std::max(1, b.columns);
    // Columns stand two pixels apart, as rows stand.
    const int apart = b.column + 1 < b.columns ? 2 : 0;
    const Rect box{5 + b.column * column_width, top, 5 + (b.column + 1) * column_width - apart, bottom};
    switch (frame) {
        case 1:
            pic.frames.push_back({Rect{box.left - 2, box.top - 2, box.right + 2, box.bottom + 2}, 2});
            pic.frames.push_back({box, 3});
            break;
        case 2: pic.frames.push_back({box, 3}); break;
        case 3: pic.frames.push_back({box, 4}); break;
        default: break;
    }
    if (b.row > 0 && !b.label.empty()) {
        const std::string label = b.as_given ? drawn(b.label) : button_label(drawn(b.label), style >= 10 && style < 20);
        const int x = box.left + std::max(1, box.width() / 100) + 2;
        const LabelPlace at = place_label(box, x, label, pic.text_height, frame == 1);
        if (at.height > 0) {
            pic.texts.push_back(
                {at.x, at.baseline, escape_text(label), grey ? kColourGreyText : kColourText, frame == 1, at.height});
        }
    }
    if (b.outer != 0 && !grey) pic.picks.push_back({box, b.outer, b.inner});
}

// A panel's buttons from the top, row by row; a separator moves the rows
// after it down by five pixels.
class Column {
public:
    Column(PanelPicture& pic, const Rect& size)
        : pic_(pic), size_(size), height_(std::max(1, size.height() / panel_rows(size.height(), pic.text_height))) {}
    void button(std::string_view label, int style, int outer = 0, int inner = 0) {
        add_button(pic_, size_, height_, {row_++, 0, 1, std::string(label), style, outer, inner, shift_});
    }
    // A grey label (no frame, hyphens kept).
    void label(std::string_view text) { button(text, 32 + 10 + 5); }
    // A dark line three pixels above the last row's bottom and a light one
    // three below it.
    void separator() {
        const int y = (row_ - 1) * height_ + shift_;
        pic_.lines.push_back({0, y - 3, size_.width(), y - 3, kColourDarkEdge});
        pic_.lines.push_back({0, y + 3, size_.width(), y + 3, kColourLightEdge});
        shift_ += 5;
    }

private:
    PanelPicture& pic_;
    Rect size_;
    int height_;
    int row_ = 1;
    int shift_ = 0;
};

// A panel picture of window N, cleared and framed.
PanelPicture framed_panel(int n, int picture) {
    PanelPicture pic;
    pic.window = n;
    pic.picture = picture;
    pic.text_height = dialogue_state().panels.text_height;
    const Rect& size = window_rect(n);
    pic.frames.push_back({Rect{0, 0, size.width(), size.height()}, 1});
    return pic;
}

// The "View:" panel: the buttons of the table, the learn sequences and the
// selectable classes.
PanelPicture view_panel(bool main_prompt) {
    const PanelState& p = dialogue_state().panels;
    PanelPicture pic = framed_panel(6, 10);
    Column column(pic, window_rect(6));
    column.label("View:");
    for (std::size_t i = 0; i < p.buttons.size(); ++i) {
        const DialogueButton& b = p.buttons[i];
        const int position = static_cast<int>(i) + 1;
        if (b.code == kCodeLearn) {
            column.separator();
            column.label("Misc:");
        }
        if (b.kind == 1) column.button(b.label, 2, b.code, position);
        if (b.kind == -1) column.button(b.label, 3, b.code, position);
        if (b.kind == 11) column.button(b.label, main_prompt ? 2 : 2 + 32, b.code, position);
    }
    for (std::size_t i = 0; i < p.buttons.size(); ++i) {
        if (p.buttons[i].kind == 2) column.button(p.buttons[i].label, 2, p.buttons[i].code, static_cast<int>(i) + 1);
    }
    const std::vector<SelectClass>& classes = dialogue_state().selection.classes;
    if (!classes.empty()) {
        column.separator();
        column.label("Select:");
        for (const DialogueButton& b : p.buttons) {
            if (b.kind == 10) column.button(b.label, 2, b.code, b.inner);
        }
        for (std::size_t k = 0; k < classes.size(); ++k) {
            const SelectClass& c = classes[k];
            column.button(c.label, (c.selectable ? 3 : 2) + (c.active ? 0 : 32), kCodeSelectClass,
                          static_cast<int>(k) + 1);
        }
    }
    return pic;
}

// The second button panel: buttons of kinds 3 to 8 in table order.
PanelPicture second_panel(bool main_prompt) {
    const PanelState& p = dialogue_state().panels;
    PanelPicture pic = framed_panel(7, 11);
    Column column(pic, window_rect(7));
    const int grey = main_prompt ? 0 : 32;
    for (std::size_t i = 0; i < p.buttons.size(); ++i) {
        const DialogueButton& b = p.buttons[i];
        const int position = static_cast<int>(i) + 1;
        switch (b.kind) {
        case 3:
        case 5: column.button(b.label, 2 + grey, b.code, position); break;
        case 6: column.button(b.label, 3 + grey, b.code, position); break;
        case 4: column.separator(); break;
        case 7: column.label(b.label); break;
        case 8:
            column.separator();
            column.label(b.label);
            break;
        default: break;
        }
    }
    return pic;
}

// The pick areas of PIC are those of its window from now on.
void keep_areas(const PanelPicture& pic) {
    dialogue_state().panels.areas.at(static_cast<std::size_t>(pic.window)) = pic.picks;
}

// The smallest text height the prompt line takes to show a long prompt
// whole (pixels), and the least room kept for the input box behind it (in
// text heights).
constexpr int kLeastPromptHeight = 6;
constexpr int kLeastBoxRoom = 8;

// PROMPT in lines no wider than WIDTH pixels at text height TH, broken at
// blanks (a word wider than a line is broken where it must be); the last
// line leaves room for the input box behind it.
std::vector<std::string> wrap_prompt(std::string_view prompt, int width, int th) {
    std::vector<std::string> lines(1);
    const auto fits = [&](const std::string& t, int room) { return text_width(t, th) + room <= width; };
    std::size_t at = 0;
    while (at < prompt.size()) {
        std::size_t end = prompt.find(' ', at);
        if (end == std::string_view::npos) end = prompt.size();
        std::string word(prompt.substr(at, end - at));
        at = std::min(prompt.size(), end + 1);
        std::string& line = lines.back();
        const std::string joined = line.empty() ? word : line + " " + word;
        if (fits(joined, 0)) {
            line = joined;
            continue;
        }
        if (!line.empty()) lines.emplace_back();
        while (!fits(word, 0) && word.size() > 1) {
            std::size_t n = word.size() - 1;
            while (n > 1 && !fits(word.substr(0, n), 0)) --n;
            lines.back() = word.substr(0, n);
            lines.emplace_back();
            word.erase(0, n);
        }
        lines.back() = word;
    }
    if (!fits(lines.back() + " ", kLeastBoxRoom * th) && lines.back().find(' ') != std::string::npos) {
        // The box goes behind the last word alone.
        std::string& last = lines.back();
        const std::size_t blank = last.rfind(' ');
        std::string word = last.substr(blank + 1);
        last.resize(blank);
        lines.push_back(std::move(word));
    }
    return lines;
}

// Room in pixels for the text cursor behind the typed characters.
constexpr int kCursorRoom = 4;

// The end of TEXT that goes in ROOM pixels at text height TH: TEXT itself
// when it goes in whole, else its last characters behind "..." (the start
// of the line scrolled away).
std::string typed_tail(const std::string& text, int room, int th) {
    if (text_width(text, th) <= room) return text;
    const std::string mark = "...";
    std::size_t from = text.size();
    while (from > 0 && text_width(mark + text.substr(from - 1), th) <= room) --from;
    return mark + text.substr(from);
}

// The prompt line: TITLE above PROMPT, the sunken input box behind the
// prompt (always, or only while nothing is typed), then the typed
// characters behind the prompt with the text cursor at their end: a line
// longer than the room left shows its end (it scrolls to the left), never
// runs into the message area. The prompt is shown whole: a prompt that
// does not go in three quarters of the width with room for the box is
// broken into lines, and the text is made smaller (not below
// kLeastPromptHeight) until the lines go in the window's height.
PanelPicture prompt_picture(std::string_view title, std::string_view prompt, std::string_view typed, bool box_always) {
    const PanelState& p = dialogue_state().panels;
    const Rect& size = window_rect(2);
    PanelPicture pic;
    pic.window = 2;
    pic.picture = 2;
    const int width = size.width() * 3 / 4 - 2;
    const std::string shown_prompt = drawn(trimmed(prompt));
    int th = std::min(p.text_height, std::max(4, size.height() * 2 / 5));
    std::vector<std::string> lines = wrap_prompt(shown_prompt, width, th);
    // Text lines 1.5 heights apart, the block of them (the last one's
    // descenders too) in the middle.
    const auto block = [](std::size_t n, int h) { return (3 * static_cast<int>(n) - 1) * h / 2 + (h + 2) / 3; };
    while (th > kLeastPromptHeight && block(lines.size() + 1, th) > size.height()) {
        --th;
        lines = wrap_prompt(shown_prompt, width, th);
    }
    pic.text_height = th;
    const int first = lines.size() == 1 ? size.height() / 2 - th / 4
                                        : (size.height() - block(lines.size() + 1, th)) / 2 + th;
    std::string shown_title = drawn(trimmed(title));
    if (shown_title.empty()) shown_title = " ";
    pic.texts.push_back({2, first, escape_text(shown_title), kColourText, false});
    for (std::size_t k = 0; k + 1 < lines.size(); ++k)
        pic.texts.push_back({2, first + static_cast<int>(k + 1) * th * 3 / 2, escape_text(lines[k]), kColourText, false});
    const int last = first + static_cast<int>(lines.size()) * th * 3 / 2;
    if (box_always || typed.empty()) {
        // From the end of the prompt and one blank, as drawn, to three
        // quarters of the width.
        const int box_left = 2 + text_width(lines.back() + " ", th);
        const int box_right = std::max(box_left + th, size.width() * 3 / 4);
        const int lower = th / 10;
        pic.frames.push_back({Rect{box_left, last - th + lower, box_right, last + lower + 2}, 2});
    }
    if (typed.empty()) {
        pic.texts.push_back({2, last, escape_text(lines.back()), kColourText, false});
    } else {
        // The end of the line being typed, as much of it as goes in before
        // the message area, and the text cursor behind it.
        const std::string head = lines.back() + " ";
        const int start = 2 + text_width(head, th);
        const std::string shown = typed_tail(drawn(typed), width - kCursorRoom - start, th);
        pic.texts.push_back({2, last, escape_text(head + shown), kColourText, false});
        const int x = start + text_width(shown, th) + kCursorRoom / 2;
        pic.lines.push_back({x, last - th, x, last + th / 4, kColourText});
    }
    return pic;
}

int add_pick(std::string_view text) {
    auto& picks = dialogue_state().panels.picks;
    if (picks.size() >= static_cast<std::size_t>(kMaxPicks)) return 0;
    picks.push_back(padded(text, kGraphicItemWidth));
    return static_cast<int>(picks.size());
}

}  // namespace

std::vector<int> menu_order(const GraphicPromptBlock& b) {
    std::vector<int> order;
    for (int k = 0; k < b.item_count && k < kGraphicMaxItems; ++k) order.push_back(k);
    if (!b.ordered_panel || order.size() < 2) return order;
    auto key = [&](int k) { return std::pair{sort_rank(b.items[static_cast<std::size_t>(k)].view()),
                                             std::string(b.items[static_cast<std::size_t>(k)].view())}; };
    std::stable_sort(order.begin(), order.end(), [&](int a, int c) { return key(a) < key(c); });
    return order;
}

std::string button_label(std::string_view text, bool keep_hyphens) {
    std::string t = trimmed(text);
    if (t.size() > 50) t.resize(50);
    if (!keep_hyphens)
        for (std::size_t i = 1; i < t.size(); ++i)
            if (t[i] == '-') t[i] = ' ';
    FixedText f(t.size(), t);
    STRSHR(f, 18);
    // An initial capital for the label as a whole: "No default".
    std::string out = trimmed(f.view());
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        out[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
    }
    return out;
}

PanelPicture draw_prompt_line(const GraphicPromptBlock& b, std::string_view typed) {
    return prompt_picture(b.accepted.view(), b.prompt.view(), typed, false);
}

PanelPicture draw_learn_name(std::string_view typed) {
    return prompt_picture(learn_title(), "Give button name", typed, true);
}

PanelPicture draw_message(std::string_view message) {
    const Rect& size = window_rect(2);
    PanelPicture pic;
    pic.window = 2;
    pic.picture = 1;
    pic.clear = false;
    pic.text_height = dialogue_state().panels.text_height;
    const int left = size.width() * 3 / 4 + 2;
    pic.frames.push_back({Rect{left, 0, size.width(), size.height()}, 5});
    std::string m = drawn(trimmed(message.substr(0, std::min<std::size_t>(message.size(), 100))));
    if (!m.empty()) pic.texts.push_back({left, size.height() / 2, escape_text(m), kColourText, false});
    return pic;
}

std::vector<PanelPicture> draw_button_column(const GraphicPromptBlock& b) {
    const bool main_prompt = trimmed(b.prompt.view()) == "#";
    std::vector<PanelPicture> out{view_panel(main_prompt), second_panel(main_prompt)};
    for (const PanelPicture& pic : out) keep_areas(pic);
    return out;
}

int add_dialogue_button(int kind, int code, std::string_view label, int inner, int partner) {
    PanelState& p = dialogue_state().panels;
    if (static_cast<int>(p.buttons.size()) >= kMaxButtons) {
        MSGPUT("NO ROOM FOR MORE THAN $$ DIALOGUE BUTTONS:");
        MSGFIN(kMaxButtons);
        MSGPUT("THE BUTTON $$$$$$$$ IS NOT ADDED");
        MSGFTX(label);
        MSGUSE(2);
        return 0;
    }
    p.buttons.push_back({kind, code, padded(label, kButtonLabelWidth), inner, partner});
    return static_cast<int>(p.buttons.size());
}

DialogueButton* dialogue_button(int position) {
    std::vector<DialogueButton>& buttons = dialogue_state().panels.buttons;
    if (position < 1 || position > static_cast<int>(buttons.size())) return nullptr;
    return &buttons[static_cast<std::size_t>(position - 1)];
}

void press_dialogue_button(int position) {
    DialogueButton* b = dialogue_button(position);
    if (b == nullptr) return;
    if (b->kind == 1 || b->kind == -1)
        b->kind = -b->kind;
    else if (b->kind == 5)
        b->kind = 6;
    else if (b->kind == 6)
        b->kind = 5;
}

const PickArea* pick_area(int window, int x, int y) {
    const auto& areas = dialogue_state().panels.areas;
    if (window < 1 || window > kMaxWindows) return nullptr;
    for (const PickArea& a : areas[static_cast<std::size_t>(window)]) {
        if (a.r.contains(x, y)) return &a;
    }
    return nullptr;
}

PanelPicture draw_menu_panel(const GraphicPromptBlock& b) {
    PanelState& p = dialogue_state().panels;
    p.picks.clear();
    const Rect& size = window_rect(5);
    PanelPicture pic;
    pic.window = 5;
    pic.picture = 4;
    pic.text_height = p.text_height;
    p.menu_shown = b.menu_request || b.value_request;
    if (!p.menu_shown) {
        keep_areas(pic);
        return pic;
    }
    pic.frames.push_back({Rect{0, 0, size.width(), size.height()}, 1});
    const int rows = panel_rows(size.height(), p.text_height);
    const int row_height = std::max(1, size.height() / rows);
    pic.text_height = p.text_height;  // each label fitted to its button
    int row = 1;
    int filler_outer = 0, filler_inner = 0;
    if (b.value_request) {
        ButtonSpec give{row++, 0, 1, "Give " + trimmed(b.value_kind.view()), 15};
        give.as_given = true;
        add_button(pic, size, row_height, give);
        if (b.default_index >= 0) {
            std::string d(b.default_text.view());
            const std::size_t f = d.find_first_not_of(' ');
            d = f == std::string::npos ? std::string(" ") : trimmed(d.substr(f));
            add_button(pic, size, row_height, {row++, 0, 1, d, 11, kNameMenuEntry, add_pick(d)});
        }
    } else {
        const bool default_given = b.default_index >= 1 && b.default_index <= b.item_count;
        if (b.numeric_default) {
            const std::string t = trimmed(b.title.view());
            const int pos = add_pick(t);
            add_button(pic, size, row_height, {row++, 0, 1, t, default_given ? 12 : 11, kNameMenuEntry, pos});
            if (!default_given) filler_outer = kNameMenuEntry, filler_inner = pos;
        }
        const std::vector<int> order = menu_order(b);
        const int rows_left = rows - row + 1;
        const int n = static_cast<int>(order.size());
        const int columns = n > rows_left ? (n + rows_left - 1) / rows_left : 1;
        const int per_column = (n + columns - 1) / std::max(1, columns);
        for (int i = 0; i < n; ++i) {
            const auto k = static_cast<std::size_t>(order[static_cast<std::size_t>(i)]);
            const std::string text(b.items[k].view());
            const bool is_default = default_given && static_cast<int>(k) + 1 == b.default_index;
            const bool grey = b.item_states[k] != 0;
            const int pos = grey ? 0 : add_pick(text);
            if (is_default) filler_outer = kNameMenuEntry, filler_inner = pos;
            add_button(pic, size, row_height,
                       {row + i % per_column, i / per_column, columns, text, (is_default ? 1 : 2) + (grey ? 32 : 0),
                        pos > 0 ? kNameMenuEntry : 0, pos});
        }
        row += std::min(n, per_column);
    }
    if (row <= rows) {
        ButtonSpec filler{-row, 0, 1, "", 2, b.value_request ? 0 : filler_outer, filler_inner};
        add_button(pic, size, row_height, filler);
    }
    keep_areas(pic);
    return pic;
}

}  // namespace brx::graphics::dialogue
