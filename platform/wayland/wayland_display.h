// The Wayland backend's own declarations, shared by its files: the connection and its
// globals, the surfaces with their roles and buffers, and the input and selection state.
#pragma once

#include <poll.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend.h"

struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_popup;
struct zxdg_decoration_manager_v1;
struct zxdg_toplevel_decoration_v1;
struct zwp_primary_selection_device_manager_v1;
struct zwp_primary_selection_device_v1;
struct zwp_primary_selection_offer_v1;
struct zwp_primary_selection_source_v1;
struct wl_cursor_theme;
struct wp_viewporter;
struct wp_viewport;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;
struct libdecor;
struct libdecor_frame;

namespace platform {
namespace wayland {

using Clock = std::chrono::steady_clock;

// The desktop file's id: shells find the window's icon and name through it.
constexpr char applicationId[] = "org.example.loQuarn";

// One wl_shm buffer: the compositor reads it until it releases it, so each surface has
// two and draws into the one it holds while the other is shown.
struct Buffer {
    wl_buffer* buffer = nullptr;
    uint32_t* data = nullptr;
    size_t size = 0;
    int width = 0;
    int height = 0;
    bool busy = false;
    // What this buffer lacks of the latest pixels, copied in before it is shown again.
    std::vector<Rect> stale;
};

// A copy being served to another program through its pipe: a piece whenever the pipe
// takes one, from the event loop, so a reader that never reads holds up nothing.
struct OutgoingText {
    int fd = -1;
    std::string data;
    size_t written = 0;
    Clock::time_point deadline;
};

// A paste that gave up on its owner: the pipe is kept, so that the next paste of the same
// offer learns whether the owner has answered since, without waiting for it again.
struct AbandonedPaste {
    int fd = -1;
    unsigned offer = 0;
};

class WaylandBackend;

// An output of the compositor: the window takes the largest scale of those it is on.
struct Output {
    WaylandBackend* backend = nullptr;
    wl_output* output = nullptr;
    uint32_t name = 0;  // the registry's, to know it when it goes
    int scale = 1;
    int pendingScale = 1;  // until the output's done event completes the change
};

extern const wl_keyboard_listener keyboardListener;
extern const wl_pointer_listener pointerListener;

struct Surface {
    WaylandBackend* backend = nullptr;
    SurfaceId id = 0;
    SurfaceKind kind = SurfaceKind::Main;
    SurfaceId owner = 0;
    Rect content;  // in device pixels, where the core placed it
    std::string title;
    bool resizable = false;
    bool maximizable = false;
    bool visible = false;
    // The smallest drawn area the user may size it to, in device pixels; 0 for none.
    int minWidth = 0;
    int minHeight = 0;
    PointerShape pointerShape = PointerShape::Arrow;

    wl_surface* surface = nullptr;
    // The outputs the compositor shows the surface on, and the scale of its last buffer.
    std::vector<wl_output*> outputs;
    int bufferScale = 1;
    // Where the compositor offers fractional scales: the scale it prefers for the surface
    // (in 120ths, 0 until it says), and the viewport that shows a buffer of exactly the
    // device size at the surface's size.
    wp_fractional_scale_v1* fractionalScale = nullptr;
    int preferredScale = 0;
    wp_viewport* viewport = nullptr;
    int viewportWidth = 0;  // the viewport's destination, 0 while unset
    int viewportHeight = 0;
    // The role, made when the surface is shown and dropped when it is hidden: either our
    // own xdg objects or a libdecor frame that holds them.
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    xdg_popup* popup = nullptr;
    zxdg_toplevel_decoration_v1* decoration = nullptr;
    libdecor_frame* frame = nullptr;
    // Buffers may be attached only once the compositor configured the role.
    bool configured = false;

    Buffer buffers[2];
    // The core's pixels and what changed in them since the last commit.
    PixelView pixels;
    std::vector<Rect> damage;
    // Whether a buffer is attached since the role was made.
    bool shown = false;
    wl_callback* frameCallback = nullptr;
};

class WaylandBackend : public Backend {
  public:
    WaylandBackend(wl_display* display, std::string name);
    ~WaylandBackend() override;
    // Binds the globals; false, with the reason, when the compositor lacks what we need.
    bool start(std::string& error);

    const char* name() const override { return "wayland"; }
    Rect screen() const override;
    DeviceScale deviceScale() const override { return scale_; }
    SurfaceId createSurface(const SurfaceSettings& settings) override;
    void destroySurface(SurfaceId surface) override;
    void setTitle(SurfaceId surface, const std::string& title) override;
    void setIcon(SurfaceId surface, const IconImage* icon) override;
    void setGeometry(SurfaceId surface, const Rect& frame, const Rect& content) override;
    void setMaximizable(SurfaceId surface, bool maximizable) override;
    void setVisible(SurfaceId surface, bool visible) override;
    void setMinimumSize(SurfaceId surface, int width, int height) override;
    void startWindowOperation(SurfaceId surface, WindowOperation operation) override;
    void present(SurfaceId surface, const PixelView& pixels,
                 const std::vector<Rect>& dirty) override;
    bool nextEvent(Event& event, int timeoutMs) override;
    void setPointerShape(SurfaceId surface, PointerShape shape) override;
    void setSelectionText(Selection which, const std::string& text) override;
    bool selectionText(Selection which, std::string& text) override;

