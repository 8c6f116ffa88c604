# Helpers for tests that run the real program as a native Wayland client, under a headless sway of their
# own. Source lib.sh first, then this, then call start_sway.
#
# sway refuses to run as root: a root test runs it as the unprivileged user `nobody`, in a runtime folder
# of that user's (0700). The program and the tools run as the test's own user and reach sway by the
# socket's full path.

SWAY_USER=65534

# start_sway [CONFIG LINE...]: a 1280x800 headless output, no XWayland, the lines added to the
# configuration. Exports WAYLAND_DISPLAY and SWAYSOCK, and the program's own XDG_RUNTIME_DIR; unsets
# DISPLAY, so that nothing falls back to an X server.
start_sway() {
    SWAY_RUNTIME="$WORK/sway-runtime"
    local config="$WORK/sway.config" home="$WORK/sway-home" line
    mkdir -p "$SWAY_RUNTIME" "$home"
    chmod 700 "$SWAY_RUNTIME"
    {
        echo "output HEADLESS-1 resolution 1280x800"
        echo "xwayland disable"
        for line; do echo "$line"; done
    } >"$config"
    chmod 644 "$config"
    local -a as_user=()
    if [ "$(id -u)" = 0 ]; then
        chown "$SWAY_USER:$SWAY_USER" "$SWAY_RUNTIME" "$home"
        as_user=(setpriv --reuid="$SWAY_USER" --regid="$SWAY_USER" --clear-groups)
    fi
    env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$SWAY_RUNTIME" WLR_BACKENDS=headless \
        WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "${as_user[@]}" sway -c "$config" >"$WORK/sway.log" 2>&1 &
    SWAY_PID=$!
    remember "$SWAY_PID"
    sway_ready() { [ -S "$SWAY_RUNTIME/wayland-1" ] && compgen -G "$SWAY_RUNTIME/sway-ipc.*.sock" >/dev/null; }
    wait_until 20 sway_ready || { cat "$WORK/sway.log" >&2; die "sway did not start"; }
    export WAYLAND_DISPLAY="$SWAY_RUNTIME/wayland-1"
    SWAYSOCK=$(compgen -G "$SWAY_RUNTIME/sway-ipc.*.sock" | head -n1)
    export SWAYSOCK XDG_RUNTIME_DIR="$WORK/runtime"
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
    unset DISPLAY QT_QPA_PLATFORM SESSION_MANAGER
    wait_until 10 swaymsg -t get_version >/dev/null 2>&1 || die "sway does not answer"
}

# A keyboard on the seat for the whole test: the seat has none until a virtual one exists, and one that
# comes and goes with each key takes the focus with it.
keep_keyboard() {
    wtype -s 590000 &
    remember $!
    sleep 0.3
}
# type_key KEY...: each key pressed and released, with time for the compositor between.
type_key() {
    local -a args=()
    local key
    for key; do args+=(-k "$key"); done
    wtype -s 100 "${args[@]}" -s 100
}

# sway_views PID [FIELD...]: the windows of process PID in sway's tree (the main window, a box, a
# dialog), oldest first, one a line: the FIELDs (id focused name when none are named; others: visible,
# urgent, app_id, shell), separated by blanks, true and false for yes and no.
sway_views() {
    local pid=$1
    shift
    swaymsg -t get_tree 2>/dev/null | /usr/bin/python3 -c '
import json, sys
pid, fields = int(sys.argv[1]), sys.argv[2:] or ["id", "focused", "name"]
def walk(node):
    if node.get("pid") == pid and node.get("type") in ("con", "floating_con"):
        yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from walk(child)
def text(value):
    return json.dumps(value) if isinstance(value, bool) else str(value)
for view in sorted(walk(json.load(sys.stdin)), key=lambda v: v["id"]):
    print(" ".join(text(view.get(field)) for field in fields))
' "$pid" "$@"
}
# sway_view PID FIELD: the field of the process's first window; empty when it has none.
sway_view() { sway_views "$1" "$2" | head -n1; }
# sway_view_count_is PID N: the process has N windows.
sway_view_count_is() { [ "$(sway_views "$1" | wc -l)" = "$2" ]; }
# sway_view_is PID FIELD VALUE
sway_view_is() { [ "$(sway_view "$1" "$2")" = "$3" ]; }
# The window of process PID is mapped and seen on the screen.
sway_visible() { sway_view_is "$1" visible true; }
sway_focused() { sway_view_is "$1" focused true; }
sway_gone() { [ -z "$(sway_view "$1" name)" ]; }

# sway_shot FILE: a picture of the screen.
sway_shot() { grim "$1"; }
