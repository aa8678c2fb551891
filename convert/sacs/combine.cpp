// The load combinations of a model (REDLOD, WRITCMB): the load records that
// the .FEM file holds are read back and written to the .CMB file once per
// combination term, scaled by the term's factor and carrying the
// combination's number.
//
// What holds: the tables of records read back are bounded (200 gravity
// records, ten times the work size of nodal and of member load records); a
// line that does not read is message 55 and the step fails.
#include <array>
#include <string>
#include <vector>

#include "convert/sacs/internal/model.h"
#include "convert/sacs/internal/writer.h"
#include "platform/numedit.h"
#include "platform/recio.h"

namespace brx::sacs::detail {
namespace {

bool values(std::string_view line, std::span<double> out) {
    for (std::size_t k = 0; k < out.size(); ++k) {
        const std::size_t at = 8 + 16 * k;
        const std::string_view f = at < line.size() ? line.substr(at, 16) : std::string_view();
        double v = 0;
        if (numedit::read_real(f, v) != 0) return false;
        out[k] = v;
    }
    return true;
}

}  // namespace

int REDLOD_WRITCMB(const Model& m, const Units& u, const Writer& w) {
    struct Gravity {
        int load_case;
        std::array<double, 3> acc;
    };
    std::vector<Gravity> gravity;
    std::vector<std::array<double, 12>> nodal;
    std::vector<std::array<double, 16>> member;
    const std::size_t bound = 10 * m.capacity;
    auto failed = [] {
        SACMSG(55, 0, " ");
        return kStepFailed;
    };
    std::string line;
    for (;;) {
        const int ios = recio::read_line(u.fem, line);
        if (ios == recio::kEndOfFile) break;
        if (ios != 0) return failed();
        // The record's kind by its line count (the further lines are read
        // into the same buffer).
        const std::string_view head = std::string_view(line).substr(0, 5);
        const std::size_t nlines = head == "BGRAV" ? 2 : head == "BNLOA" ? 3 : head == "BELOA" ? 4 : 0;
        if (nlines == 0) continue;
        std::array<double, 16> v{};
        if (!values(line, std::span<double>(v.data(), 4))) return failed();
        for (std::size_t k = 1; k < nlines; ++k) {
            if (recio::read_line(u.fem, line) != 0) return failed();
            if (!values(line, std::span<double>(v.data() + 4 * k, 4))) return failed();
        }
        if (nlines == 2) {
            if (gravity.size() >= static_cast<std::size_t>(kMaxLoadCases)) return failed();
            gravity.push_back({static_cast<int>(whole(v[0])), {v[4], v[5], v[6]}});
        } else if (nlines == 3) {
            if (nodal.size() >= bound) return failed();
            std::array<double, 12> r{};
            std::copy(v.begin(), v.begin() + 12, r.begin());
            nodal.push_back(r);
        } else {
            if (member.size() >= bound) return failed();
            member.push_back(v);
        }
    }
    for (std::size_t n = 0; n < m.combinations.size(); ++n) {
        const double cn = static_cast<double>(n + 1);
        for (const Term& t : m.combinations[n].terms) {
            for (const Gravity& g : gravity)
                if (g.load_case == t.load_case)
                    w.record("BGRAV", {cn, 0, 0, 0, g.acc[0] * t.factor, g.acc[1] * t.factor, g.acc[2] * t.factor, 0});
            for (const auto& r : nodal) {
                if (static_cast<int>(whole(r[0])) != t.load_case) continue;
                std::array<double, 12> o = r;
                o[0] = cn;
                for (std::size_t k = 6; k < 12; ++k) o[k] *= t.factor;
                w.record("BNLOAD", o);
            }
            for (const auto& r : member) {
                if (static_cast<int>(whole(r[0])) != t.load_case) continue;
                std::array<double, 16> o = r;
                o[0] = cn;
                for (std::size_t k = 9; k < 15; ++k) o[k] *= t.factor;
                w.record("BELOAD1", o);
            }
        }
    }
    return kStepDone;
}

}  // namespace brx::sacs::detail
