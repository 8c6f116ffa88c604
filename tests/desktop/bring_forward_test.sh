#!/bin/bash
# The real program under a window manager with several workspaces (openbox): asking for the window
# brings it to the workspace the user is on, an open dialog comes in front of it with the keyboard, and
# without a notification area nothing hides the window and its own menu leads to Exit.
# usage: bring_forward_test.sh PATH-TO-ORVANTA PATH-TO-X11_PROBE
APP=${1:?usage: $0 PATH-TO-ORVANTA PATH-TO-X11_PROBE}
PROBE=${2:?usage: $0 PATH-TO-ORVANTA PATH-TO-X11_PROBE}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
start_xvfb
start_wm
numlockx off
# At least two workspaces; asked for again until the window manager has them.
two_workspaces() {
    [ "$(xdotool get_num_desktops 2>/dev/null || echo 0)" -ge 2 ] && return 0
    xdotool set_num_desktops 2
    return 1
}
wait_until 20 two_workspaces || die "the window manager keeps one workspace"

on_workspace() { [ "$(xdotool get_desktop)" = "$1" ]; }
go_to_workspace() { xdotool set_desktop "$1" && wait_until 10 on_workspace "$1"; }
window_on_workspace() { [ "$(xdotool get_desktop_for_window "$1" 2>/dev/null)" = "$2" ]; }
# Window $1 is mapped on workspace $2, which the user is on, and holds the keyboard.
here_and_active() {
    window_on_workspace "$1" "$2" && on_workspace "$2" &&
        xwininfo -id "$1" | grep -q IsViewable && [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]
}
settings_window() { window_id "Orvanta settings"; }
ended() { ! kill -0 "$APP_PID" 2>/dev/null; }
# The tray menu, opened on the window itself: an override-redirect window of the program that is mapped.
menu_open() {
    local id
    for id in $(xwininfo -root -tree | awk '/\("orvanta" "Orvanta"\)/ {print $1}'); do
        xwininfo -id "$id" -all 2>/dev/null | grep -q 'Override Redirect State: yes' &&
            xwininfo -id "$id" | grep -q IsViewable && return 0
    done
    return 1
}

start_tray

# --- The window left open on another workspace ---
start_app workspaces '[Main]\r\nDisplayFormOnLoad=1\r\n'
wait_until 20 visible || die "the window never showed"
WIN=$(main_window)
wait_until 10 window_on_workspace "$WIN" 0
go_to_workspace 1
press_hotkey
check "the hotkey brings the window to the user's workspace" wait_until 10 here_and_active "$WIN" 1
go_to_workspace 0
XDG_DATA_HOME="$WORK/workspaces" timeout 20 "$APP" >"$WORK/second.out" 2>&1
check "a second start ends with code 0" [ $? = 0 ]
check "and brings the window to the user's workspace" wait_until 10 here_and_active "$WIN" 0
go_to_workspace 1
wait_until 20 has_tray_icon
xdotool mousemove --window "$(tray_icon)" 10 10 click --repeat 2 --delay 60 1
check "a double-click on the icon brings it to the user's workspace" wait_until 10 here_and_active "$WIN" 1

# --- An open dialog comes in front of the window, with the keyboard, on the user's workspace ---
choose_from_tray_menu "$(tray_icon)" e # S&ettings
wait_until 10 settings_window >/dev/null || fail "the settings dialog did not open"
DIALOG=$(settings_window)
go_to_workspace 0
press_hotkey
check "the hotkey with the settings open brings the dialog here with the keyboard" wait_until 10 here_and_active "$DIALOG" 0
check "the window behind it is shown here" window_on_workspace "$WIN" 0
go_to_workspace 1
XDG_DATA_HOME="$WORK/workspaces" timeout 20 "$APP" >"$WORK/second.out" 2>&1
check "a second start with the settings open activates the dialog here" wait_until 10 here_and_active "$DIALOG" 1
xdotool key --clearmodifiers alt+F4
check "the dialog closes" wait_until 10 sh -c '[ -z "$(xdotool search --onlyvisible --name "^Orvanta settings\$")" ]'
go_to_workspace 0
end_with TERM "$APP_PID"
check "the program ends with code 0" [ "$RC" = 0 ]

# --- No notification area ---
stop_tray
start_app notray '[Main]\r\nDisplayFormOnLoad=0\r\nselected=0\r\n'
check "without a tray the window shows at start-up" wait_until 20 visible
WIN=$(main_window)
xdotool windowactivate --sync "$WIN"
press_hotkey
check "the hotkey minimises it instead of hiding it" wait_until 10 wm_state_is "$WIN" 3
press_hotkey
check "and brings it back" wait_until 10 here_and_active "$WIN" 0
# A menu opened just as the window manager moves the focus may close by itself: it is opened again; a
# letter typed before the menu took the keyboard is typed again.
exit_from_window_menu() {
    local try
    for try in 1 2 3; do
        xdotool mousemove --window "$WIN" 200 120 click 3
        wait_until 5 menu_open || continue
        MENU_OPENED=1
        sleep 0.3 # the menu takes the keyboard just after it shows
        xdotool key x # E&xit
        wait_until 5 ended && return 0
    done
    return 1
}
MENU_OPENED=0
exit_from_window_menu
check "the right button opens the menu on the window" [ "$MENU_OPENED" = 1 ]
check "Exit from it ends the program" wait_until 20 ended
end_with TERM "$APP_PID" # at once when it has ended
check "with code 0" [ "$RC" = 0 ]
check "and writes the settings" grep -q "DisplayFormOnLoad=0" "$DATA/ovconf"

finish
