// The inner forms of numeric editing, open to the platform library's own
// sources and its tests only.
#pragma once

namespace brx::numedit::detail {

// The E form by its general layout, whatever the scale. edit_e_to takes a
// shorter way for the 1PEw.d fields of the interface files; the two give the
// same characters (the tests hold them to it).
void edit_e_general_to(char* out, double v, int w, int d, int scale);

}  // namespace brx::numedit::detail
