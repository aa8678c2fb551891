// The numbers a user gives for record words: whole numbers a 4-byte real
// holds exactly, from -16777216 to 16777216; others are refused at the prompt.
#include <string>

#include "base/message.h"
#include "cmdinput/cmdinput.h"
#include "services/services.h"

namespace brx {

bool record_number_taken(std::int64_t value, std::string_view what) {
    if (record_number_fits(value)) return true;
    MSGPUT(std::string(trim_right(what)) + " $$$$$$$$$$$ is out of range:");
    MSGFIN(value);
    MSGPUT("a record word holds -$$$$$$$$ to $$$$$$$$ exactly. Give another.");
    MSGFIN(kLargestExactRecordNumber);
    MSGFIN(kLargestExactRecordNumber);
    MSGUSE(2);
    mark_run_failed();
    return false;
}

bool ask_record_number(int& value, std::optional<int> def, std::string_view prompt) {
    for (;;) {
        if (!def) CLRDEF();
        int v = value;
        NXTINT(v, def.value_or(0), prompt);
        if (TRMNAT()) return false;
        if (record_number_taken(v, prompt)) {
            value = v;
            return true;
        }
        NEWTRY(1);
    }
}

}  // namespace brx
