// A launcher's part for the tests: asks the compositor (WAYLAND_DISPLAY) for an xdg-activation token and
// prints it, as a launcher hands one to the program it starts in XDG_ACTIVATION_TOKEN.
// Usage: activation_token [--app-id ID] [--seat SERIAL]
//   --app-id: the program the token is meant for; --seat: names the seat and the serial of the input
//   event that asked for the activation (a launcher's click), which a compositor may check.
// Exit code: 0 with the token on standard output, 1 when no compositor offers xdg_activation_v1, 2 for a
// bad command line.

#include "xdg-activation-v1-client-protocol.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

struct state {
    struct xdg_activation_v1* activation;
    struct wl_seat* seat;
    char* token;
};

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
    struct state* state = data;
    (void)version;
    if (strcmp(interface, xdg_activation_v1_interface.name) == 0)
        state->activation = wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1);
    else if (strcmp(interface, wl_seat_interface.name) == 0 && !state->seat)
        state->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
}

static void globalRemoved(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registryListener = {global, globalRemoved};

static void done(void* data, struct xdg_activation_token_v1* token, const char* text) {
    struct state* state = data;
    (void)token;
    state->token = strdup(text);
}

static const struct xdg_activation_token_v1_listener tokenListener = {done};

int main(int argc, char** argv) {
    const char* appId = NULL;
    const char* serial = NULL;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--app-id") == 0 && i + 1 < argc) {
            appId = argv[++i];
        } else if (strcmp(argv[i], "--seat") == 0 && i + 1 < argc) {
            serial = argv[++i];
        } else {
            fprintf(stderr, "usage: activation_token [--app-id ID] [--seat SERIAL]\n");
            return 2;
        }
    }
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "activation_token: no Wayland display\n");
        return 1;
    }
    struct state state = {0};
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &state);
    wl_display_roundtrip(display);
    if (!state.activation || (serial && !state.seat)) {
        fprintf(stderr, "activation_token: the compositor offers no %s\n",
                state.activation ? "seat" : "xdg_activation_v1");
        wl_display_disconnect(display);
        return 1;
    }
    struct xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(state.activation);
    xdg_activation_token_v1_add_listener(token, &tokenListener, &state);
    if (appId) xdg_activation_token_v1_set_app_id(token, appId);
    if (serial) xdg_activation_token_v1_set_serial(token, (uint32_t)strtoul(serial, NULL, 10), state.seat);
    xdg_activation_token_v1_commit(token);
    while (!state.token && wl_display_dispatch(display) >= 0) {
    }
    const int found = state.token != NULL;
    if (found) printf("%s\n", state.token);
    free(state.token);
    xdg_activation_token_v1_destroy(token);
    xdg_activation_v1_destroy(state.activation);
    if (state.seat) wl_seat_destroy(state.seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return found ? 0 : 1;
}
