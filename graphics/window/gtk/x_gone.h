// Errors of requests that named a resource of the program which the X
// server no longer has, let pass on an X11 display.
//
// A window of the program may be destroyed by another client (a window
// manager, xdotool windowclose) at any moment. Requests the program made
// for it before it heard of the end (a paint: a pixmap, a GC, a picture made
// on the window, then used and freed) fail one after another, and their
// errors come in while anything may be running: GDK's event source, or a
// round trip of GTK's own inside a GDK error trap, when GDK's handler is
// the one installed and ends the process for an error outside the trap.
//
// What holds: from let_gone_resources_pass on, an error saying the server
// has no such window, pixmap, drawable, GC or picture, for a resource id of
// the program's own connection, is dropped before any error handler sees
// it, whoever installed the handler. Every other error goes on as before
// (GDK ends the process for one no trap expects). One display per process.
#pragma once

#include <X11/Xlib.h>

namespace brx::graphics {

void let_gone_resources_pass(Display* display);

}  // namespace brx::graphics
