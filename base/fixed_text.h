// Blank-padded text of a fixed width: the one text type for every field of
// declared length (record and data group names, menu items, message lines,
// file name fields).
//
// What holds:
//  - the width is set at construction and never changes;
//  - the text is always exactly width() characters, blank-padded;
//  - assigning a longer text cuts it at the width (the classic field rule);
//    callers that must not lose characters (file names) test fits() first;
//  - comparison ignores trailing blanks, so "ABC" == "ABC     ".
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace brx {

// Length of s without trailing blanks and NULs (0 when nothing else).
constexpr std::size_t trimmed_length(std::string_view s) noexcept {
    std::size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
    return n;
}

constexpr std::string_view trim_right(std::string_view s) noexcept {
    return s.substr(0, trimmed_length(s));
}

// Equality of two blank-padded texts: trailing blanks (and NULs) ignored.
constexpr bool text_equal(std::string_view a, std::string_view b) noexcept {
    return trim_right(a) == trim_right(b);
}

class FixedText {
public:
    FixedText() = default;
    explicit FixedText(std::size_t width) : s_(width, ' ') {}
    FixedText(std::size_t width, std::string_view text) : s_(width, ' ') { assign(text); }

    std::size_t width() const noexcept { return s_.size(); }

    // Cut or blank-pad text into the field.
    void assign(std::string_view text) {
        const std::size_t n = std::min(text.size(), s_.size());
        std::copy_n(text.data(), n, s_.data());
        std::fill(s_.begin() + static_cast<std::ptrdiff_t>(n), s_.end(), ' ');
    }
    FixedText& operator=(std::string_view text) {
        assign(text);
        return *this;
    }

    // True when text (without trailing blanks) fits the field uncut.
    bool fits(std::string_view text) const noexcept { return trimmed_length(text) <= s_.size(); }

    void blank() noexcept { std::fill(s_.begin(), s_.end(), ' '); }
    bool is_blank() const noexcept { return trimmed_length(s_) == 0; }

    // The whole field, padding included.
    std::string_view view() const noexcept { return s_; }
    operator std::string_view() const noexcept { return s_; }
    // The field without trailing blanks.
    std::string_view trimmed() const noexcept { return trim_right(s_); }
    std::string str() const { return s_; }

    // 0-based character access.
    char& operator[](std::size_t i) { return s_[i]; }
    char operator[](std::size_t i) const { return s_[i]; }
    char* data() noexcept { return s_.data(); }
    const char* data() const noexcept { return s_.data(); }

    // Characters pos1..pos1+len-1 counted from 1, clipped to the field.
    std::string_view sub(std::size_t pos1, std::size_t len) const noexcept {
        if (pos1 < 1 || pos1 > s_.size()) return {};
        return std::string_view(s_).substr(pos1 - 1, len);
    }
    // Put text into characters pos1.. (counted from 1), cut at the field end.
    void put(std::size_t pos1, std::string_view text) {
        if (pos1 < 1 || pos1 > s_.size()) return;
        const std::size_t n = std::min(text.size(), s_.size() - (pos1 - 1));
        std::copy_n(text.data(), n, s_.data() + (pos1 - 1));
    }

    friend bool operator==(const FixedText& a, const FixedText& b) noexcept {
        return text_equal(a.s_, b.s_);
    }
    friend bool operator==(const FixedText& a, std::string_view b) noexcept {
        return text_equal(a.s_, b);
    }

private:
    std::string s_;
};

}  // namespace brx
