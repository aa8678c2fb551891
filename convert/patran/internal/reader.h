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

// The most entries a table is given room for ahead, from a count the file
// promises (the summary card): beyond it a table grows as it is filled, so a
// crafted count never claims memory the file does not fill.
inline constexpr int kMaxReserve = 1 << 22;

// File numbers to internal numbers. Internal numbers are given in file
// order (1, 2, ...); the table is sorted by file number before the first
// lookup, which is when duplicates are found.
//
// Most files number their nodes and elements as a run without gaps, in
// file order: while the pairs added continue one run (each file number and
// internal number one above the last), the table holds only the run's first
// pair and its length, which is sorted and free of duplicates by its making.
// The first pair off the run turns the run into pairs and the table goes on
// as a list of pairs. What holds either way: count(), sorted() and find()
// answer as for the list of every pair added.
class NumberTable {
public:
    void add(int external, int internal) {
        sorted_ = false;
        if (pairs_.empty()) {
            if (run_ == 0) {
                run_external_ = external;
                run_internal_ = internal;
                run_ = 1;
                return;
            }
            if (static_cast<long long>(external) == static_cast<long long>(run_external_) + run_ &&
                static_cast<long long>(internal) == static_cast<long long>(run_internal_) + run_) {
                ++run_;
                return;
            }
            spill();
        }
        pairs_.emplace_back(external, internal);
    }
    // Room for N entries ahead (a hint, taken when the run ends; at most
    // kMaxReserve).
    void reserve(int n) { hint_ = std::clamp(n, 0, kMaxReserve); }
    int count() const { return run_ + static_cast<int>(pairs_.size()); }
    // Sorts; the first file number that occurs twice, or 0.
    int sort() {
        if (run_ > 0) {
            sorted_ = true;
            return 0;
        }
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
        if (run_ > 0) {
            const long long at = static_cast<long long>(external) - run_external_;
            return at >= 0 && at < run_ ? run_internal_ + static_cast<int>(at) : 0;
        }
        if (!pairs_.empty()) {
            // A list that runs without gaps from its first number: the place.
            const long long at = static_cast<long long>(external) - pairs_.front().first;
            if (at >= 0 && at < static_cast<long long>(pairs_.size())) {
                const auto k = static_cast<std::size_t>(at);
                if (pairs_[k].first == external && (k == 0 || pairs_[k - 1].first != external)) return pairs_[k].second;
            }
        }
        const auto it =
            std::lower_bound(pairs_.begin(), pairs_.end(), external, [](const auto& p, int v) { return p.first < v; });
        return it != pairs_.end() && it->first == external ? it->second : 0;
    }
    void clear() {
        pairs_.clear();
        run_ = 0;
        sorted_ = false;
    }

private:
    // The run as pairs, the list then taking every pair after it.
    void spill() {
        pairs_.reserve(std::max(static_cast<std::size_t>(run_) + 1, static_cast<std::size_t>(hint_)));
        for (int k = 0; k < run_; ++k) pairs_.emplace_back(run_external_ + k, run_internal_ + k);
        run_ = 0;
    }

    std::vector<std::pair<int, int>> pairs_;
    int run_external_ = 0, run_internal_ = 0;  // the run's first pair
    int run_ = 0;                              // its length; 0 when the list holds the pairs
    int hint_ = 0;
    bool sorted_ = false;  // sorted since the last add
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
