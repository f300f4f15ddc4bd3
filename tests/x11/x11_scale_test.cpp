// The X11 backend's device scale: from the Xft.dpi resource desktops publish on the root
// window divided by 96, to the nearest quarter, unless LOQUARN_SCALE says otherwise.
// GoogleTest and the backend's interface come before Xlib, whose macros would otherwise
// rewrite names in them.
#include <gtest/gtest.h>

#include "x11_backend.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "x11_observer.h"
#include "xvfb.h"

namespace {

using platform::Backend;

TEST(X11DeviceScale, FollowsXftDpiUnlessLoquarnScaleSaysOtherwise) {
    x11test::Xvfb server;
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    Display* observer = x11test::openObserver(server.display());
    ASSERT_TRUE(observer);
    setenv("DISPLAY", server.display().c_str(), 1);
    struct Case {
        const char* resources;  // null: no RESOURCE_MANAGER at all
        const char* override;   // null: LOQUARN_SCALE unset
        int percent;
    };
    const Case cases[] = {
        {nullptr, nullptr, 100},
        {"Xft.dpi:\t96\n", nullptr, 100},
        {"Xft.dpi:\t107\n", nullptr, 100},
        {"Xft.dpi:\t120\n", nullptr, 125},
        {"Xft.dpi:\t143\n", nullptr, 150},
        {"Xft.dpi:\t144\n", nullptr, 150},
        {"Xft.dpi:\t168\n", nullptr, 175},
        {"Xft.dpi:\t192\n", nullptr, 200},
        {"Xft.antialias:\t1\nXft.dpi:\t240\nXft.hinting:\t1\n", nullptr, 250},
        {"Xft.dpi: 288\n", nullptr, 300},
        {"Xft.dpi: 1000\n", nullptr, 400},
        {"Xft.dpi: 40\n", nullptr, 100},
        {"Xft.dpi:\tlarge\n", nullptr, 100},
        {"Xcursor.size:\t48\n", nullptr, 100},
        {"Xft.dpi:\t192\n", "1", 100},
        {nullptr, "3", 300},
        {nullptr, "1.25", 125},
        {nullptr, "1.5", 150},
        {nullptr, "1.50", 150},
        {"Xft.dpi:\t192\n", "1.75", 175},
        {"Xft.dpi:\t96\n", "2.5", 250},
        {"Xft.dpi:\t192\n", "0", 200},
        {"Xft.dpi:\t192\n", "1,5", 200},
        {"Xft.dpi:\t192\n", "1.3", 200},
        {"Xft.dpi:\t192\n", "4.25", 200},
        {"Xft.dpi:\t192\n", "1.", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.resources ? c.resources : "(none)") +
                     " LOQUARN_SCALE=" + (c.override ? c.override : "(unset)"));
        x11test::setResources(observer, c.resources);
        if (c.override)
            setenv("LOQUARN_SCALE", c.override, 1);
        else
            unsetenv("LOQUARN_SCALE");
        std::unique_ptr<Backend> backend = platform::openX11Backend(error);
        ASSERT_TRUE(backend) << error;
        EXPECT_EQ(backend->deviceScale().units() * 100 / platform::DeviceScale::unit, c.percent);
    }
    unsetenv("LOQUARN_SCALE");
    x11test::closeObserver(observer);
}

}  // namespace
