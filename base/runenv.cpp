#include "base/runenv.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/settings.h"
#include "platform/recio.h"

namespace brx {

int standard_output_unit() {
    int in = 0, out = 0;
    STDUNI(2, in, out);
    return out;
}

void WINDUP() { recio::write_line(standard_output_unit(), " ***** WINDUP DUMMY ROUTINE CALLED"); }

void WALK() {
    const int out = standard_output_unit();
    recio::write_line(out, "        ");
    recio::write_line(out, "        ");
    recio::write_line(out, " %PROGRAM WALKBACK BY UTIPAK:WALK:");
    recio::write_line(out, " " + std::string(33, '_'));
    recio::write_line(out, "        ");
    recio::write_line(out, " %NOT IMPLEMENTED");
}

void EXITRC(int icode) {
    recio::close_all();
    std::exit(icode);
}

void STDLIN(int isuppr, std::string_view text, int nchar) {
    if (isuppr != 0) return;
    const auto n = static_cast<std::size_t>(std::clamp<int>(nchar, 0, static_cast<int>(text.size())));
    recio::write_line(standard_output_unit(), text.substr(0, n));
}

}  // namespace brx
