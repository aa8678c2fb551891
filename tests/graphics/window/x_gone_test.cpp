// The GTK module's X error filter on its own, on the private X server: a
// window of the program destroyed by another client while the program
// paints it. The paint's requests (a pixmap and a GC made on the window,
// cairo's pictures, their use and their freeing) fail one after another;
// none of their errors reaches the error handler, which stands for GDK's
// (that one ends the process). An error for a resource of another client,
// or of another kind, still does.
#include <cairo-xlib.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/graphics/window/xvfb_support.h"
#include "x_gone.h"

namespace brx::test {
namespace {

// The errors the handler was given (Xlib's handlers have no user data).
std::vector<XErrorEvent> g_errors;

int record_error(Display*, XErrorEvent* error) {
    g_errors.push_back(*error);
    return 0;
}

struct CloseDisplay {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, CloseDisplay>;

TEST(XGone, RequestsForAWindowDestroyedFromOutsideFailWithoutAWord) {
    std::string why;
    XServer* server = XServer::get(why);
    if (server == nullptr) GTEST_SKIP() << "NOTICE: X window tests skipped: " << why;
    const DisplayPtr program(XOpenDisplay(server->display().c_str()));
    const DisplayPtr other(XOpenDisplay(server->display().c_str()));
    ASSERT_TRUE(program && other);
    Display* d = program.get();
    XSetErrorHandler(record_error);
    brx::graphics::let_gone_resources_pass(d);

    const int screen = DefaultScreen(d);
    const Window window = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, 64, 48, 0, 0, 0);
    XMapWindow(d, window);
    XSync(d, False);
    XDestroyWindow(other.get(), window);
    XSync(other.get(), False);

    // A paint that started before the program heard of the end.
    const Pixmap pixmap = XCreatePixmap(d, window, 64, 48, static_cast<unsigned>(DefaultDepth(d, screen)));
    const GC gc = XCreateGC(d, pixmap, 0, nullptr);
    XFillRectangle(d, pixmap, gc, 0, 0, 8, 8);
    XCopyArea(d, pixmap, window, gc, 0, 0, 64, 48, 0, 0);
    XFreeGC(d, gc);
    XFreePixmap(d, pixmap);
    cairo_surface_t* surface = cairo_xlib_surface_create(d, window, DefaultVisual(d, screen), 64, 48);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
    cairo_paint(cr);
    cairo_rectangle(cr, 4, 4, 20, 20);
    cairo_set_source_rgba(cr, 1, 0, 0, 0.5);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    XSync(d, False);
    for (const XErrorEvent& e : g_errors) {
        ADD_FAILURE() << "error " << int(e.error_code) << " of request " << int(e.request_code) << " for "
                      << std::hex << e.resourceid;
    }

    // What is not a resource of the program gone is still said: another
    // client's window, and a value out of range.
    g_errors.clear();
    const Window theirs = XCreateSimpleWindow(other.get(), RootWindow(d, screen), 0, 0, 8, 8, 0, 0, 0);
    XSync(other.get(), False);
    XDestroyWindow(other.get(), theirs);
    XSync(other.get(), False);
    XMapWindow(d, theirs);
    XFreePixmap(d, XCreatePixmap(d, RootWindow(d, screen), 8, 8, 7));  // no such depth
    XSync(d, False);
    // (The pixmap never made is the program's own, freed in vain: let pass.)
    ASSERT_EQ(g_errors.size(), 2U);
    EXPECT_EQ(g_errors[0].error_code, BadWindow);
    EXPECT_EQ(g_errors[0].resourceid, theirs);
    EXPECT_EQ(g_errors[1].error_code, BadValue);
    XSetErrorHandler(nullptr);
}

}  // namespace
}  // namespace brx::test