    // The one place where device pixels and the compositor's surface units meet.
    // Sizes and places between the compositor's surface units (96-dpi pixels) and ours,
    // by the core's rule, so that a size goes there and back unchanged.
    // Whether buffers go through viewports: where the compositor offers fractional scales,
    // or the scale is a fraction it can show no other way.
    bool viewports() const {
        return viewporter_ != nullptr && (fractionalManager_ != nullptr || !scale_.whole());
    }
    // The whole scale the buffers carry: 1 through a viewport, else the device scale.
    int bufferScale() const {
        return viewports() ? 1 : std::max(1, scale_.units() / DeviceScale::unit);
    }
    // The pointer's images are drawn at the whole scale at or above the device scale.
    int cursorScale() const { return (scale_.units() + DeviceScale::unit - 1) / DeviceScale::unit; }
    // Sets a surface's viewport to show its buffer at the surface's size, or unsets it.
    void applyViewport(Surface& surface, int deviceWidth, int deviceHeight);
    void preferredScaleChanged(Surface& surface, int units);
    int toSurface(int devicePixels) const { return clampedInt(scale_.pixelAt(devicePixels)); }
    int toDevice(int surfaceUnits) const { return clampedInt(scale_.edge(surfaceUnits)); }
    // A pointer position: the device pixel it falls in. The compositor sends its pixels in
    // steps of 1/256 of a surface unit, so a pixel's own edge may come a step short of it.
    int toDevice(double surfaceUnits) const {
        return static_cast<int>(std::floor(surfaceUnits * scale_.factor() + 1.0 / 64));
    }

