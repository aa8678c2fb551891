// Result definition helpers: the result point definition of an element
// (KIFDPT), the component list of a result definition (KIFRDL), the combined
// record of a result combination (GRESCB) and the layer selection (KIFLAY).
//
// What holds: a record's own counts are checked against its length and the
// caller's arrays before anything is decoded, and a record that is not there
// gives its status and no values (never what an earlier call left behind).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/message.h"
#include "resultdata/dgroups.h"
#include "resultdata/internal/state.h"
#include "resultdata/lookups.h"
#include "resultdata/records.h"

namespace brx {
namespace {

// Records are read into a buffer that grows to the record's length up to
// this many words.
constexpr int kMaxRecordWords = 4'000'000;

// NaN fails this comparison too, so NaN, infinities and magnitudes from 2.0e9 up give 0 and the
// cast to int stays in range. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int nearest(float v) {
    if (!(std::fabs(v) < 2.0e9f)) return 0;
    return static_cast<int>(std::lround(v));
}

// The whole record NAME with reference values REFS: status of GRES73, the
// words in REC (its size the word count when the status is 0 or 7351/7352).
int read_record(std::string_view name, std::span<const int> refs, std::vector<float>& rec) {
    rec.resize(1000);
    int nw = 0, st = 0;
    GRES73(name, nw, refs, static_cast<int>(refs.size()), rec, static_cast<int>(rec.size()), st);
    // The first call brings the record's length in nw, and a record within the limit is then read
    // again whole. One beyond kMaxRecordWords keeps the status kLongerThanBuffer, and callers get
    // no more than 1000 words of it.
    if (st == rc::kLongerThanBuffer && nw > static_cast<int>(rec.size()) && nw <= kMaxRecordWords) {
        rec.resize(static_cast<std::size_t>(nw));
        GRES73(name, nw, refs, static_cast<int>(refs.size()), rec, nw, st);
    }
    if (st == 0 || st == rc::kMoreSameIdent || st == rc::kLastSameIdent || st == rc::kLongerThanBuffer)
        rec.resize(static_cast<std::size_t>(std::clamp(nw, 0, static_cast<int>(rec.size()))));
    else
        rec.clear();
    return st;
}

}  // namespace

// nl and np come in as the first two dimensions of ipt and go out as the counts found. They and nc
// are set at the very end, so a record that is refused leaves them as the caller gave them.
void KIFDPT(int iel, int ialt, int& v4, int& v5, int& v6, int& v9, int& nl, int& np, int& nc, std::span<int> ipt,
            std::span<float> coord, int& istat) {
    std::vector<float> rec;
    const std::array<int, 2> refs{ialt, iel};
    istat = read_record("RDPOINTS", refs, rec);
    if (istat < 0) {
        MSGPUT("ERROR IN S/R KIFDPT WHEN READING STRESS POINT DEF.");
        MSGPUT("INTERNAL ELEMENT NO     : $$$$$$ ");
        MSGFIN(iel);
        MSGPUT("STRESS POINT ALTERNATIVE: $$$$$$ ");
        MSGFIN(ialt);
        MSGPUT("ERROR STATUS            : $$$$$$ ");
        MSGFIN(istat);
        MSGUSE(2);
        return;
    }
    // Other positive statuses go back to the caller without a message and with the outputs
    // untouched.
    if (istat != 0 && istat != rc::kMoreSameIdent && istat != rc::kLastSameIdent) return;
    const int nw = static_cast<int>(rec.size());
    // Words are numbered from 1 here, and a word past the end of the record reads as 0.
    auto word = [&](int w) { return w <= nw ? nearest(rec[static_cast<std::size_t>(w - 1)]) : 0; };
    if (nw < 9) {
        istat = kPointsTooMany;
        return;
    }
    v4 = word(4);
    v5 = word(5);
    v6 = word(6);
    v9 = word(9);
    const int code = word(7);
    // The code packs three counts in decimal digits: 20304 gives l = 2, p = 3 and q = 4. A
    // negative code gives negative parts, which the check below refuses.
    const int l = code / 10000, p = (code % 10000) / 100, q = code % 100;
    const int dim1 = nl, dim2 = np;
    int ul = l, up = p;
    // A single row of points too long for the second dimension is laid along the first instead.
    // With nl = 8 and np = 2, the code 10601 (l = 1, p = 6) becomes ul = 6, up = 1.
    if (l == 1 && p > dim2) {
        ul = p;
        up = 1;
    }
    // All bounds of ipt are settled before the first store. The product is taken in 64 bits
    // because dimensions from the caller could overflow an int.
    if (ul < 0 || up < 0 || q < 0 || ul > dim1 || up > dim2 || dim1 < 1 || dim2 < 1 ||
        static_cast<std::int64_t>(dim1) * dim2 * q > static_cast<std::int64_t>(ipt.size())) {
        istat = kPointsTooMany;
        return;
    }
    // Walk the entries in record order: -1 takes one word, any other four.
    int w = 10, ncoord = 0;
    for (int i = 1; i <= ul; ++i)
        for (int j = 1; j <= up; ++j)
            for (int k = 1; k <= q; ++k) {
                if (w > nw) {
                    istat = kPointsTooMany;
                    return;
                }
                const int entry = word(w);
                // ipt is filled with the first index running fastest and strides taken from the
                // caller's dimensions, not from the counts. With dim1 = 4 and dim2 = 2, the entry
                // i = 2, j = 1, k = 2 goes to 1 + 4 * (0 + 2 * 1) = 9.
                ipt[static_cast<std::size_t>((i - 1) + dim1 * ((j - 1) + dim2 * (k - 1)))] = entry;
                if (entry == -1) {
                    ++w;
                    continue;
                }
                if (w + 3 > nw || 3 * (ncoord + 1) > static_cast<int>(coord.size())) {
                    istat = kPointsTooMany;
                    return;
                }
                // w counts from 1, so rec[w] is the word after the entry. Coordinates are packed
                // in the order met, and an entry of -1 leaves no gap in coord.
                for (int c = 0; c < 3; ++c)
                    coord[static_cast<std::size_t>(3 * ncoord + c)] = rec[static_cast<std::size_t>(w + c)];
                ++ncoord;
                w += 4;
            }
    nl = ul;
    np = up;
    nc = q;
}

