// The X11 backend's surfaces: the properties window managers read, where windows go,
// popups and their pointer grab, minimizing and the close request.
#include "x11_backend_fixture.h"

namespace x11backendtest {
namespace {

TEST_F(X11Backend, MainSurfaceCarriesWhatTheWindowManagerReads) {
    // "loQuarn é" in Windows-1252.
    const SurfaceId surface = showMain({608, 331, 942, 567}, "loQuarn \xE9");
    const Window window = windowOf(surface);
    // Wider than tall, so it sits across the middle of its square; its right half is
    // mostly transparent.
    platform::IconImage icon;
    // Two identical rows of four pixels: the left half is opaque, the right half has alpha 0x40, a
    // quarter opaque. The halves let the checks below tell the sides apart and land on both sides
    // of the half-opaque limit of the WM_HINTS mask.
    icon.width = 4;
    icon.height = 2;
    icon.argb = {0xFF102030, 0xFF102030, 0x40405060, 0x40405060,
                 0xFF102030, 0xFF102030, 0x40405060, 0x40405060};
    backend_->setIcon(surface, &icon);
    backend_->setMaximizable(surface, false);
    XSync(observer_, False);
    drain(std::chrono::milliseconds(50));

    // No window manager runs here, so the drawn area sits where the frame would hold it.
    EXPECT_EQ(placeOnScreen(window), (Rect{608, 331, 942, 567}));

    Atom type = None;
    EXPECT_EQ(property(window, "WM_NAME", &type), "loQuarn \xE9");
    // é is the byte 0xE9 in Latin-1 as well as in Windows-1252, so this title fits the plain
    // STRING type unchanged, while _NET_WM_NAME carries it as the two UTF-8 bytes C3 A9.
    EXPECT_EQ(type, XA_STRING);
    EXPECT_EQ(property(window, "_NET_WM_NAME", &type), "loQuarn \xC3\xA9");
    EXPECT_EQ(type, XInternAtom(observer_, "UTF8_STRING", False));
    // WM_CLASS is two null-terminated strings in a row, instance and class. The length, 7 + 1 + 7
    // + 1 = 16, has to be given because a std::string built from the literal alone would end at
    // the first null.
    EXPECT_EQ(property(window, "WM_CLASS"), std::string("loQuarn\0loQuarn\0", 16));
    EXPECT_EQ(longs(window, "_NET_WM_PID"),
              std::vector<unsigned long>{static_cast<unsigned long>(getpid())});
    const std::vector<platform::IconImage> icons = x11test::windowIcons(observer_, window);
    std::vector<int> sides;
    for (const platform::IconImage& image : icons) {
        EXPECT_EQ(image.height, image.width) << "managers and panels want square icons";
        sides.push_back(image.width);
        // Index of the first pixel in the row halfway down. At side 16 that is 8 * 16 = 128; the 4
        // by 2 icon scaled to 16 by 8 and centred fills rows 4 to 11, so row 8 lies inside it.
        // Adding the width less one gives the same row's last pixel, in the faint right half.
        const size_t middle = static_cast<size_t>(image.width / 2) * image.width;
        EXPECT_EQ(image.argb[0], 0u) << "above the image the square is transparent";
        EXPECT_EQ(image.argb.back(), 0u) << "below the image the square is transparent";
        EXPECT_EQ(image.argb[middle], 0xFF102030u);
        EXPECT_EQ(image.argb[middle + image.width - 1], 0x40405060u);
    }
    // Compares the order too: the property has to list the sizes from smallest to largest.
    EXPECT_EQ(sides, (std::vector<int>{16, 24, 32, 48, 64, 128}));
    const Atom normal = XInternAtom(observer_, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    EXPECT_EQ(longs(window, "_NET_WM_WINDOW_TYPE"), std::vector<unsigned long>{normal});

    Atom* protocols = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(observer_, window, &protocols, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(protocols[0], XInternAtom(observer_, "WM_DELETE_WINDOW", False));
    XFree(protocols);

    // The maximize function and button are gone; resizing and minimizing stay.
    const std::vector<unsigned long> motif = longs(window, "_MOTIF_WM_HINTS");
    ASSERT_EQ(motif.size(), 5u);
    // The first of the five values says which others count: 1 for the functions, 2 for the
    // decorations. Without both bits a manager would ignore the masks checked next.
    EXPECT_EQ(motif[0], 3u);
    EXPECT_EQ(motif[1] & 16, 0u);
    // In the functions mask 2 is resize, 8 minimize and 32 close, with 16 for maximize. The
    // decorations mask numbers things differently: 4 is the resize handles, 32 the minimize button
    // and 64 the maximize button.
    EXPECT_EQ(motif[1] & (2 | 8 | 32), unsigned(2 | 8 | 32));
    EXPECT_EQ(motif[2] & 64, 0u);
    EXPECT_EQ(motif[2] & (4 | 32), unsigned(4 | 32));

    XSizeHints hints;
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(observer_, window, &hints, &supplied));
    // Managers are free to place a window themselves unless its hints claim a position, and some
    // heed only the user's flag, others the program's, so both have to be set.
    EXPECT_TRUE(hints.flags & USPosition);
    EXPECT_TRUE(hints.flags & PPosition);
    ASSERT_TRUE(hints.flags & PWinGravity);
    EXPECT_EQ(hints.win_gravity, NorthWestGravity);
    EXPECT_FALSE(hints.flags & PMaxSize) << "the border must still resize";

    // Older managers take WM_HINTS: a pixmap with a mask of the pixels at least half opaque.
    XWMHints* wmHints = XGetWMHints(observer_, window);
    ASSERT_NE(wmHints, nullptr);
    ASSERT_EQ(wmHints->flags & (IconPixmapHint | IconMaskHint), IconPixmapHint | IconMaskHint);
    // The icon pixmap is a drawable like a window, so the same reader serves. In a 48 pixel square
    // the icon is 48 by 24 and fills rows 12 to 35, which puts row 24 inside it.
    const platform::Pixmap pixmap = x11test::readWindow(observer_, wmHints->icon_pixmap, 48, 48);
    EXPECT_EQ(pixmap.at(0, 24), 0x102030u);
    // The mask is one bit deep, hence the single plane. Its three probes are above the icon (0),
    // in the opaque left half (1) and in the right half, where alpha 0x40 is 64 of 255 and so
    // below half (0).
    XImage* mask = XGetImage(observer_, wmHints->icon_mask, 0, 0, 48, 48, 1, XYPixmap);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(XGetPixel(mask, 0, 0), 0u);
    EXPECT_EQ(XGetPixel(mask, 0, 24), 1u);
    EXPECT_EQ(XGetPixel(mask, 47, 24), 0u);
    XDestroyImage(mask);
    XFree(wmHints);

    // A null icon takes back both forms. WM_HINTS itself must survive, since it can carry other
    // hints, but without the flags that point to the icon's pixmap and mask.
    backend_->setIcon(surface, nullptr);
    XSync(observer_, False);
    drain(std::chrono::milliseconds(50));
    EXPECT_TRUE(longs(window, "_NET_WM_ICON").empty());
    wmHints = XGetWMHints(observer_, window);
    ASSERT_NE(wmHints, nullptr);
    EXPECT_EQ(wmHints->flags & (IconPixmapHint | IconMaskHint), 0);
    XFree(wmHints);
}

TEST_F(X11Backend, TitleOutsideLatin1IsStillTheTitle) {
    // The euro sign and typographic quotes exist in Windows-1252 but not in Latin-1.
    const SurfaceId surface = showMain({100, 100, 300, 200},
                                       "\x93"
                                       "5\x80\x94");
    const Window window = windowOf(surface);
    // The literals are split before the 5 because a hex escape swallows all hex digits after it:
    // \x9C5 would be read as one value too large for a char.
    EXPECT_EQ(property(window, "_NET_WM_NAME"),
              "\xE2\x80\x9C"
              "5\xE2\x82\xAC\xE2\x80\x9D");
    Atom type = None;
    // STRING holds Latin-1 only, so for this title WM_NAME switches to the UTF-8 bytes and must
    // say so in its type; with the type left at STRING, readers would decode those bytes as
    // Latin-1.
    EXPECT_EQ(property(window, "WM_NAME", &type),
              "\xE2\x80\x9C"
              "5\xE2\x82\xAC\xE2\x80\x9D");
    EXPECT_EQ(type, XInternAtom(observer_, "UTF8_STRING", False));
    backend_->setTitle(surface, "Help");
    XSync(observer_, False);
    drain(std::chrono::milliseconds(50));
    EXPECT_EQ(property(window, "_NET_WM_NAME"), "Help");
}

TEST_F(X11Backend, UnderAWindowManagerTheFramesCornerGoesToTheRequestedPlace) {
    // Announce a window manager the way EWMH managers do; none reparents here, so the
    // window stays where the backend put it.
    const Window root = DefaultRootWindow(observer_);
    // The check window is never mapped; it only has to exist. EWMH has both the root and this
    // window name it in the property, so that a value left behind by a dead manager can be told
    // from a live one.
    const Window check = XCreateSimpleWindow(observer_, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom supporting = XInternAtom(observer_, "_NET_SUPPORTING_WM_CHECK", False);
    for (Window on : {root, check})
        XChangeProperty(observer_, on, supporting, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&check), 1);
    // The announcement has to be on the server before the surface is created, since the observer
    // and the backend use separate connections with no order between them.
    XSync(observer_, False);

    SurfaceSettings settings;
    settings.frame = {600, 300, 950, 575};
    settings.content = {608, 331, 942, 567};
    settings.title = "loQuarn";
    settings.resizable = settings.minimizable = true;
    const SurfaceId surface = backend_->createSurface(settings);
    backend_->setVisible(surface, true);
    const Window window = windowOf(surface);
    waitUntilViewable(window);
    // The corner is the frame's, the size still the content's: 942 - 608 = 334 wide and 567 - 331
    // = 236 high, so the window ends at 600 + 334 = 934 and 300 + 236 = 536. A manager that
    // reparents would then add its frame around it.
    EXPECT_EQ(placeOnScreen(window), (Rect{600, 300, 934, 536}));
    XSizeHints hints;
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(observer_, window, &hints, &supplied));
    EXPECT_EQ(hints.x, 600);
    EXPECT_EQ(hints.y, 300);
    EXPECT_EQ(hints.win_gravity, NorthWestGravity);

    backend_->setGeometry(surface, {200, 100, 600, 400}, {208, 131, 592, 392});
    // The same rule for a move: the content is 384 by 261, which from the frame's corner at
    // 200,100 ends at 584,361.
    waitUntil([&] { return placeOnScreen(window) == Rect{200, 100, 584, 361}; });

    // Withdraws the announcement, so that a test run later on the same server does not find a
    // manager that is not there.
    XDeleteProperty(observer_, root, supporting);
    XDestroyWindow(observer_, check);
    XSync(observer_, False);
}

// The backend keeps its answer to whether a manager runs, so it must hear one come and go:
// the root window's check property set, and the check window destroyed by a manager that
// crashed and left the property behind.
TEST_F(X11Backend, AManagerThatComesOrGoesLaterChangesWhereTheWindowGoes) {
    const Rect frame{200, 100, 600, 400};
    const Rect content{208, 131, 592, 392};
    // Where the window goes under a manager: the frame's corner with the content's size, 592 - 208
    // = 384 by 392 - 131 = 261. Without a manager it goes to `content` itself.
    const Rect framed{200, 100, 584, 361};
    SurfaceSettings settings;
    settings.frame = frame;
    settings.content = content;
    settings.title = "loQuarn";
    const SurfaceId surface = backend_->createSurface(settings);
    backend_->setVisible(surface, true);
    const Window window = windowOf(surface);
    waitUntilViewable(window);
    EXPECT_EQ(placeOnScreen(window), content);
    // Makes a condition for waitUntil that asks for the geometry again at each try. The backend
    // hears of the manager through events that may arrive after a first request, and that request
    // would still be placed by the old answer. `expected` is captured by copy because the
    // parameter is gone once movedTo returns.
    auto movedTo = [&](const Rect& expected) {
        return [&, expected] {
            backend_->setGeometry(surface, frame, content);
            return placeOnScreen(window) == expected;
        };
    };

    const Window root = DefaultRootWindow(observer_);
    const Window check = XCreateSimpleWindow(observer_, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom supporting = XInternAtom(observer_, "_NET_SUPPORTING_WM_CHECK", False);
    // The check window gets its property first, so whoever follows the root's property as soon as
    // it changes finds a window that already names itself.
    for (Window on : {check, root})
        XChangeProperty(observer_, on, supporting, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&check), 1);
    XSync(observer_, False);
    waitUntil(movedTo(framed));

    // The root's property stays and now names a window that no longer exists. The backend must go
    // back to placing by the content although that property never changed.
    XDestroyWindow(observer_, check);
    XSync(observer_, False);
    waitUntil(movedTo(content));
    XDeleteProperty(observer_, root, supporting);
    XSync(observer_, False);
}

TEST_F(X11Backend, DialogIsATransientFixedSizeDialog) {
    const SurfaceId owner = showMain({100, 100, 400, 300});
    SurfaceSettings settings;
    settings.kind = SurfaceKind::Dialog;
    settings.owner = owner;
    settings.frame = {150, 150, 350, 260};
    settings.content = {153, 175, 347, 257};
    settings.title = "Help";
    // Asks for a resizable dialog on purpose: the equal minimum and maximum below show that a
    // dialog keeps its size regardless.
    settings.resizable = true;
    const SurfaceId dialog = backend_->createSurface(settings);
    backend_->setVisible(dialog, true);
    const Window window = windowOf(dialog);
    waitUntilViewable(window);

    Window transientFor = 0;
    ASSERT_TRUE(XGetTransientForHint(observer_, window, &transientFor));
    EXPECT_EQ(transientFor, windowOf(owner));
    const Atom dialogType = XInternAtom(observer_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    EXPECT_EQ(longs(window, "_NET_WM_WINDOW_TYPE"), std::vector<unsigned long>{dialogType});
    XSizeHints hints;
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(observer_, window, &hints, &supplied));
    ASSERT_TRUE((hints.flags & (PMinSize | PMaxSize)) == (PMinSize | PMaxSize));
    // The fixed size is the content's, not the frame's: 347 - 153 = 194 by 257 - 175 = 82.
    EXPECT_EQ(hints.min_width, 194);
    EXPECT_EQ(hints.max_width, 194);
    EXPECT_EQ(hints.min_height, 82);
    EXPECT_EQ(hints.max_height, 82);
    EXPECT_EQ(property(window, "_NET_WM_NAME"), "Help");
    // Modal, and owned, so without a taskbar button of its own.
    const Atom modal = XInternAtom(observer_, "_NET_WM_STATE_MODAL", False);
    const Atom skipTaskbar = XInternAtom(observer_, "_NET_WM_STATE_SKIP_TASKBAR", False);
    // The comparison is exact, so the order counts and no other state may be present.
    EXPECT_EQ(longs(window, "_NET_WM_STATE"), (std::vector<unsigned long>{modal, skipTaskbar}));
    EXPECT_TRUE(longs(windowOf(owner), "_NET_WM_STATE").empty());
}

TEST_F(X11Backend, PopupGoesExactlyWhereAskedAboveTheManager) {
    const SurfaceId owner = showMain({100, 100, 400, 300});
    SurfaceSettings settings;
    settings.kind = SurfaceKind::Popup;
    settings.owner = owner;
    settings.frame = settings.content = {108, 150, 208, 194};
    const SurfaceId popup = backend_->createSurface(settings);
    backend_->setVisible(popup, true);
    const Window window = windowOf(popup);
    waitUntilViewable(window);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(observer_, window, &attributes));
    // With override_redirect the server maps and moves the window without passing the request to a
    // manager, which is what lets a popup land exactly where asked.
    EXPECT_TRUE(attributes.override_redirect);
    EXPECT_EQ(placeOnScreen(window), (Rect{108, 150, 208, 194}));

