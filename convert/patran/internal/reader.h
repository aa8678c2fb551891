// The neutral file reader's machinery shared by its packet readers: the
// card source with its packet cursor, the record output, and the number
// tables of the nodes and elements.
//
// States of one READ: header expected -> packet cards held (KC cards of the
// current packet, taken by the packet reader in layout order) -> header
// expected ... -> end processing (packet 99, or the end of the file between
// packets) -> saved. Any failure leaves the machinery in "failed" with the
// first status kept; nothing after it is written.
#pragma once

#include <algorithm>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/patran/layout.h"
#include "convert/patran/patran.h"

namespace brx::patran {

// File numbers to internal numbers. Internal numbers are given in file
// order (1, 2, ...); the table is sorted by file number before the first
// lookup, which is when duplicates are found.
class NumberTable {
public:
    void add(int external, int internal) {
        pairs_.emplace_back(external, internal);
        sorted_ = false;
    }
    int count() const { return static_cast<int>(pairs_.size()); }
    // Sorts; the first file number that occurs twice, or 0.
    int sort() {
        if (!sorted_) {
            std::stable_sort(pairs_.begin(), pairs_.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            sorted_ = true;
        }
        for (std::size_t k = 1; k < pairs_.size(); ++k)
            if (pairs_[k].first == pairs_[k - 1].first) return pairs_[k].first;
        return 0;
    }
    bool sorted() const { return sorted_; }
    // The internal number of file number EXTERNAL; 0 when there is none.
    int find(int external) const {
        const auto it =
            std::lower_bound(pairs_.begin(), pairs_.end(), external, [](const auto& p, int v) { return p.first < v; });
        return it != pairs_.end() && it->first == external ? it->second : 0;
    }
    void clear() {
        pairs_.clear();
        sorted_ = false;
    }

private:
    std::vector<std::pair<int, int>> pairs_;
    bool sorted_ = false;
};

// What the reader knows of an element for the property packets.
struct ElementInfo {
    int external = 0;
    int pid = 0;  // property number (geometry reference), 0 none
    int shape = 0;
    int nodes = 0;
    int config = 0;
    int type = 0;
};

struct Frame {
    int type = 0;
    std::array<double, 18> v{};
};

}  // namespace brx::patran
