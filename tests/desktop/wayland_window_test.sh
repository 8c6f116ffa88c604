#!/bin/bash
# The program as a native Wayland client under sway: its window maps through xdg-shell with the desktop
# entry's name as its app_id, with no box though no portal offers the hotkey, and is drawn. The
# compositor places it, so the stored place is kept. -platform xcb still runs it on X11.
# Usage: wayland_window_test.sh ORVANTA_BINARY
APP=$1
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/sway_lib.sh"
start_sway
unset DBUS_SESSION_BUS_ADDRESS

start_app native '[Main]\r\nDisplayFormOnLoad=1\r\nLeft=300\r\nTop=200\r\nselected=0\r\n'
check "the window maps" wait_until 20 sway_visible "$APP_PID"
check "as a native client, through xdg-shell" sway_view_is "$APP_PID" shell xdg_shell
check "named by the desktop entry" sway_view_is "$APP_PID" app_id org.orvanta.Orvanta
check "titled Orvanta" sway_view_is "$APP_PID" name Orvanta
sleep 1 # time for a box that start-up might show
check "no box at start, though no desktop portal offers the hotkey" sway_view_count_is "$APP_PID" 1
SHOT="${ORVANTA_TEST_SHOTS:-$WORK}/wayland-window.png"
mkdir -p "$(dirname "$SHOT")"
check "a picture of the screen" sway_shot "$SHOT"
end_with TERM "$APP_PID"

kept() { grep -q $'Left=300\r' "$DATA/ovconf" && grep -q $'Top=200\r' "$DATA/ovconf"; }
check "the stored place is kept, as Wayland tells a program none" kept
# -platform xcb and QT_QPA_PLATFORM=xcb run it through an X server instead, also where Wayland is there.
launch_xvfb 1024x768 || die "Xvfb did not start"
on_x11() { xwininfo -root -tree 2>/dev/null | grep -q '"Orvanta"'; }
mkdir -p "$WORK/x11/orvanta"
printf 'Report\r\n0 0 0\r\n' >"$WORK/x11/orvanta/ov.data"
for way in "-platform xcb" "QT_QPA_PLATFORM=xcb"; do
    printf '[Hotkey]\r\nEnable=0\r\n[Main]\r\nDisplayFormOnLoad=1\r\n' >"$WORK/x11/orvanta/ovconf"
    if [ "$way" = "-platform xcb" ]; then
        XDG_DATA_HOME="$WORK/x11" "$APP" -platform xcb >"$WORK/x11.out" 2>&1 &
    else
        XDG_DATA_HOME="$WORK/x11" QT_QPA_PLATFORM=xcb "$APP" >"$WORK/x11.out" 2>&1 &
    fi
    X11_PID=$!
    remember "$X11_PID"
    check "$way: the window is an X11 one" wait_until 20 on_x11
    check "$way: and none of sway's" sway_gone "$X11_PID"
    end_with TERM "$X11_PID"
done
finish
