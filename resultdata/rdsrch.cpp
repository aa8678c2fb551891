// Packing of duplicate result definitions (RDSRCH): definitions of the
// selected superelement that hold the same components are mapped to the
// first of them, the result records that point to a duplicate are made to
// point to that first one, and then the duplicates are deleted.
//
// What holds: a definition is deleted only after every result record that
// pointed to it has been rewritten; a failure on the way ends the packing
// with nothing deleted of that kind, so no result record is ever left
// pointing to a definition that is gone. Every line goes to the data store's
// print unit.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "datastore/datastore.h"
#include "resultdata/dgroups.h"
#include "resultdata/lookups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"

namespace brx {
namespace {

constexpr int kMaxReferences = 7500;
constexpr int kFewDefinitions = 5;

struct DefinitionKind {
    std::string_view name;
    std::array<std::string_view, 3> results;
    int word;  // the word of a result record that holds the definition reference
};
constexpr std::array<DefinitionKind, 4> kKinds = {{
    {"RDSTRESS", {"RVSTRESS", "", ""}, 5},
    {"RDFORCES", {"RVFORCES", "", ""}, 5},
    {"RDSTRAIN", {"RVSTRAIN", "", ""}, 5},
    {"RDNODRES", {"RVNODDIS", "RVNODVEL", "RVNODACC"}, 4},
}};

int nearest(float v) {
    if (!(std::fabs(v) < 2.0e9f)) return 0;
    return static_cast<int>(std::lround(v));
}

void line(const std::string& text) { dhs_print("     " + text); }

void failed(int status) {
    line("KIFTOOL error in RDSRCH:");
    FixedText text(60);
    EMSG73(status, text);
    line(std::string(text.trimmed()));
}

// The whole record into REC; the status of GRES73.
int read_whole(std::string_view name, std::span<const int> refs, std::vector<float>& rec) {
    rec.resize(1000);
    int nw = 0, st = 0;
    GRES73(name, nw, refs, static_cast<int>(refs.size()), rec, static_cast<int>(rec.size()), st);
    if (st == rc::kLongerThanBuffer && nw > 1000 && nw < 4'000'000) {
        rec.resize(static_cast<std::size_t>(nw));
        GRES73(name, nw, refs, static_cast<int>(refs.size()), rec, nw, st);
    }
    rec.resize(st == 0 ? static_cast<std::size_t>(std::max(0, std::min(nw, static_cast<int>(rec.size())))) : 0);
    return st;
}

// One kind; false when the packing is to end (reported).
[[nodiscard]] bool pack_kind(const DefinitionKind& kind, int mode) {
    const std::string name(kind.name);
    int nrec = 0, nref = 0, st = 0;
    std::array<int, 3> range{};
    GNRC73(kind.name, nrec, range, nref, st);
    if (st == rc::kNoPointerTable || st == rc::kUnknownDataGroup) return true;
    if (st < 0) return failed(st), false;
    // Too few to be worth packing: the next kind.
    if (nrec < kFewDefinitions) return true;
    const int highest = nref >= 1 ? range[0] : nrec;
    if (highest > kMaxReferences) {
        line(name + " contain" + dhs_i(highest, 8) + " records.");
        line("More than" + dhs_i(kMaxReferences, 8) + " records cannot be processed in RDSRCH.");
        return false;
    }

    // The definitions as rounded words from word 3 on; the map of each
    // reference to the first definition equal to it.
    std::vector<std::vector<int>> defs(static_cast<std::size_t>(highest) + 1);
    std::vector<bool> present(static_cast<std::size_t>(highest) + 1, false);
    std::vector<float> rec;
    for (int h = 1; h <= highest; ++h) {
        const std::array<int, 1> ref{h};
        st = read_whole(kind.name, ref, rec);
        if (st < 0) return failed(st), false;
        if (st != 0) continue;
        present[static_cast<std::size_t>(h)] = true;
        for (std::size_t w = 2; w < rec.size(); ++w) defs[static_cast<std::size_t>(h)].push_back(nearest(rec[w]));
    }
    std::vector<int> map(static_cast<std::size_t>(highest) + 1, 0);
    bool duplicates = false;
    for (int h = 1; h <= highest; ++h) {
        if (map[static_cast<std::size_t>(h)] != 0) continue;
        map[static_cast<std::size_t>(h)] = h;
        if (!present[static_cast<std::size_t>(h)]) continue;
        for (int j = h + 1; j <= highest; ++j) {
            if (map[static_cast<std::size_t>(j)] != 0 || !present[static_cast<std::size_t>(j)]) continue;
            if (defs[static_cast<std::size_t>(j)] != defs[static_cast<std::size_t>(h)]) continue;
            map[static_cast<std::size_t>(j)] = h;
            duplicates = true;
        }
    }
    if (!duplicates) return true;
    line("Duplicate " + name + (mode >= 2 ? " definitions will be packed." : " definitions exists."));
    if (mode <= 0) return true;

    // Every result record points to the first definition of its kind.
    for (std::string_view result : kind.results) {
        if (result.empty()) continue;
        st = SFIR73(result, 0);
        if (st == rc::kNoPointerTable || st == rc::kEndOfDataGroup) continue;
        if (st < 0) return failed(st), false;
        if (st > 0) return true;
        line(std::string(result) + " records will be modified.");
        FixedText idgr(8, result);
        std::vector<float> r(10240);
        for (;;) {
            int nw = 0, maxnw = static_cast<int>(r.size());
            GREC73(idgr, nw, r, maxnw, st);
            if (st == rc::kEndOfDataGroup) break;
            if (st != 0) return failed(st < 0 ? st : -st), false;
            if (nw < kind.word) continue;
            const int old = nearest(r[static_cast<std::size_t>(kind.word - 1)]);
            if (old < 1 || old > highest || map[static_cast<std::size_t>(old)] == old) continue;
            r[static_cast<std::size_t>(kind.word - 1)] = static_cast<float>(map[static_cast<std::size_t>(old)]);
            const std::array<int, 2> refs{nearest(r[1]), nearest(r[2])};
            int pnw = std::min(nw, static_cast<int>(r.size())), perr = 0;
            PREM73(result, pnw, refs, 2, 1, std::span<const float>(r).first(static_cast<std::size_t>(pnw)), pnw, perr);
            if (perr < 0) return failed(perr), false;
        }
    }

    if (mode >= 2) {
        for (int j = 1; j <= highest; ++j) {
            if (map[static_cast<std::size_t>(j)] == j) continue;
            const std::array<int, 1> ref{j};
            int nw = 0, derr = 0;
            DREC73(kind.name, nw, ref, 1, derr);
            if (derr < 0) return failed(derr), false;
        }
    }
    GNRC73(kind.name, nrec, range, nref, st);
    if (st == 0 && nrec > kFewDefinitions) {
        line(name + " still contain" + dhs_i(nrec, 8) + " records.");
        line("More than 5 records may cause problems in transfer to VIMBRAL database.");
    }
    return true;
}

}  // namespace

void RDSRCH(int mode, int& istat) {
    istat = 0;
    for (const DefinitionKind& kind : kKinds)
        if (!pack_kind(kind, mode)) return;
}

}  // namespace brx
