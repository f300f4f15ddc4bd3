// The tests' own connections to the server: a window that another client destroys under a
// request fails that request, and neither the connection nor the test process with it.
#include "x11_backend_fixture.h"

namespace x11backendtest {
namespace {

TEST(X11Observer, AWindowGoneUnderARequestFailsThatRequestAlone) {
    x11test::Xvfb server;
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    Display* observer = x11test::openObserver(server.display());
    ASSERT_TRUE(observer);
    Display* other = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(other);
    const Window gone = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(other, gone);
    XSync(other, False);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(observer, gone, &attributes));
    XDestroyWindow(other, gone);
    XSync(other, False);

    // Requests with a reply say so themselves; the others through a trap.
    EXPECT_FALSE(XGetWindowAttributes(observer, gone, &attributes));
    EXPECT_TRUE(x11test::placeOnScreen(observer, gone).empty());
    x11test::ErrorTrap trap(observer);
    XMapWindow(observer, gone);
    EXPECT_TRUE(trap.failed());
    EXPECT_FALSE(x11test::destroyWindow(observer, gone));

    // The connection goes on answering, and a request that works leaves the trap alone.
    x11test::ErrorTrap quiet(observer);
    EXPECT_TRUE(XGetWindowAttributes(observer, DefaultRootWindow(observer), &attributes));
    EXPECT_FALSE(quiet.failed());
    XCloseDisplay(other);
    x11test::closeObserver(observer);
}

}  // namespace
}  // namespace x11backendtest
