// Section properties of channels and angles for the GBEAMG records, from the
// beam section property routines of the program services: the shape values
// (height, web, flange width, flange, shear factors 1 and 1, the rest 0), in
// single precision as those routines work.
#include <algorithm>
#include <array>

#include "convert/sacs/internal/model.h"
#include "services/services.h"

namespace brx::sacs::detail {
namespace {

bool properties(int (*routine)(std::span<const float>, std::span<float, kSectionValues>),
                const std::array<float, 10>& dims, std::array<double, 14>& p) {
    SectionProperties props{};
    if (routine(dims, props) != kSectionDone) return false;
    std::copy(props.begin(), props.begin() + 14, p.begin());
    return true;
}

}  // namespace

bool channel_properties(double h, double tw, double b, double tf, std::array<double, 14>& p) {
    const std::array<float, 10> dims = {static_cast<float>(h),
                                        static_cast<float>(tw),
                                        static_cast<float>(b),
                                        static_cast<float>(tf),
                                        1.0f,
                                        1.0f,
                                        0,
                                        0,
                                        0,
                                        0};
    return properties(SPCHAN, dims, p);
}

bool angle_properties(double h, double t, double b, std::array<double, 14>& p) {
    const std::array<float, 10> dims = {static_cast<float>(h),
                                        static_cast<float>(t),
                                        static_cast<float>(b),
                                        static_cast<float>(t),
                                        1.0f,
                                        1.0f,
                                        0,
                                        0,
                                        0,
                                        0};
    return properties(SPLSEC, dims, p);
}

}  // namespace brx::sacs::detail
