// The general reading of a card field, for every form layout.h allows: the
// blanks of the field squeezed out, then the number taken apart as a
// formatted read takes it. layout::read_int and layout::read_real take the
// plain forms in one pass and come here for the rest; the tests hold the
// two against each other.
#pragma once

#include <string_view>

namespace brx::patran::layout {

// As read_int / read_real: false when the field cannot be read, VALUE then 0.
[[nodiscard]] bool read_int_general(std::string_view text, int& value);
[[nodiscard]] bool read_real_general(std::string_view text, double& value);

}  // namespace brx::patran::layout
