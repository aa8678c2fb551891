// Result component names: the component codes of result types 1 to 7 as
// 8-character names, and back.
//
// COMPNO has no caller in the program: every dialogue that names components
// (CREATE SERIES, CREATE RUVI-INTERFACE) offers the names of a definition's
// own codes (CMPNAM) as a menu and takes the code back by the position
// picked, and the stress transformation writes definitions of fixed codes;
// no name that a user types is turned into a code. It stays as the reverse
// of CMPNAM, with its own tests.
#include <algorithm>
#include <array>
#include <string>

#include "base/message.h"
#include "services/services.h"

namespace brx {
namespace {

// A component's code is its place in the table plus one, so code 4 of a motion type is "RX".
// Reordering or inserting names would change the meaning of codes already stored; new names go at
// the end.
constexpr std::array<std::string_view, 6> kMotion = {"X", "Y", "Z", "RX", "RY", "RZ"};
// "COMP27" to "COMP29" hold their places so that "SIGEQU" stays code 30. They are valid entries,
// found without the warning CMPNAM gives for a dummy name of the same pattern.
constexpr std::array<std::string_view, 33> kStresses = {
    "SIGXX",  "SIGYY",  "SIGZZ",  "TAUXY",  "TAUXZ",  "TAUYZ",  "SIGMX",  "SIGMY",  "SIGBYX",
    "SIGBZX", "SIGBXY", "SIGBZY", "SIGBXZ", "SIGBYZ", "TAUBXY", "TAUBXZ", "TAUBYX", "TAUBYZ",
    "TAUBZX", "TAUBZY", "TAUTXY", "TAUTXZ", "TAUTZY", "SIGRR",  "TAURZ",  "HOOP",   "COMP27",
    "COMP28", "COMP29", "SIGEQU", "SIGP1",  "SIGP2",  "SIGP3"};
// Runs parallel to the stresses up to code 26 and ends there, so code 30 is a name for type 4 but
// out of range for type 5.
constexpr std::array<std::string_view, 26> kStrains = {
    "EPSXX",  "EPSYY",  "EPSZZ",  "GAMXY",  "GAMXZ",  "GAMYZ",  "EPSMX",  "EPSMY",  "EPSBYX",
    "EPSBZX", "EPSBXY", "EPSBZY", "EPSBXZ", "EPSBYZ", "GAMBXY", "GAMBXZ", "GAMBYX", "GAMBYZ",
    "GAMBZX", "GAMBZY", "GAMTXY", "GAMTXZ", "GAMTZY", "EPSRR",  "GAMRZ",  "HOOP"};
constexpr std::array<std::string_view, 19> kSectional = {"NXX", "NXY", "NXZ", "NYX", "NYY", "NYZ", "NZX",
                                                         "NZY", "NZZ", "MXX", "MXY", "MXZ", "MYX", "MYY",
                                                         "MYZ", "MZX", "MZY", "MZZ", "NXXE"};
constexpr std::array<std::string_view, 6> kForces = {"FX", "FY", "FZ", "MX", "MY", "MZ"};

void unknown_type(int itype, std::string_view routine, bool with_dot) {
    MSGPUT("SPECIFIED RESULT TYPE: $$$$$$$$ IS UNKNOWN,");
    MSGFIN(itype);
    // The two callers' texts differ in the final dot only. The upper bound filled in next is
    // written by hand and has to follow the cases of component_names.
    MSGPUT(with_dot ? "IT SHOULD BE IN THE REGION [1,$]." : "IT SHOULD BE IN THE REGION [1,$]");
    MSGFIN(7);
    MSGPUT("REPORTED BY ROUTINE \"");
    MSGATX(0, routine);
    MSGATX(0, "\".");
    MSGUSE(3);
}

}  // namespace

// The span views constant tables, so it stays valid for the whole run. An empty span is the sign
// of an unknown type, which both CMPNAM and COMPNO test before they use a code.
std::span<const std::string_view> component_names(int itype) {
    switch (itype) {
    case 1:
    case 2:
    case 3: return kMotion;
    case 4: return kStresses;
    case 5: return kStrains;
    case 6: return kSectional;
    case 7: return kForces;
    default: return {};
    }
}

// Stops at the first code out of range: for type 7 and codes 1, 9, 2 the names become "FX" and
// "COMP9", the third is left as it was, and istat is kUnknownComponent. An unknown type changes no
// name.
void CMPNAM(int itype, int ncomp, std::span<const int> codes, std::span<FixedText> names, int& istat) {
    istat = kComponentsDone;
    const auto list = component_names(itype);
    if (list.empty()) {
        unknown_type(itype, "CMPNAM", true);
        istat = kUnknownResultType;
        return;
    }
    // The shortest of the three lengths bounds the loop; a count of zero or less does nothing and
    // leaves istat at kComponentsDone.
    const int n = std::min<int>({ncomp, static_cast<int>(codes.size()), static_cast<int>(names.size())});
    const int ncodes = static_cast<int>(list.size());
    for (int k = 0; k < n; ++k) {
        const int code = codes[static_cast<std::size_t>(k)];
        FixedText& name = names[static_cast<std::size_t>(k)];
        if (code >= 1 && code <= ncodes) {
            name = list[static_cast<std::size_t>(code - 1)];
            continue;
        }
        const std::string dummy = "COMP" + std::to_string(code);
        name = dummy;
        MSGPUT("KODTAB::CMPNAM WARNING: Comp.");
        MSGAIN(1, code);
        MSGATX(0, ", result type");
        MSGAIN(1, itype);
        MSGATX(1, "is out of range [1,");
        MSGAIN(0, ncodes);
        MSGATX(0, "].");
        MSGPUT("Dummy component name generated:");
        MSGATX(1, dummy);
        MSGUSE(1);
        istat = kUnknownComponent;
        return;
    }
}

// Stops at the first unknown name, like CMPNAM, with the codes before it already set and those
// after it untouched.
void COMPNO(int itype, int ncomp, std::span<const FixedText> names, std::span<int> codes, int& istat) {
    istat = kComponentsDone;
    const auto list = component_names(itype);
    if (list.empty()) {
        unknown_type(itype, "COMPNO", false);
        istat = kUnknownResultType;
        return;
    }
    const int n = std::min<int>({ncomp, static_cast<int>(codes.size()), static_cast<int>(names.size())});
    for (int k = 0; k < n; ++k) {
        // Only the first 8 characters take part in the comparison, so whatever follows them in a
        // longer text is ignored.
        const std::string_view name = names[static_cast<std::size_t>(k)].view().substr(0, 8);
        // 0 can mean "not found yet" because codes start at 1; it also ends the search at the
        // first match.
        int code = 0;
        for (std::size_t i = 0; i < list.size() && code == 0; ++i)
            if (text_equal(name, list[i])) code = static_cast<int>(i) + 1;
        if (code == 0) {
            MSGPUT("ERROR IN \"COMPNO\": SPECIFIED COMPONENT NAME:");
            MSGPUT("$$$$$$$$ IS UNKNOWN FOR RESULT TYPE: $$$$$$$$,");
            MSGFTX(trim_right(name));
            MSGFIN(itype);
            MSGUSE(3);
            // The failing slot receives the status value itself, not a component code.
            codes[static_cast<std::size_t>(k)] = kUnknownComponent;
            istat = kUnknownComponent;
            return;
        }
        codes[static_cast<std::size_t>(k)] = code;
    }
}

}  // namespace brx
