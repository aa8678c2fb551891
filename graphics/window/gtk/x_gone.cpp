// Errors of requests that named a resource of the program which the X
// server no longer has, let pass (see x_gone.h). Xlib hands each error it
// reads to the display's wire-to-error procedure for its code before the
// error handler; a procedure that answers False drops the error. What
// holds: the procedures of the codes taken here are kept and called for
// every other error, and nothing here makes a request (Xlib holds the
// display while it converts an error).
#include "x_gone.h"

#include <array>

#include <X11/Xlibint.h>
#include <X11/Xproto.h>
#undef min  // Xlibint.h's own
#undef max

namespace brx::graphics {
namespace {

using WireToError = Bool (*)(Display*, XErrorEvent*, xError*);

// RENDER's error for a picture it does not have (its BadPicture).
constexpr int kRenderBadPicture = 1;

// The procedures in place before, by error code.
std::array<WireToError, 256> g_before{};

// A resource id given out by this connection: the server's part of it is
// the connection's own base.
bool own_resource(const Display* display, XID id) {
    return (id & ~display->resource_mask) == display->resource_base;
}

Bool on_error(Display* display, XErrorEvent* error, xError* wire) {
    if (own_resource(display, error->resourceid)) return False;  // a window destroyed from outside, or made on one
    const WireToError before = g_before[error->error_code & 0xff];
    return before != nullptr ? before(display, error, wire) : True;
}

void take(Display* display, int code) {
    if (code <= 0 || code > 255) return;
    g_before[static_cast<std::size_t>(code)] = XESetWireToError(display, code, on_error);
}

}  // namespace

void let_gone_resources_pass(Display* display) {
    for (const int code : {BadWindow, BadPixmap, BadDrawable, BadGC}) take(display, code);
    int opcode = 0, first_event = 0, first_error = 0;
    if (XQueryExtension(display, "RENDER", &opcode, &first_event, &first_error) != 0) {
        take(display, first_error + kRenderBadPicture);
    }
}

}  // namespace brx::graphics
