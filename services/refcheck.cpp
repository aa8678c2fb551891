// The references of what a command wrote on the working file, checked
// before its changes stand, and the look-ups of what a data base defines
// (services/references.h).
//
// What holds:
//  - the records are read back through the record routines, apart from
//    the selection the command leaves (resultdata/written.h): the check
//    changes nothing the command or the next one sees;
//  - every look-up is by reference value where the data group is keyed by
//    the number named; a data group of no reference values (materials,
//    beam sections) is walked once, when a record first names one of it.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "base/message.h"
#include "resultdata/batchget.h"
#include "resultdata/dgroups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/written.h"
#include "services/internal/refcheck.h"
#include "services/references.h"

namespace brx {
namespace refs {

namespace {
constexpr int kFirstRoom = 1028;
// References held before they are resolved and let go.
constexpr std::size_t kHeldMost = 65536;
}  // namespace

int WorkingTargets::get(std::string_view type, std::span<const int> refs, int nref) {
    buffer_.resize(std::max<std::size_t>(buffer_.size(), kFirstRoom));
    int nw = 0, ierr = 0;
    GRES73(type, nw, refs, nref, buffer_, static_cast<int>(buffer_.size()), ierr);
    if (ierr == rc::kLongerThanBuffer) {
        const int whole = word_number(buffer_, 1);
        if (whole > static_cast<int>(buffer_.size()) && whole <= kLongestRecord) {
            buffer_.assign(static_cast<std::size_t>(whole), 0.0f);
            GRES73(type, nw, refs, nref, buffer_, whole, ierr);
        }
        if (ierr == rc::kLongerThanBuffer) ierr = 0;
    }
    if (ierr == rc::kMoreSameIdent || ierr == rc::kLastSameIdent) ierr = 0;
    nw_ = ierr == 0 ? std::clamp(nw, 0, static_cast<int>(buffer_.size())) : 0;
    return ierr;
}

std::span<const float> WorkingTargets::got() const { return std::span<const float>(buffer_).first(static_cast<std::size_t>(nw_)); }

bool WorkingTargets::keyed_by(std::string_view type, int word, int& nref) {
    const auto [it, fresh] = keyed_.try_emplace(type, -1);
    if (fresh) {
        int ind = 0, irec = 0, st = 0, n = 0;
        IDGR73(type, ind, n, irec, st);
        // -1: no such data group; else its NREF, and 10 more when keyed by word 3.
        it->second = ind == 0 ? -1 : n + (irec == 3 && n == 1 ? 10 : 0);
    }
    if (it->second < 0) {
        nref = -1;
        return false;
    }
    nref = it->second % 10;
    const int key = it->second >= 10 ? 3 : 2;
    return nref == 1 && key == word;
}

const std::unordered_set<long long>& WorkingTargets::walked(const Definer& d) {
    const auto [it, fresh] = walked_.try_emplace(std::string(d.type));
    if (!fresh) return it->second;
    if (SFIR73(d.type, 0) != 0) return it->second;
    std::vector<float> w(kFirstRoom, 0.0f);
    for (;;) {
        FixedText id(8, d.type);
        int nw = 0, maxnw = kFirstRoom, ierr = 0;
        GREC73(id, nw, w, maxnw, ierr);
        if (ierr != 0 && ierr != rc::kLongerThanBuffer && ierr != rc::kMoreSameIdent && ierr != rc::kLastSameIdent) break;
        it->second.insert(word_number(std::span<const float>(w).first(static_cast<std::size_t>(std::clamp(nw, 0, kFirstRoom))),
                                      d.word));
    }
    return it->second;
}

const std::vector<std::string_view>& WorkingTargets::definers(const Target& t, long long number) {
    const auto defines = [&](const Definer& d) {
        int nref = 0;
        if (keyed_by(d.type, d.word, nref)) {
            const std::array<int, 1> r{static_cast<int>(number)};
            if (get(d.type, r, 1) != 0 || got().empty()) return false;
            if (d.type == "GELMNT1") element_types_[number] = word_number(got(), 4);
            return true;
        }
        return nref >= 0 && walked(d).count(number) != 0;
    };
    // A target of one data type (nodes, elements: many records name each):
    // the numbers found are kept.
    if (t.definers.size() == 1) {
        std::unordered_set<long long>& found = found_one_[&t];
        if (one_.size() != 1 || one_[0] != t.definers[0].type) one_.assign(1, t.definers[0].type);
        if (found.count(number) != 0) return one_;
        if (!defines(t.definers[0])) return none_;
        found.insert(number);
        return one_;
    }
    const auto [it, fresh] = found_.try_emplace({&t, number});
    if (fresh)
        for (const Definer& d : t.definers)
            if (defines(d)) it->second.push_back(d.type);
    return it->second;
}

bool WorkingTargets::holds_any(const Target& t) {
    const auto [it, fresh] = holds_.try_emplace(&t, false);
    if (!fresh) return it->second;
    // A data group of the input whose highest reference value in use (its
    // count, for a group of none) is above 0: its table was never walked.
    const Word file = input_file_info().number;
    for (Word j = 1; j <= data_group_count(); ++j) {
        const DataGroupEntry e = data_group_entry(j);
        if (e.file != file || e.used[0] <= 0) continue;
        const std::string_view name = std::string_view(e.name).substr(0, e.name.find_last_not_of(' ') + 1);
        for (const Definer& d : t.definers)
            if (d.type == name) return it->second = true;
    }
    return false;
}

int WorkingTargets::element_type(long long number) {
    const auto it = element_types_.find(number);
    if (it != element_types_.end()) return it->second;
    const std::array<int, 1> r{static_cast<int>(number)};
    const int type = get("GELMNT1", r, 1) == 0 ? word_number(got(), 4) : -1;
    element_types_[number] = type;
    return type;
}

int WorkingTargets::definition_codes(std::string_view type, long long number) {
    const auto key = std::make_pair(std::string(type), number);
    const auto it = codes_.find(key);
    if (it != codes_.end()) return it->second;
    const std::array<int, 1> r{static_cast<int>(number)};
    const int codes = get(type, r, 1) == 0 ? word_number(got(), 3) : -1;
    codes_[key] = codes;
    return codes;
}

int WorkingTargets::alternative_points(long long alt, long long element) {
    const auto key = std::make_pair(alt, element);
    const auto it = points_.find(key);
    if (it != points_.end()) return it->second;
    int points = -1;
    const std::array<int, 2> r{static_cast<int>(alt), static_cast<int>(element)};
    if (alt > 0 && get("RDPOINTS", r, 2) == 0) points = result_points(got());
    points_[key] = points;
    return points;
}

int WorkingTargets::complex_flag(long long number) {
    const auto it = complex_.find(number);
    if (it != complex_.end()) return it->second;
    const std::array<int, 1> r{static_cast<int>(number)};
    const int flag = get("RDRESREF", r, 1) == 0 ? word_number(got(), 6) : -1;
    complex_[number] = flag;
    return flag;
}

bool WorkingTargets::reached_from_top(long long number) {
    if (!hierarchy_walked_) {
        hierarchy_walked_ = true;
        std::vector<int> stack{1};
        while (!stack.empty()) {
            const int h = stack.back();
            stack.pop_back();
            if (!reached_.insert(h).second) continue;
            const std::array<int, 1> r{h};
            if (get("HIERARCH", r, 1) != 0) {
                reached_.erase(h);
                continue;
            }
            const std::span<const float> w = got();
            const int nsub = std::clamp(word_number(w, 8), 0, std::max(static_cast<int>(w.size()) - 8, 0));
            for (int k = 0; k < nsub; ++k) stack.push_back(word_number(w, 9 + k));
        }
    }
    return reached_.count(number) != 0;
}

int result_points(std::span<const float> w) {
    // Word 7: layers x 10000 + points x 100 + points across; from word 10
    // the entries, each -1 alone (a point of no values) or a number and
    // three words.
    const int code = word_number(w, 7);
    const long long entries = static_cast<long long>(code / 10000) * ((code % 10000) / 100) * (code % 100);
    int with_values = 0;
    std::size_t at = 10;
    for (long long e = 0; e < entries && at <= w.size(); ++e) {
        if (word_number(w, static_cast<int>(at)) == -1) {
            at += 1;
            continue;
        }
        ++with_values;
        at += 4;
    }
    return with_values;
}

// Whether the text lines of a text record W of data type TYPE (TEXT, DATE
// or a text description) lie as the record says: each line a word of its
// characters x 256 + its words (this one included), the lines one after
// another from word 6 (TEXT, DATE) or 5 (a description), as many as the
// record counts (word 4; a description's words 3 and 4 for its name and
// its text lines, each as lines x 100 + characters), ending within the
// record. A record cut and taken up again in the middle of a line does not.
bool text_lines_hold(std::string_view type, std::span<const float> w) {
    const bool plain = type == "TEXT" || type == "DATE";
    const int nw = std::min(word_number(w, 1), static_cast<int>(w.size()));
    const int lines = plain ? word_number(w, 4) : word_number(w, 3) / 100 + word_number(w, 4) / 100;
    if (lines < 0) return false;
    int at = plain ? 6 : 5;
    for (int k = 0; k < lines; ++k) {
        if (at > nw) return false;
        const std::int32_t head = std::bit_cast<std::int32_t>(w[static_cast<std::size_t>(at - 1)]);
        const int words = head % 256, chars = head / 256;
        if (head < 0 || words < 1 || chars > 4 * (words - 1) || at + words - 1 > nw) return false;
        at += words;
    }
    return true;
}

// The records of RUN read back into REFERENCES: a run of one reference
// value in runs of records got at once, any other record by GRES73 (a
// chain of records of one identification to its end).
void read_back(const WrittenRun& run, WorkingTargets& reader, References& references,
               std::vector<ReferenceProblem>& found) {
    const std::string type(run.data_type());
    int ind = 0, nref = 0, irec = 0, ist = 0;
    IDGR73(type, ind, nref, irec, ist);
    RecordRun got;
    for (int k = 0; k < run.count; ++k) {
        if (references.held() >= kHeldMost) references.flush(reader, found);
        const std::array<int, 3> r = run.refs(k);
        if (run.nref == 1 && !got.holds(r[0]) && run.count > 1)
            get_record_run(type, r[0], std::min(run.count - k, kRecordRunMost), kFirstRoom, got);
        if (run.nref == 1 && got.holds(r[0]) && got.was_got(r[0])) {
            references.record(type, got.record(r[0]));
            continue;
        }
        const int st = reader.get(type, r, std::max(run.nref, 1));
        if (st != 0 || reader.got().empty()) {
            references.unread(type, r[0], st);
            continue;
        }
        if (irec == 4 && !text_lines_hold(type, reader.got())) {
            references.unread(type, r[0], rc::kRecordDestroyed);
            continue;
        }
        references.record(type, reader.got());
        if (irec != 5) continue;
        // Further records of the same identification (a chain of loads).
        for (int more = 0; more < kLongestChain; ++more) {
            FixedText id(8, type);
            std::vector<float>& b = reader.buffer();
            int nw = 0, maxnw = static_cast<int>(b.size()), ierr = 0;
            GREC73(id, nw, b, maxnw, ierr);
            if (ierr != rc::kMoreSameIdent && ierr != rc::kLastSameIdent) break;
            references.record(type, std::span<const float>(b).first(static_cast<std::size_t>(std::clamp(nw, 0, maxnw))));
            if (ierr == rc::kLastSameIdent) break;
        }
    }
}

}  // namespace refs

void begin_checked_command() { begin_written_log(refs::kWorkingFile); }

std::vector<ReferenceProblem> check_written_references() {
    WrittenLog log = take_written_log();
    std::vector<ReferenceProblem> out;
    if (log.empty()) return out;
    // Counts a run of puts still holds back go onto the file first.
    if (const int st = put_back_table_counts(); st < 0) {
        out.push_back({AccountKind::kCards, "records", "does not read back",
                       "the counts of a table could not be written (status " + std::to_string(st) + ")"});
        return out;
    }
    apart_from_selection([&] {
        int f1 = static_cast<int>(log.file), f2 = f1, ierr = 0;
        SRES73(f1, "KULMEX", f2, "KULMEX", 0, ierr);
        if (ierr < 0 || ierr == rc::kNoSlot) {
            out.push_back({AccountKind::kCards, "records", "does not read back",
                           "the working file could not be read (status " + std::to_string(ierr) + ")"});
            return;
        }
        for (const auto& [superelement, runs] : log.saved) {
            int iref = superelement, st = 0;
            CSEL73(iref, st);
            // A superelement no longer there (saved, then given up by the
            // command itself) holds nothing the command leaves.
            if (st < 0 || st == rc::kReferenceNotFound || iref != superelement) continue;
            refs::References references;
            refs::WorkingTargets targets;
            std::vector<ReferenceProblem> found;
            for (const WrittenRun& run : runs) refs::read_back(run, targets, references, found);
            for (ReferenceProblem& p : references.resolve(targets)) found.push_back(std::move(p));
            for (ReferenceProblem& p : found) {
                if (log.saved.size() > 1 || superelement != 1)
                    p.what = "superelement " + std::to_string(superelement) + ": " + p.what;
                out.push_back(std::move(p));
            }
        }
    });
    return out;
}

void report_reference_problems(std::span<const ReferenceProblem> problems) {
    if (problems.empty()) return;
    constexpr std::size_t kShown = 12;
    MSGPUT("ERROR: THE RECORDS THE COMMAND WROTE DO NOT HOLD TOGETHER:");
    for (std::size_t k = 0; k < std::min(problems.size(), kShown); ++k)
    {
        const std::string line = "  " + printable(problems[k].what);
        MSGPUT(std::string(line.size(), '$'));
        MSGFTX(line);
    }
    if (problems.size() > kShown) {
        MSGPUT("  AND $$$$$$$$ MORE.");
        MSGFIN(static_cast<long long>(problems.size() - kShown));
    }
    MSGUSE(2);
}

}  // namespace brx
