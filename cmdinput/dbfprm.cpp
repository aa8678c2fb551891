// The prompt set for a database file: prefix, name and status, from the
// command line when given there, else asked for.
//
// What holds: a command-line value that does not fit the caller's field is
// refused with a message (ISTAT -4) and nothing is changed; a file or folder
// text keeps its case.
#include <cctype>
#include <string>

#include "base/cmdline.h"
#include "base/fixed_text.h"
#include "base/message.h"
#include "cmdinput/cmdinput.h"
#include "cmdinput/internal/routines.h"

namespace brx {
namespace {

struct ArgValue {
    bool given = false;
    std::string value;
    bool too_long = false;
};

ArgValue argument(std::string_view name) {
    FixedText value(1024);
    int istat = 0;
    ARGVAL(name, value, istat);
    ArgValue a;
    a.given = istat == kArgGiven || istat == kArgTruncated;
    a.too_long = istat == kArgTruncated;
    a.value = std::string(value.trimmed());
    return a;
}

std::string prompt_of(std::string_view stem, std::string_view what) {
    const std::string_view s = trim_right(stem);
    return s.empty() ? "Database File " + std::string(what) : std::string(s) + " " + std::string(what);
}

// Take a command-line value into FIELD; false (with the message) when it
// does not fit.
bool take(std::string_view argname, const ArgValue& a, FixedText& field) {
    if (a.too_long || !field.fits(a.value)) {
        MSGPUT("Command-line value of $$$$$$ is too long for its field:");
        MSGFTX(argname);
        MSGATX(1, a.value);
        MSGUSE(2);
        return false;
    }
    field = a.value;
    return true;
}

}  // namespace

void DBFPRM(std::string_view stem, FixedText& prefix, FixedText& name, FixedText& status, bool& given, int& istat) {
    given = false;
    istat = 0;
    const ArgValue cl_prefix = argument("PREFIX");
    const ArgValue cl_name = argument("NAME");
    const ArgValue cl_status = argument("STATUS");
    given = cl_prefix.given || cl_name.given || cl_status.given;
    const std::string status_word = upper_text(status.view());
    const bool no_prompt = status_word == "NO-PROMPT";
    if (no_prompt) given = false;

    struct Field {
        std::string_view argname;
        const ArgValue& cl;
        FixedText& field;
        std::string_view what;
    };
    for (const Field f : {Field{"PREFIX", cl_prefix, prefix, "Prefix"}, Field{"NAME", cl_name, name, "Name"}}) {
        if (upper_text(f.field.view()) == "_NOT_ASK_") continue;
        if (given) {
            if (f.cl.given && !take(f.argname, f.cl, f.field)) {
                istat = kArgTruncated;
                return;
            }
            continue;
        }
        std::string def(f.field.trimmed());
        if (no_prompt && f.cl.given) {
            if (f.cl.too_long) {
                take(f.argname, f.cl, f.field);
                istat = kArgTruncated;
                return;
            }
            def = f.cl.value;
        }
        int nchar = 0;
        NXTFIL(f.field, nchar, def, prompt_of(stem, f.what));
        if (TRMNAT()) return;
    }

    if (no_prompt || status_word == "_NOT_ASK_") return;
    static constexpr std::string_view kStatus[] = {"OLD", "NEW"};
    int chosen = status_word == "NEW" ? 2 : 1;
    if (given) {
        if (cl_status.given) {
            const int m = ALTMAT(cl_status.value, kStatus);
            if (m > 0) chosen = m;
        }
    } else {
        NXTALT(chosen, chosen, prompt_of(stem, "Status"), kStatus);
        if (TRMNAT()) return;
    }
    status = kStatus[chosen - 1];
}

}  // namespace brx
