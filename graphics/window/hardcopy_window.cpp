// The text windows' hardcopy: the window's text printed under the window's
// name. Apart from graphics/window/hardcopy.cpp so that the printing itself links
// without the text windows.
#include "graphics/window/window.h"

namespace brx::graphics {

void witextw_hardcopy(TextWindow& w, std::string_view text) { hardcopy_text(witextw_name(w), text); }

}  // namespace brx::graphics