    backend_->setGeometry(popup, {20, 30, 60, 50}, {20, 30, 60, 50});
    waitUntil([&] { return placeOnScreen(window) == Rect{20, 30, 60, 50}; });
    backend_->setVisible(popup, false);
    waitUntil([&] {
        return XGetWindowAttributes(observer_, window, &attributes) &&
               attributes.map_state == IsUnmapped;
    });
    drain(std::chrono::milliseconds(100));
    for (const Event& e : events_)
        EXPECT_NE(e.type, Event::Type::Minimized) << "the core hid it itself";
}

TEST_F(X11Backend, OpenPopupHoldsThePointer) {
    const SurfaceId owner = showMain({100, 100, 400, 300});
    const Window other =
        XCreateSimpleWindow(observer_, DefaultRootWindow(observer_), 700, 500, 100, 100, 0, 0, 0);
    // The observer must select presses on this window itself; otherwise the last part of the test
    // could not see the click come back to it.
    XSelectInput(observer_, other, ButtonPressMask);
    XMapWindow(observer_, other);
    XSync(observer_, False);

    SurfaceSettings settings;
    settings.kind = SurfaceKind::Popup;
    settings.owner = owner;
    settings.frame = settings.content = {108, 150, 208, 194};
    const SurfaceId popup = backend_->createSurface(settings);
    backend_->setVisible(popup, true);
    waitUntilViewable(windowOf(popup));
    drain(std::chrono::milliseconds(100));
    clearEvents();

    // A click on another program reaches the menu, in the menu's coordinates.
    ASSERT_EQ(run("xdotool mousemove --sync 750 550 click 1"), 0);
    Event down = waitForType(Event::Type::ButtonDown, popup);
    // The point is far outside the 100 by 44 popup, so the expected 642,400 lies beyond its size.
    // Coordinates under the grab are relative to the popup and not clipped to it.
    EXPECT_EQ(down.x, 750 - 108);
    EXPECT_EQ(down.y, 550 - 150);
    // A click on the program's own window still goes to that window.
    ASSERT_EQ(run("xdotool mousemove --sync 120 250 click 1"), 0);
    down = waitForType(Event::Type::ButtonDown, owner);
    // 120,250 is below the popup, which ends at y 194, and inside the owner, whose corner is at
    // 100,100; hence 20,150.
    EXPECT_EQ(down.x, 20);
    EXPECT_EQ(down.y, 150);

    // Once the menu is closed, the other program has its clicks back.
    backend_->setVisible(popup, false);
    // Gives the hiding time to take effect before the next click, which would otherwise race with
    // the release of the pointer.
    drain(std::chrono::milliseconds(100));
    clearEvents();
    ASSERT_EQ(run("xdotool mousemove --sync 750 550 click 1"), 0);
    XEvent pressed;
    // Looks without blocking, so waitUntil can go on trying and give up in the end; XNextEvent
    // would hang here if the click never came.
    waitUntil([&] { return XCheckTypedWindowEvent(observer_, other, ButtonPress, &pressed); });
    drain(std::chrono::milliseconds(100));
    for (const Event& e : events_) EXPECT_NE(e.type, Event::Type::ButtonDown);
    XDestroyWindow(observer_, other);
    XSync(observer_, False);
}

TEST_F(X11Backend, DeleteWindowRequestBecomesClose) {
    const SurfaceId surface = showMain({50, 50, 250, 170});
    const Window window = windowOf(surface);
    // This is a message, not a destruction: the window stays, and the backend's part is to pass
    // the wish on as a Close event for that surface.
    x11test::sendDeleteWindow(observer_, window);
    waitForType(Event::Type::Close, surface);
}

// How a manager says a window is minimized, or only out of sight.
struct ManagerStateCase {
    const char* name;
    long wmState;            // ICCCM WM_STATE while out of sight
    const char* netWmState;  // an _NET_WM_STATE entry while out of sight, if any
    bool minimized;
};

TEST_F(X11Backend, MinimizeIsWhatTheManagerSaysNotEveryUnmap) {
    const ManagerStateCase cases[] = {
        {"iconified by ICCCM", IconicState, nullptr, true},
        {"hidden by EWMH", NormalState, "_NET_WM_STATE_HIDDEN", true},
        {"on another workspace", NormalState, nullptr, false},
        {"covered by another window", NormalState, "_NET_WM_STATE_BELOW", false},
    };
    const Atom wmState = XInternAtom(observer_, "WM_STATE", False);
    const Atom netWmState = XInternAtom(observer_, "_NET_WM_STATE", False);
    // The observer plays the manager: it sets the states, then unmaps and maps the window.
    auto setStates = [&](Window window, long state, const char* extra) {
        // WM_STATE holds the state and an icon window, here none. Xlib takes format 32 data as an
        // array of long, even where long has 64 bits.
        long value[2] = {state, None};
        XChangeProperty(observer_, window, wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(value), 2);
        // Without an extra state the property is written with no entries, which clears what the
        // previous call put there.
        Atom atoms[1] = {extra ? XInternAtom(observer_, extra, False) : None};
        XChangeProperty(observer_, window, netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(atoms), extra ? 1 : 0);
        XSync(observer_, False);
    };
    for (const ManagerStateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SurfaceId surface = showMain({50, 50, 250, 170});
        const Window window = windowOf(surface);
        setStates(window, NormalState, nullptr);
        drain(std::chrono::milliseconds(100));
        clearEvents();

        // The states are on the server before the unmap, so they are already there to read when
        // the backend learns that the window went away. The unmap is the same in all four cases;
        // only these properties differ.
        setStates(window, c.wmState, c.netWmState);
        ASSERT_EQ(run("xdotool windowunmap --sync " + windowId(window)), 0);
        // The other cases have no event to wait for; for them the count after the final drain
        // shows that nothing was reported.
        if (c.minimized) waitForType(Event::Type::Minimized, surface);
        setStates(window, NormalState, nullptr);
        ASSERT_EQ(run("xdotool windowmap --sync " + windowId(window)), 0);
        if (c.minimized) waitForType(Event::Type::Restored, surface);
        drain();
        int reports = 0;
        for (const Event& e : events_)
            reports += e.type == Event::Type::Minimized || e.type == Event::Type::Restored;
        // Two means one Minimized and one Restored, both waited for above. A change of state and
        // the unmap that goes with it must not be reported twice.
        EXPECT_EQ(reports, c.minimized ? 2 : 0);
        backend_->destroySurface(surface);
    }
}

TEST_F(X11Backend, OwnHidingIsNotAMinimize) {
    const SurfaceId surface = showMain({50, 50, 250, 170});
    const Window window = windowOf(surface);
    // The hide comes before the iconic mark. The window then looks just like one iconified by
    // ICCCM in the test above, unmapped with IconicState, and differs only in that the core asked
    // for it.
    backend_->setVisible(surface, false);
    // A manager marks a window it lets go of as withdrawn, or iconic on the way out.
    const Atom wmState = XInternAtom(observer_, "WM_STATE", False);
    long iconic[2] = {IconicState, None};
    XChangeProperty(observer_, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(iconic), 2);
    XSync(observer_, False);
    waitUntil([&] {
        XWindowAttributes attributes;
        return XGetWindowAttributes(observer_, window, &attributes) &&
               attributes.map_state == IsUnmapped;
    });
    drain();
    // Puts the state back before showing the window, as a manager would on taking it up again; the
    // return must not count as a Restored either.
    long normal[2] = {NormalState, None};
    XChangeProperty(observer_, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(normal), 2);
    XSync(observer_, False);
    backend_->setVisible(surface, true);
    waitUntilViewable(window);
    drain();
    for (const Event& e : events_)
        EXPECT_TRUE(e.type != Event::Type::Minimized && e.type != Event::Type::Restored);
}

}  // namespace
}  // namespace x11backendtest
