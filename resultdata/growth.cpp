// The words of a record held while it grows (resultdata/internal/growth.h)
// written out once: of every area a move wrote, the part no later move wrote
// over, in address order.
#include "resultdata/internal/growth.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <span>
#include <vector>

#include "datastore/datastore.h"
#include "resultdata/internal/state.h"

namespace brx {
namespace {

HeldRecord& held() { return result_data().held; }

// Addresses [from, to) that area AREA wrote last.
struct Segment {
    Word from = 0;
    Word to = 0;
    std::size_t area = 0;
};

// The part of each area that no later area wrote over, in address order.
// The areas are walked from the last back to the first, beside the
// addresses the later ones cover (disjoint runs, start -> end).
std::vector<Segment> last_writes(std::span<const HeldArea> areas) {
    std::map<Word, Word> covered;
    std::vector<Segment> out;
    for (std::size_t k = areas.size(); k-- > 0;) {
        const Word s = areas[k].base;
        const Word e = s + areas[k].written;
        if (e <= s) continue;
        auto it = covered.upper_bound(s);
        if (it != covered.begin() && std::prev(it)->second > s) --it;
        Word at = s, lo = s, hi = e;
        while (it != covered.end() && it->first < e) {
            if (it->first > at) out.push_back({at, it->first, k});
            at = std::max(at, it->second);
            lo = std::min(lo, it->first);
            hi = std::max(hi, it->second);
            it = covered.erase(it);
        }
        if (at < e) out.push_back({at, e, k});
        covered[lo] = hi;
    }
    std::sort(out.begin(), out.end(), [](const Segment& a, const Segment& b) { return a.from < b.from; });
    return out;
}

// Values WORDS to address IP of the file, in the table's precision.
void put_values(Word file, Word ip, std::span<const float> words) {
    MAWS02(file, ip, static_cast<Word>(words.size()), words);
}
void put_values(Word file, Word ip, std::span<const double> words) {
    MAWT02(file, ip, static_cast<Word>(words.size()), words);
}

// One segment: the area's length word where it begins at the area's word 1,
// the record's words after it. False after a failed write.
template <class S>
bool write_segment(const HeldRecord& g, const HeldWords<S>& words, const Segment& seg) {
    const HeldArea& a = g.areas[seg.area];
    Word from = seg.from;
    if (from == a.base) {
        const std::array<S, 1> len{static_cast<S>(static_cast<double>(a.length))};
        put_values(g.file, from, std::span<const S>(len));
        if (dhs_error() < 0) return false;
        ++from;
    }
    while (from < seg.to) {
        const std::span<const S> run =
            words.run(static_cast<std::size_t>(from - a.base), static_cast<std::size_t>(seg.to - from));
        put_values(g.file, from, run);
        if (dhs_error() < 0) return false;
        from += static_cast<Word>(run.size());
    }
    return true;
}

}  // namespace

bool holding_allowed() { return held().scopes > 0; }

bool write_held_record() {
    HeldRecord& g = held();
    if (!g.active) return true;
    g.active = false;
    // The writes run with a clear error flag, as each move's did; a flag
    // the caller has yet to deal with is put back after them.
    const Word saved = take_dhs_error();
    bool ok = true;
    for (const Segment& seg : last_writes(g.areas)) {
        ok = g.dp ? write_segment(g, g.doubles, seg) : write_segment(g, g.singles, seg);
        if (!ok) break;
    }
    if (ok || saved < 0) restore_dhs_error(saved);
    g.areas = {};
    g.singles.clear();
    g.doubles.clear();
    return ok;
}

bool held_length(int idx, Word file, Word slot, Word addr, Word& nwr, bool& wrote) {
    wrote = true;
    HeldRecord& g = held();
    if (!g.active) return false;
    if (g.idx == idx && g.file == file && g.slot == slot && g.base() == addr &&
        g.generation == dhs_write_generation()) {
        nwr = g.length();
        return true;
    }
    wrote = write_held_record();
    return false;
}

}  // namespace brx
