// The dialogue's window table (PWDDEF) and its layout rule (PWDSIZ): each
// window placed in its parent from a reference window, a side, a unit kind
// and a width and height mode. Window 1 is the graphics window itself and is
// placed by the window geometry, not by the rule.
//
// What holds: every computed rectangle lies in its parent and is at least
// one pixel wide and high, however small the window is made.
#include <algorithm>
#include <cmath>

#include "base/message.h"
#include "graphics/dialogue/internal/state.h"

namespace brx::graphics::dialogue {
namespace {

WindowDef& def(int n) { return dialogue_state().panels.windows.at(static_cast<std::size_t>(n)); }

int trunc_int(double v) { return static_cast<int>(v); }

// Window N laid out in a parent of PW x PH pixels; false for a fixed size
// with a unit kind the rule does not know.
bool place(int n, int pw, int ph, double kind2_factor) {
    WindowDef& w = def(n);
    const double iw = std::trunc(pw / 100.0);
    double factor = 0.0;
    switch (w.unit_kind) {
        case 1: factor = 1.0; break;
        case 2: factor = kind2_factor; break;
        case 3: factor = iw; break;
        default: factor = 0.0; break;
    }
    if (factor == 0.0 && (w.width_mode == kFixed || w.height_mode == kFixed)) {
        MSGPUT("WINDOW $$ CANNOT BE PLACED");
        MSGFIN(n);
        MSGSYS("PWDSIZ");
        return false;
    }
    const int xo = trunc_int(w.x_offset * factor), yo = trunc_int(w.y_offset * factor);
    int left = xo, top = yo, ref_x = 0, ref_y = 0;
    if (w.reference > 0) {
        const Rect& r = def(w.reference).r;
        ref_x = (w.vside == 2) ? r.right : r.left;
        ref_y = (w.vside == 4) ? r.bottom : r.top;
        left += ref_x;
        top += ref_y;
    }
    auto width_of = [&]() {
        if (w.width_mode == kFixed) return trunc_int(w.width * factor);
        return trunc_int(w.width * std::trunc(static_cast<double>(pw - xo - ref_x)) / 100.0);
    };
    auto height_of = [&]() {
        if (w.height_mode == kFixed) return trunc_int(w.height * factor);
        if (w.reference > 0) return trunc_int(w.height * std::trunc(static_cast<double>(ph - yo - ref_y)) / 100.0);
        return trunc_int(w.height * (std::trunc(static_cast<double>(ph)) / 100.0));
    };
    int width = 0, height = 0;
    if (w.width_mode == kEqualOther) {
        height = height_of();
        width = height;
    } else if (w.height_mode == kEqualOther) {
        width = width_of();
        height = width;
    } else {
        width = width_of();
        height = height_of();
    }
    left = std::clamp(left, 0, std::max(0, pw - 1));
    top = std::clamp(top, 0, std::max(0, ph - 1));
    width = std::clamp(width, 1, std::max(1, pw - left));
    height = std::clamp(height, 1, std::max(1, ph - top));
    w.r = Rect{left, top, left + width, top + height};
    return true;
}

}  // namespace

void PWDDEF(int window, int parent, int reference, int hside, int vside, int colour, int unit_kind, int width_mode,
            int height_mode, int width, int height, int x_offset, int y_offset) {
    PanelState& p = dialogue_state().panels;
    if (window < 1 || window > kMaxWindows) return;
    if (reference > 0 && def(reference).parent != parent) {
        MSGPUT("REFERENCE WINDOW $$ HAS ANOTHER PARENT");
        MSGFIN(reference);
        MSGSYS("PWDDEF");
        return;
    }
    def(window) = WindowDef{true,      parent,      reference,   hside, vside,    colour, unit_kind,
                            width_mode, height_mode, width, height, x_offset, y_offset, Rect{}};
    p.count = std::max(p.count, window);
}

void define_dialogue_windows() {
    //     n  parent ref sides colour          kind  width mode  height mode  w    h   offsets
    PWDDEF(1, 0, 0, 1, 0, kColourPicture, 3, kMode5, kMode5, 90, 90, 30, 5);
    PWDDEF(2, 1, 0, 1, 1, kColourPanelFace, 2, kPerCent, kFixed, 100, 10, 0, 0);
    PWDDEF(3, 1, 2, 1, 4, kColourPicture, 2, kEqualOther, kPerCent, 0, 100, 0, 0);
    PWDDEF(4, 1, 3, 1, 2, kColourPanelFace, 2, kFixed, kPerCent, 30, 100, 0, 0);
    PWDDEF(5, 1, 4, 1, 2, kColourPanelFace, 2, kPerCent, kPerCent, 100, 100, 0, 0);
    PWDDEF(6, 4, 0, 1, 1, kColourPanelFace, 3, kPerCent, kPerCent, 50, 100, 0, 0);
    PWDDEF(7, 4, 6, 1, 2, kColourPanelFace, 3, kPerCent, kPerCent, 100, 100, 0, 0);
}

bool layout_windows(int width, int height, double metres_per_pixel) {
    PanelState& p = dialogue_state().panels;
    def(1).r = Rect{0, 0, width, height};
    // Unit kind 2: the parent's width over its height in millimetres.
    const double height_mm = std::max(1.0, 1000.0 * metres_per_pixel * height);
    for (int n = 2; n <= p.count; ++n) {
        WindowDef& w = def(n);
        if (!w.defined || w.parent < 1) continue;
        const Rect& parent = def(w.parent).r;
        const double parent_mm = std::max(1.0, 1000.0 * metres_per_pixel * parent.height());
        if (!place(n, parent.width(), parent.height(), parent.width() / (w.parent == 1 ? height_mm : parent_mm)))
            return false;
    }
    p.text_height = std::max(6, static_cast<int>(std::lround(2.5e-3 / std::max(1e-6, metres_per_pixel))));
    return true;
}

void PWDSIZ() {
    auto& s = dialogue_state().setup;
    if (!s.display) return;
    int w = 0, h = 0;
    double mpp = 0.00026;
    s.display->size(w, h, mpp);
    if (!layout_windows(w, h, mpp)) return;
    const PanelState& p = dialogue_state().panels;
    for (int n = 2; n <= p.count; ++n) {
        const WindowDef& d = p.windows.at(static_cast<std::size_t>(n));
        if (d.defined) s.display->place(n, d.parent, d.r);
    }
}

}  // namespace brx::graphics::dialogue
