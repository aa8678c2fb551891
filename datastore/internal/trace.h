// Transfer trace: one line showing the transfer in progress (the
// TransferPacket) at trace point P, with a column header every 25 lines.
#pragma once

#include "datastore/internal/dhs.h"

namespace brx {

void MDTR02(Word p);

}  // namespace brx
