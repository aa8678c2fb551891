// Superelement key selection: ALL, numbers by position, END.
#include <algorithm>
#include <array>
#include <string_view>

#include "base/message.h"
#include "cmdinput/cmdinput.h"
#include "resultdata/lookups.h"
#include "services/services.h"

namespace brx {

void SELSUP(std::span<const int> keys, std::span<int> selected, int& nsel) {
    static constexpr std::array<std::string_view, 2> kItems = {"ALL", "END"};
    constexpr int kAll = 1, kEnd = 2;
    const int n = static_cast<int>(keys.size());
    nsel = 0;
    // Puts key 0 in place beforehand, since the branches for an empty key list only set the count
    // to 1.
    if (!selected.empty()) selected[0] = 0;
    int idef = kAll;
    int intdef = 1;
    for (;;) {
        SETDEF();
        ALTINT();
        ALTDEF(intdef);
        int chosen = 0;
        NXTALT(chosen, idef, "SELECT SUPERELEMENTS (GIVE KEYS)", kItems);
        if (TRMNAT()) return;
        // ALL copies from the start of the list, so it replaces numbers picked before it.
        if (chosen == kAll) {
            const int m = std::min(n, static_cast<int>(selected.size()));
            std::copy_n(keys.begin(), m, selected.begin());
            nsel = n == 0 ? 1 : m;
            return;
        }
        if (chosen == kEnd) {
            if (nsel > 0) return;
            MSGPUT("NO SUPERELEMENTS SELECTED");
            MSGUSE(2);
            mark_run_failed();
            return;
        }
        const int k = ALTVAL();
        // After a number the defaults change to END and the following position.
        idef = kEnd;
        intdef = k + 1;
        // Has to come before the range check, which would refuse 1 when n is 0.
        if (n == 0 && k == 1) {
            nsel = 1;
            continue;
        }
        if (k < 1 || k > n) {
            // A file without a hierarchy lists its one superelement as key 1.
            MSGPUT("ILLEGAL VALUE, MIN = 1, MAX= $$$$");
            MSGFIN(std::max(n, 1));
            MSGUSE(2);
            mark_run_failed();
            NEWTRY(1);
            continue;
        }
        // Positions are typed from 1, so 1 picks keys[0].
        const int key = keys[static_cast<std::size_t>(k - 1)];
        // A key already among the first nsel entries is not added again, and nothing is added once
        // the list is full; neither case gives a message.
        if (LOCINT(key, nsel, selected) == 0 && nsel < static_cast<int>(selected.size()))
            selected[static_cast<std::size_t>(nsel++)] = key;
    }
}

}  // namespace brx
