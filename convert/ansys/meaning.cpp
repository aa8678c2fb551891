// The check of READ ANSYS's values against their meanings
// (internal/meaning.h).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "base/message.h"
#include "convert/ansys/internal/meaning.h"
#include "convert/ansys/internal/state.h"  // shown

namespace brx::ansys {
namespace {

std::string upper(std::string_view s) {
    std::string out = shown(s);
    // The cast to unsigned char is needed because toupper is undefined for a negative char, which
    // a byte above 127 can be.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// "LINE 7: MP OF MATERIAL 1: EX -2.1E+11, REFUSED:" and the meaning.
void say(std::string_view meaning, std::string_view what, const ValueAt& at) {
    std::string head = at.line > 0 ? "LINE " + std::to_string(at.line) + ": " : std::string();
    head += upper(at.command);
    if (!at.item.empty()) head += " OF " + upper(at.item);
    head += ": " + upper(what) + ", REFUSED:";
    put_lines(head);
    put_lines(upper(meaning) + ".");
    MSGUSE(2);
}

}  // namespace

// Cuts the text into pieces of at most 70 characters, at blanks where it can, and gives each piece
// to the message as a line of its own.
void put_lines(const std::string& text) {
    constexpr std::size_t kWidth = 70;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = std::min(text.size(), at + kWidth);
        if (end < text.size()) {
            // The search includes position end itself, so a word that ends exactly at column 70
            // stays whole. With no blank past the start of the piece, a long word is cut at 70;
            // accepting a blank at the start would give an empty piece and no progress.
            const std::size_t blank = text.rfind(' ', end);
            if (blank != std::string::npos && blank > at) end = blank;
        }
        const std::string l = text.substr(at, end - at);
        // The line is one field as wide as the piece, so the text goes in as a value and not as
        // part of the pattern.
        MSGPUT(std::string(l.size(), '$'));
        MSGFTX(l);
        at = end;
        while (at < text.size() && text[at] == ' ') ++at;
    }
}

std::string value_text(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.9G", v);
    return b;
}

// Each refusal is printed, but only the first of a meaning is kept in the shared map. Later ones
// get that same reason back, so callers that count by reason put them under one entry.
void refused(std::string_view meaning, std::string_view what, const ValueAt& at, std::string& reason) {
    say(meaning, what, at);
    Refusals& kept = at.refusals;
    auto it = kept.find(meaning);
    if (it == kept.end()) {
        std::string first = std::string(meaning) + " (the first: ";
        if (at.line > 0) first += "line " + std::to_string(at.line) + ", ";
        first += std::string(at.command) + " " + shown(what) + ")";
        it = kept.emplace(std::string(meaning), std::move(first)).first;
    }
    reason = it->second;
}

bool value_holds(const ValueMeaning& meaning, double v, const ValueAt& at, std::string& reason) {
    if (within(meaning.range, v)) return true;
    refused(meaning.meaning, std::string(meaning.name) + " " + value_text(v), at, reason);
    return false;
}

// The relation's a, b and above are positions counted from 1, with 0 for none. A value the line
// leaves out counts as 0.
bool relation_holds(const ValueRelation& relation, std::span<const double> values, std::span<const ValueMeaning> names,
                    const ValueAt& at, std::string& reason) {
    const auto value = [&](int k) {
        return k >= 1 && static_cast<std::size_t>(k) <= values.size() ? values[static_cast<std::size_t>(k - 1)] : 0.0;
    };
    const auto name = [&](int k) {
        return k >= 1 && static_cast<std::size_t>(k) <= names.size()
                   ? std::string(names[static_cast<std::size_t>(k - 1)].name)
                   : std::string();
    };
    if (relation.a == 0 || relation.above == 0) return true;
    const double sum = value(relation.a) + (relation.b > 0 ? value(relation.b) : 0.0);
    // The sum must be strictly below the limit: 3 + 4 against 7 is refused, against 7.5 it holds.
    if (sum < value(relation.above)) return true;
    std::string what = name(relation.a) + " " + value_text(value(relation.a));
    if (relation.b > 0) what += " + " + name(relation.b) + " " + value_text(value(relation.b));
    what += " against " + name(relation.above) + " " + value_text(value(relation.above));
    refused(relation.meaning, what, at, reason);
    return false;
}

}  // namespace brx::ansys
