// Every operation of a display backend, once (boundary_table.h): the Backend methods
// (backend.h), the table of a display module (display_module.h), the module's side of it
// (display_export.cpp) and the program's (display_import.cpp) all come from this list.
// Each is DISPLAY_OPERATION(kind, result, name, (parameters), (arguments), qualifier,
// fallback), the fallback being what an optional method answers by default and what the
// program gets when the module fails inside the call. Included after DISPLAY_OPERATION is
// defined, once for each use. The wait and the wait source are the module table's own.

DISPLAY_OPERATION(required, const char*, name, (), (), const, "display")

// The size of the screen in pixels.
DISPLAY_OPERATION(required, Rect, screen, (), (), const, Rect{})

// Where the surface's drawn area is on the screen now, asked of the display. A frame manager
// may move a window without saying so; false when the display cannot tell.
DISPLAY_OPERATION(optional, bool, locateSurface, (SurfaceId surface, Rect& content),
                  (surface, content), , false)

// How many device pixels make one 96-dpi pixel on each axis. It changes only as nextEvent
// hands out a ScaleChanged event, which the core acts on before the next.
DISPLAY_OPERATION(optional, DeviceScale, deviceScale, (), (), const, 1)

DISPLAY_OPERATION(required, SurfaceId, createSurface, (const SurfaceSettings& settings), (settings),
                  , 0)
DISPLAY_OPERATION(required, void, destroySurface, (SurfaceId surface), (surface), , )
DISPLAY_OPERATION(required, void, setTitle, (SurfaceId surface, const std::string& title),
                  (surface, title), , )

// The icon as its file holds it; a display that wants it at other sizes makes them with
// windowIconSet (icon_set.h). A null icon removes the surface's icon.
DISPLAY_OPERATION(required, void, setIcon, (SurfaceId surface, const IconImage* icon),
                  (surface, icon), , )
DISPLAY_OPERATION(required, void, setGeometry,
                  (SurfaceId surface, const Rect& frame, const Rect& content),
                  (surface, frame, content), , )
DISPLAY_OPERATION(required, void, setMaximizable, (SurfaceId surface, bool maximizable),
                  (surface, maximizable), , )
DISPLAY_OPERATION(required, void, setVisible, (SurfaceId surface, bool visible), (surface, visible),
                  , )
// The smallest drawn area the user may size a resizable surface to.
DISPLAY_OPERATION(optional, void, setMinimumSize, (SurfaceId surface, int width, int height),
                  (surface, width, height), , )
// Starts the operation; a display without a frame manager to do it does nothing.
DISPLAY_OPERATION(optional, void, startWindowOperation,
                  (SurfaceId surface, WindowOperation operation), (surface, operation), , )
// Asks the display to make the surface the active one, with the keyboard: the answer to input
// the user gave another surface of the program, which cannot take it.
DISPLAY_OPERATION(optional, void, activateSurface, (SurfaceId surface), (surface), , )

// Shows the given rectangles of the surface's pixels. `pixels` covers the whole content
// area and stays valid, unchanged, until the next present or destroy.
DISPLAY_OPERATION(required, void, present,
                  (SurfaceId surface, const PixelView& pixels, const std::vector<Rect>& dirty),
                  (surface, pixels, dirty), , )

// Whether a window's first frame is on the screen. Until it is, the core and the start-up
// put off what can wait (the window icon, the accessibility bridge); a display that cannot
// tell says so at the first present.
DISPLAY_OPERATION(optional, bool, firstFrameShown, (), (), const, true)

// The accessibility bus's address as the display publishes it for its clients (the root
// window's AT_SPI_BUS on X11), or empty.
DISPLAY_OPERATION(optional, std::string, accessibilityBusAddress, (), (), , "")

DISPLAY_OPERATION(optional, void, beep, (), (), , )

// The pointer's shape while it is over the surface.
DISPLAY_OPERATION(optional, void, setPointerShape, (SurfaceId surface, PointerShape shape),
                  (surface, shape), , )

// Text selections for cut and paste, in 8-bit characters. A character of the selection that
// has no 8-bit form comes as a NUL byte, which no text of the layer holds: a paste is
// refused only when it would keep one.
DISPLAY_OPERATION(optional, void, setSelectionText, (Selection which, const std::string& text),
                  (which, text), , )
DISPLAY_OPERATION(optional, bool, selectionText, (Selection which, std::string& text),
                  (which, text), , false)