void KIFRDL(std::string_view name, int& iref, std::span<int> values, int& n, int& istat) {
    static constexpr std::array<std::string_view, 4> kNames = {"RDNODRES", "RDSTRESS", "RDSTRAIN", "RDFORCES"};
    n = 0;
    FixedText padded(8, name);
    if (std::find(kNames.begin(), kNames.end(), padded.trimmed()) == kNames.end()) {
        istat = -1;
        return;
    }
    std::vector<float> rec;
    // With a reference of 1 or more the record is looked up by it. Otherwise the group is read
    // from its start in sequence, and iref returns the reference found in word 2.
    if (iref >= 1) {
        const std::array<int, 1> ref{iref};
        istat = read_record(padded.view(), ref, rec);
    } else {
        istat = SFIR73(padded.view(), 0);
        if (istat != 0) return;
        rec.resize(1000);
        int nw = 0, maxnw = static_cast<int>(rec.size());
        GREC73(padded, nw, rec, maxnw, istat);
        if (istat != 0) return;
        rec.resize(static_cast<std::size_t>(std::clamp(nw, 0, static_cast<int>(rec.size()))));
        if (rec.size() >= 2) iref = nearest(rec[1]);
    }
    if (istat != 0) return;
    const int nw = static_cast<int>(rec.size());
    const int count = nw >= 3 ? nearest(rec[2]) : -1;
    // Three head words precede the components, so a record of 9 words can hold at most 6. A record
    // too short to have a count gets -1 and is refused here as well.
    if (count < 0 || count > nw - 3 || count > static_cast<int>(values.size())) {
        istat = kDefinitionTooLong;
        return;
    }
    n = count;
    for (int k = 1; k <= n; ++k)
        values[static_cast<std::size_t>(k - 1)] = nearest(rec[static_cast<std::size_t>(2 + k)]);
}

