// Section properties of channels and angles for the GBEAMG records.
#include "convert/sacs/internal/model.h"

namespace brx::sacs::detail {

bool channel_properties(double, double, double, double, std::array<double, 14>& p) {
    p = {};
    return false;
}
bool angle_properties(double, double, double, std::array<double, 14>& p) {
    p = {};
    return false;
}

}  // namespace brx::sacs::detail
