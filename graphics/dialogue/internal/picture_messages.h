// The numbered messages of the graphic dialogue. PICMSG puts a message's
// lines into the message buffer and does not flush it: the caller fills the
// "$" fields and flushes with the severity it chooses, or stops through the
// system error routine.
//
// Numbers are negative and grouped by thousands: -1001 to -1013 viewports,
// views and devices; -2001 to -2013 pictures, zoom and attributes; -3001 to
// -3009 the order rules of symbol drawing. Any other number is a fault of
// the caller: "ILLEGAL MESSAGE NUMBER" and a system error stop naming
// "PICMSG".
#pragma once

#include <span>
#include <string_view>

namespace brx::graphics {

void PICMSG(int number);

// The lines of a message number (empty for a number without lines or an
// illegal one).
[[nodiscard]] std::span<const std::string_view> picture_message_lines(int number);
// True for the numbers that belong to a group.
[[nodiscard]] bool picture_message_known(int number);

}  // namespace brx::graphics