// Sums the basic results scaled and turned in phase. Each term is three floats: result case,
// factor and angle in radians. iopt = 0 writes one real value per result, iopt = 1 a real and
// imaginary pair.
void GRESCB(std::string_view name, int& nw, int iref2, std::span<const float> terms, int nterms, int iopt,
            std::span<float> outrec, int& istat) {
    istat = 0;
    nw = 0;
    if (nterms < 1 || static_cast<std::size_t>(3 * nterms) > terms.size()) {
        istat = -3;
        return;
    }
    int nv = 0, w4 = 0, w5 = 0;
    std::vector<float> rec;
    for (int t = 0; t < nterms; ++t) {
        const int icase = nearest(terms[static_cast<std::size_t>(3 * t)]);
        const double f = terms[static_cast<std::size_t>(3 * t + 1)];
        const double angle = terms[static_cast<std::size_t>(3 * t + 2)];
        const double cs = std::cos(angle), sn = std::sin(angle);
        const std::array<int, 1> ref{icase};
        int st = read_record("RDRESREF", ref, rec);
        if (st != 0 || rec.size() < 6) {
            MSGPUT("ERROR IN \"GRESCB\"");
            MSGPUT("UNABLE TO READ RESULTCASE DESCRIPTION FOR");
            MSGPUT("BASIC RESULTCASE WITH REFERENCE = $$$$$$$ ");
            MSGFIN(icase);
            MSGUSE(2);
            istat = st != 0 ? st : rc::kRecordEmpty;
            return;
        }
        // Word 6 of the case description tells whether this case's values are stored as complex
        // pairs. It is settled per term, so real and complex cases can be combined.
        const int ic = nearest(rec[5]) == 1 ? 1 : 0;
        const std::array<int, 2> refs{icase, iref2};
        st = read_record(name, refs, rec);
        if (st != 0) {
            istat = st;
            return;
        }
        const int n = static_cast<int>(rec.size());
        if (n < 5) {
            istat = rc::kRecordEmpty;
            return;
        }
        // Five head words come first. A record of 13 words holds 8 real values or 4 complex ones.
        const int this_nv = (n - 5) / (ic + 1);
        // The first term fixes the number of values and supplies the head words. Later terms with
        // more values have the excess ignored.
        if (t == 0) {
            nv = this_nv;
            if (static_cast<std::size_t>((iopt + 1) * nv + 5) > outrec.size()) {
                istat = -4;
                return;
            }
            std::copy_n(rec.begin(), 5, outrec.begin());
            w4 = nearest(rec[3]);
            w5 = nearest(rec[4]);
        } else {
            for (int word : {4, 5}) {
                if (nearest(rec[static_cast<std::size_t>(word - 1)]) == (word == 4 ? w4 : w5)) continue;
                MSGPUT("ERROR IN \"GRESCB\"");
                MSGPUT("UNABLE TO CALCULATE COMBINED RESULTS.");
                MSGPUT(word == 4 ? "VALUE NUMBER 4 ON CARD $$$$$$$$ IS NOT" : "VALUE NUMBER 5 ON CARD $$$$$$$$ IS NOT");
                MSGFTX(name);
                MSGPUT("CONSTANT FOR ALL BASIC RESULTS IN COMBINATION.");
                MSGUSE(2);
                istat = word == 4 ? -1 : -2;
                // The length is set even on this refusal, while outrec keeps the sum of the terms
                // before this one.
                nw = (iopt + 1) * nv + 5;
                outrec[0] = static_cast<float>(nw);
                return;
            }
        }
        // Values this basic result does not have count as zero.
        for (int v = 0; v < nv; ++v) {
            double re = 0.0, im = 0.0;
            if (v < this_nv) {
                if (ic == 0) {
                    re = rec[static_cast<std::size_t>(5 + v)];
                } else {
                    re = rec[static_cast<std::size_t>(5 + 2 * v)];
                    im = rec[static_cast<std::size_t>(6 + 2 * v)];
                }
            }
            // Complex product with the factor and phase. For 3 + 4i, factor 2 and an angle of a
            // quarter turn, cs is 0 and sn is 1, giving -8 and 6. With iopt = 0 the imaginary part
            // is dropped.
            const double out_re = f * (re * cs - im * sn);
            const double out_im = f * (re * sn + im * cs);
            if (iopt == 0) {
                float& o = outrec[static_cast<std::size_t>(5 + v)];
                // The first term starts from zero, so what the caller left in outrec does not
                // enter the sum.
                o = static_cast<float>((t == 0 ? 0.0 : o) + out_re);
            } else {
                float& o1 = outrec[static_cast<std::size_t>(5 + 2 * v)];
                float& o2 = outrec[static_cast<std::size_t>(6 + 2 * v)];
                o1 = static_cast<float>((t == 0 ? 0.0 : o1) + out_re);
                o2 = static_cast<float>((t == 0 ? 0.0 : o2) + out_im);
            }
        }
    }
    nw = (iopt + 1) * nv + 5;
    outrec[0] = static_cast<float>(nw);
}

void KIFLAY(int nlay, std::span<const int> layers, int& istat) {
    LayerSelection& sel = result_data().layers;
    istat = 0;
    if (nlay == -1) {
        sel.count = -1;
        return;
    }
    // A count above kMaxLayers or the length of the list is cut to the smaller of them, and a
    // negative count other than -1 selects no layers.
    const int n = std::clamp(nlay, 0, std::min(kMaxLayers, static_cast<int>(layers.size())));
    for (int k = 0; k < n; ++k) {
        const int v = layers[static_cast<std::size_t>(k)];
        if (v < 1) {
            istat = layer::kNotPositive;
        } else if (k > 0 && v <= layers[static_cast<std::size_t>(k - 1)]) {
            istat = layer::kNotIncreasing;
        }
        // Numbers before the bad one are already stored, so the count of -1 is what keeps a
        // half-filled list from being used. The list 1, 3, 3 stops at its third entry.
        if (istat != 0) {
            sel.count = -1;
            return;
        }
        sel.numbers[static_cast<std::size_t>(k)] = v;
    }
    sel.count = n;
}

int layer_count() { return result_data().layers.count; }

std::span<const int> layer_numbers() {
    const LayerSelection& sel = result_data().layers;
    // Counts of -1 and 0 both give an empty span; layer_count tells them apart. The span views the
    // shared state, so a later KIFLAY changes what it shows.
    return std::span<const int>(sel.numbers).first(static_cast<std::size_t>(std::max(sel.count, 0)));
}

}  // namespace brx
