// The inner forms of numeric editing, open to the platform library's own
// sources and its tests only.
#pragma once

#include <string_view>

namespace brx::numedit::detail {

// The E form by its general layout, whatever the scale. edit_e_to takes a
// shorter way for the 1PEw.d fields of the interface files; the two give the
// same characters (the tests hold them to it).
void edit_e_general_to(char* out, double v, int w, int d, int scale);

// The reading of a real field by its general way, every form read_real
// takes. read_real takes a shorter way for the 1PE16.8 fields of the
// interface files; the two give the same value to the bit and the same
// status (the tests hold them to it).
[[nodiscard]] int read_real_general(std::string_view field, double& v);

}  // namespace brx::numedit::detail