    // Listeners' entry points (the C callbacks forward here).
    void globalAdded(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    void seatCapabilities(uint32_t capabilities);
    void outputAdded(wl_registry* registry, uint32_t name, uint32_t version);
    void outputMode(Output& output, uint32_t flags, int32_t width, int32_t height);
    void outputDone(Output& output);
    void outputRemoved(uint32_t name);
    Output* findOutput(wl_output* output);
    // The scale the windows should have now, from the outputs they are on; it is taken
    // once the events pushed before are handed out (nextEvent).
    void followOutputs();
    void takeScale(Event& event);
    void push(Event event) { queue_.push_back(std::move(event)); }
    Surface* find(SurfaceId surface);
    Surface* findBySurface(wl_surface* surface);

    // Surfaces and their roles (wayland_surfaces.cpp, wayland_frames.cpp).
    void showRole(Surface& surface);
    void hideRole(Surface& surface);
    void toplevelConfigured(Surface& surface, int width, int height);
    void popupConfigured(Surface& surface, int x, int y);
    void popupDismissed(Surface& surface);
    bool usesFrames() const { return decorations_ == nullptr && libdecor_ != nullptr; }
    void showFrame(Surface& surface);
    void hideFrame(Surface& surface);
    void frameConfigured(Surface& surface, int width, int height);
    void applySizeHints(Surface& surface);
    void setFrameTitle(Surface& surface, const std::string& utf8);
    void setFrameSizeHints(Surface& surface, int minWidth, int minHeight, int maxWidth,
                           int maxHeight);
    // The xdg surface that popups of `owner` name as their parent.
    xdg_surface* ownerXdgSurface(Surface& owner);
    // Where the drawn area's origin lies in the owner's window geometry, in surface units.
    void geometryOrigin(Surface& owner, int& x, int& y);
    void popupGrabbed(Surface& owner, bool grabbed);

    // Pixels (wayland_pixels.cpp).
    void commitPixels(Surface& surface);
    void frameDone(Surface& surface);
    void bufferReleased(wl_buffer* buffer);
    void releaseBuffers(Surface& surface);

    // Keyboard (wayland_keyboard.cpp).
    void keymapReceived(uint32_t format, int fd, uint32_t size);
    void keyboardEntered(uint32_t serial, wl_surface* surface);
    void keyboardLeft(wl_surface* surface);
    void keyChanged(uint32_t serial, uint32_t key, uint32_t state);
    void keyPressed(xkb_keycode_t keycode, bool repeated);
    void modifiersChanged(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
    void repeatInfo(int32_t rate, int32_t delay);
    void repeatDue();
    unsigned modifiers() const;
    unsigned virtualKeyOf(xkb_keycode_t keycode, xkb_keysym_t keysym) const;

    // Pointer (wayland_pointer.cpp).
    void pointerEntered(uint32_t serial, wl_surface* surface, double x, double y);
    void pointerLeft(wl_surface* surface);
    void pointerMoved(double x, double y);
    void pointerButton(uint32_t serial, uint32_t button, uint32_t state);
    struct CursorImage {
        bool loaded = false;
        wl_buffer* buffer = nullptr;  // the theme's, freed with it
        int width = 0;
        int height = 0;
        int hotX = 0;
        int hotY = 0;
    };
    const CursorImage& cursorImage(PointerShape shape);
    void showCursor(PointerShape shape);

    // Selections (wayland_selections.cpp).
    void startSelections();
    void stopSelections();
    void clipboardOffered(wl_data_offer* offer);
    void mimeOffered(void* offer, const char* mimeType);
    void clipboardChanged(wl_data_offer* offer);
    void primaryOffered(zwp_primary_selection_offer_v1* offer);
    void primaryChanged(zwp_primary_selection_offer_v1* offer);
    void sendSelection(Selection which, const char* mimeType, int fd);
    void selectionCancelled(Selection which);

    // The connection's wait, shared by the event loop and a paste (wayland_connection.cpp).
    bool prepareConnection();
    bool waitOnConnection(std::vector<pollfd>& fds, int waitMs, bool withSource,
                          bool& sourceWorked);
    bool roundtrip(Clock::time_point deadline, std::string& error);

    // Pipes to and from other programs (wayland_transfers.cpp).
    void serveText(int fd, std::string data);
    void watchOutgoing(std::vector<pollfd>& fds, int& waitMs) const;
    void driveOutgoing(const pollfd* fds, size_t count);
    void dropOutgoing();
    bool waitForPipe(int fd, Clock::time_point deadline);
    bool readPipe(int fd, std::string& data, Clock::time_point deadline);
    bool ownerStillSilent(Selection which);
    void abandonPaste(Selection which, int fd);

    wl_display* display_;
    std::string displayName_;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_seat* seat_ = nullptr;
    // In the order the compositor announced them; the first one's mode is the screen.
    std::vector<std::unique_ptr<Output>> outputs_;
    xdg_wm_base* wmBase_ = nullptr;
    zxdg_decoration_manager_v1* decorations_ = nullptr;
    wl_data_device_manager* dataDeviceManager_ = nullptr;
    zwp_primary_selection_device_manager_v1* primaryManager_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;
    wp_fractional_scale_manager_v1* fractionalManager_ = nullptr;
    libdecor* libdecor_ = nullptr;
    std::string seatName_ = "seat0";
    Rect screen_{0, 0, 1920, 1080};  // the first output's mode, in its own pixels
    int screenScale_ = 1;            // and its scale
    DeviceScale scale_ = 1;
    DeviceScale wantedScale_ = 1;
    bool started_ = false;
    bool lost_ = false;
    bool lostReported_ = false;

    SurfaceId nextId_ = 1;
    std::map<SurfaceId, std::unique_ptr<Surface>> surfaces_;
    std::deque<Event> queue_;
    // The serial of the latest input event: grabs and selections must name one.
    uint32_t inputSerial_ = 0;
    // The serial of the latest button event, which compositors want for a move or resize.
    uint32_t buttonSerial_ = 0;

    wl_keyboard* keyboard_ = nullptr;
    xkb_context* xkb_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* keyState_ = nullptr;
    xkb_compose_table* composeTable_ = nullptr;
    xkb_compose_state* compose_ = nullptr;
    bool composeLoaded_ = false;
    SurfaceId keyboardFocus_ = 0;
    // Key repeat is the client's job on Wayland.
    int repeatRate_ = 25;
    int repeatDelayMs_ = 600;
    uint32_t repeatKey_ = 0;
    Clock::time_point repeatAt_{};

    wl_pointer* pointer_ = nullptr;
    SurfaceId pointerFocus_ = 0;
    wl_cursor_theme* cursorTheme_ = nullptr;
    wl_surface* cursorSurface_ = nullptr;
    CursorImage cursorImages_[2];
    // The serial of the pointer's entry, which a new cursor must name.
    uint32_t pointerSerial_ = 0;
    int pointerX_ = 0;
    int pointerY_ = 0;

    wl_data_device* dataDevice_ = nullptr;
    zwp_primary_selection_device_v1* primaryDevice_ = nullptr;
    // Offers in the making collect their types before they become the selection.
    std::map<void*, std::vector<std::string>> offerTypes_;
    wl_data_offer* clipboardOffer_ = nullptr;
    zwp_primary_selection_offer_v1* primaryOffer_ = nullptr;
    wl_data_source* clipboardSource_ = nullptr;
    zwp_primary_selection_source_v1* primarySource_ = nullptr;
    std::string ownedText_[2];
    // Counts the offers each selection had, so a paste knows whether it is still the same.
    unsigned offerNumber_[2] = {0, 0};
    AbandonedPaste abandoned_[2];
    std::vector<OutgoingText> outgoing_;
};

}  // namespace wayland
}  // namespace platform
