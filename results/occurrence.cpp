// The attribute prompt of the result-case commands: an occurrence number
// for the attribute kind given.
#include "cmdinput/cmdinput.h"
#include "results/internal/copy.h"

namespace brx::results {

void ask_occurrence(std::string_view prompt, int& kind, int& number) {
    (void)kind;
    int n = number;
    NXTINT(n, number, prompt);
    if (TRMNAT()) return;
    number = n;
}

}  // namespace brx::results
