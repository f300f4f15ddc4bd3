/* The bare floor of the start-up figures on Wayland, in C: no C++ runtime, no font. It maps
 * an xdg toplevel of the program's size from one wl_shm buffer of its background colour
 * with one black rectangle where the prompt goes. With --report it writes, once the
 * compositor has taken that buffer, the time on the monotonic clock in nanoseconds. */
#define _GNU_SOURCE
#include <sys/mman.h>
#include <unistd.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"

/* main collects the globals through the registry listener, gives the surface its toplevel role and
   commits it empty; from then on the work happens inside wl_display_dispatch. The compositor's
   first configure event makes configure acknowledge it and call draw, which attaches the buffer
   and sets drawn. main looks at drawn after each dispatch to decide when to take the time. The
   callbacks get no data pointer, so the globals, the surface and the flags are shared as file
   statics. */
enum { width = 334, height = 236 };

static struct wl_compositor* compositor;
static struct wl_shm* shm;
static struct xdg_wm_base* shell;
static struct wl_surface* surface;
static int drawn, reported;

static void ping(void* data, struct xdg_wm_base* base, uint32_t serial) {
    (void)data;
    xdg_wm_base_pong(base, serial);
}
static const struct xdg_wm_base_listener shellListener = {.ping = ping};

/* Called for each global during the first round trip in main; the pointer of an interface not
   offered stays NULL. The compositor is bound at version 4 because wl_surface_damage_buffer needs
   it. */
static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
    (void)data;
    (void)version;
    if (strcmp(interface, wl_compositor_interface.name) == 0)
        compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
    else if (strcmp(interface, wl_shm_interface.name) == 0)
        shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
        shell = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
        xdg_wm_base_add_listener(shell, &shellListener, NULL);
    }
}
/* libwayland aborts on an event whose handler is NULL, so even an ignored event needs a function. */
static void globalRemove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}
static const struct wl_registry_listener registryListener = {.global = global,
                                                             .global_remove = globalRemove};

static void draw(void) {
    /* Four bytes a pixel: 334 * 4 = 1336 bytes a row, and 1336 * 236 = 315296 bytes in all. */
    const int stride = width * 4;
    const int size = stride * height;
    int fd = memfd_create("floor", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0) return;
    uint32_t* pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) return;
    for (int i = 0; i < width * height; ++i) pixels[i] = 0xFFBDFCFB;
    for (int y = 50; y < 60; ++y)
        for (int x = 15; x < 295; ++x) pixels[y * width + x] = 0xFF000000;
    struct wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    struct wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    /* The buffer keeps the pool's memory alive, and the mapping outlives the descriptor, so both
       can go before the commit. */
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_damage_buffer(surface, 0, 0, width, height);
    wl_surface_commit(surface);
    drawn = 1;
}

static void configure(void* data, struct xdg_surface* xdg, uint32_t serial) {
    (void)data;
    /* The acknowledgement has to precede the commit in draw: xdg-shell forbids committing a buffer
       before the first configure is acknowledged. */
    xdg_surface_ack_configure(xdg, serial);
    /* Later configures do not redraw, but if draw returned early drawn is still 0 and the next one
       tries again. */
    if (!drawn) draw();
}
static const struct xdg_surface_listener surfaceListener = {.configure = configure};

static void toplevelConfigure(void* data, struct xdg_toplevel* toplevel, int32_t w, int32_t h,
                              struct wl_array* states) {
    (void)data;
    (void)toplevel;
    (void)w;
    (void)h;
    (void)states;
}
static void toplevelClose(void* data, struct xdg_toplevel* toplevel) {
    (void)data;
    (void)toplevel;
    _exit(0);
}
static const struct xdg_toplevel_listener toplevelListener = {.configure = toplevelConfigure,
                                                              .close = toplevelClose};

int main(int argc, char** argv) {
    const int report = argc > 1 && strcmp(argv[1], "--report") == 0;
    struct wl_display* display = wl_display_connect(NULL);
    if (display == NULL) return 1;
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, NULL);
    /* Returns only after the registry's initial events are handled, so the check below sees the
       final pointers. */
    wl_display_roundtrip(display);
    if (compositor == NULL || shm == NULL || shell == NULL) return 1;
    surface = wl_compositor_create_surface(compositor);
    struct xdg_surface* xdg = xdg_wm_base_get_xdg_surface(shell, surface);
    xdg_surface_add_listener(xdg, &surfaceListener, NULL);
    struct xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdg);
    xdg_toplevel_add_listener(toplevel, &toplevelListener, NULL);
    xdg_toplevel_set_title(toplevel, "floor");
    /* This commit carries no buffer; it asks the compositor for the first configure, without which
       draw would never run. */
    wl_surface_commit(surface);
    while (wl_display_dispatch(display) >= 0) {
        if (!drawn || !report || reported) continue;
        /* draw only queued its requests. The round trip sends them and waits until the compositor
           has processed them, so the time includes that work. */
        wl_display_roundtrip(display);
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        printf("%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
        /* The loop goes on after this, and a piped stdout is block buffered, so a reader would
           otherwise wait for the line. */
        fflush(stdout);
        reported = 1;
    }
    return 0;
}
